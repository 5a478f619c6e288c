#include <SDL2/SDL_error.h>
#include <SDL2/SDL_timer.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/sdl/sdl_services.h"
#include "runtime/application.h"
#include "tests/support/temp_dir.h"

namespace {

// The real window on an X display; ctest runs this under a virtual 1920 x 1080 one (see
// CMakeLists.txt). Without a display the tests skip.
class SdlDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "no X display";
        }
        setenv("XDG_RUNTIME_DIR", run_dir_.path().c_str(), 1);
        // On a heavily loaded machine SDL's start on the virtual server fails now and then
        // (the error it leaves is a stale one from the joystick layer); a start that keeps
        // failing is still a failure.
        std::string failures;
        for (int attempt = 0; attempt < 5; ++attempt) {
            services_ = std::make_unique<platform::sdl::SdlServices>();
            if (services_->ok()) {
                break;
            }
            failures += std::string(" [") + SDL_GetError() + "]";
            services_.reset();
            SDL_Delay(200);
        }
        ASSERT_TRUE(services_ != nullptr) << "SDL could not start:" << failures;
        services_->Install();
        app_ = std::make_unique<CApplication>(MakeGameWindowSettings(1920));
        ASSERT_TRUE(app_->window().Initialize(u"Morvessa", 960, 544, true));
        app_->window().Show(true);
        Settle();
    }
    void TearDown() override {
        app_.reset();
        services_.reset();
        unsetenv("XDG_RUNTIME_DIR");
    }

    // Lets the X server and SDL catch up with what was asked of the window.
    void Settle() {
        for (int i = 0; i < 30; ++i) {
            while (app_->window().PumpMessage()) {
            }
            SDL_Delay(10);
        }
        WindowEvent event;
        while (app_->window().PopEvent(event)) {
        }
    }
    platform::sdl::SdlWindow& sdl() { return services_->window(); }

    testsupport::TempDir run_dir_;
    std::unique_ptr<platform::sdl::SdlServices> services_;
    std::unique_ptr<CApplication> app_;
};

TEST_F(SdlDisplayTest, WindowComesUpWithTheClientSizeAndDrawsThroughEgl) {
    const platform::Rect client = sdl().ClientRect();
    EXPECT_EQ(client.width, 960);
    EXPECT_EQ(client.height, 544);
    const platform::NativeHandles handles = sdl().GetNativeHandles();
    EXPECT_EQ(handles.platform, platform::EglPlatform::X11);
    EXPECT_NE(handles.display, nullptr);
    EXPECT_NE(handles.window, 0u);
    app_->egl().red_size = 8;
    app_->egl().green_size = 8;
    app_->egl().blue_size = 8;
    app_->egl().alpha_size = 8;
    app_->egl().depth_size = 24;
    app_->egl().stencil_size = 0;
    ASSERT_TRUE(app_->egl().Initialize(app_->window()));
    EXPECT_EQ(app_->egl().red_size, 8);
    EXPECT_TRUE(app_->egl().SwapBuffers());
}

TEST_F(SdlDisplayTest, AltEnterModesSwitchToTheDesktopResolutionAndBack) {
    ASSERT_TRUE(app_->SetWindowMode(CApplication::kFullScreen));
    Settle();
    EXPECT_EQ(sdl().GetWindowStyle(), platform::WindowStyle::FullScreen);
    EXPECT_EQ(sdl().ClientRect().width, 1920);
    EXPECT_EQ(sdl().ClientRect().height, 1080);
    ASSERT_TRUE(app_->SetWindowMode(CApplication::kWindowed));
    Settle();
    EXPECT_EQ(sdl().GetWindowStyle(), platform::WindowStyle::Windowed);
    EXPECT_EQ(sdl().ClientRect().width, 960);
    EXPECT_EQ(sdl().ClientRect().height, 544);
}

TEST_F(SdlDisplayTest, ASecondWindowOfTheSameNameIsRefused) {
    platform::sdl::InstanceLock other_process;
    EXPECT_FALSE(other_process.Acquire(app_->window().class_name()));
}

}  // namespace
