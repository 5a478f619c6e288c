/*
 * Runs the debug menu as a stack of item lists with at most one page shown on top. HandleInput
 * turns a frame's input into cursor moves, value changes or a selection; a selected item calls
 * back into one of the Open methods, which switch the page or push a list. Each level remembers
 * its cursor for the way back. The host does not own the items, so ReleaseOwners must run before
 * they are deleted, or Forget must be called once they are gone.
 */
#include "game/debug/debug_menu_host.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "game/script/interpreter.h"
#include "ui/debug_screen_item.h"

namespace {

// A chain longer than this is taken as broken (a loop): the list stops there.
constexpr int32_t kMaxListedItems = 4096;

}  // namespace

DebugMenuHost::DebugMenuHost(const SharedState* shared) : shared_(shared) {}

// Does not clear owned_, so items listed before this call still have their owner cleared by
// ReleaseOwners.
void DebugMenuHost::Show(DebugScreenItem* chain, const DebugScreenItem* hidden) {
    levels_.clear();
    children_ = nullptr;
    childCount_ = 0;
    page_ = kItemList;
    cursor_ = 0;
    PushLevel(chain, kMaxListedItems, hidden);
}

void DebugMenuHost::PushLevel(DebugScreenItem* first, int32_t limit,
                              const DebugScreenItem* hidden) {
    Level level;
    int32_t walked = 0;
    // The limit counts the items walked, including the hidden one: three linked items with one
    // hidden give two rows.
    for (DebugScreenItem* item = first;
         item != nullptr && walked < limit && walked < kMaxListedItems;
         item = item->next, ++walked) {
        if (item == hidden) {
            continue;
        }
        level.items.push_back(item);
        item->owner = this;
        // Reopening a container lists the same items again; the search keeps each of them in
        // owned_ once.
        if (std::find(owned_.begin(), owned_.end(), item) == owned_.end()) {
            owned_.push_back(item);
        }
    }
    // Pushed even when no item was listed, so after Show there is a level for Back and the cursor
    // to use.
    levels_.push_back(std::move(level));
}

bool DebugMenuHost::HandleInput(const DebugMenuInput& input) {
    // Cancel wins over decide, and both end the frame here, so leftover direction input cannot act
    // on a list that has just changed.
    if (input.cancel) {
        return Back();
    }
    if (input.decide) {
        Decide();
        return true;
    }
    // Up wins over down. The cursor moves before the adjustments below, so those apply to the
    // newly chosen row.
    if (input.up) {
        MoveCursor(-1);
    } else if (input.down) {
        MoveCursor(1);
    }
    if (input.left) {
        Adjust(-1);
    } else if (input.right) {
        Adjust(1);
    }
    if (input.subtract) {
        AdjustBy(-1, kAmountStep);
    } else if (input.add) {
        AdjustBy(1, kAmountStep);
    }
    return true;
}

int32_t DebugMenuHost::RowCount() const {
    switch (page_) {
        case kItemList:
            return levels_.empty() ? 0 : static_cast<int32_t>(levels_.back().items.size());
        case kVariables:
            return variables_ != nullptr ? Interpreter::kGlobalCount : 0;
        case kFlags:
            return flags_ != nullptr ? flagCount_ : 0;
        default:
            return 0;
    }
}

const std::vector<DebugScreenItem*>& DebugMenuHost::CurrentItems() const {
    // Static, so the returned reference stays valid when there is no list to show.
    static const std::vector<DebugScreenItem*> kNone;
    return page_ == kItemList && !levels_.empty() ? levels_.back().items : kNone;
}

void DebugMenuHost::MoveCursor(int32_t delta) {
    const int32_t rows = RowCount();
    if (rows <= 0) {
        cursor_ = 0;
        return;
    }
    // Wraps at both ends. With 5 rows, moving up from row 0 gives -1 % 5 = -1, and adding 5 lands
    // on row 4. The 64-bit sum keeps a large delta from overflowing.
    const int64_t moved = (static_cast<int64_t>(cursor_) + delta) % rows;
    cursor_ = static_cast<int32_t>(moved < 0 ? moved + rows : moved);
}

DebugScreenItem* DebugMenuHost::ItemAtCursor() const {
    // The list is empty on a page, so this gives null there and Decide does nothing.
    const std::vector<DebugScreenItem*>& items = CurrentItems();
    if (cursor_ < 0 || cursor_ >= static_cast<int32_t>(items.size())) {
        return nullptr;
    }
    return items[static_cast<size_t>(cursor_)];
}

void DebugMenuHost::Decide() {
    DebugScreenItem* item = ItemAtCursor();
    if (item == nullptr) {
        return;
    }
    // Where to come back to from the page or list the item may open.
    levels_.back().cursor = cursor_;
    // Comes last because it may re-enter the host and change the page, the cursor and the level
    // stack.
    item->Select();
}

