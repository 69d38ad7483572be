/*
 * Draws scenes through OpenGL by turning a built draw list into GL calls. drawFrame() works out
 * the world-to-pixel mapping, has the builder make the list, brings render textures up to date,
 * then lets execute() replay the list into an offscreen frame or straight into the window;
 * present() later shows an offscreen frame. Textures for pictures, texts and render textures are
 * made on first use and kept. scale_, set once per frame, decides their resolution, so it has to
 * be set before the list is built. The GL calls need this renderer's context to be current.
 */
#include "engine/render/GlRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/director/View.h"
#include "engine/picture/Texture.h"
#include "engine/rendertexture/RenderTexture.h"

namespace eng {

namespace {

// u_transform packs a scale in xy and an offset in zw, which is enough for a 2D mapping without a
// matrix. execute() fills it to go from world units to device coordinates, and present() passes 1,
// 1, 0, 0 because its quad is in device coordinates already.
const char* kVertexShader = R"(
attribute vec2 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
uniform vec4 u_transform;
varying vec2 v_texCoord;
varying vec4 v_color;
void main() {
    gl_Position = vec4(a_position * u_transform.xy + u_transform.zw, 0.0, 1.0);
    v_texCoord = a_texCoord;
    v_color = a_color;
}
)";

// The test discards at equality too, so a threshold of 0 drops fully transparent fragments. Alpha
// is never below 0, so a threshold of -1 switches the test off. Discarding matters while a clip
// shape is drawn: a discarded fragment does not write its stencil bit, so the shape follows the
// picture's alpha and not its rectangle.
const char* kFragmentShader = R"(
uniform sampler2D u_texture;
uniform float u_alphaThreshold;
varying vec2 v_texCoord;
varying vec4 v_color;
void main() {
    vec4 c = texture2D(u_texture, v_texCoord) * v_color;
    if (c.a <= u_alphaThreshold) discard;
    gl_FragColor = c;
}
)";

// Fixed attribute slots. init() binds the shader's names to them before linking and
// uploadVertices() points the vertex data at them, so both must use the same numbers.
constexpr GLuint kPosition = 0, kTexCoord = 1, kColor = 2;

// The texture a picture's GPU copy lives in, tied to the context that made it.
struct GlTexture : Texture::GpuHandle {
    // Weak, so that a picture outliving the renderer does not keep the table alive. Once it has
    // expired the destructor makes no GL call, as the context may be gone by then.
    std::weak_ptr<GlApi> owner;
    // 0 means no texture; GL does not hand out 0 as a generated name.
    GLuint id = 0;
    ~GlTexture() override {
        if (auto gl = owner.lock(); gl && id) gl->DeleteTextures(1, &id);
    }
};

// A render texture's offscreen target.
struct GlTarget : Texture::GpuHandle {
    // Plays the same part as in GlTexture: it guards the deletes and shows which renderer the
    // target belongs to.
    std::weak_ptr<GlApi> owner;
    GLuint fbo = 0, color = 0, depthStencil = 0;
    int width = 0, height = 0;
    // Kept from the time of creation, because scale_ may change later while this target keeps its
    // size; applyPending() must draw with the scale the target was made for.
    float scale = 1; // target pixels per world unit
    ~GlTarget() override {
        auto gl = owner.lock();
        if (!gl) return;
        if (fbo) gl->DeleteFramebuffers(1, &fbo);
        if (depthStencil) gl->DeleteRenderbuffers(1, &depthStencil);
        if (color) gl->DeleteTextures(1, &color);
    }
};

// Lists the factors passed on to glBlendFunc. An unknown value would raise a GL error and leave
// the previous blend in force, so applyBlend() replaces such a pair before it gets that far.
bool validFactor(uint32_t f) {
    switch (f) {
    case GL_ZERO:
    case GL_ONE:
    case GL_SRC_COLOR:
    case GL_ONE_MINUS_SRC_COLOR:
    case GL_SRC_ALPHA:
    case GL_ONE_MINUS_SRC_ALPHA:
    case GL_DST_ALPHA:
    case GL_ONE_MINUS_DST_ALPHA:
    case GL_DST_COLOR:
    case GL_ONE_MINUS_DST_COLOR:
    case GL_SRC_ALPHA_SATURATE:
        return true;
    default:
        return false;
    }
}

// A round spot, bright in the middle and fading to the edge.
Image dotImage() {
    Image img;
    img.width = img.height = 32;
    img.pixels.resize(32 * 32 * 4);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // Measured from pixel centres, hence the half: columns 15 and 16 lie at -0.03125 and
            // +0.03125, which keeps the spot symmetric in an even-sized image.
            float dx = (x + 0.5f - 16) / 16, dy = (y + 0.5f - 16) / 16;
            float d = std::sqrt(dx * dx + dy * dy);
            // Smooth fall-off from the middle to nothing at the rim.
            float t = std::max(0.0f, 1 - d);
            // Smoothstep of t, flat at both ends, so neither the middle nor the rim shows an edge.
            // Halfway out, t = 0.5 gives 0.25 * 2 = 0.5, stored as 128; in the corners d is above
            // 1, so t and the pixel are 0.
            float a = t * t * (3 - 2 * t);
            auto v = static_cast<uint8_t>(std::lround(std::clamp(a, 0.0f, 1.0f) * 255));
            uint8_t* p = img.at(x, y);
            // Equal colour and alpha is white in premultiplied form, so this image needs no
            // premultiply() before upload.
            p[0] = p[1] = p[2] = p[3] = v;
        }
    return img;
}

} // namespace

