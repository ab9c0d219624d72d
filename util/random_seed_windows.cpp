#include <windows.h>

#include <chrono>
#include <random>

#include "util/random_seed.h"

// The C runtime's random device draws on the system's generator (RtlGenRandom).
uint64_t RandomSeed() noexcept {
    try {
        std::random_device source;
        return (static_cast<uint64_t>(source()) << 32) | source();
    } catch (...) {
        const auto tick = std::chrono::steady_clock::now().time_since_epoch().count();
        return static_cast<uint64_t>(tick) ^ (static_cast<uint64_t>(GetCurrentProcessId()) << 40);
    }
}
