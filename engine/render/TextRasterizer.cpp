/*
 * Draws text into premultiplied white pictures with SDL2_ttf and builds the coloured boxes that
 * stand in for missing pictures. Measuring and rendering both get their fonts from one cache keyed
 * by file and pixel size. A box takes its colour from a hash of the name; the name is then
 * measured to choose a size, wrapped if needed, rendered, and its alpha used as coverage to darken
 * the box.
 */
#include "engine/render/TextRasterizer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace eng {

TextRasterizer::TextRasterizer() {
    // Remembered so that TTF_Quit is called only to match a successful TTF_Init.
    started_ = TTF_Init() == 0;
}

TextRasterizer::~TextRasterizer() {
    for (auto& [key, f] : fonts_)
        if (f) TTF_CloseFont(f);
    if (started_) TTF_Quit();
}

bool TextRasterizer::ready() const {
    // Only looks for the default font's file; it does not open it.
    return started_ && !defaultFontPath().empty();
}

const std::string& TextRasterizer::defaultFontPath() {
    // Searched once per process, so a font installed later is not noticed until a restart. The
    // error_code overload keeps an unreadable path from throwing.
    static const std::string path = [] {
        const char* candidates[] = {
            "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
            "/usr/share/fonts/TTF/DejaVuSans.ttf",
            "/usr/share/fonts/dejavu/DejaVuSans.ttf",
            "/usr/local/share/fonts/DejaVuSans.ttf",
        };
        for (const char* c : candidates) {
            std::error_code ec;
            if (std::filesystem::is_regular_file(c, ec)) return std::string(c);
        }
        return std::string();
    }();
    return path;
}

TTF_Font* TextRasterizer::font(const std::string& file, int pixelSize) {
    if (!started_) return nullptr;
    // Clamped before the key is built, so all sizes above 512 share one entry.
    pixelSize = std::clamp(pixelSize, 1, 512);
    // An empty name becomes the default path here, so asking for the default by either spelling
    // finds the same entry.
    std::string path = file.empty() ? defaultFontPath() : file;
    auto key = std::make_pair(path, pixelSize);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    TTF_Font* f = path.empty() ? nullptr : TTF_OpenFont(path.c_str(), pixelSize);
    if (!f && !file.empty()) {
        // A font the game names but that cannot be opened: use the default.
        f = font({}, pixelSize);
        fonts_[key] = f;
        return f;
    }
    fonts_[key] = f;
    return f;
}

std::pair<int, int> TextRasterizer::measure(const std::string& line, const std::string& file, int pixelSize) {
    TTF_Font* f = font(file, pixelSize);
    if (!f) return {0, 0};
    int w = 0, h = 0;
    // An empty line still has a height, the same line skip that render() uses to space its lines.
    if (line.empty()) return {0, TTF_FontLineSkip(f)};
    if (TTF_SizeUTF8(f, line.c_str(), &w, &h) != 0) return {0, 0};
    return {w, h};
}

