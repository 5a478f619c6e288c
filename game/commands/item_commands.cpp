#include "game/commands/command_families.h"
#include "game/commands/command_helpers.h"

namespace {

using namespace commands;

// Ids a script names: 0 to 15 carried items, 16 to 47 key items, 48 to 111 documents.
constexpr int32_t kLastItemId = 111;

bool IsItemId(int32_t id) {
    return id >= 0 && id <= kLastItemId;
}

ItemMenuLink* Menu(const Thread& thread) {
    return thread.Screen() != nullptr ? thread.Screen()->ItemMenu() : nullptr;
}

// An item picked up during an event skip comes in silently: the skip hides the document.
CommandEnd GetItem(Thread& thread) {
    ItemMenuLink* menu = Menu(thread);
    const int32_t id = thread.ArgInt(0);
    const bool given =
        menu != nullptr && IsItemId(id) && menu->GetItem(id, !thread.Screen()->IsEventSkipActive());
    thread.SetResultBool(given);
    return CommandEnd::kAtOnce;
}

CommandEnd LostItem(Thread& thread) {
    ItemMenuLink* menu = Menu(thread);
    const int32_t id = thread.ArgInt(0);
    thread.SetResultBool(menu != nullptr && IsItemId(id) && menu->LostItem(id));
    return CommandEnd::kAtOnce;
}

CommandEnd IsHaveItem(Thread& thread) {
    ItemMenuLink* menu = Menu(thread);
    const int32_t id = thread.ArgInt(0);
    thread.SetResultBool(menu != nullptr && IsItemId(id) && menu->IsHaveItem(id));
    return CommandEnd::kAtOnce;
}

CommandEnd GetItemFreeSlot(Thread& thread) {
    ItemMenuLink* menu = Menu(thread);
    thread.SetResultInt(menu != nullptr ? menu->FreeSlotCount() : 0);
    return CommandEnd::kAtOnce;
}

CommandEnd UseItem(Thread& thread) {
    ItemMenuLink* menu = Menu(thread);
    const int32_t id = thread.ArgInt(0);
    if (menu != nullptr && IsItemId(id)) {
        menu->UseItem(id);
    }
    return CommandEnd::kAtOnce;
}

// Its two arguments mean nothing here; the caller still waits the frame it always waited.
CommandEnd SetItemEffect(Thread& thread) {
    (void)thread;
    return CommandEnd::kNextFrame;
}

constexpr ScriptCommandSpec kCommands[] = {
    {"GetItem", 35, 1, GetItem},       {"LostItem", 36, 1, LostItem},
    {"IsHaveItem", 37, 1, IsHaveItem}, {"GetItemFreeSlot", 38, 0, GetItemFreeSlot},
    {"UseItem", 39, 1, UseItem},       {"SetItemEffect", 40, 2, SetItemEffect},
};

}  // namespace

ScriptCommandFamily ItemCommands() {
    return kCommands;
}
