// pelmora-thumbnailer's work: a theme pack's picture as a PNG thumbnail, for the file managers
// that run thumbnailers named in share/thumbnailers.
//
// The picture is the theme's Wallpaper, else the first picture of its slideshow, else the first
// picture of the pack (a JPEG or PNG member). One pass of the cabinet library reads the theme
// file and that picture and stops there; pictures met before the theme file are kept in memory
// while they may be the one it names (up to a bound; past it a second pass fetches the picture).
// Every cost is bounded: the members read, the data decoded on the way to them, the pictures'
// pixels. A pack that cannot be shown leaves the output untouched.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "thumbnailer/picture.h"

namespace thumbnailer {

struct TThumbnailLimits {
    int64_t LargestPictureMember = int64_t{64} << 20;  // a picture member's bytes
    int64_t LargestThemeFile = int64_t{1} << 20;       // a larger theme file is not read
    // Decoded data the library may go through, from the start of a member's folder, to reach
    // the end of a member it reads.
    int64_t LargestDecoding = int64_t{512} << 20;
    // Pictures kept while the theme file has not come yet.
    int64_t LargestKeptBeforeTheme = int64_t{64} << 20;
    uint64_t LargestPicturePixels = 50'000'000;  // 8K UHD has 33 million
};

// The pack cannot be shown: not a cabinet, damaged, no picture, or a picture past a bound.
class EThumbnailError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What was chosen and read: the picture's stored name and bytes, and how many passes it took.
struct TPackPicture {
    std::u16string StoredName;
    std::vector<uint8_t> Bytes;
    int Passes = 0;
};

// Reads the picture to show out of the pack (a UTF-16 path). Raises EThumbnailError, or the
// archive's error for a file that cannot be read as a cabinet.
TPackPicture ReadPackPicture(const std::u16string& pack, const TThumbnailLimits& limits = {});

// The thumbnail of the pack, size pixels at most on its longer side.
TImage MakeThumbnail(const std::u16string& pack, uint32_t size,
                     const TThumbnailLimits& limits = {});

// Writes the thumbnail of the pack as a PNG file, through a temporary file put in place only
// when complete. Raises on any failure, leaving output as it was.
void WriteThumbnail(const std::u16string& pack, uint32_t size, const std::u16string& output,
                    const TThumbnailLimits& limits = {});

}  // namespace thumbnailer
