#include "support/pictures.h"

#include <jpeglib.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace testsupport {
namespace {

uint8_t clamp(int value) {
    return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

void pngThrow(png_structp, png_const_charp message) {
    throw std::runtime_error(std::string("png: ") + message);
}

void pngAppend(png_structp png, png_bytep data, png_size_t count) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + count);
}

}  // namespace

std::vector<uint8_t> drawLandscape(uint32_t width, uint32_t height, Rgb tint, uint32_t seed) {
    std::vector<uint8_t> rgb(std::size_t{width} * height * 3);
    uint32_t state = seed * 2654435761u + 1;
    const double phase = (seed % 97) / 15.0;
    for (uint32_t y = 0; y < height; ++y) {
        const double v = static_cast<double>(y) / height;
        for (uint32_t x = 0; x < width; ++x) {
            const double u = static_cast<double>(x) / width;
            const double hill = 0.62 + 0.08 * std::sin(u * 9 + phase) + 0.04 * std::sin(u * 23);
            // Sky: the tint, lighter towards the horizon; hills: the tint darkened.
            const double light = v < hill ? 0.55 + 0.45 * v / hill : 0.35 - 0.2 * (v - hill);
            state = state * 1664525u + 1013904223u;
            const int grain = static_cast<int>(state >> 28) - 8;
            uint8_t* p = &rgb[(std::size_t{y} * width + x) * 3];
            p[0] = clamp(static_cast<int>(tint.red * light) + grain);
            p[1] = clamp(static_cast<int>(tint.green * light) + grain);
            p[2] = clamp(static_cast<int>(tint.blue * light) + grain);
        }
    }
    return rgb;
}

std::vector<uint8_t> encodeJpeg(const std::vector<uint8_t>& rgb, uint32_t width, uint32_t height,
                                int quality, bool progressive) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    if (progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < height) {
        JSAMPROW row = const_cast<uint8_t*>(&rgb[std::size_t{info.next_scanline} * width * 3]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

std::vector<uint8_t> encodePng(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height,
                               int channels, bool interlaced) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngThrow, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<uint8_t> out;
    png_set_write_fn(png, &out, pngAppend, nullptr);
    png_set_IHDR(png, info, width, height, 8,
                 channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass)
        for (uint32_t y = 0; y < height; ++y)
            png_write_row(png, const_cast<uint8_t*>(&pixels[std::size_t{y} * width * channels]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

Rgb PngPicture::mean() const {
    uint64_t sums[3] = {0, 0, 0};
    const std::size_t count = std::size_t{width} * height;
    for (std::size_t i = 0; i < count; ++i)
        for (int k = 0; k < 3; ++k) sums[k] += pixels[i * static_cast<std::size_t>(channels) + k];
    if (count == 0) return {0, 0, 0};
    return {static_cast<uint8_t>(sums[0] / count), static_cast<uint8_t>(sums[1] / count),
            static_cast<uint8_t>(sums[2] / count)};
}

PngPicture readPng(const std::string& path) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) throw std::runtime_error("cannot open " + path);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngThrow, nullptr);
    png_infop info = png_create_info_struct(png);
    PngPicture picture;
    try {
        png_init_io(png, file.get());
        png_read_info(png, info);
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        png_read_update_info(png, info);
        picture.width = png_get_image_width(png, info);
        picture.height = png_get_image_height(png, info);
        picture.channels = png_get_channels(png, info);
        picture.pixels.resize(std::size_t{picture.width} * picture.height * picture.channels);
        std::vector<png_bytep> rows(picture.height);
        for (uint32_t y = 0; y < picture.height; ++y)
            rows[y] = &picture.pixels[std::size_t{y} * picture.width * picture.channels];
        png_read_image(png, rows.data());
    } catch (...) {
        png_destroy_read_struct(&png, &info, nullptr);
        throw;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return picture;
}

}  // namespace testsupport
