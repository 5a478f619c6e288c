#pragma once

// The menu that lists a screen's debug items and calls their operations. It keeps what the
// items expect of their owner (the current list of items, the variable and flag blocks the
// page items hand over, a cursor, the page being shown, the sound-test area) and the way
// back through the lists it descended into. It draws nothing: the debug page screen shows
// it. Items are listed from the host's own copy of each list, and every listed item gets the
// host as its owner; the owners are cleared again by ReleaseOwners. Game thread only.

#include <cstdint>
#include <vector>

#include "ui/shared_state.h"

class DebugScreenItem;
class Interpreter;

// One frame's input to the host, as edges or repeats.
struct DebugMenuInput {
    bool up = false;
    bool down = false;
    bool left = false;
    bool right = false;
    bool decide = false;
    bool cancel = false;
    // The amount operations of editable items.
    bool add = false;
    bool subtract = false;
};

class DebugMenuHost {
public:
    enum Page : int32_t {
        kItemList = 0,
        kFieldLoad = 1,
        kVariables = 2,
        kFlags = 3,
        kSoundTest = 4,
        kEventTest = 5,
    };
    // What the amount operations add or take away.
    static constexpr int32_t kAmountStep = 16;
    static constexpr int32_t kSoundTestBytes = SharedState::kDebugSoundBlockBytes;

    // shared: the screen system's shared state, which the sound page copies (may be null).
    explicit DebugMenuHost(const SharedState* shared);
    DebugMenuHost(const DebugMenuHost&) = delete;
    DebugMenuHost& operator=(const DebugMenuHost&) = delete;

    // Starts over on a chain of items linked through next; `hidden` (may be null) is left out
    // of the list.
    void Show(DebugScreenItem* chain, const DebugScreenItem* hidden = nullptr);
    // One frame's input. False once the menu is left (cancel on the first list).
    bool HandleInput(const DebugMenuInput& input);

    // Navigation, as HandleInput uses it.
    void MoveCursor(int32_t delta);
    void Decide();
    // Left (-1) or right (+1): StepDown or StepUp on a list, the value on a page.
    void Adjust(int32_t direction);
    // The amount operations of an editable item on a list, or a page value by `amount`.
    void AdjustBy(int32_t direction, int32_t amount);
    // Leaves a page or a child list; false when already on the first list.
    bool Back();

    // Called by the items' Select.
    void OpenPage(int32_t page);
    void OpenVariables(Interpreter* variables);
    void OpenFlags(uint8_t* flags, int32_t count);
    // The sound page: the shared block copied into the sound-test area, the word after it
    // cleared.
    void OpenSoundTest();
    // A container's children: `count` items from `first` on.
    void OpenChildren(DebugScreenItem* first, int32_t count);

    // Clears the owner of every item the host listed. Only while those items still exist.
    void ReleaseOwners();
    // Drops every list without touching an item: they were released under the host.
    void Forget();

    int32_t GetPage() const { return page_; }
    int32_t GetCursor() const { return cursor_; }
    // The rows of what is shown: the items of the current list, or a page's entries.
    int32_t RowCount() const;
    // The items of the current list (empty on a page).
    const std::vector<DebugScreenItem*>& CurrentItems() const;
    // How many lists deep the host is (1 on the first list; 0 before Show).
    int32_t Depth() const { return static_cast<int32_t>(levels_.size()); }
    DebugScreenItem* GetChildren() const { return children_; }
    int32_t GetChildCount() const { return childCount_; }
    Interpreter* GetVariables() const { return variables_; }
    uint8_t* GetFlags() const { return flags_; }
    int32_t GetFlagCount() const { return flagCount_; }
    const uint8_t* GetSoundTestArea() const { return soundTestArea_; }
    int32_t GetSoundTestWord() const { return soundTestWord_; }
    void SetSoundTestWord(int32_t word) { soundTestWord_ = word; }

private:
    struct Level {
        std::vector<DebugScreenItem*> items;
        int32_t cursor = 0;
    };

    void PushLevel(DebugScreenItem* first, int32_t limit, const DebugScreenItem* hidden);
    DebugScreenItem* ItemAtCursor() const;
    void AdjustVariable(int32_t delta);
    void AdjustFlag(int32_t delta);

    const SharedState* shared_;
    std::vector<Level> levels_;
    std::vector<DebugScreenItem*> owned_;
    DebugScreenItem* children_ = nullptr;
    int32_t childCount_ = 0;
    Interpreter* variables_ = nullptr;
    uint8_t* flags_ = nullptr;
    int32_t flagCount_ = 0;
    int32_t cursor_ = 0;
    int32_t page_ = kItemList;
    uint8_t soundTestArea_[kSoundTestBytes] = {};
    int32_t soundTestWord_ = 0;
};
