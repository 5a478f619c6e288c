/*
 * Reads the debug keys, passes them to the menu host and draws the host's current list as rows of
 * text over a dark backdrop. The host keeps the page, the cursor and the rows; the screen here
 * decides when to close and which rows fit. The listed items belong to another screen, so the
 * constructor hangs a watch on their chain, and whichever side goes first unhooks the other: the
 * destructor takes the watch out, or the watch's deletion makes the page drop its pointers. After
 * that the page lives on only until it is removed.
 */
#include "game/debug/debug_page_screen.h"

#include <algorithm>
#include <string>
#include <utility>

#include "game/debug/debug_edit_items.h"
#include "game/script/interpreter.h"
#include "render/gl_api.h"
#include "render/graphic.h"
#include "render/render_context.h"
#include "render/text_sprite_list.h"
#include "runtime/input_devices.h"
#include "runtime/input_state.h"
#include "runtime/text.h"
#include "ui/debug_screen_item.h"
#include "ui/screen_layout.h"
#include "ui/screen_system.h"
#include "ui/widgets/menu_input.h"

namespace {

constexpr uint8_t kKeyUp = 0xC8;
constexpr uint8_t kKeyPageUp = 0xC9;
constexpr uint8_t kKeyLeft = 0xCB;
constexpr uint8_t kKeyRight = 0xCD;
constexpr uint8_t kKeyDown = 0xD0;
constexpr uint8_t kKeyPageDown = 0xD1;

constexpr int32_t kVisibleRows = 16;
constexpr int32_t kFirstRowY = 24;
constexpr int32_t kRowHeight = 12;
constexpr int32_t kLabelX = 16;
constexpr int32_t kMarkerX = 6;
constexpr float kBackdropAlpha = 0.85f;
constexpr float kOtherRowGrey = 0.6f;
constexpr int kAlphaBlend = 1;

// True on the frames where either device reports a repeat, so holding a key or button keeps
// stepping through the list.
bool Repeats(uint32_t padMask, uint8_t key) {
    return g_padState.IsRepeat(padMask) || g_keyboardState.IsRepeat(key);
}
// A direction from the pad's buttons or its left stick.
bool RepeatsWithStick(uint32_t button, uint32_t stick, uint8_t key) {
    return Repeats(button | stick, key);
}

const char16_t* PageName(int32_t page) {
    switch (page) {
        case DebugMenuHost::kFieldLoad:
            return u"DEBUG  Field load";
        case DebugMenuHost::kVariables:
            return u"DEBUG  Variables";
        case DebugMenuHost::kFlags:
            return u"DEBUG  Flags";
        case DebugMenuHost::kSoundTest:
            return u"DEBUG  Sound test";
        case DebugMenuHost::kEventTest:
            return u"DEBUG  Event test";
        default:
            return u"DEBUG";
    }
}

void SetGrey(TextSpriteList& drawer, float grey) {
    drawer.colour[0] = drawer.colour[1] = drawer.colour[2] = grey;
    drawer.colour[3] = 1.0f;
}

}  // namespace

DebugMenuInput ReadDebugMenuInput() {
    DebugMenuInput input;
    input.up = RepeatsWithStick(kPadUp, kPadLeftStickUp, kKeyUp);
    input.down = RepeatsWithStick(kPadDown, kPadLeftStickDown, kKeyDown);
    input.left = RepeatsWithStick(kPadLeft, kPadLeftStickLeft, kKeyLeft);
    input.right = RepeatsWithStick(kPadRight, kPadLeftStickRight, kKeyRight);
    input.subtract = Repeats(kPadLeftShoulder, kKeyPageUp);
    input.add = Repeats(kPadRightShoulder, kKeyPageDown);
    input.decide = IsMenuDecidePressed();
    input.cancel = IsMenuCancelPressed();
    return input;
}

