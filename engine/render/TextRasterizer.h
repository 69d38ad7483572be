// Text to pictures with SDL2_ttf: label text and the names written in the
// stand-in boxes of missing pictures. The game's own font is used when it is
// found; otherwise DejaVu Sans.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/Image.h"

struct _TTF_Font;

namespace eng {

class TextRasterizer {
  public:
    enum class Align { Left, Center, Right };

    TextRasterizer();
    ~TextRasterizer();
    TextRasterizer(const TextRasterizer&) = delete;
    TextRasterizer& operator=(const TextRasterizer&) = delete;

    // False when SDL2_ttf could not start or no font at all can be opened.
    bool ready() const;

    // The lines in white (premultiplied alpha), each aligned in the width of
    // the widest; `pixelSize` is the font's size in pixels. `font` is a font
    // file, or empty for the default. Empty when nothing can be drawn.
    Image render(const std::vector<std::string>& lines, const std::string& font, int pixelSize,
                 Align align = Align::Left);
    // Width and height in pixels of one line.
    std::pair<int, int> measure(const std::string& line, const std::string& font, int pixelSize);

    // The fallback font file (DejaVu Sans), empty when none is installed.
    static const std::string& defaultFontPath();

  private:
    _TTF_Font* font(const std::string& file, int pixelSize);

    bool started_ = false;
    std::map<std::pair<std::string, int>, _TTF_Font*> fonts_;
};

// The picture drawn for a missing picture: a translucent box in a colour of
// its own name, with a border and the name written in it, `width` by
// `height` pixels (premultiplied).
Image standInImage(const std::string& name, int width, int height, TextRasterizer* text);

// The fill colour of a stand-in box (R, G, B; its alpha is kStandInAlpha).
struct StandInColor {
    uint8_t r, g, b;
};
StandInColor standInColor(const std::string& name);
inline constexpr uint8_t kStandInAlpha = 140;
inline constexpr uint8_t kStandInBorderAlpha = 230;

} // namespace eng
