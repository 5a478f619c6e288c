// The item menu played on the demo episode through the in-game screen as the game builds it:
// things picked up the way the rooms give them (walk to the object, examine it), the panel
// opened with the menu button and driven by keys, pad and pen, a heal used, a document read
// and the area map viewed and panned, each checked in the game's state and in the frames.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game/actors/objects/field_object.h"
#include "game/inventory/item_dialog_layout.h"
#include "game/inventory/item_ids.h"
#include "runtime/input_devices.h"
#include "tests/game/ingame/live_game_fixture.h"
#include "ui/text/message_layout.h"

namespace {

struct Box {
    float x, y, width, height;
};

class LiveItemMenu : public livegame::LiveGame {
protected:
    void TearDown() override {
        g_touchInput.Clear();
        LiveGame::TearDown();
    }

    // A press: held for a frame, then let go for a frame.
    void Press(const std::string& input) {
        Hold(1, input);
        Hold(1, "");
    }

    // Walks with the direction held until the named field object is in reach.
    bool WalkTo(const std::string& object, const char* direction, int limit = 400) {
        for (int i = 0; i < limit; ++i) {
            const FieldObject* inReach = P().ObjectInReach();
            if (inReach != nullptr && object == inReach->Name()) {
                return true;
            }
            Hold(1, direction);
        }
        return false;
    }
    // Walks up to a pick-up and examines it; its script gives it to the item menu.
    template <typename Given>
    void TakeFromField(const std::string& object, const char* direction, Given given) {
        ASSERT_TRUE(WalkTo(object, direction)) << object;
        Press("Examine");
        ASSERT_GT(Until(given, 60), 0) << object << " was not given";
    }
    void StartInTheParlour() {
        StartGame("field4a", "from4b");
        ASSERT_GT(Until([&] { return !screen->Player()->GetControlLock(); }), 0);
    }

    // ---- The pen on the lower screen (320 x 240 units, y down) ----
    void PenAt(float x, float y) {
        TouchState& pen = g_touchInput.pointers[0];
        TouchEvent event;
        event.id = 0;
        event.type = pen.state.touching ? TouchEvent::kMove : TouchEvent::kPress;
        event.x = x;
        event.y = y;
        pen.Update(event);
        Hold(1, "");
    }
    void PenUp() {
        TouchState& pen = g_touchInput.pointers[0];
        pen.Update(TouchEvent{});
        Hold(1, "");
        // The release is seen for one frame only.
        pen.Update(TouchEvent{});
    }
    // A touch held for two frames and let go (a list takes it as a tap).
    void Tap(float x, float y) {
        PenAt(x, y);
        PenAt(x, y);
        PenUp();
    }
    // The centre of a UI part (lower-screen parts: where the pen touches it).
    static UiPoint Centre(int32_t part) {
        const UiPart* p = FindUiPart(part);
        return p != nullptr ? UiPoint{p->x, -p->y} : UiPoint{};
    }

    // The panel's state in a few words: the page, where the focus is, the slot cursor and
    // the selected slot.
    std::string MenuState() {
        ItemDialog& menu = Menu();
        if (!menu.IsPanelOpen()) {
            return "closed";
        }
        char words[64];
        std::snprintf(words, sizeof words, "page %d %s cursor %d selected %d", menu.GetPage(),
                      menu.HasTabFocus() ? "tabs" : "in", menu.SlotCursor(), menu.SelectedSlot());
        return words;
    }

    // The brightness of a box of the upper or lower screen, a sample every two units.
    template <typename Probe>
    static std::vector<int> Patch(const Box& box, Probe probe) {
        std::vector<int> patch;
        for (float y = box.y; y < box.y + box.height; y += 2.0f) {
            for (float x = box.x; x < box.x + box.width; x += 2.0f) {
                patch.push_back(Brightness(probe(x, y)));
            }
        }
        return patch;
    }
    std::vector<int> UpperPatch(const Box& box) const {
        return Patch(box, [this](float x, float y) { return Upper(x, y); });
    }
    std::vector<int> LowerPatch(const Box& box) const {
        return Patch(box, [this](float x, float y) { return Lower(x, y); });
    }
    // How many samples of two patches differ by more than the threshold.
    static int Differing(const std::vector<int>& a, const std::vector<int>& b, int threshold = 60) {
        int n = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
            n += std::abs(a[i] - b[i]) > threshold ? 1 : 0;
        }
        return n;
    }
};

