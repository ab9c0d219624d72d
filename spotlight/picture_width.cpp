#include "spotlight/picture_width.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>

namespace {

// Reads the header through a window of the file, so that walking a long chain of JPEG
// segments costs no system call per byte.
class HeaderReader {
public:
    explicit HeaderReader(const TReadAt& readAt) : readAt_(readAt) {}

    bool bytes(uint8_t* out, size_t count) {
        while (count > 0) {
            if (next_ == end_ && !refill()) return false;
            const size_t take = std::min(count, end_ - next_);
            std::copy_n(window_.begin() + std::ptrdiff_t(next_), take, out);
            next_ += take;
            out += take;
            count -= take;
        }
        return true;
    }
    int byte() {
        uint8_t b = 0;
        return bytes(&b, 1) ? b : -1;
    }
    int bigEndian16() {
        uint8_t b[2];
        return bytes(b, 2) ? (b[0] << 8 | b[1]) : -1;
    }
    // Moves past `count` bytes; false when nothing follows them.
    bool skip(size_t count) {
        const size_t inWindow = std::min(count, end_ - next_);
        next_ += inWindow;
        if (count > inWindow) {
            start_ += end_ + (count - inWindow);
            next_ = end_ = 0;
        }
        if (next_ == end_ && !refill()) return false;
        return true;
    }

private:
    bool refill() {
        start_ += end_;
        next_ = 0;
        end_ = readAt_(start_, window_.data(), window_.size());
        return end_ > 0;
    }

    const TReadAt& readAt_;
    std::array<uint8_t, 4096> window_{};
    uint64_t start_ = 0;  // the file offset of the window's first byte
    size_t next_ = 0;     // the next byte to read, within the window
    size_t end_ = 0;      // how many bytes the window holds
};

// PNG: the signature, then the IHDR chunk, whose data starts with the width.
int pngWidth(HeaderReader& reader) {
    // The rest of the signature, then the first chunk's length (13) and type.
    constexpr std::array<uint8_t, 14> kExpected = {'N', 'G', '\r', '\n', 0x1A, '\n', 0,
                                                   0,   0,   13,   'I',  'H',  'D',  'R'};
    std::array<uint8_t, 14> header;
    if (!reader.bytes(header.data(), header.size()) || header != kExpected) return -1;
    std::array<uint8_t, 4> width;
    if (!reader.bytes(width.data(), width.size())) return -1;
    const uint32_t value =
        uint32_t(width[0]) << 24 | uint32_t(width[1]) << 16 | uint32_t(width[2]) << 8 | width[3];
    return value == 0 || value > 0x7FFFFFFF ? -1 : static_cast<int>(value);
}

bool isStartOfFrame(int marker) {
    // C0 to CF are frame headers, except C4 (Huffman tables), C8 (reserved) and CC
    // (arithmetic conditioning).
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// JPEG: walks the marker segments after the start of image up to the frame header, which
// holds precision, height and width.
int jpegWidth(HeaderReader& reader) {
    for (;;) {
        int marker = reader.byte();
        if (marker != 0xFF) return -1;
        while (marker == 0xFF) marker = reader.byte();  // fill bytes
        if (marker < 0) return -1;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
        const int length = reader.bigEndian16();
        if (length < 2) return -1;
        if (isStartOfFrame(marker)) {
            if (length < 7 || reader.byte() < 0 || reader.bigEndian16() < 0) return -1;
            const int width = reader.bigEndian16();
            return width > 0 ? width : -1;
        }
        if (!reader.skip(size_t(length) - 2)) return -1;
    }
}

}  // namespace

int PictureWidth(const TReadAt& readAt) {
    HeaderReader reader(readAt);
    std::array<uint8_t, 2> magic;
    if (!reader.bytes(magic.data(), magic.size())) return -1;
    if (magic[0] == 0xFF && magic[1] == 0xD8) return jpegWidth(reader);
    if (magic[0] == 0x89 && magic[1] == 'P') return pngWidth(reader);
    return -1;
}

int PictureWidth(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return PictureWidth([&in](uint64_t offset, uint8_t* out, size_t count) -> size_t {
        in.clear();
        if (!in.seekg(std::streamoff(offset))) return 0;
        in.read(reinterpret_cast<char*>(out), std::streamsize(count));
        return size_t(in.gcount());
    });
}
