#include <sys/random.h>
#include <unistd.h>

#include <chrono>

#include "util/random_seed.h"

// getrandom() asks the kernel directly. std::random_device would first probe the processor
// for its own random instructions, and in a virtual machine that probe is trapped and costs
// more than a small pack's whole extraction.
uint64_t RandomSeed() noexcept {
    uint64_t seed = 0;
    if (getrandom(&seed, sizeof seed, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof seed))
        return seed;
    const auto tick = std::chrono::steady_clock::now().time_since_epoch().count();
    return static_cast<uint64_t>(tick) ^ (static_cast<uint64_t>(getpid()) << 40);
}
