// Slot tables of the LZ77 codecs: a slot names a range of values (match offsets or lengths)
// as a base and a count of extra bits read raw after it. Each slot's range follows the last,
// so the tables are made from the extra-bit rule alone.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace cabinet {

template <typename Base, std::size_t Slots>
struct SlotTables {
    std::array<Base, Slots> base{};
    std::array<uint8_t, Slots> extraBits{};
};

// extraBitsOf(slot) gives the slot's extra bits; its base is where the slot before ended.
template <typename Base, std::size_t Slots, typename ExtraBitsOf>
constexpr SlotTables<Base, Slots> makeSlotTables(ExtraBitsOf extraBitsOf) {
    SlotTables<Base, Slots> t;
    Base base = 0;
    for (unsigned slot = 0; slot < Slots; ++slot) {
        t.base[slot] = base;
        t.extraBits[slot] = static_cast<uint8_t>(extraBitsOf(slot));
        base = static_cast<Base>(base + (Base{1} << t.extraBits[slot]));
    }
    return t;
}

}  // namespace cabinet
