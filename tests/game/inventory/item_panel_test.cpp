// The item dialog's panel: focus and cursor moves, pages, closing, touch, the map page, the
// obtained-item message and the documents.

#include <gtest/gtest.h>

#include "tests/game/inventory/item_dialog_fixture.h"

namespace {

using itemtest::Joined;

constexpr uint32_t kPadClose = 0x1;
constexpr uint32_t kPadDecide = 0x2;
constexpr uint32_t kPadCancel = 0x4;
constexpr uint32_t kPadPreviousPage = 0x10;
constexpr uint32_t kPadNextPage = 0x20;
constexpr uint8_t kKeyTab = 0x0F;
constexpr uint8_t kKeyRight = 0xCD;

class ItemPanelTest : public itemtest::ItemDialogTest {
protected:
    // The open panel with the items-page cursor on a slot (from the tab column: right goes
    // to slot 0, then down and right).
    void PutCursor(int32_t slot) {
        OpenPanel();
        dialog.SetFocus(true);
        PressPad(kPadRight);
        if (slot >= 3)
            PressPad(kPadDown);
        for (int32_t i = 0; i < slot % 3; ++i)
            PressPad(kPadRight);
        ASSERT_EQ(dialog.SlotCursor(), slot);
        ASSERT_FALSE(dialog.HasTabFocus());
        Sounds().clear();
    }
};

TEST_F(ItemPanelTest, ItemsPageCursor) {
    struct Case {
        int32_t from;
        uint32_t pad;
        int32_t cursor;
        bool tabFocus;
        std::vector<int32_t> sounds;
    };
    const Case cases[] = {
        {2, kPadRight, -1, true, {48, 48}},  // the row ends: to the tab column
        {0, kPadLeft, -1, true, {48, 48}},   // below slot 0
        {3, kPadLeft, -1, true, {48, 48}},   // row 1 to row 0 is a row change too
        {5, kPadRight, -1, true, {48, 48}},
        {1, kPadRight, 2, false, {48}},
        {4, kPadLeft, 3, false, {48}},
        {0, kPadUp, 3, false, {48}},  // up and down wrap between the two rows
        {4, kPadUp, 1, false, {48}},
        {5, kPadDown, 2, false, {48}},
        {1, kPadDown, 4, false, {48}},
        {4, kPadCancel, -1, true, {48}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from << " pad " << std::hex << c.pad);
        dialog.Reset(links);
        PutCursor(c.from);
        PressPad(c.pad);
        EXPECT_EQ(dialog.SlotCursor(), c.cursor);
        EXPECT_EQ(dialog.HasTabFocus(), c.tabFocus);
        EXPECT_EQ(Sounds(), c.sounds);
        EXPECT_TRUE(dialog.IsPanelOpen());
    }
}

TEST_F(ItemPanelTest, DecideSelectsTheSlotUnderTheCursor) {
    SetSlots({3, 4, -1, -1, 2, -1});
    PutCursor(4);
    EXPECT_EQ(dialog.SelectedSlot(), -1);  // moving while open selects nothing
    PressPad(kPadDecide);
    EXPECT_EQ(dialog.SelectedSlot(), 4);
    EXPECT_EQ(Sounds(), std::vector<int32_t>{49});
}

TEST_F(ItemPanelTest, TheTabColumn) {
    OpenPanel();
    dialog.SetFocus(true);
    PressPad(kPadUp);  // page 0 back to the map page
    EXPECT_EQ(dialog.GetPage(), ItemDialog::kMapPage);
    PressPad(kPadDown);
    PressPad(kPadDown);
    EXPECT_EQ(dialog.GetPage(), ItemDialog::kKeyItemsPage);
    PressPad(kPadUp);
    EXPECT_EQ(dialog.GetPage(), ItemDialog::kItemsPage);
    EXPECT_TRUE(dialog.HasTabFocus());
    // Into the items page: left lands on the end of the row, right and decide on slot 0.
    PressPad(kPadLeft);
    EXPECT_FALSE(dialog.HasTabFocus());
    EXPECT_EQ(dialog.SlotCursor(), 2);
    dialog.SetFocus(true);
    PressPad(kPadDecide);
    EXPECT_EQ(dialog.SlotCursor(), 0);
    EXPECT_EQ(Sounds(), std::vector<int32_t>(6, 48));
}

TEST_F(ItemPanelTest, ShoulderButtonsAndTabTurnPagesWhileOpenOnly) {
    PressPad(kPadNextPage);
    EXPECT_EQ(dialog.GetPage(), ItemDialog::kItemsPage);
    OpenPanel();
    PressPad(kPadNextPage);
    EXPECT_EQ(dialog.GetPage(), ItemDialog::kKeyItemsPage);
    PressKey(kKeyTab);
    PressPad(kPadPreviousPage);
    EXPECT_EQ(dialog.GetPage(), ItemDialog::kMapPage);
    PressPad(kPadNextPage);
    EXPECT_EQ(dialog.GetPage(), ItemDialog::kItemsPage);
    EXPECT_EQ(Sounds(), std::vector<int32_t>(4, 48));
}

TEST_F(ItemPanelTest, CancelGoesToTheTabsThenCloses) {
    OpenPanel();
    PressPad(kPadCancel);
    EXPECT_TRUE(dialog.IsPanelOpen());
    EXPECT_TRUE(dialog.HasTabFocus());
    PressPad(kPadCancel);
    EXPECT_FALSE(dialog.IsPanelOpen());
    EXPECT_FALSE(dialog.HasTabFocus());
    EXPECT_EQ(Sounds(), (std::vector<int32_t>{48, 48}));
    // The panel fades out over ten updates (the first ran with the press); the screen
    // keeps it running until then.
    EXPECT_TRUE(dialog.IsOpen());
    Frames(8);
    EXPECT_TRUE(dialog.IsOpen());
    Frame();
    EXPECT_FALSE(dialog.IsOpen());

    OpenPanel();
    PressPad(kPadClose);  // from inside the page at once
    EXPECT_FALSE(dialog.IsPanelOpen());
}

TEST_F(ItemPanelTest, InputWaitsForTheFadeToEnd) {
    // The player opens the panel in its own update, before the dialog's.
    dialog.Open();
    dialog.Update(false);
    for (int i = 0; i < 9; ++i) {
        PressPad(kPadNextPage);
        EXPECT_EQ(dialog.GetPage(), ItemDialog::kItemsPage) << i;
    }
    PressPad(kPadNextPage);  // the tenth update made it 1: this frame's input is taken
    EXPECT_EQ(dialog.GetPage(), ItemDialog::kKeyItemsPage);
}

TEST_F(ItemPanelTest, WhileClosedTheOptionDecidesWhichDirectionsTheMenuTakes) {
    struct Case {
        int32_t option;
        bool byPad;  // the D-pad, else the right-arrow key
        int32_t cursor;
    };
    const Case cases[] = {{0, true, -1},  {0, false, -1}, {1, true, 0},
                          {1, false, -1}, {2, true, 0},   {2, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "option " << c.option << (c.byPad ? " pad" : " key"));
        dialog.Reset(links);
        option = c.option;
        SetSlots({6, -1, -1, -1, -1, -1});
        if (c.byPad)
            PressPad(kPadRight);
        else
            PressKey(kKeyRight);
        EXPECT_EQ(dialog.SlotCursor(), c.cursor);
        // Passing over a slot with an item selects it while the panel is closed.
        EXPECT_EQ(dialog.SelectedSlot(), c.cursor);
    }
}

TEST_F(ItemPanelTest, TouchingTabsAndSlots) {
    const UiPart* tab2 = kit.GetPart(0x707);
    menutest::MenuInput::TouchBegin(tab2->x, -tab2->y);
    Frame();
    EXPECT_EQ(dialog.GetPage(), ItemDialog::kDocumentsPage);
    menutest::MenuInput::TouchBegin(tab2->x, -tab2->y);  // the page already shown: no sound
    Frame();
    EXPECT_EQ(Sounds(), std::vector<int32_t>{48});

    dialog.SetPage(ItemDialog::kItemsPage);
    SelectSlot(4);
    EXPECT_EQ(dialog.SlotCursor(), 4);
}

TEST_F(ItemPanelTest, TheMapPageShowsTheCurrentRoomsMap) {
    dialog.SetPage(ItemDialog::kMapPage);
    EXPECT_EQ(dialog.MapIndex(), -1);  // no room yet
    areaMap.SetCurrentRoom(AreaMap::FindRoom("field4b"));
    dialog.SetPage(ItemDialog::kMapPage);
    EXPECT_EQ(dialog.MapIndex(), 2);
}

TEST_F(ItemPanelTest, TheRoomMarkerPansSixUnitsAFrameAndJumpsToAnotherMap) {
    areaMap.SetCurrentRoom(AreaMap::FindRoom("field1a"));
    dialog.MoveRoomMarker({30.0f, 40.0f});  // 50 units away
    EXPECT_EQ(dialog.MapIndex(), 1);
    Frames(8);
    EXPECT_TRUE(dialog.IsPanning());
    EXPECT_NEAR(dialog.MapOffset().x, 48.0f * 0.6f, 1e-4f);
    EXPECT_NEAR(dialog.MapOffset().y, 48.0f * 0.8f, 1e-4f);
    Frame();
    EXPECT_FALSE(dialog.IsPanning());
    EXPECT_EQ(dialog.MapOffset().x, 30.0f);
    EXPECT_EQ(dialog.MapOffset().y, 40.0f);

    // A jump ends a pan that was still running for the previous map.
    dialog.MoveRoomMarker({300.0f, 0.0f});
    Frame();
    areaMap.SetCurrentRoom(AreaMap::FindRoom("field0a"));
    dialog.PlaceRoomMarker({-5.0f, 7.0f});
    Frames(3);
    EXPECT_FALSE(dialog.IsPanning());
    EXPECT_EQ(dialog.MapOffset().x, -5.0f);
    EXPECT_EQ(dialog.MapOffset().y, 7.0f);
    EXPECT_EQ(dialog.MapIndex(), 0);
}

TEST_F(ItemPanelTest, ADragThatStartsInsideTheMapMovesTheOffset) {
    dialog.SetPage(ItemDialog::kMapPage);
    menutest::MenuInput::TouchBegin(100, 100);
    Frame();
    EXPECT_TRUE(dialog.IsDraggingMap());
    for (int i = 0; i < 3; ++i) {
        menutest::MenuInput::TouchHold(100, 100, -3);
        g_touchInput.pointers[0].state.dx = 5;
        Frame();
    }
    EXPECT_EQ(dialog.MapOffset().x, -15.0f);
    EXPECT_EQ(dialog.MapOffset().y, 9.0f);
    Frame();  // released
    EXPECT_FALSE(dialog.IsDraggingMap());

    // Above the map area (y < 76) and at its right edge's outside nothing drags.
    for (const UiPoint p : {UiPoint{100, 70}, UiPoint{253, 150}}) {
        menutest::MenuInput::TouchBegin(p.x, p.y);
        Frame();
        EXPECT_FALSE(dialog.IsDraggingMap()) << p.x << ", " << p.y;
        menutest::MenuInput::TouchHold(p.x, p.y, 4);
        Frame();
    }
    EXPECT_EQ(dialog.MapOffset().y, 9.0f);
}

TEST_F(ItemPanelTest, TheMessageTimeline) {
    // Frames with the frame still sliding in, still, and sliding out while fading.
    int in = 0, still = 0, out = 0;
    for (int32_t a = 0; a < ItemDialog::kMessageFrames; ++a) {
        const ItemMessageSlide s = ItemMessageSlideAt(a);
        if (s.offset < 0)
            ++in;
        else if (s.offset == 0 && s.alpha == 1.0f)
            ++still;
        else if (s.offset > 0 && s.alpha < 1.0f)
            ++out;
    }
    EXPECT_EQ(in, 5);
    EXPECT_EQ(still, 81);
    EXPECT_EQ(out, 4);
    struct Step {
        int32_t frame, offset;
        float alpha;
    };
    for (const Step& s :
         {Step{0, -32, 0.0f}, Step{1, -26, 0.2f}, Step{4, -7, 0.8f}, Step{5, 0, 1.0f},
          Step{85, 0, 1.0f}, Step{86, 2, 0.8f}, Step{88, 5, 0.4f}, Step{89, 7, 0.2f}}) {
        const ItemMessageSlide slide = ItemMessageSlideAt(s.frame);
        EXPECT_EQ(slide.offset, s.offset) << s.frame;
        EXPECT_FLOAT_EQ(slide.alpha, s.alpha) << s.frame;
    }

    // The message shows for 90 updates.
    dialog.AddItem(1);
    Frames(89);
    EXPECT_TRUE(dialog.IsMessageShown());
    EXPECT_EQ(dialog.MessageFrame(), 89);
    Frame();
    EXPECT_FALSE(dialog.IsMessageShown());
    EXPECT_EQ(dialog.MessageFrame(), 0);
}

TEST_F(ItemPanelTest, APickedUpDocumentTypesOutClosesOnASecondPressAndIsFiled) {
    EXPECT_TRUE(dialog.GetItem(50, true));
    EXPECT_EQ(Sounds(), std::vector<int32_t>{104});
    EXPECT_EQ(dialog.Document(), 2);
    EXPECT_TRUE(dialog.DocumentFlag(2));
    ASSERT_NE(layout.First(), nullptr);
    EXPECT_EQ(std::u16string(layout.First()->text), u"[1230]");
    Frame();
    EXPECT_TRUE(dialog.IsOpen());

    // A press while the text types fills it in but leaves the document up.
    PressPad(kPadDecide);
    EXPECT_TRUE(layout.IsComplete());
    EXPECT_EQ(dialog.Document(), 2);
    // Unread, it stays as long as nobody presses.
    Frames(30);
    EXPECT_EQ(dialog.Document(), 2);
    EXPECT_FLOAT_EQ(dialog.DocumentFade(), 1.0f);
    EXPECT_EQ(dialog.GetPage(), ItemDialog::kItemsPage);

    Sounds().clear();
    menutest::MenuInput::TouchRelease();
    g_touchInput.pointers[0].state.released = true;  // a pen let go closes it too
    Frame();
    EXPECT_EQ(dialog.Document(), -1);
    EXPECT_EQ(dialog.GetPage(), ItemDialog::kDocumentsPage);
    EXPECT_EQ(dialog.DocumentList().Focus(), 2);
    EXPECT_EQ(std::u16string(dialog.MessageText()), Joined(1105, 1151));
    EXPECT_EQ(Sounds(), std::vector<int32_t>{54});
    Frames(9);
    EXPECT_TRUE(dialog.IsOpen());
    Frame();
    EXPECT_FALSE(dialog.IsOpen());
}

TEST_F(ItemPanelTest, TheDocumentsPageOpensAFoundDocumentUnlessBlocked) {
    dialog.GetItem(48 + 3, false);
    OpenPanel();
    dialog.SetPage(ItemDialog::kDocumentsPage);
    dialog.DocumentList().SetFocus(3);
    Frame();

    struct Case {
        bool blocked;
        int32_t document;
        std::vector<int32_t> sounds;
    };
    for (const Case& c : {Case{true, -1, {49}}, Case{false, 3, {49, 104}}}) {
        SCOPED_TRACE(c.blocked);
        Sounds().clear();
        menutest::MenuInput::PressPad(kPadDecide);
        Frame(c.blocked);
        EXPECT_EQ(dialog.Document(), c.document);
        EXPECT_EQ(Sounds(), c.sounds);
        EXPECT_FALSE(dialog.DocumentList().IsDecided());
    }
    ASSERT_NE(layout.First(), nullptr);
    EXPECT_EQ(std::u16string(layout.First()->text), u"[1231]");

    // Not from a pick-up: closing files nothing and shows no message.
    Frames(10);
    PressPad(kPadCancel);
    EXPECT_EQ(dialog.Document(), -1);
    EXPECT_FALSE(dialog.IsMessageShown());

    // A row not found yet refuses.
    Frames(10);
    dialog.DocumentList().SetFocus(4);
    Sounds().clear();
    PressPad(kPadDecide);
    EXPECT_EQ(dialog.Document(), -1);
    EXPECT_EQ(Sounds(), std::vector<int32_t>{50});
}

TEST_F(ItemPanelTest, TheListsFollowTheFocus) {
    dialog.GetItem(16, true);
    OpenPanel();
    dialog.SetPage(ItemDialog::kKeyItemsPage);
    dialog.SetFocus(true);
    EXPECT_FALSE(dialog.KeyList().FocusedItem()->IsFocused());
    // A row touched while the tabs had the focus brings the focus into the page.
    dialog.KeyList().SetFocus(1);
    Frame();
    EXPECT_FALSE(dialog.HasTabFocus());
    // Down moves the list; right returns to the tabs.
    Sounds().clear();
    menutest::MenuInput::HoldPad(kPadDown);
    Frame();
    EXPECT_EQ(dialog.KeyList().Focus(), 2);
    PressPad(kPadRight);
    EXPECT_TRUE(dialog.HasTabFocus());
    EXPECT_EQ(Sounds(), (std::vector<int32_t>{48, 48}));
}

}  // namespace