constexpr int32_t kDecideSound = 49;  // also the menu button's
constexpr int32_t kMoveSound = 48;
constexpr int32_t kObtainedSound = 54;
constexpr int32_t kDocumentSound = 104;
constexpr int32_t kHealSound = 83;

// The whistle and the bread picked up in the parlour, the panel walked through with keys and
// pad, the bread chosen with the pen and eaten: the hit points come back at once, the shown
// ones climb, and its slot empties on the panel.
TEST_F(LiveItemMenu, TheParlourBreadIsTakenChosenAndEaten) {
    StartInTheParlour();
    TakeFromField("whistle", "Left", [&] { return Menu().SlotItem(0) == 6; });
    TakeFromField("bread", "Left", [&] { return Menu().SlotItem(1) == 2; });
    EXPECT_EQ(Menu().SelectedSlot(), 0) << "the first item taken stays the one to use";
    EXPECT_EQ(screen->GameFlags()[106], 1);
    EXPECT_EQ(screen->GameFlags()[102], 1);
    EXPECT_EQ(SoundFrames(kObtainedSound).size(), 2u);
    EXPECT_EQ(std::u16string(Menu().MessageText()), u"Bread obtained.");
    // The message slides in over the room, and is gone after its 90 frames.
    const Box messageBox{8.0f, 10.0f, 256.0f, 28.0f};
    Hold(20, "");
    Draw();
    const std::vector<int> withMessage = UpperPatch(messageBox);
    KeepFrameIfFailed("live_items_message");
    ASSERT_GT(Until([&] { return !Menu().IsMessageShown(); }, 90), 0);
    Draw();
    EXPECT_GT(Differing(withMessage, UpperPatch(messageBox)), 200) << "the message box";

    P().SetHitPoints(300);
    ASSERT_GT(Until([&] { return P().DisplayedHitPoints() == 300; }, 300), 0);

    // The menu button opens the panel on the items page with the focus in the page.
    const int32_t openedAt = frame;
    Press("Menu");
    EXPECT_EQ(SoundFrames(kDecideSound, openedAt).size(), 1u);
    ASSERT_GT(Until([&] { return Menu().OpenValue() == 1.0f; }, 20), 0);
    struct Move {
        const char* input;
        const char* state;
    };
    const Move moves[] = {
        {"Right", "page 0 in cursor 0 selected 0"},
        {"Right", "page 0 in cursor 1 selected 0"},
        {"Down", "page 0 in cursor 4 selected 0"},
        {"Decide", "page 0 in cursor 4 selected 4"},  // an empty slot can be chosen
        {"Up", "page 0 in cursor 1 selected 4"},
        {"Right", "page 0 in cursor 2 selected 4"},
        {"Right", "page 0 tabs cursor -1 selected 4"},  // off the row: the tab column
        {"Down", "page 1 tabs cursor -1 selected 4"},
        {"PadRB", "page 2 tabs cursor -1 selected 4"},
        {"PadRB", "page 3 tabs cursor -1 selected 4"},
        {"PadRB", "page 0 tabs cursor -1 selected 4"},
        {"Tab", "page 3 tabs cursor -1 selected 4"},
        {"PadLB", "page 2 tabs cursor -1 selected 4"},
        {"Up", "page 1 tabs cursor -1 selected 4"},
        {"Up", "page 0 tabs cursor -1 selected 4"},
        {"Left", "page 0 in cursor 2 selected 4"},  // back in from the left: the row's end
        {"PadB", "page 0 tabs cursor -1 selected 4"},
        {"PadB", "closed"},  // cancel on the tab column closes
    };
    std::string expected;
    std::string trace;
    for (const Move& move : moves) {
        const int32_t at = frame;
        Press(move.input);
        const bool decide = std::string(move.input) == "Decide";
        expected += std::string(move.input) + ": " + move.state + "\n";
        trace += std::string(move.input) + ": " + MenuState() + "\n";
        EXPECT_FALSE(SoundFrames(decide ? kDecideSound : kMoveSound, at).empty()) << move.input;
    }
    EXPECT_EQ(trace, expected);
    ASSERT_GT(Until([&] { return Menu().OpenValue() == 0.0f; }, 20), 0);

    // The empty slot is chosen: using it does nothing.
    Press("Use");
    EXPECT_EQ(P().HitPoints(), 300);
    EXPECT_EQ(Menu().SlotItem(1), 2);

    // The pen picks the bread's slot on the closed panel; the large picture changes with it.
    const Box largePicture{262.0f, 163.0f, 54.0f, 54.0f};
    const Box breadIcon{135.0f, 102.0f, 20.0f, 20.0f};
    Draw();
    const std::vector<int> noPicture = LowerPatch(largePicture);
    const int32_t touchedAt = frame;
    const UiPoint breadSlot = Centre(item_layout::kSlotPart + 1);
    Tap(breadSlot.x, breadSlot.y);
    EXPECT_EQ(Menu().SelectedSlot(), 1);
    EXPECT_EQ(Menu().SlotCursor(), 1);
    EXPECT_FALSE(SoundFrames(kMoveSound, touchedAt).empty());
    Hold(10, "");
    Draw();
    const std::vector<int> breadPicture = LowerPatch(largePicture);
    EXPECT_GT(Differing(noPicture, breadPicture), 200) << "the bread's large picture";
    const std::vector<int> withIcon = LowerPatch(breadIcon);
    KeepFrameIfFailed("live_items_bread_chosen");

    // Eaten: full hit points at once, the shown value climbing by 4 a frame, the slot empty.
    const int32_t usedAt = frame;
    Hold(1, "Use");
    EXPECT_EQ(P().HitPoints(), P().MaxHitPoints());
    EXPECT_EQ(P().ConditionKind(), PlayerObject::kConditionHealed);
    EXPECT_EQ(Menu().SlotItem(1), -1);
    EXPECT_EQ(Menu().SlotItem(0), 6);
    EXPECT_EQ(Menu().FreeSlotCount(), 5);
    EXPECT_EQ(SoundFrames(kHealSound, usedAt).size(), 1u);
    const int32_t shown = P().DisplayedHitPoints();
    Hold(10, "");
    EXPECT_EQ(P().DisplayedHitPoints(), shown + 40);
    Draw();
    EXPECT_LT(Differing(noPicture, LowerPatch(largePicture)), 10) << "no picture for an empty slot";
    EXPECT_GT(Differing(withIcon, LowerPatch(breadIcon)), 40) << "the bread's icon is gone";
    KeepFrameIfFailed("live_items_bread_eaten");

    // The eating plays out, and the game goes on.
    EXPECT_EQ(P().AnimeIndex(), 111);
    ASSERT_GT(Until([&] { return P().AnimeIndex() != 111; }, 60), 0);
    const float x = P().Position().x;
    Hold(30, "Left");
    EXPECT_GT(P().Position().x, x + 5.0f);
}

