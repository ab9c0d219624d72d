// The size of a picture, read from its header only, so that pictures can be sorted or named
// by their size without decoding them.
#pragma once

#include <filesystem>
#include <optional>

enum class TPictureType { ptJpeg, ptPng, ptBmp };

struct TPictureSize {
    TPictureType Type;
    int Width;   // pixels, above 0
    int Height;  // pixels, above 0
};

// The type and size of a JPEG, PNG or BMP file; nothing when the file is none of them or its
// header is damaged or cut short. The content decides, never the name.
std::optional<TPictureSize> ReadPictureSize(const std::filesystem::path& file);

// The usual file name extension of a picture type, without the dot: "jpg", "png", "bmp".
const char* PictureExtension(TPictureType type);
