/*
 * Turns the selection of a debug entry into a raised reload flag or a toggled editor, and does
 * nothing when that target is null.
 */
#include "game/debug/debug_screen_actions.h"

#include "game/debug/light_view_editor.h"

void DebugScriptReload::Select() {
    if (reloadRequest_ != nullptr) {
        *reloadRequest_ = true;
    }
}

void DebugScriptReload::GetLabel(std::u16string& out) const {
    out = u"フィールド再読み込み";
}

void DebugLightView::Select() {
    if (editor_ != nullptr) {
        editor_->Toggle();
    }
}

void DebugLightView::GetLabel(std::u16string& out) const {
    out = u"ライト/視点操作";
}
