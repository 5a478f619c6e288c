#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "render/shape.h"
#include "render/text_sprite_list.h"
#include "ui/held_object.h"
#include "ui/kit/common_ui.h"
#include "ui/screen_layout.h"

class AreaMap;
class CApplication;
class CommonData;
class CFileBase;
class CMemory;
class RenderContext;
class ScreenBase;
class TextTable;
class TlLoaderQueue;
struct SharedState;

// The one screen-system object: the pending and active screen lists, updated and drawn each
// frame, with the pointers every screen shares. The lists are intrusive (the links live in
// the screens), so pushing, activating and removing allocate nothing. Game thread only.
class ScreenSystem {
public:
    ScreenSystem() = default;
    ScreenSystem(const ScreenSystem&) = delete;
    ScreenSystem& operator=(const ScreenSystem&) = delete;

    // Stores the pool and the shared pointers, empties both lists and resets the counters.
    void Init(CMemory* pool);
    // Once per frame: activate the pending screens, OnTop and Input on the top screen,
    // OnLoaded where due, Update on every screen, remove the screens that closed.
    void Update();
    // Once per drawn frame: every screen's upper part, then (two-screen layout) every lower
    // part.
    void Draw();

    // Appends a screen to the pending list; it is activated in the next Update, or later in
    // the current one when pushed from a Load. The system deletes it once it is closed.
    void PushScreen(ScreenBase* screen);
    // Marks every active screen closed; they go in the next update walk.
    void CloseAllScreens();

    // The top screen (the active tail), or null.
    ScreenBase* GetTop() const { return activeTail_; }
    ScreenBase* GetActiveHead() const { return activeHead_; }
    ScreenBase* GetPendingHead() const { return pendingHead_; }
    // The active screens from the head to the top (state reports and tests).
    std::vector<ScreenBase*> GetActiveScreens() const;
    // The result of the most recently removed screen.
    int32_t GetLastResult() const { return lastResult_; }
    // +1 every update; screens blink things with it.
    int32_t GetFrameCounter() const { return frameCounter_; }
    // Closed (already unloaded) screens whose deletion waits until their finish nodes are
    // gone.
    int32_t GetDeferredCount() const;

    // The loading spinner: shown while the counter is positive. A screen sets the countdown
    // to show it for that many frames.
    void SetSpinnerCountdown(int32_t frames) { commonUi_.spinnerCountdown_ = frames; }
    int32_t GetSpinnerCountdown() const { return commonUi_.spinnerCountdown_; }
    int32_t GetSpinnerCounter() const { return commonUi_.spinnerCounter_; }

    // The shared UI kit, text drawer, message table and unit plane.
    CommonUi& GetCommonUi() { return commonUi_; }
    TextSpriteList& GetTextDrawer() { return textDrawer_; }
    TextTable* GetTextTable() const { return textTable_; }
    TlPlane& GetPlane() { return plane_; }

    CMemory* GetPool() const { return pool_; }
    // Shutdown, once no loader node can run any more: every screen still up is unloaded and
    // deleted (top first), and those never activated or waiting on finish nodes are deleted,
    // so what they hold goes back while the pools and the graphics device still exist.
    void DisposeAllScreens();
    // Shutdown: the pools are about to go, so no later call may allocate from this one.
    void ForgetPool() {
        plane_.Release();
        pool_ = nullptr;
    }
    RenderContext* GetRenderContext() const { return renderContext_; }
    CApplication* GetApplication() const { return application_; }
    SharedState* GetSharedState() const { return sharedState_; }
    CFileBase* GetFileObject() const { return fileObject_; }
    TlLoaderQueue* GetLoaderQueue() const { return loaderQueue_; }

    // The area maps, which outlive every screen; null until the game layer hands them over
    // (call where AreaMap is complete).
    AreaMap* GetAreaMap() const { return areaMap_.Get(); }
    template <typename Map>
    void SetAreaMap(std::unique_ptr<Map> areaMap) {
        areaMap_ = HeldObject<AreaMap>(std::move(areaMap));
    }
    // The shared save-data record; null until the menus hand it over (call where CommonData
    // is complete: the record and its reset go in together). Init resets it.
    CommonData* GetSaveData() const { return saveData_.Get(); }
    template <typename Data>
    void SetSaveData(std::unique_ptr<Data> saveData) {
        static_assert(std::is_same_v<Data, CommonData>);
        saveData_ = HeldObject<CommonData>(std::move(saveData));
        resetSaveData_ = [](CommonData& data) { static_cast<Data&>(data).Reset(); };
    }

    // The layout the last Draw used.
    const ScreenLayout& GetLayout() const { return layout_; }

private:
    void ActivatePending();
    void Unlink(ScreenBase* screen);
    // Unload now; delete now, or once the screen's finish nodes are gone.
    void Dispose(ScreenBase* screen);
    void DisposeDeferred();
    void DrawUpperScreens();
    void DrawLowerScreens();

    CMemory* pool_ = nullptr;
    RenderContext* renderContext_ = nullptr;
    CApplication* application_ = nullptr;
    SharedState* sharedState_ = nullptr;
    CFileBase* fileObject_ = nullptr;
    HeldObject<AreaMap> areaMap_;
    HeldObject<CommonData> saveData_;
    void (*resetSaveData_)(CommonData&) = nullptr;
    TlLoaderQueue* loaderQueue_ = nullptr;
    TextTable* textTable_ = nullptr;
    CommonUi commonUi_;
    TextSpriteList textDrawer_;
    TlPlane plane_;
    ScreenBase* activeHead_ = nullptr;
    ScreenBase* activeTail_ = nullptr;
    ScreenBase* pendingHead_ = nullptr;
    // Closed screens waiting for their loader nodes, linked through their next pointers.
    ScreenBase* deferredHead_ = nullptr;
    int32_t lastResult_ = 0;
    int32_t frameCounter_ = 0;
    ScreenLayout layout_;
};

// The program's one screen system.
ScreenSystem& GetScreenSystem();
