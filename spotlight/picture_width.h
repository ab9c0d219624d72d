// The width of a picture, read from its header only, so that a cache of large pictures can
// be sorted without decoding them, and a file is measured before anything of it is copied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>

// Reads up to `count` bytes of a file from `offset` into `out`; answers how many were read
// (fewer only at the end of the file or on an error).
using TReadAt = std::function<size_t(uint64_t offset, uint8_t* out, size_t count)>;

// The width in pixels of a JPEG or PNG file, or -1 when the file is neither (or its header
// is damaged). The content decides, never the name.
int PictureWidth(const TReadAt& readAt);
int PictureWidth(const std::filesystem::path& file);
