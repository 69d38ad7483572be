// Colours: 8-bit RGB, 8-bit RGBA and float RGBA.
#pragma once

#include <cstdint>

namespace eng {

struct Color3B {
    uint8_t r = 255, g = 255, b = 255;
    constexpr bool operator==(const Color3B&) const = default;
    static constexpr Color3B white() { return {255, 255, 255}; }
    static constexpr Color3B black() { return {0, 0, 0}; }
};

struct Color4B {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    constexpr bool operator==(const Color4B&) const = default;
};

struct Color4F {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr bool operator==(const Color4F&) const = default;
};

// OpenGL blend factors (source, destination) as their GL enum values.
struct BlendFunc {
    uint32_t src = 1;   // GL_ONE
    uint32_t dst = 771; // GL_ONE_MINUS_SRC_ALPHA
    constexpr bool operator==(const BlendFunc&) const = default;
    static constexpr uint32_t kZero = 0, kOne = 1, kSrcAlpha = 770, kOneMinusSrcAlpha = 771;
    static constexpr BlendFunc alphaPremultiplied() { return {kOne, kOneMinusSrcAlpha}; }
    static constexpr BlendFunc alphaNonPremultiplied() { return {kSrcAlpha, kOneMinusSrcAlpha}; }
    // Stamps drawn with this blend erase what lies under their opaque pixels.
    static constexpr BlendFunc erase() { return {kZero, kOneMinusSrcAlpha}; }
};

} // namespace eng
