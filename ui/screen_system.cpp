#include "ui/screen_system.h"

#include "render/gl_api.h"
#include "render/graphic.h"
#include "render/render_context.h"
#include "runtime/application.h"
#include "runtime/file_base.h"
#include "runtime/loader_queue.h"
#include "ui/screen_base.h"
#include "ui/shared_state.h"
#include "ui/text/text_table.h"

namespace {

void SetViewport(const PixelRect& r) {
    glapi::Viewport(r.x, r.y, r.width, r.height);
}
void SetScissor(const PixelRect& r) {
    glapi::Scissor(r.x, r.y, r.width, r.height);
}

RenderContext::Rect ToContextRect(const PixelRect& r) {
    return RenderContext::Rect{static_cast<float>(r.x), static_cast<float>(r.y),
                               static_cast<float>(r.width), static_cast<float>(r.height)};
}

}  // namespace

ScreenSystem& GetScreenSystem() {
    static ScreenSystem system;
    return system;
}

void ScreenSystem::Init(CMemory* pool) {
    pool_ = pool;
    renderContext_ = &::GetRenderContext();
    application_ = CApplication::Current();
    sharedState_ = &::GetSharedState();
    fileObject_ = &GetSaveFileSystem();
    loaderQueue_ = &::GetLoaderQueue();
    textTable_ = &::GetTextTable();
    activeHead_ = nullptr;
    activeTail_ = nullptr;
    pendingHead_ = nullptr;
    textDrawer_.SetLockEnabled(true);
    textDrawer_.Clear();
    textDrawer_.colour[0] = textDrawer_.colour[1] = textDrawer_.colour[2] = 1.0f;
    textDrawer_.colour[3] = 1.0f;
    textDrawer_.scale = 1.0f;
    plane_.Release();
    plane_.shapePool = pool;
    plane_.SetRect(0.0f, 0.0f, 0.0f, 1.0f, 1.0f);
    commonUi_.spinnerCountdown_ = 0;
    commonUi_.spinnerCounter_ = 0;
    if (saveData_ && resetSaveData_ != nullptr) {
        resetSaveData_(*saveData_.Get());
    }
    lastResult_ = 0;
}

void ScreenSystem::PushScreen(ScreenBase* screen) {
    if (screen == nullptr) {
        return;
    }
    screen->next_ = nullptr;
    screen->previous_ = nullptr;
    if (pendingHead_ == nullptr) {
        pendingHead_ = screen;
        return;
    }
    ScreenBase* last = pendingHead_;
    while (last->next_ != nullptr) {
        last = last->next_;
    }
    last->next_ = screen;
}

void ScreenSystem::CloseAllScreens() {
    for (ScreenBase* screen = activeHead_; screen != nullptr; screen = screen->next_) {
        screen->alive = 0;
        if (screen == activeTail_) {
            break;
        }
    }
}

void ScreenSystem::ActivatePending() {
    // A Load may push further screens onto the end of this same chain; they are activated
    // in this step too, after the screen that pushed them.
    while (pendingHead_ != nullptr) {
        ScreenBase* screen = pendingHead_;
        screen->Load();
        pendingHead_ = screen->next_;
        screen->next_ = nullptr;
        screen->previous_ = activeTail_;
        if (activeTail_ != nullptr) {
            activeTail_->next_ = screen;
        } else {
            activeHead_ = screen;
        }
        activeTail_ = screen;
    }
}

void ScreenSystem::Unlink(ScreenBase* screen) {
    if (screen->previous_ != nullptr) {
        screen->previous_->next_ = screen->next_;
    }
    if (screen->next_ != nullptr) {
        screen->next_->previous_ = screen->previous_;
    }
    if (activeHead_ == screen) {
        activeHead_ = screen->next_;
    }
    if (activeTail_ == screen) {
        activeTail_ = screen->previous_;
    }
    screen->previous_ = nullptr;
    screen->next_ = nullptr;
}

void ScreenSystem::Dispose(ScreenBase* screen) {
    // Unload has effects beyond the screen (layout, music, shared resources), which must
    // come before the next screen's Load, so it runs in this pass whatever is still queued.
    screen->Unload();
    if (screen->PendingFinishNodes() > 0) {
        // Its finish node still points at it: the object itself stays until that is gone.
        screen->next_ = deferredHead_;
        deferredHead_ = screen;
        return;
    }
    delete screen;
}

void ScreenSystem::DisposeDeferred() {
    ScreenBase** link = &deferredHead_;
    while (*link != nullptr) {
        ScreenBase* screen = *link;
        if (screen->PendingFinishNodes() > 0) {
            link = &screen->next_;
            continue;
        }
        *link = screen->next_;
        screen->next_ = nullptr;
        delete screen;
    }
}

