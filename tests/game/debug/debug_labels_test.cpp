// The font is baked from the characters of game/debug/debug_labels.txt, among others: every
// text the debug menu shows must find its characters there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "game/debug/debug_chains.h"
#include "game/debug/debug_edit_items.h"
#include "game/debug/light_view_editor.h"
#include "game/field/light_set.h"
#include "game/script/interpreter.h"
#include "ui/debug_screen_item.h"
#include "ui/screen_base.h"

namespace {

// UTF-8 to UTF-16 units for the BMP characters the labels use.
std::u16string FromUtf8(const std::string& text) {
    // The length of each sequence is read from its lead byte, and every branch moves i on by at
    // least one, so the loop ends on malformed text as well.
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out.push_back(c);
            i += 1;
        } else if ((c >> 5) == 0x6 && i + 1 < text.size()) {
            // Five bits of the lead byte go above the six of the continuation byte: C3 A9 gives (3
            // << 6) | 0x29 = U+00E9.
            out.push_back(static_cast<char16_t>(((c & 0x1F) << 6) | (text[i + 1] & 0x3F)));
            i += 2;
        } else if ((c >> 4) == 0xE && i + 2 < text.size()) {
            // Four, six and six bits: E3 82 A8 gives 0x3000 | 0x80 | 0x28 = U+30A8, the first
            // character of a katakana label.
            out.push_back(static_cast<char16_t>(((c & 0x0F) << 12) | ((text[i + 1] & 0x3F) << 6) |
                                                (text[i + 2] & 0x3F)));
            i += 3;
        } else {
            // A stray continuation byte, a four-byte lead or a sequence cut off by the end of the
            // text adds no unit. Only one byte is skipped, so a valid character right after it is
            // still read.
            i += 1;
        }
    }
    return out;
}

// Walks siblings through next and goes down into containers, so labels of nested lists are
// gathered too. A null first item adds nothing.
void Collect(const DebugScreenItem* first, std::u16string& texts) {
    for (const DebugScreenItem* item = first; item != nullptr; item = item->next) {
        std::u16string label;
        item->GetLabel(label);
        texts += label;
        if (const auto* container = dynamic_cast<const DebugContainerItem*>(item)) {
            Collect(container->FirstChild(), texts);
        }
    }
}

TEST(DebugLabels, EveryCharacterTheMenuShowsIsInTheFontSource) {
    std::ifstream in(std::filesystem::path(MORVESSA_TEST_SOURCE_DIR) /
                     "game/debug/debug_labels.txt");
    ASSERT_TRUE(in) << "game/debug/debug_labels.txt";
    const std::u16string source = FromUtf8(std::string(std::istreambuf_iterator<char>(in), {}));
    const std::set<char16_t> known(source.begin(), source.end());

    std::u16string texts;
    ScreenBase title(nullptr);
    BuildTitleScreenDebugItems(title);
    Collect(title.GetDebugItems(), texts);
    ScreenBase action(nullptr);
    Interpreter interpreter;
    uint8_t flags[4] = {};
    bool a = false, b = false, c = false, d = false, e = false;
    LightSet lights;
    LightViewEditor editor;
    BuildActionScreenDebugItems(action, {interpreter, flags, a, b, c, d, e, lights, editor});
    Collect(action.GetDebugItems(), texts);
    // The editor's lines are not items of either chain, so Collect does not reach them and they
    // are added here.
    for (const LightViewEditor::Line& line : editor.LowerScreenLines(30.0f)) {
        texts += line.text;
    }
    for (char16_t unit : texts) {
        // ASCII units are not looked up in the label file.
        if (unit >= 0x80) {
            EXPECT_TRUE(known.contains(unit)) << "U+" << std::hex << int(unit);
        }
    }
}

}  // namespace
