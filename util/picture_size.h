// The size of a picture, read from its header only, so that pictures can be sorted or named
// by their size without decoding them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

enum class TPictureType { ptJpeg, ptPng, ptBmp };

struct TPictureSize {
    TPictureType Type;
    int Width;   // pixels, above 0
    int Height;  // pixels, above 0
};

// Reads up to `count` bytes of a file from `offset` into `out`; answers how many were read
// (fewer only at the end of the file or on an error).
using TReadAt = std::function<size_t(uint64_t offset, uint8_t* out, size_t count)>;

// The type and size of a JPEG, PNG or BMP file; nothing when the file is none of them or its
// header is damaged or cut short. The content decides, never the name. The first form reads
// through a caller's reader (a file already opened safely, say).
std::optional<TPictureSize> ReadPictureSize(const TReadAt& readAt);
std::optional<TPictureSize> ReadPictureSize(const std::filesystem::path& file);

// The usual file name extension of a picture type, without the dot: "jpg", "png", "bmp".
const char* PictureExtension(TPictureType type);
