#include "thumbnailer/picture.h"

#include <png.h>
#include <setjmp.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "thumbnailer/box_scaler.h"

namespace thumbnailer {
namespace {

// The libraries report a fatal error by a jump back to the call that began the work: only
// plain data lives in the functions that jump, and everything that needs destroying is owned
// by their callers.

// ---- JPEG ----

struct JpegErrors {
    jpeg_error_mgr manager;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void jpegFatal(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    info->err->format_message(info, errors->message);
    longjmp(errors->jump, 1);
}

// Warnings (data that ended early, a stray marker) are not failures: the picture shows as far as
// it goes, as other viewers show it.
void jpegQuiet(j_common_ptr) {}

struct JpegReader {
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    bool created = false;
    ~JpegReader() {
        if (created) jpeg_destroy_decompress(&info);
    }
};

// Reads the header and sets the decoder's scaling; false with the reason in errors.message.
bool jpegStart(JpegReader& reader, const uint8_t* bytes, std::size_t count, uint32_t size,
               uint64_t largestPixels, bool& tooLarge) {
    reader.info.err = jpeg_std_error(&reader.errors.manager);
    reader.errors.manager.error_exit = jpegFatal;
    reader.errors.manager.output_message = jpegQuiet;
    if (setjmp(reader.errors.jump)) return false;
    jpeg_create_decompress(&reader.info);
    reader.created = true;
    // Memory beyond this would only be asked for by a hostile picture.
    reader.info.mem->max_memory_to_use = 256L << 20;
    jpeg_mem_src(&reader.info, bytes, static_cast<unsigned long>(count));
    jpeg_read_header(&reader.info, TRUE);
    const uint64_t pixels = uint64_t{reader.info.image_width} * reader.info.image_height;
    if (pixels == 0 || pixels > largestPixels) {
        tooLarge = true;
        return false;
    }
    uint32_t width, height;
    FitInto(reader.info.image_width, reader.info.image_height, size, width, height);
    // The decoder's own scaling by M/8 does most of the work for free: the smallest M whose
    // result still covers the thumbnail.
    unsigned scale = 8;
    for (unsigned m = 1; m < 8; ++m) {
        const uint64_t w = (uint64_t{reader.info.image_width} * m + 7) / 8;
        const uint64_t h = (uint64_t{reader.info.image_height} * m + 7) / 8;
        if (w >= width && h >= height) {
            scale = m;
            break;
        }
    }
    reader.info.scale_num = scale;
    reader.info.scale_denom = 8;
    reader.info.dct_method = JDCT_IFAST;
    reader.info.do_fancy_upsampling = FALSE;
    const bool cmyk =
        reader.info.jpeg_color_space == JCS_CMYK || reader.info.jpeg_color_space == JCS_YCCK;
    reader.info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&reader.info);
    return true;
}

// Hands every row to the scaler; false with the reason in errors.message.
bool jpegRows(JpegReader& reader, TBoxScaler& scaler, uint8_t* row, uint8_t* rgb) {
    if (setjmp(reader.errors.jump)) return false;
    const bool cmyk = reader.info.out_color_space == JCS_CMYK;
    // Adobe's CMYK JPEGs store the inks inverted.
    const bool inverted = reader.info.saw_Adobe_marker;
    while (reader.info.output_scanline < reader.info.output_height) {
        JSAMPROW rows[1] = {row};
        if (jpeg_read_scanlines(&reader.info, rows, 1) != 1) break;
        if (!cmyk) {
            scaler.AddRow(row);
            continue;
        }
        for (uint32_t x = 0; x < reader.info.output_width; ++x) {
            const uint8_t* ink = row + 4 * x;
            const uint32_t k = inverted ? ink[3] : 255 - ink[3];
            for (int c = 0; c < 3; ++c) {
                const uint32_t i = inverted ? ink[c] : 255 - ink[c];
                rgb[3 * x + c] = static_cast<uint8_t>(i * k / 255);
            }
        }
        scaler.AddRow(rgb);
    }
    jpeg_finish_decompress(&reader.info);
    return true;
}

TImage decodeJpeg(const uint8_t* bytes, std::size_t count, uint32_t size, uint64_t largestPixels) {
    JpegReader reader;
    bool tooLarge = false;
    if (!jpegStart(reader, bytes, count, size, largestPixels, tooLarge)) {
        if (tooLarge)
            throw EPictureError("the JPEG picture is larger than " + std::to_string(largestPixels) +
                                " pixels");
        throw EPictureError(std::string("the JPEG picture cannot be read: ") +
                            reader.errors.message);
    }
    const uint32_t width = reader.info.output_width;
    const uint32_t height = reader.info.output_height;
    // The thumbnail's sides come from the picture's own; the decoder's output covers them.
    uint32_t fitWidth, fitHeight;
    FitInto(reader.info.image_width, reader.info.image_height, size, fitWidth, fitHeight);
    fitWidth = std::min(fitWidth, width);
    fitHeight = std::min(fitHeight, height);
    TBoxScaler scaler(width, height, fitWidth, fitHeight, 3);
    std::vector<uint8_t> row(std::size_t{width} * reader.info.output_components);
    std::vector<uint8_t> rgb(std::size_t{width} * 3);
    if (!jpegRows(reader, scaler, row.data(), rgb.data()))
        throw EPictureError(std::string("the JPEG picture cannot be read: ") +
                            reader.errors.message);
    return scaler.Finish();
}

// ---- PNG ----

struct PngInput {
    const uint8_t* bytes;
    std::size_t count;
    std::size_t at = 0;
};

struct PngErrors {
    jmp_buf jump;
    char message[200] = "";
};

void pngFatal(png_structp png, png_const_charp message) {
    auto* errors = static_cast<PngErrors*>(png_get_error_ptr(png));
    std::snprintf(errors->message, sizeof errors->message, "%s", message);
    longjmp(errors->jump, 1);
}

void pngQuiet(png_structp, png_const_charp) {}

void pngRead(png_structp png, png_bytep out, png_size_t count) {
    auto* input = static_cast<PngInput*>(png_get_io_ptr(png));
    if (input->count - input->at < count) png_error(png, "the picture ends early");
    std::memcpy(out, input->bytes + input->at, count);
    input->at += count;
}

struct PngReader {
    PngErrors errors;
    PngInput input;
    png_structp png = nullptr;
    png_infop info = nullptr;
    uint32_t width = 0, height = 0, channels = 3;
    int passes = 1;
    ~PngReader() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

bool pngStart(PngReader& reader, uint64_t largestPixels, bool& tooLarge) {
    reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader.errors, pngFatal, pngQuiet);
    if (!reader.png) return false;
    reader.info = png_create_info_struct(reader.png);
    if (!reader.info) return false;
    if (setjmp(reader.errors.jump)) return false;
    // Text and colour-profile chunks of any size are of no use to a thumbnail.
    png_set_chunk_malloc_max(reader.png, 1 << 20);
    png_set_read_fn(reader.png, &reader.input, pngRead);
    png_read_info(reader.png, reader.info);
    reader.width = png_get_image_width(reader.png, reader.info);
    reader.height = png_get_image_height(reader.png, reader.info);
    const uint64_t pixels = uint64_t{reader.width} * reader.height;
    if (pixels == 0 || pixels > largestPixels) {
        tooLarge = true;
        return false;
    }
    // Everything becomes 8-bit RGB, with alpha when the picture has any.
    png_set_expand(reader.png);
    png_set_strip_16(reader.png);
    png_set_gray_to_rgb(reader.png);
    reader.passes = png_set_interlace_handling(reader.png);
    png_read_update_info(reader.png, reader.info);
    reader.channels = png_get_channels(reader.png, reader.info);
    return reader.channels == 3 || reader.channels == 4;
}

bool pngRows(PngReader& reader, TBoxScaler& scaler, uint8_t* row, uint8_t* whole) {
    if (setjmp(reader.errors.jump)) return false;
    const std::size_t stride = std::size_t{reader.width} * reader.channels;
    if (!whole) {
        for (uint32_t y = 0; y < reader.height; ++y) {
            png_read_row(reader.png, row, nullptr);
            scaler.AddRow(row);
        }
        return true;
    }
    // An interlaced picture comes in passes over the whole image.
    for (int pass = 0; pass < reader.passes; ++pass)
        for (uint32_t y = 0; y < reader.height; ++y)
            png_read_row(reader.png, whole + y * stride, nullptr);
    for (uint32_t y = 0; y < reader.height; ++y) scaler.AddRow(whole + y * stride);
    return true;
}

TImage decodePng(const uint8_t* bytes, std::size_t count, uint32_t size, uint64_t largestPixels) {
    PngReader reader;
    reader.input = {bytes, count};
    bool tooLarge = false;
    if (!pngStart(reader, largestPixels, tooLarge)) {
        if (tooLarge)
            throw EPictureError("the PNG picture is larger than " + std::to_string(largestPixels) +
                                " pixels");
        throw EPictureError(std::string("the PNG picture cannot be read: ") +
                            reader.errors.message);
    }
    uint32_t fitWidth, fitHeight;
    FitInto(reader.width, reader.height, size, fitWidth, fitHeight);
    TBoxScaler scaler(reader.width, reader.height, fitWidth, fitHeight, reader.channels);
    const std::size_t stride = std::size_t{reader.width} * reader.channels;
    std::vector<uint8_t> row(stride);
    std::vector<uint8_t> whole(reader.passes > 1 ? stride * reader.height : 0);
    if (!pngRows(reader, scaler, row.data(), whole.empty() ? nullptr : whole.data()))
        throw EPictureError(std::string("the PNG picture cannot be read: ") +
                            reader.errors.message);
    return scaler.Finish();
}

void pngWrite(png_structp png, png_bytep data, png_size_t count) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + count);
}

