#include "spotlight/picture_width.h"

namespace {

// The cache holds JPEG and PNG files; anything else is no Spotlight picture.
int widthOf(const std::optional<TPictureSize>& size) {
    if (!size || size->Type == TPictureType::ptBmp) return -1;
    return size->Width;
}

}  // namespace

int PictureWidth(const TReadAt& readAt) {
    return widthOf(ReadPictureSize(readAt));
}

int PictureWidth(const std::filesystem::path& file) {
    return widthOf(ReadPictureSize(file));
}
