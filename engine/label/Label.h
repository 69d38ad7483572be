// A TrueType text label.
//
// A label shows its text (lines separated by '\n') in a font file at a font
// size, in a text colour, aligned inside its box. It anchors at its centre.
//
// Content size: with dimensions set (both above 0) the label's box is those
// dimensions. Without them the box follows the text. The headless engine does
// not open the font, so the box is an estimate that depends on the text and
// the size alone: each line is 0.6 x size wide per character (UTF-8 code
// point, blanks included) and 1.2 x size tall, the box being as wide as the
// longest line and as tall as all lines. An empty text has an empty box. A
// renderer that measures real glyphs may set the content size itself.
//
// A font file that cannot be found on the asset path is traced once as
// `missing font NAME`; the label still works and measures by the estimate.
#pragma once

#include <string>
#include <vector>

#include "engine/scene/Node.h"

namespace eng {

enum class TextHAlignment { Left, Center, Right };
enum class TextVAlignment { Top, Center, Bottom };

class Label : public Node {
  public:
    static constexpr float kCharWidthPerSize = 0.6f;
    static constexpr float kLineHeightPerSize = 1.2f;

    static Label* create(const std::string& text, const std::string& fontFile, float fontSize,
                         Size dimensions = {}, TextHAlignment hAlign = TextHAlignment::Left,
                         TextVAlignment vAlign = TextVAlignment::Top);
    bool init() override;
    bool initWithFont(const std::string& text, const std::string& fontFile, float fontSize, Size dimensions,
                      TextHAlignment hAlign, TextVAlignment vAlign);

    const char* kind() const override { return "Label"; }
    // The text (the dump quotes and escapes it).
    std::string dumpName() const override;
    // ` font=FILE size=S` (FILE quoted like a dump name when needed, "-"
    // without a font).
    std::string dumpExtra() const override;

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    // The text's lines (split at '\n'; "a\n" has two lines, "" none).
    const std::vector<std::string>& lines() const { return lines_; }
    size_t lineCount() const { return lines_.size(); }

    void setFontFile(const std::string& fontFile);
    const std::string& getFontFile() const { return fontFile_; }
    // Full path of the font on the asset path, empty when it is missing.
    const std::string& fontPath() const { return fontPath_; }
    // A size below 0 (or not a number) counts as 0.
    void setFontSize(float size);
    float getFontSize() const { return fontSize_; }

    void setHorizontalAlignment(TextHAlignment a) { hAlign_ = a; }
    TextHAlignment getHorizontalAlignment() const { return hAlign_; }
    void setVerticalAlignment(TextVAlignment a) { vAlign_ = a; }
    TextVAlignment getVerticalAlignment() const { return vAlign_; }
    void setAlignment(TextHAlignment h, TextVAlignment v) { hAlign_ = h, vAlign_ = v; }

    // Fixed box for the text; (0, 0) (or any side not above 0) means none.
    void setDimensions(float width, float height);
    Size getDimensions() const { return dimensions_; }
    bool hasDimensions() const { return dimensions_.width > 0 && dimensions_.height > 0; }

    // The glyphs' colour (the node colour still tints the whole label).
    void setTextColor(Color4B color) { textColor_ = color; }
    Color4B getTextColor() const { return textColor_; }

    // The headless estimate of the text's own extent (ignores dimensions).
    Size estimatedTextSize() const;

  private:
    void relayout();

    std::string text_, fontFile_, fontPath_;
    std::vector<std::string> lines_;
    float fontSize_ = 12;
    Size dimensions_;
    TextHAlignment hAlign_ = TextHAlignment::Left;
    TextVAlignment vAlign_ = TextVAlignment::Top;
    Color4B textColor_{255, 255, 255, 255};
};

} // namespace eng
