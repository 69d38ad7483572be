/*
 * Holds a label's text, font and box, and keeps the node's content size in step with them. The
 * setters for text, font file, font size and dimensions end in relayout, which takes the fixed
 * dimensions if both sides are set and otherwise an estimate from line count and longest line.
 * Lines are split when the text changes, so measuring never splits again.
 */
#include "engine/label/Label.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "engine/base/Trace.h"
#include "engine/picture/Texture.h"

namespace eng {

namespace {

// Code points in a UTF-8 string: every byte that is not a continuation byte.
size_t codePoints(const std::string& s) {
    // For an accented letter stored as the bytes C3 A9, only C3 is counted.
    return static_cast<size_t>(std::count_if(
        s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> out;
    if (text.empty()) return out;
    size_t start = 0;
    for (;;) {
        size_t nl = text.find('\n', start);
        if (nl == std::string::npos) {
            // The last piece is added even when empty, so the line count is one more than the
            // number of newlines.
            out.push_back(text.substr(start));
            break;
        }
        out.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return out;
}

std::set<std::string>& reportedMissingFonts() {
    // Shared by all labels, so a missing name is traced once however many labels ask for it.
    static std::set<std::string> names;
    return names;
}

} // namespace

Label* Label::create(const std::string& text, const std::string& fontFile, float fontSize, Size dimensions,
                     TextHAlignment hAlign, TextVAlignment vAlign) {
    auto* label = new Label();
    if (!label->initWithFont(text, fontFile, fontSize, dimensions, hAlign, vAlign)) {
        label->release();
        return nullptr;
    }
    label->autorelease();
    return label;
}

bool Label::init() {
    setAnchorPoint({0.5f, 0.5f});
    relayout();
    return true;
}

bool Label::initWithFont(const std::string& text, const std::string& fontFile, float fontSize,
                         Size dimensions, TextHAlignment hAlign, TextVAlignment vAlign) {
    init();
    text_ = text;
    lines_ = splitLines(text_);
    hAlign_ = hAlign;
    vAlign_ = vAlign;
    // Text, lines and dimensions are set before the two calls below, because each of those lays
    // the label out from them.
    dimensions_ = dimensions;
    setFontSize(fontSize);
    setFontFile(fontFile);
    return true;
}

std::string Label::dumpName() const {
    std::string cls = gameClassName();
    return cls.empty() ? text_ : cls;
}

std::string Label::dumpExtra() const {
    return " font=" + (fontFile_.empty() ? std::string("-") : dumpValue(fontFile_)) +
           " size=" + formatNumber(fontSize_);
}

void Label::setString(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    lines_ = splitLines(text_);
    relayout();
}

void Label::setFontFile(const std::string& fontFile) {
    fontFile_ = fontFile;
    fontPath_ = fontFile.empty() ? std::string() : AssetPaths::find(fontFile);
    // The insert comes last in the condition, so only names that were really not found enter the
    // set.
    if (!fontFile.empty() && fontPath_.empty() && reportedMissingFonts().insert(fontFile).second)
        Trace::emit("missing", "font " + fontFile);
    relayout();
}

void Label::setFontSize(float size) {
    // Infinity also becomes 0, which keeps a non-finite size out of the estimate.
    fontSize_ = std::isfinite(size) && size > 0 ? size : 0;
    relayout();
}

void Label::setDimensions(float width, float height) {
    dimensions_ = {width, height};
    relayout();
}

Size Label::estimatedTextSize() const {
    if (lines_.empty()) return {};
    size_t longest = 0;
    for (const std::string& line : lines_)
        longest = std::max(longest, codePoints(line));
    // "Hi\nthere" at size 20 has a longest line of 5, giving 5 x 0.6 x 20 = 60 wide and 2 x 1.2 x
    // 20 = 48 tall.
    return {static_cast<float>(longest) * kCharWidthPerSize * fontSize_,
            static_cast<float>(lines_.size()) * kLineHeightPerSize * fontSize_};
}

void Label::relayout() {
    setContentSize(hasDimensions() ? dimensions_ : estimatedTextSize());
}

} // namespace eng
