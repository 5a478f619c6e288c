#pragma once

#include <EGL/egl.h>

#include <cstdint>

class OSWindow;

// The EGL display, surface and OpenGL ES context the program draws with. On a window of the
// X11 platform the surface is the window itself; on the surfaceless platform it is a pbuffer
// of the window's client size.
class EglDisplayContext {
public:
    EglDisplayContext(int32_t client_major_version, int32_t client_minor_version);
    ~EglDisplayContext();
    EglDisplayContext(const EglDisplayContext&) = delete;
    EglDisplayContext& operator=(const EglDisplayContext&) = delete;

    // Brings display, surface and context up and makes the context current on this thread.
    // On any failure everything is released again and false is returned.
    bool Initialize(OSWindow& window);
    // Releases whatever exists; safe on a partly built or empty object.
    void Destroy();
    bool SwapBuffers();

    EGLDisplay display() const { return display_; }
    EGLSurface surface() const { return surface_; }
    EGLContext context() const { return context_; }
    EGLConfig config() const { return config_; }
    bool has_extension(const char* name) const;

    // Requested sizes (negative: any); after Initialize, those of the chosen configuration.
    int32_t red_size = -1;
    int32_t green_size = -1;
    int32_t blue_size = -1;
    int32_t alpha_size = -1;
    int32_t depth_size = -1;
    int32_t stencil_size = -1;
    bool multisample = false;
    bool debug = false;
    bool robust_access = false;
    // -1 keeps the implementation's default.
    int32_t swap_interval = 0;

private:
    EGLConfig config_ = nullptr;
    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLSurface surface_ = EGL_NO_SURFACE;
    EGLContext context_ = EGL_NO_CONTEXT;
    int32_t client_major_version_;
    int32_t client_minor_version_;
};
