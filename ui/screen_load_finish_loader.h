#pragma once

#include "runtime/loader_queue.h"

class ScreenBase;

// The last node of a screen's loader batch: marks the screen loaded when the worker reaches
// it, so the screen's OnLoaded may use what the earlier nodes filled in. Building the node
// clears the screen's loaded flag; while the node exists (queued, running, or thrown away by
// a failed pass) the screen system will not delete the screen.
class ScreenLoadFinishLoader : public TlLoaderNode {
public:
    explicit ScreenLoadFinishLoader(ScreenBase* screen);
    ~ScreenLoadFinishLoader() override;

    void Execute() override;

    ScreenBase* GetScreen() const { return screen_; }

private:
    ScreenBase* screen_;
};
