/*
 * Gives each debug menu entry its Japanese label and turns a selection into a request to the menu
 * host that lists it. The variables and flags entries pass on the pointer they were built with, so
 * that data has to be alive when the entry is selected and for as long as the page shows it.
 */
#include "game/debug/debug_page_items.h"

#include "game/debug/debug_menu_host.h"

void DebugParamSwitchItem::GetLabel(std::u16string& out) const {
    out = u"デバッグ表示切替";
}

void DebugFieldPageItem::Select() {
    if (owner != nullptr) {
        owner->OpenPage(DebugMenuHost::kFieldLoad);
    }
}

void DebugFieldPageItem::GetLabel(std::u16string& out) const {
    out = u"フィールド読み込み";
}

void DebugVarPageItem::Select() {
    if (owner != nullptr) {
        owner->OpenVariables(variables_);
    }
}

void DebugVarPageItem::GetLabel(std::u16string& out) const {
    out = u"変数操作";
}

void DebugFlagPageItem::Select() {
    if (owner != nullptr) {
        owner->OpenFlags(flags_, count_);
    }
}

void DebugFlagPageItem::GetLabel(std::u16string& out) const {
    out = u"フラグ操作";
}

void DebugSoundPageItem::Select() {
    if (owner != nullptr) {
        owner->OpenSoundTest();
    }
}

void DebugSoundPageItem::GetLabel(std::u16string& out) const {
    out = u"サウンドテスト";
}

void DebugEventListPageItem::Select() {
    if (owner != nullptr) {
        owner->OpenPage(DebugMenuHost::kEventTest);
    }
}

void DebugEventListPageItem::GetLabel(std::u16string& out) const {
    out = u"イベントテスト";
}
