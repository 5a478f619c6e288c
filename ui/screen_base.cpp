/*
 * Owns a screen's chain of debug items and tracks its loader batches. BeginLoadBatch lowers the
 * loaded flag and raises the batch serial. OnLoaded sets ready and lowers the flag through
 * ClearLoaded, which leaves it alone if a newer batch has begun meanwhile.
 */
#include "ui/screen_base.h"

#include "ui/debug_screen_item.h"
#include "ui/screen_system.h"

ScreenBase::ScreenBase() : system_(&GetScreenSystem()) {}

ScreenBase::ScreenBase(ScreenSystem* system) : system_(system) {}

// A screen whose Unload override never reached the default still gives its items back.
ScreenBase::~ScreenBase() {
    ReleaseDebugItems();
}

void ScreenBase::Unload() {
    ReleaseDebugItems();
}

void ScreenBase::AddDebugItem(DebugScreenItem* item) {
    if (item == nullptr) {
        return;
    }
    item->next = nullptr;
    DebugScreenItem** link = &debugItems_;
    while (*link != nullptr) {
        link = &(*link)->next;
    }
    *link = item;
}

// Leaves the chain empty, so the destructor's call after Unload finds nothing; the link is read
// before its item is deleted.
void ScreenBase::ReleaseDebugItems() {
    while (debugItems_ != nullptr) {
        DebugScreenItem* item = debugItems_;
        debugItems_ = item->next;
        item->ReleaseChildren();
        delete item;
    }
}

void ScreenBase::OnLoaded() {
    ready = 1;
    ClearLoaded();
}

void ScreenBase::ClearLoaded() {
    if (batchSerial_ == onLoadedSerial_) {
        loaded_.store(0, std::memory_order_relaxed);
    }
}

void ScreenBase::BeginLoadBatch() {
    loaded_.store(0, std::memory_order_relaxed);
    pendingFinishNodes_.fetch_add(1, std::memory_order_relaxed);
    ++batchSerial_;
}
