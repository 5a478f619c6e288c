// What the item dialog holds: slots, key items, documents, the completion and the save.

#include <gtest/gtest.h>

#include <functional>

#include "tests/game/inventory/item_dialog_fixture.h"

namespace {

using itemtest::Joined;
using itemtest::Slots;

// Marks an empty slot in the slot lists and, in the selection columns, that no slot is selected.
constexpr int32_t E = -1;

// One row of the table: the slots and selection to start from, the call to make, and everything
// that must hold afterwards. The sounds are those of the call alone, not of the setup.
struct InventoryCase {
    const char* what;
    Slots slots;
    int32_t selected;  // -1: none selected yet
    std::function<bool(ItemDialog&)> operation;
    bool result;
    Slots after;
    int32_t selectedAfter;
    std::vector<int32_t> sounds;
    std::u16string message;  // empty: no message
};

class InventoryTest : public itemtest::ItemDialogTest {};

TEST_F(InventoryTest, SlotOperations) {
    // These helpers bind the id or slot now and receive the dialog later, so a row can describe
    // its call before the dialog has been set up for it.
    const auto add = [](int32_t id) { return [id](ItemDialog& d) { return d.AddItem(id); }; };
    const auto lose = [](int32_t id) { return [id](ItemDialog& d) { return d.LostItem(id); }; };
    const auto take = [](int32_t slot) {
        return [slot](ItemDialog& d) {
            d.TakeSlot(slot);
            // A fixed value to fit the table's signature; for TakeSlot rows the result column
            // therefore proves nothing, and the slots and selection carry the check.
            return true;
        };
    };
    // The first message text is 1055 plus the item id, so item 2 gives 1057; the second is 1151
    // for an item received and 1152 for one refused. Searches go forward from the selection and
    // then wrap: with item 2 in slots 0, 2 and 4, taking slot 2 selects slot 4, not slot 0.
    const InventoryCase cases[] = {
        {"AddItem into an empty inventory selects its slot",
         {E, E, E, E, E, E},
         E,
         add(2),
         true,
         {2, E, E, E, E, E},
         0,
         {54},
         Joined(1057, 1151)},
        {"AddItem keeps a selected slot that holds an item",
         {3, E, E, E, E, E},
         0,
         add(4),
         true,
         {3, 4, E, E, E, E},
         0,
         {54},
         Joined(1059, 1151)},
        {"AddItem moves a selection that points at an empty slot",
         {3, E, E, E, E, E},
         2,
         add(4),
         true,
         {3, 4, E, E, E, E},
         1,
         {54},
         Joined(1059, 1151)},
        {"AddItem on a full inventory refuses with sound effect 109",
         {0, 1, 2, 3, 4, 5},
         3,
         add(7),
         false,
         {0, 1, 2, 3, 4, 5},
         3,
         {109},
         Joined(1062, 1152)},
        {"LostItem searches from the selected slot",
         {3, E, 3, 5, E, E},
         2,
         lose(3),
         true,
         {3, E, E, 5, E, E},
         2,
         {},
         u""},
        {"LostItem wraps round to the slots before the selection",
         {3, E, 7, 5, E, E},
         3,
         lose(3),
         true,
         {E, E, 7, 5, E, E},
         3,
         {},
         u""},
        {"LostItem without a selection starts at slot 0",
         {3, E, 3, 5, E, E},
         E,
         lose(3),
         true,
         {E, E, 3, 5, E, E},
         E,
         {},
         u""},
        {"LostItem of an item nobody holds",
         {3, E, 3, 5, E, E},
         2,
         lose(9),
         false,
         {3, E, 3, 5, E, E},
         2,
         {},
         u""},
        {"TakeSlot selects the next slot with the same item",
         {2, 5, 2, E, 2, E},
         2,
         take(2),
         true,
         {2, 5, E, E, 2, E},
         4,
         {},
         u""},
        {"TakeSlot looks past the end back to the start",
         {2, 5, E, E, 2, E},
         4,
         take(4),
         true,
         {2, 5, E, E, E, E},
         0,
         {},
         u""},
        {"TakeSlot of the last one keeps the selection",
         {2, 5, E, E, E, E},
         0,
         take(0),
         true,
         {E, 5, E, E, E, E},
         0,
         {},
         u""},
        {"TakeSlot outside the slots changes nothing",
         {2, 5, E, E, E, E},
         1,
         take(6),
         true,
         {2, 5, E, E, E, E},
         1,
         {},
         u""},
        {"TakeSlot -1 changes nothing",
         {2, 5, E, E, E, E},
         1,
         take(-1),
         true,
         {2, 5, E, E, E, E},
         1,
         {},
         u""},
    };
    for (const InventoryCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the selection and message of the row before, which the rows without a selection
        // rely on.
        dialog.Reset(links);
        SetSlots(c.slots);
        // The selection is made by a touch on the items page, so the slots must be in place first.
        if (c.selected >= 0)
            SelectSlot(c.selected);
        // SelectSlot clears the sounds as well, but rows without a selection skip it, and the list
        // lives outside the dialog, so sounds of an earlier row could remain.
        Sounds().clear();
        EXPECT_EQ(c.operation(dialog), c.result);
        EXPECT_EQ(CurrentSlots(), c.after);
        EXPECT_EQ(dialog.SelectedSlot(), c.selectedAfter);
        EXPECT_EQ(Sounds(), c.sounds);
        EXPECT_EQ(dialog.IsMessageShown(), !c.message.empty());
        // The text is compared only for rows that expect a message; for the others the check above
        // is enough.
        if (!c.message.empty()) {
            EXPECT_EQ(std::u16string(dialog.MessageText()), c.message);
        }
    }
}

TEST_F(InventoryTest, TheFreeSlotCountAndIsHaveItem) {
    SetSlots({3, E, 3, 5, E, E});
    EXPECT_EQ(dialog.FreeSlotCount(), 3);
    EXPECT_TRUE(dialog.IsHaveItem(5));
    EXPECT_FALSE(dialog.IsHaveItem(4));
    dialog.Reset(links);
    EXPECT_EQ(dialog.FreeSlotCount(), ItemDialog::kSlotCount);
}

TEST_F(InventoryTest, KeyItemsAndDocumentsAreFlags) {
    // Ids share one number range: key items start at 16 and documents at 48. Id 16 is therefore
    // key flag 0, id 47 key flag 31 and id 60 document flag 12.
    EXPECT_TRUE(dialog.GetItem(16, true));
    EXPECT_TRUE(dialog.KeyItemFlag(0));
    EXPECT_TRUE(dialog.IsHaveItem(16));
    EXPECT_EQ(dialog.GetPage(), ItemDialog::kKeyItemsPage);
    EXPECT_EQ(dialog.KeyList().Focus(), 0);
    EXPECT_EQ(std::u16string(dialog.MessageText()), Joined(1071, 1151));
    EXPECT_EQ(Sounds(), std::vector<int32_t>{54});

    // Key items past the list's 17 rows are kept all the same.
    EXPECT_TRUE(dialog.GetItem(47, true));
    EXPECT_TRUE(dialog.KeyItemFlag(31));

    // A document taken without showing sets its flag and nothing else.
    Sounds().clear();
    // Without this the message of the key items above could still be showing and spoil the checks
    // below.
    dialog.Reset(links);
    EXPECT_TRUE(dialog.GetItem(60, false));
    EXPECT_TRUE(dialog.DocumentFlag(12));
    EXPECT_TRUE(dialog.IsHaveItem(60));
    EXPECT_EQ(dialog.Document(), -1);
    EXPECT_FALSE(dialog.IsMessageShown());
    EXPECT_TRUE(Sounds().empty());
    // Runs an update so that an opening merely put off to the next frame would show up too.
    Frame();
    EXPECT_FALSE(dialog.IsOpen());

    EXPECT_TRUE(dialog.LostItem(60));
    EXPECT_FALSE(dialog.DocumentFlag(12));
    // Flags differ from slots here: losing an item that no slot holds returns false, as the table
    // above shows.
    EXPECT_TRUE(dialog.LostItem(16 + 3));  // a key item never found: still true
}

TEST_F(InventoryTest, InvalidIdsAreRefusedAndChangeNothing) {
    SetSlots({3, E, E, E, E, E});
    // 112 is the first id past the documents, 48 + 64. -1 is also the value of an empty slot, and
    // five slots are empty here, so a search without a range check would find it.
    for (int32_t id : {-1, -100, 112, 1000}) {
        SCOPED_TRACE(id);
        Sounds().clear();
        const ItemDialogContents before = dialog.Contents();
        EXPECT_FALSE(dialog.GetItem(id, true));
        EXPECT_FALSE(dialog.LostItem(id));
        EXPECT_FALSE(dialog.IsHaveItem(id));
        EXPECT_FALSE(dialog.AddItem(id));
        dialog.UseItem(id);
        EXPECT_EQ(dialog.Contents(), before);
        EXPECT_FALSE(dialog.IsMessageShown());
        EXPECT_TRUE(Sounds().empty());
        EXPECT_EQ(dialog.Document(), -1);
    }
}

TEST_F(InventoryTest, UseItemShowsTheUsedMessageAndRemovesNothing) {
    SetSlots({3, E, E, E, E, E});
    dialog.UseItem(3);
    EXPECT_EQ(std::u16string(dialog.MessageText()), Joined(1058, 1156));
    EXPECT_TRUE(Sounds().empty());
    // UseItem only announces the use; taking the item out of its slot needs a separate call such
    // as TakeSlot or LostItem.
    EXPECT_EQ(dialog.SlotItem(0), 3);
}

TEST_F(InventoryTest, CompletionCountsTheFirst34Documents) {
    struct Case {
        std::vector<int32_t> found;
        int32_t percent;
    };
    std::vector<int32_t> first17, first33, all34, beyond;
    for (int32_t d = 0; d < 34; ++d) {
        if (d < 17)
            first17.push_back(d);
        if (d < 33)
            first33.push_back(d);
        all34.push_back(d);
    }
    for (int32_t d = 34; d < 64; ++d)
        beyond.push_back(d);
    // The percentage is cut to a whole number: 17 of 34 is 50, and 33 of 34 is 97.06, shown as 97.
    // Documents 34 to 63 can be found but add nothing.
    const Case cases[] = {{{}, 0}, {first17, 50}, {first33, 97}, {all34, 100}, {beyond, 0}};
    for (const Case& c : cases) {
        dialog.Reset(links);
        for (int32_t d : c.found)
            dialog.GetItem(48 + d, false);
        EXPECT_EQ(dialog.CompletionPercent(), c.percent) << c.found.size() << " found";
    }
}

TEST_F(InventoryTest, ASaveRestoresOnlySlotIdsOfUsableItems) {
    ItemDialogContents saved;
    // Usable items have ids 0 to 15, so 16, -2 and 99 are replaced by -1. Those three make up the
    // returned count; the slot saved as empty is not counted.
    saved.slots = {3, 16, E, -2, 15, 99, 0, 7};
    saved.keyItemFlags[4] = 1;
    saved.documentFlags[33] = 7;  // any non-zero byte counts as found
    EXPECT_EQ(dialog.RestoreContents(saved), 3);
    const ItemDialogContents restored = dialog.Contents();
    EXPECT_EQ(restored.slots, (std::array<int32_t, 8>{3, E, E, E, 15, E, 0, 7}));
    EXPECT_EQ(restored.keyItemFlags, saved.keyItemFlags);
    // The flag bytes come back unchanged, so the 7 stays a 7 and is not turned into 1.
    EXPECT_EQ(restored.documentFlags, saved.documentFlags);
    EXPECT_TRUE(dialog.DocumentFlag(33));
    // Slots 1, 2, 3 and 5 are free: one was saved empty and three were emptied by the restore.
    EXPECT_EQ(dialog.FreeSlotCount(), 4);

    // What the dialog keeps comes back as it was stored.
    EXPECT_EQ(dialog.RestoreContents(restored), 0);
    EXPECT_EQ(dialog.Contents(), restored);
}

}  // namespace
