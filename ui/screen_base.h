#pragma once

#include <atomic>
#include <cstdint>

class CApplication;
class DebugScreenItem;
class RenderContext;
class ScreenSystem;

// The base of every screen. A screen is pushed on the screen system, activated with Load
// (where it queues its loader nodes, ending the batch with a ScreenLoadFinishLoader), gets
// OnLoaded while its loaded flag is set, Input while it is the top screen and Update every
// frame, and is removed once it sets alive to 0, handing its result to its parent.
class ScreenBase {
public:
    // Stores the one global screen system.
    ScreenBase();
    explicit ScreenBase(ScreenSystem* system);
    virtual ~ScreenBase();
    ScreenBase(const ScreenBase&) = delete;
    ScreenBase& operator=(const ScreenBase&) = delete;

    // Once, when the screen moves from the pending into the active list.
    virtual void Load() {}
    // Every frame while the loaded flag is set: sets ready and clears the flag. An override
    // must clear the flag itself (ClearLoaded) or call this.
    virtual void OnLoaded();
    // In the update pass that removes the screen: releases and deletes the debug-item chain.
    // An override that keeps the chain calls this.
    virtual void Unload();
    // Every frame, on the top screen only.
    virtual void Input(CApplication* application) { (void)application; }
    // Every frame, on every active screen.
    virtual void Update() {}
    // The screen's part of the upper 400 x 240 screen.
    virtual void DrawUpper(RenderContext& context, int32_t pass) {
        (void)context;
        (void)pass;
    }
    // The screen's part of the lower 320 x 240 screen; two-screen layout only.
    virtual void DrawLower(RenderContext& context) { (void)context; }
    // Every frame on the top screen before the walk; the result is not used.
    virtual bool OnTop() { return true; }

    ScreenSystem* GetSystem() const { return system_; }

    // Appends an item at the end of the debug-item chain; the screen owns it from then on.
    void AddDebugItem(DebugScreenItem* item);
    // The first item of the chain, linked on through each item's next.
    DebugScreenItem* GetDebugItems() const { return debugItems_; }

    // Set while OnLoaded is due. Written by the worker (ScreenLoadFinishLoader) with release
    // ordering and read here with acquire ordering.
    bool IsLoaded() const { return loaded_.load(std::memory_order_acquire) != 0; }
    // Clears the flag unless a new batch was queued since this OnLoaded began: that batch's
    // finish node already cleared it, and the worker may have set it again since.
    void ClearLoaded();

    // The finish nodes of this screen still queued or running. The screen system defers the
    // deletion of a closed screen until this is 0.
    int32_t PendingFinishNodes() const {
        return pendingFinishNodes_.load(std::memory_order_acquire);
    }

    // 1 at construction; 0 has the screen removed at the end of the current update pass.
    uint8_t alive = 1;
    // 0 at construction; set by the default OnLoaded.
    uint8_t ready = 0;
    // What the screen leaves for its parent; becomes the system's last result on removal.
    int32_t result = 0;

private:
    friend class ScreenSystem;
    friend class ScreenLoadFinishLoader;

    // Game thread, from a finish node's constructor: the flag is cleared before the node can
    // be queued, so the worker's set always comes after it.
    void BeginLoadBatch();
    // Worker: the finish node ran; and, on either thread, the node is gone.
    void MarkLoaded() { loaded_.store(1, std::memory_order_release); }
    void EndLoadBatch() { pendingFinishNodes_.fetch_sub(1, std::memory_order_acq_rel); }
    void ReleaseDebugItems();

    ScreenSystem* system_ = nullptr;
    std::atomic<uint8_t> loaded_{1};
    ScreenBase* previous_ = nullptr;
    ScreenBase* next_ = nullptr;
    DebugScreenItem* debugItems_ = nullptr;
    std::atomic<int32_t> pendingFinishNodes_{0};
    // Batches begun so far, and the count when the current OnLoaded began (game thread).
    uint32_t batchSerial_ = 0;
    uint32_t onLoadedSerial_ = 0;
};
