/*
 * Checks bringing up and taking down an EGL display, surface and GLES context on a window without
 * a screen. A test sets the wanted channel sizes on the context object, calls Initialize with a
 * window, and then looks at the EGL handles or draws and reads a pixel back. The other cases check
 * that Destroy and a failed Initialize leave the handles at their empty values.
 */
#include "runtime/egl_display_context.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include "platform/headless/headless_window.h"
#include "runtime/os_window.h"

namespace {

// A window whose handles claim a platform without a display behind them.
class HandlesOnlyWindow final : public OSWindow {
public:
    explicit HandlesOnlyWindow(platform::NativeHandles handles) : handles_(handles) {}
    bool Initialize(const std::u16string&, int32_t, int32_t, bool) override { return true; }
    void Destroy() override {}
    // This is the one answer the test depends on; the other methods do nothing or report success.
    platform::NativeHandles GetNativeHandles() override { return handles_; }
    bool PumpMessage() override { return false; }
    void SetCursorPos(int32_t, int32_t) override {}
    bool SetPosition(int32_t, int32_t) override { return true; }
    bool SetSize(int32_t, int32_t) override { return true; }
    void Show(bool) override {}
    void PostWake() override {}

private:
    platform::NativeHandles handles_;
};

class EglDisplayContextTest : public ::testing::Test {
protected:
    // Width and height differ, so a surface created with the two swapped would be noticed.
    void SetUp() override { ASSERT_TRUE(window_.Initialize(u"EglTest", 96, 54, true)); }

    // Must run before Initialize, which works from these fields. The first test reads them again
    // afterwards and accepts a depth above the 24 asked for.
    void AskForTheGamesFormat() {
        egl_.red_size = 8;
        egl_.green_size = 8;
        egl_.blue_size = 8;
        egl_.alpha_size = 8;
        egl_.depth_size = 24;
        egl_.stencil_size = 0;
    }

    platform::headless::HeadlessWindow host_;
    // Holds a pointer to host_, so it is declared after it. Members are destroyed in reverse
    // order, which makes the EGL objects go first and the host window last.
    PlatformWindow window_{&host_};
    EglDisplayContext egl_{2, 0};
};

TEST_F(EglDisplayContextTest, ComesUpSurfacelessWithAPbufferOfTheClientSize) {
    AskForTheGamesFormat();
    ASSERT_TRUE(egl_.Initialize(window_));
    EXPECT_EQ(egl_.red_size, 8);
    EXPECT_EQ(egl_.green_size, 8);
    EXPECT_EQ(egl_.blue_size, 8);
    EXPECT_EQ(egl_.alpha_size, 8);
    EXPECT_GE(egl_.depth_size, 24);
    // Initialize leaves the context current on this thread, and the GL calls below depend on that.
    EXPECT_EQ(eglGetCurrentContext(), egl_.context());
    EGLint width = 0;
    EGLint height = 0;
    eglQuerySurface(egl_.display(), egl_.surface(), EGL_WIDTH, &width);
    eglQuerySurface(egl_.display(), egl_.surface(), EGL_HEIGHT, &height);
    EXPECT_EQ(width, 96);
    EXPECT_EQ(height, 54);

    // The context draws: a cleared pixel reads back with all four channels.
    glClearColor(1.0f, 0.5f, 0.0f, 0.25f);
    glClear(GL_COLOR_BUFFER_BIT);
    uint8_t pixel[4] = {};
    glReadPixels(3, 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    // Half of 255 is 127.5 and a quarter is 63.75, so rounding may differ by one between drivers.
    EXPECT_NEAR(pixel[1], 128, 1);
    EXPECT_EQ(pixel[2], 0);
    EXPECT_NEAR(pixel[3], 64, 1);
    EXPECT_TRUE(egl_.SwapBuffers());
}

TEST_F(EglDisplayContextTest, DestroyLeavesNothingAndCanRunTwice) {
    ASSERT_TRUE(egl_.Initialize(window_));
    egl_.Destroy();
    EXPECT_EQ(egl_.display(), EGL_NO_DISPLAY);
    EXPECT_EQ(egl_.surface(), EGL_NO_SURFACE);
    EXPECT_EQ(egl_.context(), EGL_NO_CONTEXT);
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
    // A second Destroy finds every handle empty and must not touch EGL objects that are already
    // gone.
    egl_.Destroy();
    EXPECT_FALSE(egl_.SwapBuffers());
    // And it comes up again afterwards.
    EXPECT_TRUE(egl_.Initialize(window_));
}

TEST_F(EglDisplayContextTest, AnImpossibleFormatFailsAndLeavesTheObjectEmpty) {
    // No usable configuration has 64 bits of red. The display was needed to look for one, so the
    // checks show that a failure partway also gives it back.
    egl_.red_size = 64;
    EXPECT_FALSE(egl_.Initialize(window_));
    EXPECT_EQ(egl_.display(), EGL_NO_DISPLAY);
    EXPECT_EQ(egl_.surface(), EGL_NO_SURFACE);
}

TEST(EglDisplayContext, AWindowWithoutNativeHandlesFails) {
    // Names the X11 platform but supplies a null pointer and a zero, so Initialize has nothing to
    // attach to.
    HandlesOnlyWindow window(platform::NativeHandles{platform::EglPlatform::X11, nullptr, 0});
    EglDisplayContext egl(2, 0);
    EXPECT_FALSE(egl.Initialize(window));
    EXPECT_EQ(egl.display(), EGL_NO_DISPLAY);
}

}  // namespace