// When init() fails, r goes out of scope here and its destructor releases whatever had been made
// up to that point. That is why the failure paths in init() do not undo earlier steps themselves.
std::unique_ptr<GlRenderer> GlRenderer::create(GlApi::Loader loader, std::string* error) {
    std::unique_ptr<GlRenderer> r(new GlRenderer());
    if (!r->init(loader, error)) return nullptr;
    return r;
}

bool GlRenderer::init(GlApi::Loader loader, std::string* error) {
    gl_ = std::make_shared<GlApi>();
    std::string missing;
    if (!gl_->load(loader, &missing)) {
        if (error) *error = "the GL context lacks " + missing;
        // With no complete table nothing can be deleted through it. The null gl_ tells the
        // destructor to do nothing.
        gl_.reset();
        return false;
    }
    GlApi& gl = *gl_;
    // glGetString returns null on failure, and building a std::string from null is undefined,
    // hence the question mark.
    auto str = [&](GLenum e) {
        const char* s = reinterpret_cast<const char*>(gl.GetString(e));
        return std::string(s ? s : "?");
    };
    info_ = str(GL_VENDOR) + " / " + str(GL_RENDERER) + " / " + str(GL_VERSION);

    // The version directive has to come before any other code in a shader, so it is put in front
    // of the shared body. ES fragment shaders have no default float precision and would not
    // compile without the second line.
    std::string prefix = gl.es ? "#version 100\nprecision mediump float;\n" : "#version 120\n";
    auto compile = [&](GLenum type, const char* body, std::string* log) -> GLuint {
        GLuint s = gl.CreateShader(type);
        std::string src = prefix + body;
        const char* p = src.c_str();
        gl.ShaderSource(s, 1, &p, nullptr);
        gl.CompileShader(s);
        GLint ok = 0;
        gl.GetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char buf[1024] = {};
            gl.GetShaderInfoLog(s, sizeof buf - 1, nullptr, buf);
            *log = buf;
            gl.DeleteShader(s);
            return 0;
        }
        return s;
    };
    std::string log;
    // The fragment shader is tried only when the vertex shader compiled, so log holds the message
    // of the first failure. In that case fs is 0 and there is at most vs to delete.
    GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader, &log);
    GLuint fs = vs ? compile(GL_FRAGMENT_SHADER, kFragmentShader, &log) : 0;
    if (!vs || !fs) {
        if (vs) gl.DeleteShader(vs);
        if (error) *error = "shader does not compile: " + log;
        return false;
    }
    program_ = gl.CreateProgram();
    gl.AttachShader(program_, vs);
    gl.AttachShader(program_, fs);
    // Attribute locations take effect at the next link, so these calls have to come before
    // LinkProgram.
    gl.BindAttribLocation(program_, kPosition, "a_position");
    gl.BindAttribLocation(program_, kTexCoord, "a_texCoord");
    gl.BindAttribLocation(program_, kColor, "a_color");
    gl.LinkProgram(program_);
    // Deleting an attached shader only marks it; GL frees it together with the program. After
    // this, program_ is the one name left to look after, also when the link failed.
    gl.DeleteShader(vs);
    gl.DeleteShader(fs);
    GLint linked = 0;
    gl.GetProgramiv(program_, GL_LINK_STATUS, &linked);
    if (!linked) {
        char buf[1024] = {};
        gl.GetProgramInfoLog(program_, sizeof buf - 1, nullptr, buf);
        if (error) *error = std::string("shader does not link: ") + buf;
        return false;
    }
    uTransform_ = gl.GetUniformLocation(program_, "u_transform");
    uTexture_ = gl.GetUniformLocation(program_, "u_texture");
    uThreshold_ = gl.GetUniformLocation(program_, "u_alphaThreshold");
    gl.GenBuffers(1, &vbo_);
    gl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize_);
    // The upper limit bounds the memory one texture can take, so a driver offering 16384 is
    // treated as offering 8192. makeTarget(), pictureTexture() and targetFor() size their images
    // by this value, so it must be set before the first of them runs.
    maxTextureSize_ = std::clamp(maxTextureSize_, 64, 8192);

    Image white;
    white.width = white.height = 1;
    white.pixels = {255, 255, 255, 255};
    // One white texel lets untextured shapes use the same shader, since white times the vertex
    // colour is that colour. textureFor() also falls back to it when a reference has no texture
    // behind it.
    white_ = uploadTexture(white, false);
    dot_ = uploadTexture(dotImage());
    builder_.setTextProvider(this);
    // Lets a render texture have its queued drawing done at once, outside drawFrame(). The handler
    // captures this, so the destructor has to take it away again.
    RenderTexture::setRenderNowHandler([this](RenderTexture& rt) { applyPending(rt); });

    // A first frame target proves that offscreen drawing works here.
    if (!makeTarget(frame_, 640, 1136)) {
        if (error) *error = "the GL context cannot draw offscreen (no complete framebuffer)";
        return false;
    }
    return true;
}