Image TextRasterizer::render(const std::vector<std::string>& lines, const std::string& file, int pixelSize,
                             Align align) {
    TTF_Font* f = font(file, pixelSize);
    if (!f || lines.empty()) return {};
    int skip = std::max(1, TTF_FontLineSkip(f));
    std::vector<SDL_Surface*> surfaces;
    int width = 0;
    // Empty lines and lines that fail to render leave a null in the list, so the index still gives
    // the line's vertical place.
    for (const std::string& line : lines) {
        SDL_Surface* s =
            line.empty() ? nullptr : TTF_RenderUTF8_Blended(f, line.c_str(), SDL_Color{255, 255, 255, 255});
        // On little-endian machines this format lies in memory as R, G, B, A, which is why the
        // copy below finds the coverage at byte 3.
        SDL_Surface* rgba = s ? SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ABGR8888, 0) : nullptr;
        if (s) SDL_FreeSurface(s);
        if (rgba) width = std::max(width, rgba->w);
        surfaces.push_back(rgba);
    }
    Image image;
    image.width = width;
    image.height = skip * static_cast<int>(lines.size());
    // The width is 0 when no line produced any pixels, for example when all are empty.
    if (image.empty()) {
        for (SDL_Surface* s : surfaces)
            if (s) SDL_FreeSurface(s);
        return {};
    }
    image.pixels.assign(static_cast<size_t>(image.width) * image.height * 4, 0);
    for (size_t i = 0; i < surfaces.size(); ++i) {
        SDL_Surface* s = surfaces[i];
        if (!s) continue;
        // With a widest line of 100 pixels, a line of 60 starts at 0, 20 or 40 for left, centre or
        // right.
        int x0 = align == Align::Left ? 0 : align == Align::Center ? (width - s->w) / 2 : width - s->w;
        int y0 = static_cast<int>(i) * skip;
        SDL_LockSurface(s);
        // A glyph surface can be taller than the line skip, so the last line is cut at the
        // picture's bottom edge.
        for (int y = 0; y < s->h && y0 + y < image.height; ++y) {
            // Rows are stepped by pitch, since SDL may pad them beyond w * 4 bytes.
            const uint8_t* src = static_cast<const uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch;
            for (int x = 0; x < s->w; ++x) {
                uint8_t a = src[x * 4 + 3];
                uint8_t* dst = image.at(x0 + x, y0 + y);
                dst[0] = dst[1] = dst[2] = dst[3] = a; // white, premultiplied
            }
        }
        SDL_UnlockSurface(s);
        SDL_FreeSurface(s);
    }
    return image;
}

StandInColor standInColor(const std::string& name) {
    // FNV-1a of the name picks a hue; saturation and value stay fixed so the
    // name stays readable on every box.
    uint32_t h = 2166136261u;
    // The unsigned char matters: a negative char would be sign-extended and change the hash for
    // non-ASCII names.
    for (unsigned char c : name)
        h = (h ^ c) * 16777619u;
    float hue = static_cast<float>(h % 360);
    float s = 0.55f, v = 0.85f;
    // HSV to RGB: c is the strongest channel's share, x the middle one's, and m is added to all
    // three. Hue 90 falls in sector 1 with x = c / 2 and gives about (157, 217, 98).
    float c = v * s, x = c * (1 - std::fabs(std::fmod(hue / 60.0f, 2.0f) - 1)), m = v - c;
    float r = 0, g = 0, b = 0;
    int sector = static_cast<int>(hue / 60) % 6;
    switch (sector) {
    case 0:
        r = c, g = x;
        break;
    case 1:
        r = x, g = c;
        break;
    case 2:
        g = c, b = x;
        break;
    case 3:
        g = x, b = c;
        break;
    case 4:
        r = x, b = c;
        break;
    default:
        r = c, b = x;
        break;
    }
    auto byte = [m](float f) { return static_cast<uint8_t>(std::lround((f + m) * 255)); };
    return {byte(r), byte(g), byte(b)};
}

namespace {
// Takes a plain colour and stores it premultiplied: 217 at alpha 140 becomes 119. The position
// must lie inside the picture.
void put(Image& img, int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    uint8_t* p = img.at(x, y);
    p[0] = static_cast<uint8_t>((r * a + 127) / 255);
    p[1] = static_cast<uint8_t>((g * a + 127) / 255);
    p[2] = static_cast<uint8_t>((b * a + 127) / 255);
    p[3] = a;
}

// Splits `name` into lines that fit `width` at the font size, breaking
// after '_', '-', ' ' or '.' when it can, else anywhere.
std::vector<std::string> wrap(const std::string& name, int width, TextRasterizer& text, int size) {
    std::vector<std::string> lines;
    std::string rest = name;
    while (!rest.empty()) {
        if (text.measure(rest, {}, size).first <= width) {
            lines.push_back(rest);
            break;
        }
        // Starting at 1 guarantees progress even when a single character is wider than the box;
        // otherwise the outer loop would never end.
        size_t cut = 1;
        for (size_t n = 1; n <= rest.size(); ++n)
            if (text.measure(rest.substr(0, n), {}, size).first <= width)
                cut = n;
            else
                break;
        // Keep UTF-8 sequences whole.
        while (cut < rest.size() && (static_cast<unsigned char>(rest[cut]) & 0xC0) == 0x80)
            ++cut;
        // Looks back for a separator only in the second half of the piece, so lines do not get
        // very short. "button_play" with cut 9 breaks after "button_", while "ab_cdefghi" with cut
        // 9 is simply cut there.
        for (size_t n = cut; n > cut / 2 && n > 1; --n)
            if (std::string("_- .").find(rest[n - 1]) != std::string::npos) {
                cut = n;
                break;
            }
        lines.push_back(rest.substr(0, cut));
        rest = rest.substr(cut);
    }
    return lines;
}
} // namespace

