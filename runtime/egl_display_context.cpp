/*
 * Brings up an OpenGL ES context through EGL, drawing to an X11 window or, on other platforms, to
 * an off-screen buffer of the window's size. Initialize goes from display to config, surface and
 * context, each step needing the handles before it, and ends with the context current on the
 * calling thread. A failure after the display is up goes through Destroy, which copes with a
 * partly built set of handles. The public size fields are both the request and, afterwards, the
 * answer.
 */
#include "runtime/egl_display_context.h"

#include <EGL/eglext.h>

#include <cstring>
#include <vector>

#include "runtime/os_window.h"

namespace {

// Matches whole names only, since one extension name can begin another. Looking for EGL_KHR_image
// in "EGL_KHR_image_base EGL_KHR_image", the first hit is followed by an underscore and is passed
// over, and the second ends the list and counts.
bool ExtensionListHas(const char* list, const char* name) {
    if (list == nullptr || name == nullptr) {
        return false;
    }
    const size_t length = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += length) {
        const bool starts = p == list || p[-1] == ' ';
        const bool ends = p[length] == '\0' || p[length] == ' ';
        if (starts && ends) {
            return true;
        }
    }
    return false;
}

// Any negative size means no preference, while 0 is passed on as a real request.
EGLint SizeOrAny(int32_t size) {
    return size < 0 ? EGL_DONT_CARE : size;
}

}  // namespace

EglDisplayContext::EglDisplayContext(int32_t client_major_version, int32_t client_minor_version)
    : client_major_version_(client_major_version), client_minor_version_(client_minor_version) {}

EglDisplayContext::~EglDisplayContext() {
    Destroy();
}

bool EglDisplayContext::has_extension(const char* name) const {
    // Without a display, EGL may answer with its client extensions instead, which say nothing
    // about a display.
    if (display_ == EGL_NO_DISPLAY) {
        return false;
    }
    return ExtensionListHas(eglQueryString(display_, EGL_EXTENSIONS), name);
}