GlRenderer::~GlRenderer() {
    // gl_ is null when loading the entry points failed, and then there is nothing to release.
    // Otherwise the deletes below need the context to be current still. After a failed init() some
    // names are 0 and are skipped.
    if (!gl_) return;
    RenderTexture::setRenderNowHandler({});
    GlApi& gl = *gl_;
    for (auto& [key, entry] : texts_)
        gl.DeleteTextures(1, &entry.texture);
    freeTarget(frame_);
    if (white_) gl.DeleteTextures(1, &white_);
    if (dot_) gl.DeleteTextures(1, &dot_);
    if (vbo_) gl.DeleteBuffers(1, &vbo_);
    if (program_) gl.DeleteProgram(program_);
    // Textures still held by pictures see the context gone and leave it be.
    gl_.reset();
}

// Replaces t with a new framebuffer: a colour texture that can be sampled later, plus a
// renderbuffer for the stencil that clipping needs. Sizes are clamped to 1..maxTextureSize_, so
// read the real size from t afterwards. The old target is freed first, so a failure leaves t all
// zero and not as it was. Framebuffer 0 is bound on return, so a caller in the middle of drawing
// must bind its own target again.
bool GlRenderer::makeTarget(Target& t, int width, int height) {
    GlApi& gl = *gl_;
    freeTarget(t);
    width = std::clamp(width, 1, maxTextureSize_);
    height = std::clamp(height, 1, maxTextureSize_);
    t.width = width;
    t.height = height;
    gl.GenTextures(1, &t.color);
    gl.BindTexture(GL_TEXTURE_2D, t.color);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl.GenFramebuffers(1, &t.fbo);
    gl.BindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    gl.GenRenderbuffers(1, &t.depthStencil);
    gl.BindRenderbuffer(GL_RENDERBUFFER, t.depthStencil);
    // Depth and stencil in one buffer where the driver has it, else a stencil alone.
    gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    if (gl.GetError() == GL_NO_ERROR) {
        gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depthStencil);
        gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, t.depthStencil);
    }
    if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
        gl.RenderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, width, height);
        gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, t.depthStencil);
    }
    bool ok = gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!ok) freeTarget(t);
    return ok;
}

void GlRenderer::freeTarget(Target& t) {
    GlApi& gl = *gl_;
    if (t.fbo) gl.DeleteFramebuffers(1, &t.fbo);
    if (t.depthStencil) gl.DeleteRenderbuffers(1, &t.depthStencil);
    if (t.color) gl.DeleteTextures(1, &t.color);
    // Zeroing the names makes a second call harmless and lets the fbo == 0 tests elsewhere
    // recognise a missing target.
    t = Target{};
}

// Makes a texture from tightly packed RGBA rows and hands the new name to the caller, who must
// delete it. The image's first row becomes v = 0, so for pictures v = 0 is the top, while in a
// rendered target it is the bottom. Clamping to the edge stops smoothed samples at the border from
// wrapping round to the opposite side, and it is also what ES 2 demands for sizes that are not
// powers of two.
GLuint GlRenderer::uploadTexture(const Image& image, bool smooth) {
    GlApi& gl = *gl_;
    GLuint id = 0;
    gl.GenTextures(1, &id);
    gl.BindTexture(GL_TEXTURE_2D, id);
    GLint filter = smooth ? GL_LINEAR : GL_NEAREST;
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                  image.pixels.data());
    return id;
}

// Returns the picture's texture, uploading it on the first call and leaving it with the picture as
// a GpuHandle. A handle made by another renderer fails the owner test and is replaced, because its
// name means nothing in this context. The result stays owned by the picture, so callers must not
// delete it.
GLuint GlRenderer::pictureTexture(const Texture* texture) {
    if (auto* handle = dynamic_cast<GlTexture*>(texture->gpu()); handle && handle->owner.lock() == gl_)
        return handle->id;
    Image image;
    if (!texture->missing()) {
        image = readPng(texture->path(), nullptr, maxTextureSize_);
        // Colours are multiplied by alpha before upload to match the premultiplied blend, and so
        // that smoothing does not pull in the colour of transparent texels.
        image.premultiply();
    }
    if (image.empty()) {
        // No file, or one that cannot be read: the stand-in box, drawn at the
        // frame's resolution (within what a texture can hold).
        Size s = texture->size();
        // Takes the largest scale that still fits. A 4096 x 512 picture with scale_ 1 and a limit
        // of 2048 gives min(1, 0.5, 4) = 0.5, so the box is made at 2048 x 256 and keeps its
        // shape. The max with 1 avoids dividing by a size of zero.
        float scale = std::min(
            {scale_, maxTextureSize_ / std::max(1.0f, s.width), maxTextureSize_ / std::max(1.0f, s.height)});
        int w = std::max(1, static_cast<int>(std::ceil(s.width * scale)));
        int h = std::max(1, static_cast<int>(std::ceil(s.height * scale)));
        image = standInImage(texture->name(), w, h, &text_);
    }
    auto handle = std::make_unique<GlTexture>();
    handle->owner = gl_;
    handle->id = uploadTexture(image);
    GLuint id = handle->id;
    const_cast<Texture*>(texture)->setGpu(std::move(handle));
    return id;
}