Image standInImage(const std::string& name, int width, int height, TextRasterizer* text) {
    Image img;
    img.width = std::max(1, width);
    img.height = std::max(1, height);
    img.pixels.assign(static_cast<size_t>(img.width) * img.height * 4, 0);
    StandInColor c = standInColor(name);
    // One pixel per 32 of the shorter side, kept within 1 to 3: a side of 20 gives 1, 64 gives 2,
    // 200 gives 3.
    int border = std::clamp(std::min(img.width, img.height) / 32, 1, 3);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            bool edge = x < border || y < border || x >= img.width - border || y >= img.height - border;
            put(img, x, y, c.r, c.g, c.b, edge ? kStandInBorderAlpha : kStandInAlpha);
        }
    if (!text || !text->ready() || img.width < 8 || img.height < 6) return img;

    // The name on one line as large as fits (at most a third of the box's
    // height); when that would be too small to read, smaller and wrapped.
    int room = img.width - 2 * border - 4;
    int maxSize = std::clamp(img.height / 3, 6, 28);
    // Text width grows roughly in step with font size, so one measurement at 20 pixels predicts
    // the fitting size. In a 200 by 60 box room is 194 and maxSize 20: a probe of 300 gives size
    // 12 on one line, a probe of 600 gives 6 and so wraps at 9.
    int probe = text->measure(name, {}, 20).first;
    int size = probe > 0 ? std::min(maxSize, 20 * room / probe) : maxSize;
    std::vector<std::string> lines;
    // Boxes less than 27 pixels high have maxSize below 9 and keep a single line of at least 6
    // pixels, even if its ends get cut off.
    if (size >= 9 || maxSize < 9) {
        size = std::max(size, 6);
        lines = {name};
    } else {
        size = 9;
        lines = wrap(name, room, *text, size);
    }
    Image words = text->render(lines, {}, size, TextRasterizer::Align::Center);
    if (words.empty()) return img;
    // Both offsets can be negative when the words are larger than the box; the checks in the loops
    // clip them and keep the border free of text.
    int x0 = (img.width - words.width) / 2, y0 = (img.height - words.height) / 2;
    for (int y = 0; y < words.height; ++y) {
        int ty = y0 + y;
        if (ty < border || ty >= img.height - border) continue;
        for (int x = 0; x < words.width; ++x) {
            int tx = x0 + x;
            if (tx < border || tx >= img.width - border) continue;
            uint8_t a = words.at(x, y)[3];
            if (a == 0) continue;
            // Dark text over the box: src-over of black with coverage a.
            uint8_t* p = img.at(tx, ty);
            // The box is already premultiplied and black adds no colour, so each channel only
            // shrinks. Coverage 128 takes 119 to 59 and alpha 140 to 128 + 69 = 197.
            for (int k = 0; k < 3; ++k)
                p[k] = static_cast<uint8_t>(p[k] * (255 - a) / 255);
            p[3] = static_cast<uint8_t>(a + p[3] * (255 - a) / 255);
        }
    }
    return img;
}

} // namespace eng
