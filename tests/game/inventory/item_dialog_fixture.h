#pragma once

// An item dialog with every link it takes: a text table whose entry n reads "[n]" (so a
// message shows which texts it joined), the part table of the UI kit (hit areas), a message
// layout over a small font (no GL), an area map without models, and the menu inputs and
// sounds of menu_test_support.h.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/area_map/area_map.h"
#include "game/inventory/item_dialog.h"
#include "render/text_sprite_list.h"
#include "tests/render/font_fixture.h"
#include "tests/render/render_env.h"
#include "tests/ui/widgets/menu_test_support.h"
#include "ui/kit/common_ui.h"
#include "ui/shared_state.h"
#include "ui/text/message_layout.h"
#include "ui/text/text_table.h"

namespace itemtest {

using Slots = std::array<int32_t, ItemDialog::kSlotCount>;

// "[0],[1],...,[last]" as UTF-16LE.
inline std::vector<uint8_t> NumberedTextTable(int32_t last) {
    std::vector<uint8_t> bytes;
    for (int32_t n = 0; n <= last; ++n) {
        const std::string entry = "[" + std::to_string(n) + "]" + (n < last ? "," : "");
        for (char c : entry) {
            bytes.push_back(static_cast<uint8_t>(c));
            bytes.push_back(0);
        }
    }
    return bytes;
}

inline std::u16string Joined(int32_t a, int32_t b) {
    const std::string text = "[" + std::to_string(a) + "][" + std::to_string(b) + "]";
    return std::u16string(text.begin(), text.end());
}

class ItemDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        rendertest::EnsurePools();
        const std::vector<uint8_t> bytes = NumberedTextTable(1320);
        texts.Parse(bytes.data(), bytes.size());
        kit.BuildPartTable();
        drawer.SetFontMap(&font.map);
        layout.SetDrawer(&drawer);
        links.texts = &texts;
        links.kit = &kit;
        links.documentLayout = &layout;
        links.areaMap = &areaMap;
        links.sharedState = &shared;
        links.directionOption = &option;
        dialog.Reset(links);
    }
    void TearDown() override { dialog.Release(); }

    // One frame of the screen: input, then update; the inputs last one frame.
    void Frame(bool blockDocuments = false) {
        dialog.Input();
        dialog.Update(blockDocuments);
        menutest::MenuInput::Clear();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            Frame();
    }
    void PressPad(uint32_t mask) {
        menutest::MenuInput::PressPad(mask);
        menutest::MenuInput::HoldPad(mask);
        Frame();
    }
    void PressKey(uint8_t key) {
        menutest::MenuInput::PressKey(key);
        menutest::MenuInput::HoldKey(key);
        Frame();
    }
    // The panel opened by the player and faded in.
    void OpenPanel() {
        dialog.Open();
        Frames(10);
        ASSERT_EQ(dialog.OpenValue(), 1.0f);
    }
    void SetSlots(const Slots& slots) {
        ItemDialogContents contents = dialog.Contents();
        std::copy(slots.begin(), slots.end(), contents.slots.begin());
        dialog.RestoreContents(contents);
    }
    Slots CurrentSlots() const {
        Slots slots;
        for (int32_t i = 0; i < ItemDialog::kSlotCount; ++i)
            slots[i] = dialog.SlotItem(i);
        return slots;
    }
    // Touches a slot of the items page (which selects it); the sounds start afresh.
    void SelectSlot(int32_t slot) {
        const UiPart* part = kit.GetPart(0x712 + slot);
        ASSERT_NE(part, nullptr);
        ASSERT_EQ(dialog.GetPage(), ItemDialog::kItemsPage);
        menutest::MenuInput::TouchBegin(part->x, -part->y);
        Frame();
        menutest::MenuInput::TouchRelease();
        ASSERT_EQ(dialog.SelectedSlot(), slot);
        Sounds().clear();
    }
    std::vector<int32_t>& Sounds() { return menutest::Sounds(); }

    menutest::MenuInput input;
    TextTable texts;
    CommonUi kit;
    fonttest::LayoutFont font{10};
    TextSpriteList drawer;
    MessageLayout layout;
    AreaMap areaMap;
    SharedState shared;
    int32_t option = 0;
    ItemDialogLinks links;
    ItemDialog dialog;
};

}  // namespace itemtest
