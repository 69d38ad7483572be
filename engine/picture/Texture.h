// Pictures by file name, and the texture cache.
//
// A picture is found on the asset search path (the game's assets folder, then
// any folder added with `addRoot`; a later root wins). Its size comes from its
// PNG header when the file exists, else from the stand-in tables
// "pictures.tsv" (name, width, height) of all roots, a later root's row
// winning, else 64 by 64. A picture
// without a file is "missing": it is traced once as `missing picture NAME` and
// drawn as a stand-in box; it never stops the game.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace eng {

class Texture : public Ref {
  public:
    Texture(std::string name, std::string path, Size size);
    const std::string& name() const { return name_; }
    // Full path of the picture file, empty when the picture is missing.
    const std::string& path() const { return path_; }
    bool missing() const { return path_.empty(); }
    Size size() const { return size_; }

    // Renderer backends hang their GPU object here.
    struct GpuHandle {
        virtual ~GpuHandle() = default;
    };
    GpuHandle* gpu() const { return gpu_.get(); }
    void setGpu(std::unique_ptr<GpuHandle> handle);

  private:
    std::string name_, path_;
    Size size_;
    std::unique_ptr<GpuHandle> gpu_;
};

class AssetPaths {
  public:
    // Roots are searched in order; the first is the game's own assets folder.
    static void setRoots(std::vector<std::string> roots);
    static void addRoot(const std::string& root);
    static const std::vector<std::string>& roots();
    // Full path of an existing file named `name` under a root, or empty. Names
    // that try to leave a root ("..", absolute paths) are not found.
    static std::string find(const std::string& name);
};

// Size of a PNG file read from its header, or nothing when it is not a PNG.
std::optional<Size> readPngSize(const std::string& path);

class TextureCache {
  public:
    static TextureCache& instance();
    // The texture for a picture file name; never null (a missing picture gets a
    // stand-in texture). The cache keeps one reference.
    Texture* addImage(const std::string& name);
    Texture* find(const std::string& name) const;
    // Drops the cache's references; textures still held by sprites live on.
    void removeAllTextures();
    // Drops the textures that nobody but the cache holds.
    void removeUnusedTextures();
    size_t count() const { return textures_.size(); }
    // The stand-in size of a picture without a file (table, else 64 x 64).
    Size standInSize(const std::string& name);
    // Forgets the stand-in table and the missing-picture trace memory.
    void resetTables();

  private:
    void loadTable();
    std::map<std::string, RefPtr<Texture>> textures_;
    std::map<std::string, Size> table_;
    bool tableLoaded_ = false;
    std::map<std::string, bool> reportedMissing_;
};

} // namespace eng
