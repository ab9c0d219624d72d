// The format and width of a picture, read from its header only, so that a cache of large
// pictures can be sorted, and pictures told from other files, without decoding them.
#pragma once

#include <cstdint>
#include <filesystem>

enum class TPictureFormat : uint8_t { pfNone, pfJpeg, pfPng, pfBmp };

struct TPictureHeader {
    TPictureFormat Format = TPictureFormat::pfNone;
    int Width = -1;
};

// A JPEG (its markers up to the frame header), PNG (the signature and IHDR) or BMP (the file
// header and an info header of a known size) file with a width above 0; pfNone and -1 for
// anything else, a damaged header, or a file that cannot be read. The content decides,
// never the name.
TPictureHeader ReadPictureHeader(const std::filesystem::path& file);

// The width in pixels of a JPEG or PNG file, or -1 when the file is neither (or its header
// is damaged). The content decides, never the name.
int PictureWidth(const std::filesystem::path& file);