// Moves by one unit whatever the size of direction; only its sign counts.
void DebugMenuHost::Adjust(int32_t direction) {
    if (direction == 0) {
        return;
    }
    switch (page_) {
        case kItemList:
            if (DebugScreenItem* item = ItemAtCursor()) {
                if (direction > 0) {
                    item->StepUp();
                } else {
                    item->StepDown();
                }
            }
            break;
        case kVariables:
            AdjustVariable(direction > 0 ? 1 : -1);
            break;
        case kFlags:
            AdjustFlag(direction > 0 ? 1 : -1);
            break;
        default:
            break;
    }
}

void DebugMenuHost::AdjustBy(int32_t direction, int32_t amount) {
    if (direction == 0) {
        return;
    }
    switch (page_) {
        case kItemList:
            // Items that are not editable ignore amounts, though Adjust still steps them.
            if (DebugScreenItem* item = ItemAtCursor(); item != nullptr && item->IsEditable()) {
                if (direction > 0) {
                    item->AddValue(amount);
                } else {
                    item->SubValue(amount);
                }
            }
            break;
        case kVariables:
            AdjustVariable(direction > 0 ? amount : -amount);
            break;
        case kFlags:
            AdjustFlag(direction > 0 ? amount : -amount);
            break;
        default:
            break;
    }
}

void DebugMenuHost::AdjustVariable(int32_t delta) {
    if (variables_ == nullptr || cursor_ < 0 || cursor_ >= Interpreter::kGlobalCount) {
        return;
    }
    ScriptValue& value = variables_->Global(cursor_);
    // Added in 64 bits and then clamped, so a variable at the largest int32_t stays there instead
    // of wrapping to a negative number.
    const int64_t sum = static_cast<int64_t>(value.ToInt()) + delta;
    value.AssignInt(static_cast<int32_t>(std::clamp<int64_t>(
        sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max())));
}

void DebugMenuHost::AdjustFlag(int32_t delta) {
    if (flags_ == nullptr || cursor_ < 0 || cursor_ >= flagCount_) {
        return;
    }
    uint8_t& flag = flags_[cursor_];
    // Flags are edited as whole bytes, not just 0 and 1: 250 plus 16 stops at 255, and 5 minus 16
    // stops at 0.
    flag = static_cast<uint8_t>(std::clamp<int32_t>(flag + delta, 0, 255));
}

bool DebugMenuHost::Back() {
    if (levels_.empty()) {
        return false;
    }
    // A page is not a level of its own, so closing it uncovers the list beneath and restores that
    // list's saved cursor without popping anything.
    if (page_ != kItemList) {
        page_ = kItemList;
        cursor_ = levels_.back().cursor;
        return true;
    }
    if (levels_.size() > 1) {
        levels_.pop_back();
        cursor_ = levels_.back().cursor;
        return true;
    }
    // The first list is kept when the menu is left, so the host's state is still intact after
    // false is returned.
    return false;
}

// The level stack is untouched, which is what lets Back return to the list. The cursor restarts
// because its old row belonged to that list.
void DebugMenuHost::OpenPage(int32_t page) {
    page_ = page;
    cursor_ = 0;
}

void DebugMenuHost::OpenVariables(Interpreter* variables) {
    variables_ = variables;
    OpenPage(kVariables);
}

void DebugMenuHost::OpenFlags(uint8_t* flags, int32_t count) {
    flags_ = flags;
    // A null block or a negative count gives a page with no rows.
    flagCount_ = flags != nullptr ? std::max(count, 0) : 0;
    OpenPage(kFlags);
}

void DebugMenuHost::OpenSoundTest() {
    OpenPage(kSoundTest);
    // Without shared state the area keeps its previous contents, but the word is still cleared.
    if (shared_ != nullptr) {
        std::memcpy(soundTestArea_, shared_->debugSoundBlock, sizeof soundTestArea_);
    }
    soundTestWord_ = 0;
}

void DebugMenuHost::OpenChildren(DebugScreenItem* first, int32_t count) {
    if (first == nullptr || count <= 0) {
        return;
    }
    children_ = first;
    childCount_ = count;
    if (!levels_.empty()) {
        // Decide has already saved this, but a direct call needs it too. It must happen before
        // PushLevel makes the child list the last level.
        levels_.back().cursor = cursor_;
    }
    PushLevel(first, count, nullptr);
    page_ = kItemList;
    cursor_ = 0;
}

void DebugMenuHost::ReleaseOwners() {
    for (DebugScreenItem* item : owned_) {
        // An item that another host has listed since then keeps its new owner.
        if (item->owner == this) {
            item->owner = nullptr;
        }
    }
    owned_.clear();
}

// Reads no item, since the pointers may already dangle. Afterwards there are no rows and Back
// returns false until Show is called again. The sound-test area and its word are kept.
void DebugMenuHost::Forget() {
    levels_.clear();
    owned_.clear();
    children_ = nullptr;
    childCount_ = 0;
    variables_ = nullptr;
    flags_ = nullptr;
    flagCount_ = 0;
    page_ = kItemList;
    cursor_ = 0;
}