// The keeper's diary: shown when it is picked up and typed out in the viewer (its lines within
// the upper screen), closed into the documents page with its obtained message, and read again
// from that page with the pen.
TEST_F(LiveItemMenu, TheKeepersDiaryIsReadWhenFoundAndAgainFromTheDocumentsPage) {
    StartInTheParlour();
    const int32_t takenAt = frame;
    TakeFromField("diary", "Left", [&] { return Menu().Document() == 0; });
    EXPECT_EQ(SoundFrames(kDocumentSound, takenAt).size(), 1u);
    EXPECT_TRUE(Menu().DocumentFlag(0));
    EXPECT_EQ(screen->GameFlags()[148], 1);
    EXPECT_TRUE(screen->ItemMenu()->IsOpen()) << "the viewer holds the game";

    // The text region under the first line, and the last units before the screen's edge.
    const Box text{8.0f, 26.0f, 380.0f, 64.0f};
    const Box edge{390.0f, 8.0f, 10.0f, 82.0f};
    ASSERT_GT(Until([&] { return Menu().DocumentFade() == 1.0f; }, 20), 0);
    Draw();
    const std::vector<int> typingText = UpperPatch(text);
    const std::vector<int> typingEdge = UpperPatch(edge);
    // The first press fills the text in; it does not close the viewer.
    Press("Decide");
    EXPECT_EQ(Menu().Document(), 0);
    Draw();
    EXPECT_GT(Differing(typingText, UpperPatch(text)), 300) << "the diary's lines";
    EXPECT_EQ(Differing(typingEdge, UpperPatch(edge)), 0) << "a line runs off the screen";
    KeepFrameIfFailed("live_items_diary");

    const int32_t closedAt = frame;
    Press("Decide");
    ASSERT_GT(Until([&] { return Menu().Document() == -1; }, 5), 0);
    EXPECT_EQ(Menu().GetPage(), ItemDialog::kDocumentsPage);
    EXPECT_EQ(Menu().DocumentList().Focus(), 0);
    EXPECT_EQ(std::u16string(Menu().MessageText()), u"The Keeper's Diary obtained.");
    EXPECT_EQ(SoundFrames(kObtainedSound, closedAt).size(), 1u);
    EXPECT_EQ(Menu().CompletionPercent(), 2);
    ASSERT_GT(Until([&] { return !screen->ItemMenu()->IsOpen(); }, 20), 0);

    // Opened again it shows the documents page; a tap on the diary's row reads it again,
    // and a pen let go twice fills it in and closes it, back on the open panel.
    Press("Menu");
    ASSERT_GT(Until([&] { return Menu().OpenValue() == 1.0f; }, 20), 0);
    EXPECT_EQ(MenuState(), "page 2 in cursor -1 selected -1");
    const int32_t tappedAt = frame;
    // The first row's hit area (its text items' part 0x72F).
    const UiPoint diaryRow = Centre(0x72F);
    Tap(diaryRow.x, diaryRow.y);
    ASSERT_GT(Until([&] { return Menu().Document() == 0; }, 30), 0);
    EXPECT_EQ(SoundFrames(kDocumentSound, tappedAt).size(), 1u);
    ASSERT_GT(Until([&] { return Menu().DocumentFade() == 1.0f; }, 20), 0);
    Tap(300.0f, 200.0f);
    EXPECT_EQ(Menu().Document(), 0);
    Draw();
    EXPECT_GT(Differing(typingText, UpperPatch(text)), 300) << "the diary's lines again";
    Tap(300.0f, 200.0f);
    ASSERT_GT(Until([&] { return Menu().Document() == -1; }, 5), 0);
    EXPECT_EQ(SoundFrames(kObtainedSound, tappedAt).size(), 0u) << "read, not found";
    EXPECT_EQ(MenuState(), "page 2 in cursor -1 selected -1");
    Press("PadX");
    EXPECT_EQ(MenuState(), "closed");
}