// Turns a draw command's reference into a GL texture name. The key is an untyped pointer whose
// real type follows from kind, so the two must be set together: a wrong pair would cast to the
// wrong type. The call may create and bind textures or framebuffers, so callers finish it before
// binding the result.
GLuint GlRenderer::textureFor(const TextureRef& ref) {
    switch (ref.kind) {
    case TextureRef::Kind::Solid:
        return white_;
    case TextureRef::Kind::Dot:
        return dot_;
    case TextureRef::Kind::Picture:
        return ref.key ? pictureTexture(static_cast<const Texture*>(ref.key)) : white_;
    case TextureRef::Kind::Text:
        return ref.key ? static_cast<const TextEntry*>(ref.key)->texture : white_;
    case TextureRef::Kind::Target: {
        auto* rt = static_cast<RenderTexture*>(const_cast<void*>(ref.key));
        std::optional<Target> t = rt ? targetFor(*rt) : std::nullopt;
        return t && t->color ? t->color : white_;
    }
    }
    return white_;
}

// Finds or makes the offscreen target of a render texture. The returned Target is a plain copy of
// names that the GlTarget handle owns, so it must not go to freeTarget(). The result is empty when
// the texture has no area or the framebuffer cannot be made.
std::optional<GlRenderer::Target> GlRenderer::targetFor(RenderTexture& rt) {
    auto* handle = dynamic_cast<GlTarget*>(rt.gpu());
    if (handle && handle->owner.lock() == gl_)
        return Target{handle->fbo, handle->color, handle->depthStencil, handle->width, handle->height};
    if (rt.getWidth() <= 0 || rt.getHeight() <= 0) return std::nullopt;
    // Drawn at the frame's resolution, so a snapshot of the scene stays sharp.
    float w = static_cast<float>(rt.getWidth()), h = static_cast<float>(rt.getHeight());
    // For 100 x 50 units and scale_ 1.5 the target becomes 150 x 75 pixels. The other two terms
    // shrink both sides alike when one would exceed the texture limit.
    float scale = std::min({scale_, maxTextureSize_ / w, maxTextureSize_ / h});
    Target t;
    if (!makeTarget(t, static_cast<int>(std::ceil(w * scale)), static_cast<int>(std::ceil(h * scale))))
        return std::nullopt;
    GlApi& gl = *gl_;
    gl.BindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    gl.Disable(GL_SCISSOR_TEST);
    // glClear obeys the scissor and the write masks, so all of them are opened first. Without the
    // clear, the new target would show undefined memory, as its storage was allocated without
    // data.
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.StencilMask(0xFF);
    gl.ClearColor(0, 0, 0, 0);
    gl.ClearStencil(0);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    auto created = std::make_unique<GlTarget>();
    created->owner = gl_;
    created->fbo = t.fbo;
    created->color = t.color;
    created->depthStencil = t.depthStencil;
    created->width = t.width;
    created->height = t.height;
    created->scale = scale;
    rt.setGpu(std::move(created));
    return t;
}