void ScreenSystem::DisposeAllScreens() {
    while (activeTail_ != nullptr) {
        ScreenBase* screen = activeTail_;
        Unlink(screen);
        screen->Unload();
        delete screen;
    }
    while (pendingHead_ != nullptr) {
        ScreenBase* screen = pendingHead_;
        pendingHead_ = screen->next_;
        delete screen;
    }
    while (deferredHead_ != nullptr) {
        ScreenBase* screen = deferredHead_;
        deferredHead_ = screen->next_;
        delete screen;
    }
}

std::vector<ScreenBase*> ScreenSystem::GetActiveScreens() const {
    std::vector<ScreenBase*> screens;
    for (ScreenBase* screen = activeHead_; screen != nullptr; screen = screen->next_) {
        screens.push_back(screen);
        if (screen == activeTail_) {
            break;
        }
    }
    return screens;
}

int32_t ScreenSystem::GetDeferredCount() const {
    int32_t n = 0;
    for (const ScreenBase* screen = deferredHead_; screen != nullptr; screen = screen->next_) {
        ++n;
    }
    return n;
}

void ScreenSystem::Update() {
    ++frameCounter_;
    commonUi_.AdvanceSpinner();
    DisposeDeferred();
    // Pending screens are activated even while nothing is active: that is how the first
    // screen starts.
    ActivatePending();
    if (activeTail_ != nullptr) {
        activeTail_->OnTop();
    }
    ScreenBase* screen = activeHead_;
    while (screen != nullptr && activeHead_ != nullptr && activeTail_ != nullptr) {
        if (screen->IsLoaded()) {
            screen->onLoadedSerial_ = screen->batchSerial_;
            screen->OnLoaded();
        }
        if (screen == activeTail_) {
            screen->Input(application_);
        }
        screen->Update();
        const bool wasTail = screen == activeTail_;
        ScreenBase* const next = screen->next_;
        if (screen->alive == 0) {
            Unlink(screen);
            lastResult_ = screen->result;
            Dispose(screen);
        }
        if (wasTail) {
            break;
        }
        screen = next;
    }
}

void ScreenSystem::DrawUpperScreens() {
    for (ScreenBase* screen = activeHead_; screen != nullptr; screen = screen->next_) {
        screen->DrawUpper(*renderContext_, 0);
    }
}

void ScreenSystem::DrawLowerScreens() {
    for (ScreenBase* screen = activeHead_; screen != nullptr; screen = screen->next_) {
        screen->DrawLower(*renderContext_);
    }
}

void ScreenSystem::Draw() {
    if (activeHead_ == nullptr || renderContext_ == nullptr) {
        return;
    }
    CGraphic& graphic = CGraphic::GetInstance();
    RenderContext& context = *renderContext_;
    const float windowWidth = graphic.GetWindowWidth();
    const float windowHeight = graphic.GetWindowHeight();
    const bool twoScreens = context.twoScreen != 0;
    layout_ = ComputeScreenLayout(windowWidth, windowHeight, twoScreens);

    glapi::Enable(GL_SCISSOR_TEST);
    // One screen: the 400 x 240 upper screen alone. Two: a 400 x 480 picture, each screen
    // drawn with the same 400-by-240-unit projection over half of it.
    graphic.SetScreenSize(windowWidth, windowHeight, kUpperScreenWidth,
                          twoScreens ? 2.0f * kScreenHeight : kScreenHeight, 1.0f,
                          twoScreens ? 0.5f : 1.0f);
    // The scissor and the context's viewport follow the upper screen in both layouts, so
    // that nothing is clipped to a previous frame's layout.
    SetViewport(layout_.upper);
    SetScissor(layout_.upper);
    context.screenViewport = ToContextRect(layout_.upper);
    SetScreenOrtho(kUpperScreenWidth, &context.scratch[2], &context.scratch[3]);
    SetScreenOrtho(kLowerScreenWidth, &context.scratch[6], &context.scratch[7]);
    context.SetScreen(0);
    DrawUpperScreens();
    commonUi_.DrawSpinner(context);

    if (twoScreens) {
        SetViewport(layout_.lowerViewport);
        SetScissor(layout_.lowerScissor);
        // The scissor box is the part of the viewport that shows the 320 units, so screens
        // turn their logical rectangles into scissor boxes against it.
        context.screenViewport = ToContextRect(layout_.lowerScissor);
        context.SetScreen(1);
        DrawLowerScreens();

        UseSimpleShader();
        context.UploadCameraMatrices();
        context.model.SetIdentity();
        context.stackDepth = 0;
        context.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    }
    glapi::Disable(GL_SCISSOR_TEST);
}
