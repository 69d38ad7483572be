/*
 * Moves pictures between PNG files and tightly packed 8-bit RGBA rows, width * 4 bytes each.
 * Reading turns every PNG colour type into that one layout and leaves colour unmultiplied;
 * premultiply() is a separate step on the result. In both directions libpng reports errors by
 * jumping back to a setjmp branch, which frees the libpng structs, sets the error text and returns
 * the failure value.
 */
#include "engine/render/Image.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace eng {

// Rounds to the nearest value: 200 at alpha 128 gives (25600 + 127) / 255 = 100. Nothing marks a
// picture as done, so a second call would darken it again.
void Image::premultiply() {
    for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
        unsigned a = pixels[i + 3];
        // Alpha 255 would give back the same values, so this only saves work.
        if (a == 255) continue;
        for (int k = 0; k < 3; ++k)
            pixels[i + k] = static_cast<uint8_t>((pixels[i + k] * a + 127) / 255);
    }
}

namespace {
struct FileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};
using File = std::unique_ptr<FILE, FileCloser>;

void setError(std::string* error, const std::string& text) {
    if (error) *error = text;
}
} // namespace

Image readPng(const std::string& path, std::string* error, int maxSide) {
    File f(std::fopen(path.c_str(), "rb"));
    if (!f) {
        setError(error, "cannot open " + path);
        return {};
    }
    unsigned char sig[8];
    if (std::fread(sig, 1, 8, f.get()) != 8 || png_sig_cmp(sig, 0, 8) != 0) {
        setError(error, path + " is not a PNG");
        return {};
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_read_struct(png ? &png : nullptr, nullptr, nullptr);
        setError(error, "out of memory");
        return {};
    }
    // Declared before the setjmp because longjmp runs no destructors: a jump must not leave the
    // scope of a live vector.
    Image image;
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        setError(error, path + " is a broken PNG");
        return {};
    }
    png_init_io(png, f.get());
    // The signature check has already consumed 8 bytes of the file, and libpng must know or it
    // would look for them again.
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    // Checked before the pixels are allocated, so a header with huge sides costs no memory.
    if (w == 0 || h == 0 || w > static_cast<png_uint_32>(maxSide) || h > static_cast<png_uint_32>(maxSide)) {
        png_destroy_read_struct(&png, &info, nullptr);
        setError(error, path + " has an unsupported size");
        return {};
    }
    // The type and depth stay those of the file while the conversions below add up to 8-bit RGBA.
    // A 4-bit grey picture without tRNS, for example, is widened to 8 bits, spread to RGB and
    // given a filler byte of 255.
    int type = png_get_color_type(png, info);
    int depth = png_get_bit_depth(png, info);
    if (depth == 16) png_set_strip_16(png);
    if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    // Opaque alpha is added only where neither an alpha channel nor a tRNS chunk supplies it;
    // otherwise a pixel would not end up with 4 bytes.
    if (!(type & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The row pointers below are w * 4 bytes apart, so longer rows would run into each other and
    // past the end of the buffer. png_error jumps to the branch above.
    if (png_get_rowbytes(png, info) != static_cast<size_t>(w) * 4) png_error(png, "unexpected row size");
    image.width = static_cast<int>(w);
    image.height = static_cast<int>(h);
    image.pixels.resize(static_cast<size_t>(w) * h * 4);
    rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y)
        rows[y] = &image.pixels[static_cast<size_t>(y) * w * 4];
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return image;
}

bool writePng(const std::string& path, const Image& image, std::string* error) {
    // The row pointers are computed from width and height alone, so the buffer must match them
    // exactly.
    if (image.empty() || image.pixels.size() != static_cast<size_t>(image.width) * image.height * 4) {
        setError(error, "no picture to write");
        return false;
    }
    File f(std::fopen(path.c_str(), "wb"));
    if (!f) {
        setError(error, "cannot write " + path);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(png ? &png : nullptr, nullptr);
        setError(error, "out of memory");
        return false;
    }
    std::vector<png_const_bytep> rows(image.height);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        setError(error, "writing " + path + " failed");
        return false;
    }
    png_init_io(png, f.get());
    png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y)
        rows[y] = image.at(0, y);
    png_write_image(png, const_cast<png_bytepp>(rows.data()));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Forces buffered bytes out while a failure can still be reported; FileCloser ignores what
    // fclose returns.
    if (std::fflush(f.get()) != 0) {
        setError(error, "writing " + path + " failed");
        return false;
    }
    return true;
}

} // namespace eng
