#include "engine/render/GlApi.h"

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
    }
    return ok;
}

} // namespace eng
