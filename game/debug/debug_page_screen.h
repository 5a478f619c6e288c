#pragma once

// The debug page: a screen pushed over the top screen that lists that screen's debug items
// (DebugMenuHost) and the pages they open, on the lower screen (on the upper one in the
// one-screen layout). Up and down choose, left and right change, Page Up / Page Down (or the
// shoulder buttons) change an editable value by larger steps, decide selects, cancel goes
// back and leaves the page from the first list. While it is on top the screen below gets no
// input.
//
// The items belong to the screen below, which may close while the page is open (a script
// ends the game, say). The page therefore puts a watch item at the end of that screen's
// chain: when the screen releases its chain, the watch tells the page, which forgets every
// item and closes itself in the same update, before anything draws. A page closed first
// takes its watch out of the chain again. Game thread only.

#include <cstdint>
#include <functional>

#include "game/debug/debug_menu_host.h"
#include "ui/screen_base.h"

class DebugScreenItem;

// This frame's input to the page from the pad, the keyboard and the menus' key
// configuration.
DebugMenuInput ReadDebugMenuInput();

class DebugPageScreen final : public ScreenBase {
public:
    // target: the screen whose chain the page lists (null: an empty list). closed: called
    // from the destructor (may be empty).
    DebugPageScreen(ScreenSystem* system, ScreenBase* target, std::function<void()> closed);
    ~DebugPageScreen() override;

    void Input(CApplication* application) override;
    void DrawUpper(RenderContext& context, int32_t pass) override;
    void DrawLower(RenderContext& context) override;

    // One frame's input; the page closes when the host is left.
    void HandleInput(const DebugMenuInput& input);
    void Close() { alive = 0; }
    // The destructor then calls nothing (whoever gave the callback is going first).
    void ForgetClosedCallback() { closed_ = nullptr; }

    const DebugMenuHost& GetHost() const { return host_; }
    DebugMenuHost& GetHost() { return host_; }
    // True once the screen below has released its items.
    bool TargetReleased() const { return targetReleased_; }

private:
    class ChainWatch;

    void OnChainReleased();
    void DrawPage(RenderContext& context, float width);

    DebugMenuHost host_;
    std::function<void()> closed_;
    DebugScreenItem* chainHead_ = nullptr;
    ChainWatch* watch_ = nullptr;
    bool targetReleased_ = false;
};
