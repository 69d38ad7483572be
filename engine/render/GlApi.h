// The OpenGL entry points the renderer uses, looked up at run time through the
// context's own loader (SDL or EGL), so the renderer links no GL library and
// works the same on a window's context and an offscreen one.
//
// Only OpenGL 2.1 / OpenGL ES 2 features are used: shaders, buffers, the
// stencil and scissor tests, and framebuffer objects.
#pragma once

#include <string>

// Prototypes only give the entry points their types (decltype); nothing
// links against them.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>

namespace eng {

// Holds the OpenGL calls as typed function pointers in plain members, so code writes gl.Clear(...)
// where it would otherwise write glClear(...). The pointers start out null and calling one in that
// state is undefined, so load() has to succeed first, with the context current. GlRenderer keeps
// the table in a shared_ptr, and its GPU handles hold weak references to it: the table's lifetime
// stands for the context's, and comparing owners tells whether a handle belongs to this renderer.
// The es flag decides which version line init() puts before the shaders. BlitFramebuffer may stay
// null, so callers test it before use.
struct GlApi {
    using Loader = void* (*)(const char* name);

    // Looks every entry point up; false (and the first missing name in
    // `missing`) when one cannot be found.
    bool load(Loader loader, std::string* missing = nullptr);

    // True when the context is OpenGL ES (shaders then need a precision).
    bool es = false;

// The single list of required calls. X is a macro taking one name, so the same list can be
// expanded for different purposes without the copies drifting apart; it stays defined after this
// struct for that reason. Names go in without their gl prefix, which the expanding macro pastes
// on, and must be declared by the GL headers above. A call that some contexts lack does not belong
// here, since one missing name makes load() fail; such a call gets a separate member that may be
// null, as BlitFramebuffer does. Each line but the last needs its trailing backslash.
#define ENG_GL_FUNCTIONS(X)                                                                                  \
    X(GetString)                                                                                             \
    X(GetError)                                                                                              \
    X(GetIntegerv)                                                                                           \
    X(Enable)                                                                                                \
    X(Disable)                                                                                               \
    X(Viewport)                                                                                              \
    X(Scissor)                                                                                               \
    X(ClearColor)                                                                                            \
    X(ClearStencil)                                                                                          \
    X(Clear)                                                                                                 \
    X(BlendFunc)                                                                                             \
    X(ColorMask)                                                                                             \
    X(StencilFunc)                                                                                           \
    X(StencilOp)                                                                                             \
    X(StencilMask)                                                                                           \
    X(PixelStorei)                                                                                           \
    X(ReadPixels)                                                                                            \
    X(Finish)                                                                                                \
    X(GenTextures)                                                                                           \
    X(DeleteTextures)                                                                                        \
    X(BindTexture)                                                                                           \
    X(TexImage2D)                                                                                            \
    X(TexParameteri)                                                                                         \
    X(ActiveTexture)                                                                                         \
    X(GenBuffers)                                                                                            \
    X(DeleteBuffers)                                                                                         \
    X(BindBuffer)                                                                                            \
    X(BufferData)                                                                                            \
    X(DrawArrays)                                                                                            \
    X(CreateShader)                                                                                          \
    X(ShaderSource)                                                                                          \
    X(CompileShader)                                                                                         \
    X(GetShaderiv)                                                                                           \
    X(GetShaderInfoLog)                                                                                      \
    X(DeleteShader)                                                                                          \
    X(CreateProgram)                                                                                         \
    X(AttachShader)                                                                                          \
    X(BindAttribLocation)                                                                                    \
    X(LinkProgram)                                                                                           \
    X(GetProgramiv)                                                                                          \
    X(GetProgramInfoLog)                                                                                     \
    X(DeleteProgram)                                                                                         \
    X(UseProgram)                                                                                            \
    X(GetUniformLocation)                                                                                    \
    X(Uniform1i)                                                                                             \
    X(Uniform1f)                                                                                             \
    X(Uniform4f)                                                                                             \
    X(EnableVertexAttribArray)                                                                               \
    X(VertexAttribPointer)                                                                                   \
    X(GenFramebuffers)                                                                                       \
    X(DeleteFramebuffers)                                                                                    \
    X(BindFramebuffer)                                                                                       \
    X(FramebufferTexture2D)                                                                                  \
    X(CheckFramebufferStatus)                                                                                \
    X(GenRenderbuffers)                                                                                      \
    X(DeleteRenderbuffers)                                                                                   \
    X(BindRenderbuffer)                                                                                      \
    X(RenderbufferStorage)                                                                                   \
    X(FramebufferRenderbuffer)

// Turns one list name into one member. For GenTextures it yields decltype(&glGenTextures)
// GenTextures = nullptr; so the pointer has exactly the header's signature and calling convention,
// and a call with wrong arguments fails to compile. The operand of decltype is not evaluated,
// which is why naming glGenTextures here leaves no symbol for the linker to find. The member name
// drops the prefix, so it does not hide the global function whose type it borrows.
#define ENG_GL_DECLARE(name) decltype(&gl##name) name = nullptr;
    // Expands the list into the members themselves, in list order and each null. A name added to
    // the list therefore becomes a member with no further edit here. The helper macro is undefined
    // straight afterwards because its expansion makes sense only inside this struct, while the
    // list stays available to code that has to visit the same names again.
    ENG_GL_FUNCTIONS(ENG_GL_DECLARE)
#undef ENG_GL_DECLARE

    // Copies between framebuffers (OpenGL 3.0 and OpenGL ES 3, or an
    // extension); null when the context has none. Never needed: only a
    // cheaper way of showing a frame at its own size.
    decltype(&glBlitFramebuffer) BlitFramebuffer = nullptr;
};

} // namespace eng