bool EglDisplayContext::Initialize(OSWindow& window) {
    // A repeated call starts from nothing, so earlier handles are not leaked.
    Destroy();
    auto get_platform_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (get_platform_display == nullptr) {
        return false;
    }
    const platform::NativeHandles handles = window.GetNativeHandles();
    const bool on_window = handles.platform == platform::EglPlatform::X11;
    if (on_window && (handles.display == nullptr || handles.window == 0)) {
        return false;
    }
    const EGLint platform_attributes[] = {EGL_NONE};
    display_ =
        on_window ? get_platform_display(EGL_PLATFORM_X11_KHR, handles.display, platform_attributes)
                  : get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY,
                                         platform_attributes);
    if (display_ == EGL_NO_DISPLAY) {
        return false;
    }
    EGLint egl_major = 0;
    EGLint egl_minor = 0;
    if (!eglInitialize(display_, &egl_major, &egl_minor)) {
        // A display that never came up is not terminated.
        display_ = EGL_NO_DISPLAY;
        return false;
    }
    const bool create_context = has_extension("EGL_KHR_create_context");
    if (!(egl_major == 2 || egl_minor == 0 || create_context)) {
        Destroy();
        return false;
    }
    eglBindAPI(EGL_OPENGL_ES_API);
    // eglGetError reports the latest EGL call on this thread, so each check has to follow directly
    // on the call it judges.
    if (eglGetError() != EGL_SUCCESS) {
        Destroy();
        return false;
    }

    // EGL treats the sizes as minimums, so the chosen config may have more bits than asked for.
    const EGLint config_attributes[] = {
        EGL_RED_SIZE,
        SizeOrAny(red_size),
        EGL_GREEN_SIZE,
        SizeOrAny(green_size),
        EGL_BLUE_SIZE,
        SizeOrAny(blue_size),
        EGL_ALPHA_SIZE,
        SizeOrAny(alpha_size),
        EGL_DEPTH_SIZE,
        SizeOrAny(depth_size),
        EGL_STENCIL_SIZE,
        SizeOrAny(stencil_size),
        EGL_SAMPLE_BUFFERS,
        multisample ? 1 : 0,
        EGL_SURFACE_TYPE,
        on_window ? EGL_WINDOW_BIT : EGL_PBUFFER_BIT,
        EGL_RENDERABLE_TYPE,
        EGL_OPENGL_ES2_BIT,
        EGL_NONE,
    };
    EGLint config_count = 0;
    // eglChooseConfig also succeeds when nothing matches, and only the count of 0 tells.
    if (!eglChooseConfig(display_, config_attributes, &config_, 1, &config_count) ||
        config_count != 1) {
        Destroy();
        return false;
    }
    EGLint value = 0;
    const struct {
        EGLint attribute;
        int32_t* field;
    } read_back[] = {
        {EGL_RED_SIZE, &red_size},     {EGL_GREEN_SIZE, &green_size},
        {EGL_BLUE_SIZE, &blue_size},   {EGL_ALPHA_SIZE, &alpha_size},
        {EGL_DEPTH_SIZE, &depth_size}, {EGL_STENCIL_SIZE, &stencil_size},
    };
    // The fields now hold what the config really has: a depth_size of -1 may become 24, and a
    // later Initialize then asks for 24. A failed query leaves its field alone.
    for (const auto& entry : read_back) {
        if (eglGetConfigAttrib(display_, config_, entry.attribute, &value)) {
            *entry.field = value;
        }
    }

    if (on_window) {
        std::vector<EGLint> surface_attributes;
        // Passed only where the extension exists, because an unknown attribute makes surface
        // creation fail.
        if (has_extension("EGL_NV_post_sub_buffer")) {
            surface_attributes.insert(surface_attributes.end(),
                                      {EGL_POST_SUB_BUFFER_SUPPORTED_NV, EGL_TRUE});
        }
        surface_attributes.push_back(EGL_NONE);
        surface_ = eglCreateWindowSurface(display_, config_,
                                          static_cast<EGLNativeWindowType>(handles.window),
                                          surface_attributes.data());
    } else {
        // The size is taken once, here; a pbuffer doesn't follow later changes of the window.
        const EGLint pbuffer_attributes[] = {EGL_WIDTH, window.width(), EGL_HEIGHT, window.height(),
                                             EGL_NONE};
        surface_ = eglCreatePbufferSurface(display_, config_, pbuffer_attributes);
    }
    if (surface_ == EGL_NO_SURFACE || eglGetError() != EGL_SUCCESS) {
        Destroy();
        return false;
    }

    // Flags that are off are left out rather than passed as false.
    std::vector<EGLint> context_attributes;
    // The version and flag attributes belong to this extension, so without it the list holds only
    // its terminator.
    if (create_context) {
        context_attributes.insert(context_attributes.end(),
                                  {EGL_CONTEXT_MAJOR_VERSION_KHR, client_major_version_,
                                   EGL_CONTEXT_MINOR_VERSION_KHR, client_minor_version_});
        if (debug) {
            context_attributes.insert(context_attributes.end(),
                                      {EGL_CONTEXT_OPENGL_DEBUG, EGL_TRUE});
        }
        if (robust_access) {
            context_attributes.insert(context_attributes.end(),
                                      {EGL_CONTEXT_OPENGL_ROBUST_ACCESS, EGL_TRUE});
        }
    }
    context_attributes.push_back(EGL_NONE);
    context_ = eglCreateContext(display_, config_, EGL_NO_CONTEXT, context_attributes.data());
    if (context_ == EGL_NO_CONTEXT || eglGetError() != EGL_SUCCESS) {
        Destroy();
        return false;
    }
    eglMakeCurrent(display_, surface_, surface_, context_);
    if (eglGetError() != EGL_SUCCESS) {
        Destroy();
        return false;
    }
    // The interval applies to the surface bound to the current context, so it is set after
    // eglMakeCurrent. A value of -1 keeps EGL's default.
    if (swap_interval != -1) {
        eglSwapInterval(display_, swap_interval);
    }
    return true;
}

// Unbinds first, because EGL puts off destroying a surface or context that is still current. The
// display goes last, as the other calls need it. Each handle is reset once released, so a second
// call does nothing.
void EglDisplayContext::Destroy() {
    if (display_ != EGL_NO_DISPLAY) {
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    if (surface_ != EGL_NO_SURFACE) {
        eglDestroySurface(display_, surface_);
        surface_ = EGL_NO_SURFACE;
    }
    if (context_ != EGL_NO_CONTEXT) {
        eglDestroyContext(display_, context_);
        context_ = EGL_NO_CONTEXT;
    }
    if (display_ != EGL_NO_DISPLAY) {
        eglTerminate(display_);
        display_ = EGL_NO_DISPLAY;
    }
    config_ = nullptr;
}

// False before Initialize has succeeded, after Destroy, or when EGL refuses the swap. On a pbuffer
// the swap has no visible effect.
bool EglDisplayContext::SwapBuffers() {
    if (display_ == EGL_NO_DISPLAY || surface_ == EGL_NO_SURFACE) {
        return false;
    }
    return eglSwapBuffers(display_, surface_) == EGL_TRUE;
}