// The item menu never wraps or cuts a text: each one the episode holds must fit where the
// menu shows it on the 400 x 240 upper screen, as it is written. The viewer types a document
// from (8, 8); the description box (8..392) takes two lines from x 20, y 190 on; the message
// box is 256 units wide, an item's name followed by its suffix on one line.
TEST_F(LiveItemMenu, EveryItemMenuTextOfTheEpisodeFitsWhereItIsShown) {
    struct Texts {
        const char* what;
        int32_t first;
        int32_t count;
        int32_t suffix;  // joined after each text (a message), or -1
        int32_t width;
        int32_t height;
    };
    const Texts rows[] = {
        {"document", 1228, ItemDialog::kDocumentRows, -1, 400 - 2 * 8, 240 - 2 * 8},
        {"item description", 1288, item_ids::kUsableCount, -1, 392 - 20, 232 - 190},
        {"key item description", 1268, ItemDialog::kKeyRows, -1, 392 - 20, 232 - 190},
        {"obtained item", 1055, item_ids::kUsableCount, 1151, 256, 24},
        {"item that cannot be carried", 1055, item_ids::kUsableCount, 1152, 256, 24},
        {"used item", 1055, item_ids::kUsableCount, 1156, 256, 24},
        {"obtained key item", 1071, ItemDialog::kKeyRows, 1151, 256, 24},
        {"obtained document", 1103, ItemDialog::kDocumentRows, 1151, 256, 24},
    };
    MessageLayout layout;
    layout.SetDrawer(&system.GetTextDrawer());
    for (const Texts& row : rows) {
        for (int32_t id = row.first; id < row.first + row.count; ++id) {
            std::u16string text = GetTextTable().Get(id);
            if (row.suffix >= 0) {
                text += GetTextTable().Get(row.suffix);
            }
            ASSERT_TRUE(layout.SetText(text.c_str())) << id;
            EXPECT_LE(layout.Width(), row.width) << row.what << " " << id;
            EXPECT_LE(layout.Height(), row.height) << row.what << " " << id;
        }
    }
}

