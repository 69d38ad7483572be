// RGBA pictures in memory: PNG files read and written with libpng.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace eng {

// Rows top to bottom, 4 bytes a pixel (R, G, B, A).
struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;

    bool empty() const { return width <= 0 || height <= 0; }
    uint8_t* at(int x, int y) { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
    const uint8_t* at(int x, int y) const { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
    // Multiplies R, G and B by A, as the renderer's blending expects.
    void premultiply();
};

// Reads a PNG of any colour type as RGBA; an empty image (and the reason in
// `error`) when the file is missing, not a PNG or broken. Pictures larger
// than `maxSide` on a side are refused.
Image readPng(const std::string& path, std::string* error = nullptr, int maxSide = 16384);

// Writes RGBA rows top to bottom; false (and the reason) when it cannot.
bool writePng(const std::string& path, const Image& image, std::string* error = nullptr);

} // namespace eng
