#include "engine/render/GlApi.h"

#include <cstdio>
#include <cstring>

namespace eng {

bool GlApi::load(Loader loader, std::string* missing) {
    if (!loader) {
        if (missing) *missing = "no loader";
        return false;
    }
    bool ok = true;
    // Framebuffer objects are core from GL 3.0 and GLES 2; older desktop
    // drivers offer the same calls with an EXT suffix.
    auto find = [&](const char* name) -> void* {
        std::string full = std::string("gl") + name;
        void* p = loader(full.c_str());
        if (!p) p = loader((full + "EXT").c_str());
        if (!p && ok) {
            ok = false;
            if (missing) *missing = full;
        }
        return p;
    };
#define ENG_GL_LOAD(name) name = reinterpret_cast<decltype(name)>(find(#name));
    ENG_GL_FUNCTIONS(ENG_GL_LOAD)
#undef ENG_GL_LOAD
    if (ok) {
        const char* version = reinterpret_cast<const char*>(GetString(GL_VERSION));
        es = version && std::strncmp(version, "OpenGL ES", 9) == 0;
        // A loader may hand out an entry point the context cannot serve: ask
        // the version (3.0 on, or ES 3.0 on) or the extensions first.
        int major = 0;
        if (version) std::sscanf(es ? version + 9 : version, "%d", &major);
        const char* extensions = reinterpret_cast<const char*>(GetString(GL_EXTENSIONS));
        auto has = [&](const char* name) { return extensions && std::strstr(extensions, name); };
        if (major >= 3 || has("GL_ARB_framebuffer_object")) {
            BlitFramebuffer = reinterpret_cast<decltype(BlitFramebuffer)>(loader("glBlitFramebuffer"));
        } else if (has("GL_EXT_framebuffer_blit")) {
            BlitFramebuffer = reinterpret_cast<decltype(BlitFramebuffer)>(loader("glBlitFramebufferEXT"));
        }
    }
    return ok;
}

} // namespace eng
