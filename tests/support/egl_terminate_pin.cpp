// Linked, with -Wl,--wrap=eglTerminate, into the test programs and morvessa-headless of the
// sanitizer builds only (see morvessa_pin_egl_driver in cmake/MorvessaTargets.cmake).
//
// Mesa unloads its driver libraries in eglTerminate. The leak checker runs at exit, after
// that, and then sees the driver's own allocations under "<unknown module>", which no
// suppression can name. Pinning the libraries just before the display goes keeps their
// names known, so the suppressions in tests/sanitizer/lsan.supp apply.
#include <EGL/egl.h>
#include <dlfcn.h>
#include <link.h>

#include <cstring>

extern "C" EGLBoolean __real_eglTerminate(EGLDisplay display);

namespace {

bool IsDriverLibrary(const char* name) {
    return std::strstr(name, "gallium") != nullptr || std::strstr(name, "_dri") != nullptr ||
           std::strstr(name, "LLVM") != nullptr || std::strstr(name, "mesa") != nullptr ||
           std::strstr(name, "glapi") != nullptr;
}

// RTLD_NOLOAD only takes another reference to a library already loaded; RTLD_NODELETE makes
// the later unload a no-op. The handles are dropped on purpose: they live to the end.
void PinDriverLibraries() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            const char* name = info->dlpi_name;
            if (name != nullptr && name[0] != '\0' && IsDriverLibrary(name)) {
                dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            }
            return 0;
        },
        nullptr);
}

}  // namespace

extern "C" EGLBoolean __wrap_eglTerminate(EGLDisplay display) {
    PinDriverLibraries();
    return __real_eglTerminate(display);
}
