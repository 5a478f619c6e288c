#pragma once

// The in-game screen's two debug items that act on the screen itself: the field-script
// reload request and the switch of the light and viewpoint editor. Each holds what it acts
// on, which must outlive it (the screen owns both it and the item).

#include <string>

#include "ui/debug_screen_item.h"

class LightViewEditor;

// Select sets the reload request; the screen reloads the field's script and clears it.
class DebugScriptReload final : public DebugScreenItem {
public:
    explicit DebugScriptReload(bool* reloadRequest) : reloadRequest_(reloadRequest) {}
    void Select() override;
    void GetLabel(std::u16string& out) const override;

private:
    bool* reloadRequest_;
};

// Select switches the editor on or off.
class DebugLightView final : public DebugScreenItem {
public:
    explicit DebugLightView(LightViewEditor* editor) : editor_(editor) {}
    void Select() override;
    void GetLabel(std::u16string& out) const override;

private:
    LightViewEditor* editor_;
};
