// The one installed instance of a process-wide service (the audio player,
// the settings store, the Java bridge, the URL opener, the calendar clock).
// Until a backend is installed, and whenever an empty pointer is installed,
// the service's default backend stands in.
//
// Each service instantiates its slot in its own source file only, so there is
// one slot per service in the program.
#pragma once

#include <memory>
#include <utility>

namespace eng {

template <class Interface, class Default> class ServiceSlot {
  public:
    static Interface& instance() {
        std::unique_ptr<Interface>& s = slot();
        if (!s) s = std::make_unique<Default>();
        return *s;
    }
    // Replaces (and destroys) the current instance.
    static void install(std::unique_ptr<Interface> service) { slot() = std::move(service); }

  private:
    static std::unique_ptr<Interface>& slot() {
        static std::unique_ptr<Interface> s;
        return s;
    }
};

} // namespace eng
