#include "support/sample_bytes.h"

#include <random>

namespace testsupport {

std::vector<uint8_t> sampleText(std::size_t size, uint32_t seed) {
    static const char* const kWords[] = {"cabinet", "folder", "theme", "wallpaper", "block",
                                         "window",  "the",    "of",    "and",       "picture",
                                         "light",   "dark",   "blue",  "\n",        "12345"};
    std::mt19937 random(seed);
    std::vector<uint8_t> text;
    text.reserve(size);
    while (text.size() < size) {
        const char* word = kWords[random() % (sizeof kWords / sizeof *kWords)];
        for (const char* p = word; *p && text.size() < size; ++p)
            text.push_back(static_cast<uint8_t>(*p));
        if (text.size() < size) text.push_back(' ');
    }
    return text;
}

std::vector<uint8_t> repetitiveText(std::size_t size) {
    static const char kLine[] = "All work and no play makes Jack a dull boy. 0123456789\n";
    std::vector<uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(kLine[i % (sizeof kLine - 1)]);
    return bytes;
}

std::vector<uint8_t> noise(std::size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(size);
    for (auto& b : bytes) b = static_cast<uint8_t>(random());
    return bytes;
}

std::vector<uint8_t> pictureLike(std::size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes;
    bytes.reserve(size + 1);
    while (bytes.size() < size) {
        const uint32_t r = random();
        const uint8_t b = (r >> 24) < 8 ? 0 : static_cast<uint8_t>(r);
        bytes.push_back(b);
        if (b == 0xFF) bytes.push_back(0);
    }
    bytes.resize(size);
    return bytes;
}

}  // namespace testsupport
