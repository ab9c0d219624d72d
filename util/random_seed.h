// Unpredictable bits for names that must differ between processes (temporary and pending
// files). Cheap to ask for: a short program asks once or twice, and a tiny pack takes about a
// millisecond in all.
#pragma once

#include <cstdint>

// 64 bits from the system's random source, mixed with the clock and the process where the
// source cannot answer. Never raises.
uint64_t RandomSeed() noexcept;