// The last item of the listed screen's chain while the page is open. It is never listed; its
// deletion, which comes with the release of the whole chain, tells the page.
class DebugPageScreen::ChainWatch final : public DebugScreenItem {
public:
    explicit ChainWatch(DebugPageScreen* page) : page_(page) {}
    ~ChainWatch() override {
        // The pointer is null when the page itself deletes the watch, so only a release from the
        // chain's side reports back.
        if (page_ != nullptr) {
            page_->OnChainReleased();
        }
    }

    DebugPageScreen* page_;
};

DebugPageScreen::DebugPageScreen(ScreenSystem* system, ScreenBase* target,
                                 std::function<void()> closed)
    : ScreenBase(system),
      host_(system != nullptr ? system->GetSharedState() : nullptr),
      closed_(std::move(closed)) {
    chainHead_ = target != nullptr ? target->GetDebugItems() : nullptr;
    // An empty chain lists nothing, so there is nothing to watch; a watch as the chain's
    // head could not be taken out again.
    if (chainHead_ != nullptr) {
        watch_ = new ChainWatch(this);
        target->AddDebugItem(watch_);
    }
    // Comes after the watch is linked, because the host is given the watch to tell it apart from
    // the real items.
    host_.Show(chainHead_, watch_);
}

DebugPageScreen::~DebugPageScreen() {
    // A null watch means the chain was empty or has already been released; chainHead_ must not be
    // walked in the second case.
    if (watch_ != nullptr) {
        // The items outlive the page here, so their owner pointers are cleared before the host
        // they lead to is destroyed.
        host_.ReleaseOwners();
        for (DebugScreenItem* item = chainHead_; item != nullptr; item = item->next) {
            if (item->next == watch_) {
                // Links past the watch instead of cutting the chain, so items appended after it
                // while the page was open stay attached.
                item->next = watch_->next;
                break;
            }
        }
        // Cleared before the delete; otherwise the watch's destructor would call OnChainReleased
        // on a page that is being destroyed.
        watch_->page_ = nullptr;
        delete watch_;
        watch_ = nullptr;
    }
    // Runs last, after the chain is whole again. For the launcher this is the moment its page
    // pointer becomes null.
    if (closed_) {
        closed_();
    }
}

// Runs inside the watch's destructor, so watch_ is dropped without a delete, and its null value
// makes the page's own destructor leave the freed chain alone. The host forgets its items before
// Close, so nothing later in the frame can reach them.
void DebugPageScreen::OnChainReleased() {
    watch_ = nullptr;
    chainHead_ = nullptr;
    targetReleased_ = true;
    host_.Forget();
    Close();
}

void DebugPageScreen::Input(CApplication*) {
    if (alive == 0) {
        return;
    }
    HandleInput(ReadDebugMenuInput());
}

// Checks alive again because it can be called directly, without Input. The host returns false when
// the user backs out of the first list, and that is what closes the page.
void DebugPageScreen::HandleInput(const DebugMenuInput& input) {
    if (alive == 0) {
        return;
    }
    if (!host_.HandleInput(input)) {
        Close();
    }
}

void DebugPageScreen::DrawUpper(RenderContext& context, int32_t) {
    if (context.twoScreen == 0) {
        DrawPage(context, kUpperScreenWidth);
    }
}

void DebugPageScreen::DrawLower(RenderContext& context) {
    DrawPage(context, kLowerScreenWidth);
}

