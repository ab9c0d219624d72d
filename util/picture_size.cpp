#include "util/picture_size.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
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

uint32_t bigEndian32(const uint8_t* b) {
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

uint32_t littleEndian32(const uint8_t* b) {
    return uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0];
}

std::optional<TPictureSize> sized(TPictureType type, int64_t width, int64_t height) {
    if (width <= 0 || height <= 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) return {};
    return TPictureSize{type, static_cast<int>(width), static_cast<int>(height)};
}

// PNG: the signature, then the IHDR chunk, whose data starts with the width and the height.
std::optional<TPictureSize> pngSize(HeaderReader& reader) {
    // The rest of the signature, then the first chunk's length (13) and type.
    constexpr std::array<uint8_t, 14> kExpected = {'N', 'G', '\r', '\n', 0x1A, '\n', 0,
                                                   0,   0,   13,   'I',  'H',  'D',  'R'};
    std::array<uint8_t, 14> header;
    if (!reader.bytes(header.data(), header.size()) || header != kExpected) return {};
    std::array<uint8_t, 8> size;
    if (!reader.bytes(size.data(), size.size())) return {};
    return sized(TPictureType::ptPng, bigEndian32(&size[0]), bigEndian32(&size[4]));
}

bool isStartOfFrame(int marker) {
    // C0 to CF are frame headers, except C4 (Huffman tables), C8 (reserved) and CC
    // (arithmetic conditioning).
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// JPEG: walks the marker segments after the start of image up to the frame header, which
// holds precision, height and width.
std::optional<TPictureSize> jpegSize(HeaderReader& reader) {
    for (;;) {
        int marker = reader.byte();
        if (marker != 0xFF) return {};
        while (marker == 0xFF) marker = reader.byte();  // fill bytes
        if (marker < 0) return {};
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
        const int length = reader.bigEndian16();
        if (length < 2) return {};
        if (isStartOfFrame(marker)) {
            if (length < 7 || reader.byte() < 0) return {};
            const int height = reader.bigEndian16();
            const int width = reader.bigEndian16();
            return sized(TPictureType::ptJpeg, width, height);
        }
        if (!reader.skip(size_t(length) - 2)) return {};
    }
}

// BMP: a 14-byte file header, then an information header whose size tells its form: the
// old OS/2 one (12 bytes, 16-bit sizes) or a Windows one (40 bytes or more, 32-bit sizes,
// a negative height for rows stored top down).
std::optional<TPictureSize> bmpSize(HeaderReader& reader) {
    std::array<uint8_t, 16>
        header;  // the file header after "BM", and the information header's size
    if (!reader.bytes(header.data(), header.size())) return {};
    const uint32_t infoSize = littleEndian32(&header[12]);
    if (infoSize == 12) {
        std::array<uint8_t, 4> size;
        if (!reader.bytes(size.data(), size.size())) return {};
        return sized(TPictureType::ptBmp, size[0] | size[1] << 8, size[2] | size[3] << 8);
    }
    if (infoSize < 40) return {};
    std::array<uint8_t, 8> size;
    if (!reader.bytes(size.data(), size.size())) return {};
    const auto width = static_cast<int32_t>(littleEndian32(&size[0]));
    const auto height = static_cast<int32_t>(littleEndian32(&size[4]));
    return sized(TPictureType::ptBmp, width, std::llabs(int64_t(height)));
}

}  // namespace

std::optional<TPictureSize> ReadPictureSize(const TReadAt& readAt) {
    HeaderReader reader(readAt);
    std::array<uint8_t, 2> magic;
    if (!reader.bytes(magic.data(), magic.size())) return {};
    if (magic[0] == 0xFF && magic[1] == 0xD8) return jpegSize(reader);
    if (magic[0] == 0x89 && magic[1] == 'P') return pngSize(reader);
    if (magic[0] == 'B' && magic[1] == 'M') return bmpSize(reader);
    return {};
}

std::optional<TPictureSize> ReadPictureSize(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return ReadPictureSize([&in](uint64_t offset, uint8_t* out, size_t count) -> size_t {
        in.clear();
        if (!in.seekg(std::streamoff(offset))) return 0;
        in.read(reinterpret_cast<char*>(out), std::streamsize(count));
        return size_t(in.gcount());
    });
}

const char* PictureExtension(TPictureType type) {
    switch (type) {
        case TPictureType::ptPng:
            return "png";
        case TPictureType::ptBmp:
            return "bmp";
        case TPictureType::ptJpeg:
            break;
    }
    return "jpg";
}
