#include "ui/screen_load_finish_loader.h"

#include "ui/screen_base.h"

ScreenLoadFinishLoader::ScreenLoadFinishLoader(ScreenBase* screen) : screen_(screen) {
    if (screen_ != nullptr) {
        screen_->BeginLoadBatch();
    }
}

ScreenLoadFinishLoader::~ScreenLoadFinishLoader() {
    // The last touch of the screen: once the count drops, the game thread may delete it.
    if (screen_ != nullptr) {
        screen_->EndLoadBatch();
    }
}

void ScreenLoadFinishLoader::Execute() {
    if (screen_ != nullptr) {
        screen_->MarkLoaded();
    }
}