// Plays a render texture's queued commands into its target. Runs of draw items are gathered in
// scratch_ and drawn together, and a clear first flushes what came before it, which keeps the
// queued order. The queue is taken before the target is looked up, so commands are dropped when no
// target can be made.
void GlRenderer::applyPending(RenderTexture& rt) {
    if (rt.pendingCommands().empty()) return;
    std::vector<RenderTextureCommand> commands = rt.takePendingCommands();
    std::optional<Target> found = targetFor(rt);
    if (!found) return;
    const Target target = *found;
    auto* handle = static_cast<GlTarget*>(rt.gpu());
    float s = handle->scale;
    GlApi& gl = *gl_;
    scratch_.clear();
    auto flush = [&] {
        if (scratch_.commands.empty()) return;
        // The same scale on both axes and no offset: the render texture's own origin is the
        // target's bottom-left pixel.
        execute(scratch_, target, s, s, 0, 0);
        scratch_.clear();
    };
    for (const RenderTextureCommand& cmd : commands) {
        if (cmd.kind == RenderTextureCommand::Clear) {
            flush();
            gl.BindFramebuffer(GL_FRAMEBUFFER, target.fbo);
            gl.Disable(GL_SCISSOR_TEST);
            gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            float a = std::clamp(cmd.color.a, 0.0f, 1.0f);
            // The clear colour is premultiplied like everything else in the target: red 1 with
            // alpha 0.5 is written as (0.5, 0, 0, 0.5).
            gl.ClearColor(std::clamp(cmd.color.r, 0.0f, 1.0f) * a, std::clamp(cmd.color.g, 0.0f, 1.0f) * a,
                          std::clamp(cmd.color.b, 0.0f, 1.0f) * a, a);
            gl.Clear(GL_COLOR_BUFFER_BIT);
        } else {
            builder_.appendItems(scratch_, cmd.items);
        }
    }
    flush();
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Reads a target back as an image with its top row first. Framebuffer 0 is the window, so window =
// true is needed to tell a wanted window read from a target that does not exist; the latter gives
// an empty image.
Image GlRenderer::readPixels(const Target& target, bool window) {
    Image img;
    if (!target.fbo && !window) return img;
    GlApi& gl = *gl_;
    img.width = target.width;
    img.height = target.height;
    std::vector<uint8_t> raw(static_cast<size_t>(img.width) * img.height * 4);
    gl.BindFramebuffer(GL_FRAMEBUFFER, target.fbo);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.ReadPixels(0, 0, img.width, img.height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    // GL rows run bottom to top.
    img.pixels.resize(raw.size());
    size_t row = static_cast<size_t>(img.width) * 4;
    // Turns the rows over: with a height of 3, image row 0 comes from raw row 2.
    for (int y = 0; y < img.height; ++y)
        std::copy_n(&raw[static_cast<size_t>(img.height - 1 - y) * row], row,
                    &img.pixels[static_cast<size_t>(y) * row]);
    return img;
}

// Reads what has been drawn so far. Commands still queued are not applied first, and a texture
// without a target from this renderer gives an empty image.
Image GlRenderer::readTarget(const RenderTexture& rt) {
    auto* handle = dynamic_cast<GlTarget*>(rt.gpu());
    if (!handle || handle->owner.lock() != gl_) return {};
    return readPixels({handle->fbo, handle->color, handle->depthStencil, handle->width, handle->height});
}

// Called by the builder while it lays out a list. Returns a cached texture for the text with its
// size in world units, rasterizing it at frame resolution the first time: size 24 at scale_ 1.5 is
// drawn at 36 pixels. The pixel size is part of the key, so a changed frame scale leads to new,
// sharp text. The returned pointer goes into the draw list, so the entry has to stay in place
// until that list has been drawn.
TextProvider::Rendered GlRenderer::text(const TextRequest& request) {
    int pixelSize = std::max(1, static_cast<int>(std::lround(request.fontSize * scale_)));
    std::string key = request.font + '\x1f' + std::to_string(pixelSize) + '\x1f' +
                      std::to_string(request.alignment) + '\x1f';
    // Ending each line with a newline keeps the line breaks in the key: one line "ab" and two
    // lines "a", "b" give different keys.
    for (const std::string& line : request.lines)
        key += line + '\n';
    auto it = texts_.find(key);
    if (it == texts_.end()) {
        auto align = request.alignment == 1   ? TextRasterizer::Align::Center
                     : request.alignment == 2 ? TextRasterizer::Align::Right
                                              : TextRasterizer::Align::Left;
        Image image = text_.render(request.lines, request.font, pixelSize, align);
        TextEntry entry;
        if (!image.empty()) {
            entry.texture = uploadTexture(image);
            entry.world = Size(image.width / scale_, image.height / scale_);
        }
        // An empty image is stored too, with texture 0, so text that draws nothing is not
        // rasterized again each frame.
        it = texts_.emplace(key, entry).first;
    }
    it->second.lastFrame = frameNumber_;
    if (!it->second.texture) return {};
    return {&it->second, it->second.world};
}

void GlRenderer::evictText() {
    // Texts not drawn for a while (a clock's old readings, say) are dropped.
    constexpr uint64_t kKeepFrames = 600;
    for (auto it = texts_.begin(); it != texts_.end();) {
        // A text last used in frame 100 is still kept in frame 700 and goes in frame 701.
        // drawFrame() calls this after execute(), when the list no longer needs its entries.
        if (frameNumber_ - it->second.lastFrame > kKeepFrames) {
            if (it->second.texture) gl_->DeleteTextures(1, &it->second.texture);
            it = texts_.erase(it);
        } else {
            ++it;
        }
    }
}

void GlRenderer::applyBlend(BlendFunc blend) {
    if (!validFactor(blend.src) || !validFactor(blend.dst)) blend = BlendFunc::alphaPremultiplied();
    // Skips the GL call when nothing changes. This relies on currentBlend_ matching the real GL
    // state, so other code that sets the blend has to reset it.
    if (blend == currentBlend_) return;
    gl_->BlendFunc(blend.src, blend.dst);
    currentBlend_ = blend;
}

// Refills the one shared buffer and describes its layout. The attribute pointers are set each time
// because they refer to the buffer bound at that moment, and this feature level has no vertex
// array objects to remember them. Colour bytes are normalised, so 255 reaches the shader as 1.0.
void GlRenderer::uploadVertices(const std::vector<Vertex>& vertices) {
    GlApi& gl = *gl_;
    gl.BindBuffer(GL_ARRAY_BUFFER, vbo_);
    gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
                  GL_STREAM_DRAW);
    gl.EnableVertexAttribArray(kPosition);
    gl.EnableVertexAttribArray(kTexCoord);
    gl.EnableVertexAttribArray(kColor);
    gl.VertexAttribPointer(kPosition, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                           reinterpret_cast<const void*>(offsetof(Vertex, x)));
    gl.VertexAttribPointer(kTexCoord, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                           reinterpret_cast<const void*>(offsetof(Vertex, u)));
    gl.VertexAttribPointer(kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                           reinterpret_cast<const void*>(offsetof(Vertex, r)));
}

// Replays a draw list into target, with pixel = world * s + o on each axis. It sets all the state
// it depends on, so it can follow other GL work, but it does not clear the colour; callers do
// that. The target's stencil needs no clearing for clips, as each level clears its own bit.
void GlRenderer::execute(const DrawList& list, const Target& target, float sx, float sy, float ox, float oy) {
    GlApi& gl = *gl_;
    // A render texture drawn before anything was ever drawn into it gets its
    // offscreen target now, before this target is bound: making one binds
    // other framebuffers and state, which would lose the rest of this list.
    for (const DrawCommand& cmd : list.commands)
        if (cmd.type == DrawCommand::Type::Draw && cmd.texture.kind == TextureRef::Kind::Target)
            textureFor(cmd.texture);
    gl.BindFramebuffer(GL_FRAMEBUFFER, target.fbo);
    gl.Viewport(0, 0, target.width, target.height);
    gl.UseProgram(program_);
    // World to normalised device coordinates: pixel = world * s + o.
    float w = static_cast<float>(target.width), h = static_cast<float>(target.height);
    // Pixels 0..w have to become -1..1, so x' = 2 * (world * sx + ox) / w - 1. With w = 640, sx =
    // 2 and ox = 0, world x 160 is pixel 320 and gives 640 / 640 - 1 = 0, the middle.
    gl.Uniform4f(uTransform_, 2 * sx / w, 2 * sy / h, 2 * ox / w - 1, 2 * oy / h - 1);
    gl.Uniform1i(uTexture_, 0);
    gl.Uniform1f(uThreshold_, -1);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.Enable(GL_BLEND);
    // A pair that no valid blend can equal, so the first draw sets the blend whatever state GL was
    // left in.
    currentBlend_ = {0xFFFFFFFFu, 0xFFFFFFFFu};
    gl.Disable(GL_DEPTH_TEST);
    gl.Disable(GL_SCISSOR_TEST);
    gl.Enable(GL_STENCIL_TEST);
    gl.StencilMask(0);
    gl.StencilFunc(GL_ALWAYS, 0, 0);
    gl.StencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

    uploadVertices(list.vertices);

    // Clip levels: each owns one stencil bit; a level's content test is its
    // parent's test plus its own bit (set, or clear when inverted).
    struct StencilTest {
        GLuint ref = 0, mask = 0;
    };
    // The bottom entry has mask 0 and means no clipping. It is never popped, so clips.back() is
    // valid throughout.
    std::vector<StencilTest> clips{StencilTest{}};
    auto applyTest = [&](const StencilTest& t) {
        if (t.mask == 0)
            gl.StencilFunc(GL_ALWAYS, 0, 0);
        else
            gl.StencilFunc(GL_EQUAL, t.ref, t.mask);
    };
    // Each entry is already cut down to the one below it, so the top alone is the area in force.
    std::vector<Rect> scissors; // in target pixels
    auto applyScissor = [&] {
        if (scissors.empty()) {
            gl.Disable(GL_SCISSOR_TEST);
            return;
        }
        const Rect& r = scissors.back();
        gl.Enable(GL_SCISSOR_TEST);
        gl.Scissor(static_cast<GLint>(std::lround(r.minX())), static_cast<GLint>(std::lround(r.minY())),
                   static_cast<GLsizei>(std::max(0L, std::lround(r.size.width))),
                   static_cast<GLsizei>(std::max(0L, std::lround(r.size.height))));
    };
    float threshold = -1;
    for (const DrawCommand& cmd : list.commands) {
        switch (cmd.type) {
        case DrawCommand::Type::Draw: {
            if (cmd.count == 0) break;
            // textureFor() may upload and bind a new texture, but as an argument it is done before
            // this bind, which therefore wins.
            gl.BindTexture(GL_TEXTURE_2D, textureFor(cmd.texture));
            applyBlend(cmd.blend);
            // The alpha test applies to shapes drawn into the stencil; other draws get -1, so
            // their faint pixels are kept.
            float t = cmd.stencil ? cmd.alphaThreshold : -1;
            if (t != threshold) {
                gl.Uniform1f(uThreshold_, t);
                threshold = t;
            }
            gl.DrawArrays(GL_TRIANGLES, static_cast<GLint>(cmd.first), static_cast<GLsizei>(cmd.count));
            break;
        }
        case DrawCommand::Type::ClipBegin: {
            const StencilTest parent = clips.back();
            // Level 1 uses bit 1, level 2 uses bit 2, level 3 uses bit 4. The write mask set next
            // confines both the clear and the REPLACE below to this bit, so the enclosing levels'
            // bits survive.
            GLuint bit = 1u << std::clamp(cmd.level - 1, 0, 7);
            gl.StencilMask(bit);
            gl.ClearStencil(0);
            gl.Clear(GL_STENCIL_BUFFER_BIT); // only this level's bit
            // Where the enclosing clips pass, the stencil's fragments set this level's bit.
            if (parent.mask == 0)
                gl.StencilFunc(GL_ALWAYS, bit, 0);
            else
                gl.StencilFunc(GL_EQUAL, parent.ref | bit, parent.mask);
            // REPLACE writes the reference value where the test passes. Inside level 1, level 2
            // has reference 1 | 2 = 3 and compare mask 1: the test looks at level 1's bit alone,
            // and of the 3 only bit 2 is written. Colour writes are off, so the shape itself stays
            // invisible.
            gl.StencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
            gl.ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
            break;
        }
        case DrawCommand::Type::ClipContent: {
            const StencilTest parent = clips.back();
            GLuint bit = 1u << std::clamp(cmd.level - 1, 0, 7);
            // Continuing with level 2 inside level 1: normal content needs (stencil & 3) == 3,
            // inside both shapes; inverted content needs (stencil & 3) == 1, inside the first but
            // outside the second.
            StencilTest t{cmd.inverted ? parent.ref : (parent.ref | bit), parent.mask | bit};
            clips.push_back(t);
            gl.StencilMask(0);
            gl.StencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
            gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            applyTest(t);
            break;
        }
        case DrawCommand::Type::ClipEnd:
            // The finished level's bit stays in the buffer, but the parent's mask ignores it and
            // the next ClipBegin of that level clears it.
            if (clips.size() > 1) clips.pop_back();
            applyTest(clips.back());
            break;
        case DrawCommand::Type::ScissorPush: {
            Rect r(cmd.rect.minX() * sx + ox, cmd.rect.minY() * sy + oy, cmd.rect.size.width * sx,
                   cmd.rect.size.height * sy);
            if (!scissors.empty()) {
                const Rect& o = scissors.back();
                float x0 = std::max(r.minX(), o.minX()), y0 = std::max(r.minY(), o.minY());
                float x1 = std::min(r.maxX(), o.maxX()), y1 = std::min(r.maxY(), o.maxY());
                // An outer span 0..100 and an inner one 50..150 leave 50..100. Areas that do not
                // meet get size 0, which lets nothing through, whereas a negative size would be a
                // GL error.
                r = Rect(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
            }
            scissors.push_back(r);
            applyScissor();
            break;
        }
        case DrawCommand::Type::ScissorPop:
            if (!scissors.empty()) scissors.pop_back();
            applyScissor();
            break;
        }
    }
    gl.Disable(GL_SCISSOR_TEST);
    gl.Disable(GL_STENCIL_TEST);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Reopens the write masks, because a later glClear would otherwise skip the masked stencil
    // bits or colours.
    gl.StencilMask(0xFF);
}

// Builds and draws one frame; showing it is left to present(). The order matters: the target and
// scale_ come first, then the list, then the render textures the list samples, and the list itself
// last. It returns without drawing when there is no frame target or the mapping is not a positive
// scale.
void GlRenderer::drawFrame(Scene* running, Scene* outgoing, float fade, Color3B fadeColor) {
    ++frameNumber_;
    View* view = Director::getInstance()->getOpenGLView();
    Size frame = view ? view->getFrameSize() : Size(640, 1136);
    int fw = std::max(1, static_cast<int>(std::lround(frame.width)));
    int fh = std::max(1, static_cast<int>(std::lround(frame.height)));
    if (fw != frame_.width || fh != frame_.height) makeTarget(frame_, fw, fh);
    if (!frame_.fbo) return;

    // World to frame pixels (origin bottom-left), as the view maps touches.
    float sx = 1, sy = 1, ox = 0, oy = 0;
    Rect frameWorld(0, 0, frame.width, frame.height);
    if (view) {
        Vec2 p0 = view->worldToFrame({0, 0}), p1 = view->worldToFrame({1, 1});
        ox = p0.x;
        // The view's frame coordinates run downwards and GL's upwards, so y is taken from the
        // frame height. For a height of 1136 with world (0,0) at frame y 1136 and (1,1) at 1134,
        // oy is 0 and sy is 2 - 0 = 2.
        oy = frame.height - p0.y;
        sx = p1.x - p0.x;
        sy = (frame.height - p1.y) - oy;
        // The frame's bottom-left corner is (0, height) in frame coordinates, so it gives the low
        // corner of the visible world rectangle.
        Vec2 lo = view->frameToWorld({0, frame.height}), hi = view->frameToWorld({frame.width, 0});
        frameWorld = Rect(lo.x, lo.y, hi.x - lo.x, hi.y - lo.y);
    }
    // Written as a negated comparison so that NaN is turned away as well as zero and negative
    // scales.
    if (!(sx > 0) || !(sy > 0)) return;
    // Has to be set before buildFrame(), which calls text(), and before any texture is made. The
    // larger axis is used so that neither one ends up too coarse.
    scale_ = std::max(sx, sy);

    builder_.buildFrame(running, outgoing, fade, fadeColor, frameWorld);
    // Done before the frame's framebuffer is bound, as this binds the render textures' own, and
    // before execute(), which samples their results.
    for (RenderTexture* rt : builder_.renderTextures())
        applyPending(*rt);

    // Straight into the window when it is the frame's own size.
    const bool straight = !keepNext_ && windowWidth_ == fw && windowHeight_ == fh && windowTakesFrames();
    // The request holds for one frame: keepNext_ sends that frame to frame_ even when the window
    // could take it directly.
    keepNext_ = false;
    straight_ = straight;
    const Target target = straight ? Target{0, 0, 0, fw, fh} : frame_;
    GlApi& gl = *gl_;
    gl.BindFramebuffer(GL_FRAMEBUFFER, target.fbo);
    gl.Viewport(0, 0, target.width, target.height);
    gl.Disable(GL_SCISSOR_TEST);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.StencilMask(0xFF);
    gl.ClearColor(0, 0, 0, 1);
    gl.ClearStencil(0);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    execute(builder_.list(), target, sx, sy, ox, oy);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    evictText();
}

namespace {

// A frame as shown: every pixel opaque, whatever alpha the drawing left.
Image opaque(Image img) {
    for (size_t i = 3; i < img.pixels.size(); i += 4)
        img.pixels[i] = 255;
    return img;
}

} // namespace

// A straight frame was never written to frame_, which would still hold an older picture, so it is
// read from the window.
Image GlRenderer::readFrame() {
    if (straight_) return readWindow(frame_.width, frame_.height);
    return opaque(readPixels(frame_));
}

// Finds the largest centred rectangle with the frame's proportions. A 640 x 1136 frame in a 1280 x
// 1136 window has s = min(2, 1) = 1, so it sits at x = 320 with bars on both sides. A size that is
// zero, negative or NaN gives an empty rectangle.
Rect GlRenderer::fitRect(Size frame, Size window) {
    if (!(frame.width > 0) || !(frame.height > 0) || !(window.width > 0) || !(window.height > 0)) return {};
    float s = std::min(window.width / frame.width, window.height / frame.height);
    float w = frame.width * s, h = frame.height * s;
    return Rect((window.width - w) / 2, (window.height - h) / 2, w, h);
}

Image GlRenderer::readWindow(int width, int height) {
    if (width <= 0 || height <= 0) return {};
    return opaque(readPixels(Target{0, 0, 0, width, height}, true));
}

void GlRenderer::setWindowSize(int width, int height) {
    // A size of 0 never equals a frame side, which is at least 1, so drawing straight into the
    // window stays off until a real size is known.
    windowWidth_ = std::max(0, width);
    windowHeight_ = std::max(0, height);
}

// Asks once whether the window's framebuffer can stand in for frame_, and remembers the answer. It
// wants 8 bits per colour channel, no multisampling, and at least 8 stencil bits, since execute()
// uses bits 0 to 7 for clip levels. Framebuffer 0 is left bound.
bool GlRenderer::windowTakesFrames() {
    if (windowFits_) return *windowFits_;
    GlApi& gl = *gl_;
    // Old errors are drained so that the check at the end speaks for these queries alone. A query
    // the context rejects leaves v at -1, which fails the comparisons as well.
    while (gl.GetError() != GL_NO_ERROR) {
    }
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    auto get = [&](GLenum what) {
        GLint v = -1;
        gl.GetIntegerv(what, &v);
        return v;
    };
    const bool colour =
        get(GL_RED_BITS) == 8 && get(GL_GREEN_BITS) == 8 && get(GL_BLUE_BITS) == 8 && get(GL_ALPHA_BITS) == 8;
    const bool fits = colour && get(GL_STENCIL_BITS) >= 8 && get(GL_SAMPLE_BUFFERS) == 0;
    windowFits_ = fits && gl.GetError() == GL_NO_ERROR;
    return *windowFits_;
}

// Shows the last offscreen frame in a window of the given size, scaled to fit with black bars. It
// tries a plain copy when the sizes match and draws a textured quad otherwise. Without a frame the
// window just turns black.
void GlRenderer::present(int width, int height) {
    // A frame drawn straight into the window is there already. (Should the
    // window have changed size since, the next frame puts it right.)
    if (straight_) return;
    GlApi& gl = *gl_;
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.Viewport(0, 0, width, height);
    gl.Disable(GL_SCISSOR_TEST);
    gl.Disable(GL_STENCIL_TEST);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // A window of the frame's own size takes the frame pixel for pixel: no
    // bars to clear, and each pixel is its texel (so the nearest texel is
    // the same picture as the smoothed one, at less cost).
    const bool whole = frame_.fbo && width == frame_.width && height == frame_.height;
    if (!whole) {
        gl.ClearColor(0, 0, 0, 1);
        gl.Clear(GL_COLOR_BUFFER_BIT);
    }
    if (!frame_.fbo || width <= 0 || height <= 0) return;
    if (whole && gl.BlitFramebuffer) {
        // A straight copy, with no shader or sampling at all.
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, frame_.fbo);
        gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        gl.BlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        if (gl.GetError() == GL_NO_ERROR) return;
        gl.BlitFramebuffer = nullptr; // refused: draw the frame as below from now on
    }
    Rect r = fitRect(Size(frame_.width, frame_.height), Size(width, height));
    // In window pixels with the origin at the bottom: r is symmetric, so its
    // top-left form serves as well.
    float x0 = r.minX() / width * 2 - 1, x1 = r.maxX() / width * 2 - 1;
    float y0 = r.minY() / height * 2 - 1, y1 = r.maxY() / height * 2 - 1;
    DrawList quad;
    // The frame's texture has its first row at the bottom.
    quad.vertices = {
        {x0, y0, 0, 0}, {x1, y0, 1, 0}, {x1, y1, 1, 1}, {x1, y1, 1, 1}, {x0, y1, 0, 1}, {x0, y0, 0, 0},
    };
    gl.UseProgram(program_);
    gl.Uniform4f(uTransform_, 1, 1, 0, 0);
    gl.Uniform1i(uTexture_, 0);
    gl.Uniform1f(uThreshold_, -1);
    // The frame's leftover alpha must not mix it with the black behind, so its pixels replace what
    // is there.
    gl.Disable(GL_BLEND);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, frame_.color);
    const GLint filter = whole ? GL_NEAREST : GL_LINEAR;
    // The filter belongs to the texture and persists, so it is set on each call to suit the
    // current window size.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    uploadVertices(quad.vertices);
    gl.DrawArrays(GL_TRIANGLES, 0, 6);
    gl.Enable(GL_BLEND);
}

} // namespace eng
