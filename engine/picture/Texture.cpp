/*
 * Resolves picture names to files and keeps one shared texture per name. A lookup that misses the
 * cache searches the asset roots and reads the size from the PNG header, falling back to a table
 * of sizes gathered from the roots. That table is read on first need and dropped whenever the
 * roots change, so the next fallback rereads it. The root list and the cache are process-wide
 * state with no locking here.
 */
#include "engine/picture/Texture.h"

#include <png.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/base/Trace.h"

namespace eng {

Texture::Texture(std::string name, std::string path, Size size)
    : name_(std::move(name)), path_(std::move(path)), size_(size) {}

void Texture::setGpu(std::unique_ptr<GpuHandle> handle) {
    gpu_ = std::move(handle);
}

namespace {
std::vector<std::string>& rootList() {
    static std::vector<std::string> roots;
    return roots;
}

// Whole path components are compared, so "a..b.png" passes while "ui/../x.png" is refused even
// though it would stay inside the root. A NUL is refused because C file calls would cut the path
// short there.
bool safeRelativeName(const std::string& name) {
    if (name.empty() || name.find('\0') != std::string::npos) return false;
    std::filesystem::path p(name);
    if (p.is_absolute()) return false;
    for (const auto& part : p)
        if (part == "..") return false;
    return true;
}
} // namespace

void AssetPaths::setRoots(std::vector<std::string> roots) {
    rootList() = std::move(roots);
    TextureCache::instance().resetTables();
}
void AssetPaths::addRoot(const std::string& root) {
    rootList().push_back(root);
    TextureCache::instance().resetTables();
}
const std::vector<std::string>& AssetPaths::roots() {
    return rootList();
}

std::string AssetPaths::find(const std::string& name) {
    if (!safeRelativeName(name)) return {};
    // Later roots override earlier ones, so a folder of real art given on the
    // command line wins over the game's own assets.
    for (auto it = rootList().rbegin(); it != rootList().rend(); ++it) {
        std::error_code ec;
        std::filesystem::path full = std::filesystem::path(*it) / name;
        // With the error code overload, an unreadable or broken path counts as not found instead
        // of throwing.
        if (std::filesystem::is_regular_file(full, ec)) return full.string();
    }
    return {};
}

std::optional<Size> readPngSize(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return std::nullopt;
    unsigned char sig[8];
    if (std::fread(sig, 1, 8, f) != 8 || png_sig_cmp(sig, 0, 8) != 0) {
        std::fclose(f);
        return std::nullopt;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::optional<Size> result;
    if (png && info) {
        // libpng reports a fatal error by jumping back here with a nonzero value; the block is
        // then skipped, result stays empty and the cleanup below still runs.
        if (setjmp(png_jmpbuf(png)) == 0) {
            png_init_io(png, f);
            // The eight signature bytes are already consumed, so libpng must not expect them
            // again.
            png_set_sig_bytes(png, 8);
            png_read_info(png, info);
            result = Size(static_cast<float>(png_get_image_width(png, info)),
                          static_cast<float>(png_get_image_height(png, info)));
        }
    }
    png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
    std::fclose(f);
    return result;
}

TextureCache& TextureCache::instance() {
    static TextureCache cache;
    return cache;
}

void TextureCache::loadTable() {
    // Set before reading, so roots without a table are not searched again on each call.
    tableLoaded_ = true;
    table_.clear();
    // Roots are read in list order and rows overwrite by name, so the last valid row wins. An
    // invalid later row leaves the earlier size in place.
    for (const std::string& root : AssetPaths::roots()) {
        std::ifstream in(std::filesystem::path(root) / "pictures.tsv");
        if (!in) continue;
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            std::istringstream row(line);
            std::string name, w, h;
            if (!std::getline(row, name, '\t') || !std::getline(row, w, '\t') || !std::getline(row, h, '\t'))
                continue;
            try {
                Size size(std::stof(w), std::stof(h));
                // A size must be a finite length: "inf" and "nan" read as numbers too.
                if (std::isfinite(size.width) && std::isfinite(size.height) && size.width >= 0 &&
                    size.height >= 0)
                    table_[name] = size;
            } catch (...) {
                // A bad row is skipped; the picture falls back to the default size.
            }
        }
    }
}

Size TextureCache::standInSize(const std::string& name) {
    if (!tableLoaded_) loadTable();
    auto it = table_.find(name);
    return it != table_.end() ? it->second : Size(64, 64);
}

// Textures already cached keep their path and size; only later additions see the new roots.
void TextureCache::resetTables() {
    tableLoaded_ = false;
    table_.clear();
    reportedMissing_.clear();
}

Texture* TextureCache::addImage(const std::string& name) {
    if (Texture* t = find(name)) return t;
    std::string path = AssetPaths::find(name);
    std::optional<Size> size;
    if (!path.empty()) size = readPngSize(path);
    if (!size) {
        if (!reportedMissing_[name]) {
            reportedMissing_[name] = true;
            Trace::emit("missing", "picture " + name);
        }
        // A file that exists but gives no PNG size is treated as missing too, and missing() tests
        // for an empty path.
        path.clear();
        size = standInSize(name);
    }
    auto* texture = new Texture(name, path, *size);
    textures_[name] = texture;
    // The map's RefPtr holds its own reference, so the creation reference is given up. Callers get
    // a borrowed pointer and must retain it to keep the texture beyond a cache purge.
    texture->release();
    return texture;
}

Texture* TextureCache::find(const std::string& name) const {
    auto it = textures_.find(name);
    return it == textures_.end() ? nullptr : it->second.get();
}

void TextureCache::removeAllTextures() {
    textures_.clear();
}

void TextureCache::removeUnusedTextures() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        // A count of 1 is the cache's own reference.
        if (it->second->referenceCount() == 1)
            it = textures_.erase(it);
        else
            ++it;
    }
}

} // namespace eng