// From the hall into the parlour: both rooms and the door between them on the map page, the
// parlour lit in the middle; the pen drags the map; closed, the game goes on.
TEST_F(LiveItemMenu, TheMapPageShowsTheRoomsWalkedThroughAndPansWithThePen) {
    StartGame("field4b", "from4a");
    ASSERT_GT(Until([&] { return !screen->Player()->GetControlLock(); }), 0);
    ASSERT_TRUE(WalkTo("door_parlour", "Left"));
    Press("Examine");
    ASSERT_GT(Until([&] {
                  return std::string(screen->FieldName()) == "field4a" &&
                         !screen->Player()->GetControlLock();
              }),
              0);
    const AreaMap& maps = *system.GetAreaMap();
    EXPECT_EQ(maps.CurrentRoom(), 58);
    EXPECT_TRUE(maps.IsRoomFlagged(59));
    EXPECT_FALSE(maps.IsRoomFlagged(60));
    // The marker glides from the hall's place on the map to the parlour's.
    ASSERT_GT(Until([&] { return !Menu().IsPanning(); }, 20), 0);
    EXPECT_FLOAT_EQ(Menu().MapOffset().x, maps.CurrentPosition().x);
    EXPECT_FLOAT_EQ(Menu().MapOffset().y, maps.CurrentPosition().y);

    // The pad's menu button opens the panel; the pen picks the map's tab.
    Press("PadX");
    ASSERT_GT(Until([&] { return Menu().OpenValue() == 1.0f; }, 20), 0);
    const int32_t tabAt = frame;
    const UiPoint mapTab = Centre(item_layout::kTabPart + ItemDialog::kMapPage);
    Tap(mapTab.x, mapTab.y);
    EXPECT_EQ(Menu().GetPage(), ItemDialog::kMapPage);
    EXPECT_EQ(Menu().MapIndex(), 2);
    EXPECT_FALSE(SoundFrames(kMoveSound, tabAt).empty());
    Draw();
    // The room the player is in is lit in the middle, the hall beside it grey, the stairwell
    // not shown yet.
    const int parlour = Brightness(Lower(146.0f, 150.0f));
    const int hall = Brightness(Lower(191.0f, 150.0f));
    const int stairwell = Brightness(Lower(236.0f, 150.0f));
    EXPECT_GT(parlour, 450);
    EXPECT_GT(parlour, hall + 200);
    EXPECT_GT(hall, stairwell + 60);
    // The door between the two rooms shows; the one on to the stairwell does not.
    EXPECT_GT(Brightness(Lower(166.0f, 150.0f)), Brightness(Lower(216.0f, 150.0f)) + 30);
    KeepFrameIfFailed("live_items_map");

    // Dragged 20 units left and 10 down, the map moves the other way.
    PenAt(200.0f, 120.0f);
    for (int i = 1; i <= 4; ++i) {
        PenAt(200.0f - 5.0f * i, 120.0f + 2.5f * i);
    }
    PenUp();
    EXPECT_FLOAT_EQ(Menu().MapOffset().x, maps.CurrentPosition().x + 20.0f);
    EXPECT_FLOAT_EQ(Menu().MapOffset().y, maps.CurrentPosition().y - 10.0f);
    Draw();
    EXPECT_NEAR(Brightness(Lower(166.0f, 140.0f)), parlour, 30);
    EXPECT_LT(Brightness(Lower(146.0f, 150.0f)), parlour - 200);
    KeepFrameIfFailed("live_items_map_dragged");
    // A drag that starts outside the map moves nothing.
    const MapPosition dragged = Menu().MapOffset();
    PenAt(290.0f, 100.0f);
    PenAt(280.0f, 110.0f);
    PenUp();
    EXPECT_FLOAT_EQ(Menu().MapOffset().x, dragged.x);
    EXPECT_FLOAT_EQ(Menu().MapOffset().y, dragged.y);

    Press("PadX");
    ASSERT_GT(Until([&] { return !screen->ItemMenu()->IsOpen(); }, 20), 0);
    const float x = P().Position().x;
    Hold(30, "Left");
    EXPECT_GT(P().Position().x, x + 5.0f);
}

}  // namespace