void DebugPageScreen::DrawPage(RenderContext& context, float width) {
    // A closed page may still be asked to draw before it is removed.
    if (alive == 0 || GetSystem() == nullptr) {
        return;
    }
    ScreenSystem& system = *GetSystem();
    CGraphic& graphic = CGraphic::GetInstance();

    // A dark backdrop, flat and untextured, so the list reads over whatever is below.
    UseSimpleShader();
    context.UploadCameraMatrices();
    context.BindTexture(nullptr);
    context.SetUseTexture(0);
    if (context.lightingMode != 0) {
        context.SetLightingMode(0);
        context.UploadLightingFlag();
    }
    glapi::Disable(GL_CULL_FACE);
    graphic.SetDepthState(GL_LESS, false, false);
    graphic.SetBlendMode(kAlphaBlend, false);
    context.SetColor(0.0f, 0.0f, 0.0f, kBackdropAlpha);
    context.PushMatrix();
    // Moving to half the size and scaling by the full size makes a unit plane centred on its
    // origin cover the screen exactly: a width of 400 spans 0 to 400.
    context.Translate({width * 0.5f, kScreenHeight * 0.5f, 0.0f});
    context.Scale({width, kScreenHeight, 1.0f});
    context.UploadModelMatrix();
    system.GetPlane().Draw();
    context.PopMatrix();
    // Back to white, so that the backdrop's black and its alpha do not tint what is drawn next.
    context.SetColor(1.0f, 1.0f, 1.0f, 1.0f);

    TextSpriteList& drawer = system.GetTextDrawer();
    drawer.Clear();
    drawer.scale = 1.0f;
    SetGrey(drawer, 1.0f);
    drawer.AddPlainText(kMarkerX, 6, kTextAlignLeft, PageName(host_.GetPage()));

    const int32_t rows = host_.RowCount();
    if (rows == 0) {
        SetGrey(drawer, kOtherRowGrey);
        drawer.AddPlainText(kLabelX, kFirstRowY, kTextAlignLeft, u"(no entries)");
        return;
    }
    const int32_t cursor = host_.GetCursor();
    // Keeps the cursor near the middle of the window without scrolling past either end. With 40
    // rows, cursor 20 starts the window at 12, cursor 3 at 0 and cursor 39 at 24. With 10 rows the
    // upper bound would be -6; the inner max raises it to 0, since clamp needs its bounds in
    // order.
    const int32_t first =
        std::clamp(cursor - kVisibleRows / 2, 0, std::max(0, rows - kVisibleRows));
    const int32_t valueX = static_cast<int32_t>(width) - 10;
    const std::vector<DebugScreenItem*>& items = host_.CurrentItems();
    std::u16string label;
    std::u16string value;
    char16_t buffer[kFormatWideCapacity];
    for (int32_t row = first; row < std::min(rows, first + kVisibleRows); ++row) {
        const int32_t y = kFirstRowY + (row - first) * kRowHeight;
        label.clear();
        value.clear();
        switch (host_.GetPage()) {
            case DebugMenuHost::kItemList: {
                const DebugScreenItem* item = items[static_cast<size_t>(row)];
                item->GetLabel(label);
                // The order decides what the right column shows: a number for an editable item,
                // then the arrow for a container, and the item's own text for the rest.
                if (item->IsEditable()) {
                    FormatWideString(buffer, u"%d", item->GetValue());
                    value = buffer;
                } else if (dynamic_cast<const DebugContainerItem*>(item) != nullptr) {
                    value = u">";
                } else {
                    item->GetValueText(value);
                }
                break;
            }
            case DebugMenuHost::kVariables:
                FormatWideString(buffer, u"#%d", row);
                label = buffer;
                // The variable's text is narrow, hence %hs. It is read again on each draw, so a
                // change made by a running script shows at once.
                FormatWideString(buffer, u"%hs", host_.GetVariables()->Global(row).Text());
                value = buffer;
                break;
            case DebugMenuHost::kFlags:
                FormatWideString(buffer, u"%d", row);
                label = buffer;
                FormatWideString(buffer, u"%d", host_.GetFlags()[row]);
                value = buffer;
                break;
            default:
                break;
        }
        SetGrey(drawer, row == cursor ? 1.0f : kOtherRowGrey);
        if (row == cursor) {
            drawer.AddPlainText(kMarkerX, y, kTextAlignLeft, u">");
        }
        drawer.AddPlainText(kLabelX, y, kTextAlignLeft, label.c_str());
        drawer.AddPlainText(valueX, y, kTextAlignRight, value.c_str());
    }
}
