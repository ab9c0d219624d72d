// Constants of the Quantum format shared by the decoder and the test encoder.
#pragma once

#include <array>
#include <cstdint>

#include "slot_tables.h"

namespace cabinet::quantum {

constexpr unsigned kMinWindowBits = 10;
constexpr unsigned kMaxWindowBits = 21;
constexpr uint32_t kFrameSize = 32768;

// The selector chooses what follows: a literal from one of four byte ranges, or a match.
constexpr unsigned kSelectors = 7;
constexpr unsigned kLiteralModels = 4;
constexpr unsigned kLiteralsPerModel = 64;
constexpr unsigned kSelectorMatch3 = 4;  // three bytes, position from its own model
constexpr unsigned kSelectorMatch4 = 5;  // four bytes, position from its own model
constexpr unsigned kSelectorMatchN = 6;  // length slot, then position

constexpr unsigned kMaxPositionSlots = 42;  // 2 per window bit, 21 bits
constexpr unsigned kMatch3PositionSlots = 24;
constexpr unsigned kMatch4PositionSlots = 36;
constexpr unsigned kLengthSlots = 27;
constexpr unsigned kMinMatchN = 5;

constexpr unsigned positionSlots(unsigned windowBits) {
    return windowBits * 2;
}
// The fixed-length matches reach only as far back as their own models' slots.
constexpr unsigned cappedPositionSlots(unsigned windowBits, unsigned cap) {
    return positionSlots(windowBits) < cap ? positionSlots(windowBits) : cap;
}
constexpr unsigned match3PositionSlots(unsigned windowBits) {
    return cappedPositionSlots(windowBits, kMatch3PositionSlots);
}
constexpr unsigned match4PositionSlots(unsigned windowBits) {
    return cappedPositionSlots(windowBits, kMatch4PositionSlots);
}

// Position slots: two per power of two, each followed by its extra bits read raw.
// The distance back is base + extra + 1.
inline constexpr auto kPositionSlots = makeSlotTables<uint32_t, kMaxPositionSlots>(
    [](unsigned slot) { return slot < 4 ? 0u : slot / 2 - 1; });

// Length slots of the variable match: four per extra-bit count from 1 to 5 after six plain
// ones, and a last plain slot. The length is base + extra + kMinMatchN.
inline constexpr auto kLengthSlotTable = makeSlotTables<uint16_t, kLengthSlots>(
    [](unsigned slot) { return slot < 6 || slot == kLengthSlots - 1 ? 0u : (slot - 2) / 4; });

constexpr unsigned kMaxMatchN = kLengthSlotTable.base[kLengthSlots - 1] + kMinMatchN;  // 259

static_assert(kPositionSlots.base[41] == 1572864 && kPositionSlots.extraBits[41] == 19);
static_assert(kPositionSlots.base[positionSlots(10) - 1] + (1u << kPositionSlots.extraBits[19]) ==
              1024);
static_assert(kLengthSlotTable.base[6] == 6 && kLengthSlotTable.base[10] == 14 &&
              kLengthSlotTable.base[26] == 254 && kLengthSlotTable.extraBits[25] == 5);
static_assert(kMaxMatchN == 259);

}  // namespace cabinet::quantum
