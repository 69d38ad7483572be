// The OpenGL renderer: draws the director's frame at the view's frame size
// (so the game's coordinates never depend on the window), either straight
// into a window of that size or into an offscreen frame, which is then shown
// scaled into a window or read back for a screenshot.
//
// Pictures are read from their PNG files (premultiplied on load); a missing
// picture is drawn as its stand-in box with its name in it. Labels are
// rasterised with SDL2_ttf. Clipping nodes use the stencil, scroll views the
// scissor, render textures their own offscreen targets.
//
// Needs a current GL context (OpenGL 2.1 or OpenGL ES 2) for its whole life.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "engine/director/Director.h"
#include "engine/render/DrawList.h"
#include "engine/render/GlApi.h"
#include "engine/render/Image.h"
#include "engine/render/TextRasterizer.h"

namespace eng {

class RenderTexture;
class View;

class GlRenderer : public Renderer, private TextProvider {
  public:
    // Null (and the reason in `error`) when the context lacks what is needed.
    static std::unique_ptr<GlRenderer> create(GlApi::Loader loader, std::string* error = nullptr);
    ~GlRenderer() override;

    void drawFrame(Scene* running, Scene* outgoing, float fade, Color3B fadeColor) override;

    // The size of the offscreen frame in pixels (the view's frame size as of
    // the last frame drawn).
    int frameWidth() const { return frame_.width; }
    int frameHeight() const { return frame_.height; }
    // The last frame drawn, rows top to bottom, opaque.
    Image readFrame();
    // Shows the last frame in the default framebuffer of `width` by `height`
    // pixels, scaled to fit with black bars.
    void present(int width, int height);

    // The window's own (default) framebuffer, `width` by `height` pixels
    // (0 x 0, the default: none). A frame of exactly that size is then drawn
    // straight into it, with no second pass to show it, when that framebuffer
    // holds what the offscreen frame holds (8-bit colour and alpha, a
    // stencil, no multisampling); present() then has nothing left to do, and
    // readFrame() reads the back buffer. A frame scaled into the window is
    // drawn offscreen as before. The driver may round a few samples apart in
    // its window and in a texture (Mesa's software GL does: one level in a
    // few pixels of turned pictures), so screenshots ask for the offscreen
    // frame with keepNextFrame().
    void setWindowSize(int width, int height);
    // Draws the next frame offscreen in any case: a screenshot is due, or the
    // frame must stay to be shown again.
    void keepNextFrame() { keepNext_ = true; }
    // Whether the last frame went straight into the window.
    bool drewStraight() const { return straight_; }
    // Whether the window's framebuffer can take frames straight.
    bool windowTakesFrames();
    // What the window's back buffer holds, `width` by `height` pixels, rows
    // top to bottom, opaque (for tests: what present() showed).
    Image readWindow(int width, int height);

    // Where a frame of `frame` pixels lands in a window of `window` pixels
    // when scaled to fit keeping its aspect (origin top-left).
    static Rect fitRect(Size frame, Size window);

    // Brings a render texture up to date: applies its pending clears and
    // visits to its offscreen target (also done for every render texture a
    // frame shows, and when the game asks with renderNow()).
    void applyPending(RenderTexture& texture);
    // A render texture's pixels, rows top to bottom, premultiplied; empty
    // before it has a target.
    Image readTarget(const RenderTexture& texture);

    // The draw list of the last frame and its draw calls.
    const DrawList& lastList() const { return builder_.list(); }
    // "vendor / renderer / version" of the context.
    const std::string& contextInfo() const { return info_; }

  private:
    struct Target {
        GLuint fbo = 0, color = 0, depthStencil = 0;
        int width = 0, height = 0;
    };
    struct TextEntry {
        GLuint texture = 0;
        Size world;
        uint64_t lastFrame = 0;
    };

    GlRenderer() = default;
    bool init(GlApi::Loader loader, std::string* error);
    bool makeTarget(Target& t, int width, int height);
    void freeTarget(Target& t);
    GLuint uploadTexture(const Image& image, bool smooth = true);
    GLuint textureFor(const TextureRef& ref);
    GLuint pictureTexture(const Texture* texture);
    std::optional<Target> targetFor(RenderTexture& texture);
    // Reads `target`; the default framebuffer when `window`.
    Image readPixels(const Target& target, bool window = false);
    void execute(const DrawList& list, const Target& target, float sx, float sy, float ox, float oy);
    void applyBlend(BlendFunc blend);
    // Fills the vertex buffer and points the shader's attributes into it.
    void uploadVertices(const std::vector<Vertex>& vertices);
    void evictText();

    TextProvider::Rendered text(const TextRequest& request) override;

    std::shared_ptr<GlApi> gl_;
    std::string info_;
    GLuint program_ = 0, vbo_ = 0, white_ = 0, dot_ = 0;
    GLint uTransform_ = -1, uTexture_ = -1, uThreshold_ = -1;
    Target frame_;
    FrameBuilder builder_;
    DrawList scratch_;
    TextRasterizer text_;
    float scale_ = 1; // frame pixels per world unit
    int maxTextureSize_ = 2048;
    uint64_t frameNumber_ = 0;
    std::unordered_map<std::string, TextEntry> texts_;
    BlendFunc currentBlend_{0xFFFFFFFFu, 0xFFFFFFFFu};
    int windowWidth_ = 0, windowHeight_ = 0;
    std::optional<bool> windowFits_; // asked of the context once
    bool keepNext_ = false, straight_ = false;
};

} // namespace eng
