#include "ui/screen_base.h"

#include "ui/screen_system.h"

ScreenBase::ScreenBase() : system_(&GetScreenSystem()) {}

ScreenBase::ScreenBase(ScreenSystem* system) : system_(system) {}

ScreenBase::~ScreenBase() = default;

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