void pngFlush(png_structp) {}

bool pngEncode(png_structp png, png_infop info, const TImage& image, std::vector<uint8_t>& out) {
    if (setjmp(static_cast<PngErrors*>(png_get_error_ptr(png))->jump)) return false;
    png_set_write_fn(png, &out, pngWrite, pngFlush);
    // A thumbnail is small and its reader keeps it in its own cache: the quickest compression,
    // and one filter rather than a trial of all five on every row.
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(png, info, image.Width, image.Height, 8,
                 image.HasAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::size_t stride = std::size_t{image.Width} * image.Channels();
    for (uint32_t y = 0; y < image.Height; ++y)
        png_write_row(png, const_cast<uint8_t*>(image.Pixels.data() + y * stride));
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

void FitInto(uint32_t width, uint32_t height, uint32_t size, uint32_t& fitWidth,
             uint32_t& fitHeight) {
    const uint32_t longer = std::max(width, height);
    if (longer <= size) {
        fitWidth = width;
        fitHeight = height;
        return;
    }
    fitWidth = std::max<uint32_t>(
        1, static_cast<uint32_t>((uint64_t{width} * size + longer / 2) / longer));
    fitHeight = std::max<uint32_t>(
        1, static_cast<uint32_t>((uint64_t{height} * size + longer / 2) / longer));
}

TImage DecodeScaled(const uint8_t* bytes, std::size_t count, uint32_t size,
                    uint64_t largestPixels) {
    if (count >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return decodeJpeg(bytes, count, size, largestPixels);
    if (count >= 8 && std::memcmp(bytes, "\x89PNG\r\n\x1A\n", 8) == 0)
        return decodePng(bytes, count, size, largestPixels);
    throw EPictureError("the picture is neither a JPEG nor a PNG file");
}

std::vector<uint8_t> EncodePng(const TImage& image) {
    PngErrors errors;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &errors, pngFatal, pngQuiet);
    if (!png) throw EPictureError("no memory for the PNG writer");
    png_infop info = png_create_info_struct(png);
    std::vector<uint8_t> out;
    const bool written = info && pngEncode(png, info, image, out);
    png_destroy_write_struct(&png, info ? &info : nullptr);
    if (!written)
        throw EPictureError(std::string("the thumbnail cannot be written: ") + errors.message);
    return out;
}

}  // namespace thumbnailer
