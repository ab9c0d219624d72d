#include "spotlight/picture_width.h"

#include "util/picture_size.h"

int PictureWidth(const std::filesystem::path& file) {
    // The cache holds JPEG and PNG files; anything else is no Spotlight picture.
    const std::optional<TPictureSize> size = ReadPictureSize(file);
    if (!size || size->Type == TPictureType::ptBmp) return -1;
    return size->Width;
}
