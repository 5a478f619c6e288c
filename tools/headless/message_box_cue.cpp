/*
 * Turns one cue from the options into a message box on screen: the run extension pushes a host
 * screen, the host loads the UI kit, and once loaded it pushes the box and watches on each update
 * for the box to close. The answer leaves through g_answer, which MessageBoxAnswerState turns into
 * text. A cue the run did not reach makes Finish fail.
 */
#include "tools/headless/message_box_cue.h"

#include "render/render_context.h"
#include "ui/message_box_screen.h"
#include "ui/screen_load_finish_loader.h"
#include "ui/screen_system.h"
#include "ui/text/text_table.h"

namespace headless {

namespace {

// Kept outside the host screen so that the state query, a plain function, can read it before the
// host exists and after the answer is in.
int32_t g_answer = 0;

class MessageBoxHost final : public ScreenBase {
public:
    MessageBoxHost(int32_t mode, int32_t textId) : mode_(mode), textId_(textId) {}

    void Load() override {
        ScreenSystem& system = *GetSystem();
        system.GetRenderContext()->twoScreen = 1;
        CommonUi& kit = system.GetCommonUi();
        // Both branches hand over a finish loader for this screen: along with the kit's load, or
        // as a batch of its own when the kit is already there.
        if (!kit.IsLoaded()) {
            kit.Load(*system.GetLoaderQueue(), this, new ScreenLoadFinishLoader(this));
        } else {
            system.GetLoaderQueue()->PushBatch({new ScreenLoadFinishLoader(this)});
        }
    }

    void OnLoaded() override {
        ScreenBase::OnLoaded();
        ScreenSystem& system = *GetSystem();
        SetUiPlaneQuad(system.GetCommonUi().Plane());
        system.PushScreen(new MessageBoxScreen(&system, Text(), mode_));
        g_answer = -1;
        opened_ = true;
    }

    void Update() override {
        // The box is pending until the next update; it has answered once this screen is
        // on top again after it was.
        const bool onTop = GetSystem()->GetTop() == this;
        if (opened_ && !onTop) {
            boxShown_ = true;
        }
        // boxShown_ keeps an update that comes before the box is on top from taking an older
        // result for the answer; clearing opened_ makes the read happen once.
        if (opened_ && boxShown_ && onTop) {
            g_answer = GetSystem()->GetLastResult();
            opened_ = false;
        }
    }

    void DrawUpper(RenderContext&, int32_t) override {
        TextSpriteList& drawer = GetSystem()->GetTextDrawer();
        drawer.Clear();
        drawer.colour[0] = drawer.colour[1] = drawer.colour[2] = drawer.colour[3] = 1.0f;
        drawer.scale = 1.0f;
        drawer.AddPlainText(200, 120, 0x111, Text());
    }

private:
    const char16_t* Text() const {
        const TextTable* table = GetSystem()->GetTextTable();
        return table != nullptr ? table->Get(textId_) : u"";
    }

    int32_t mode_;
    int32_t textId_;
    bool opened_ = false;
    bool boxShown_ = false;
};

class MessageBoxCueRun final : public RunExtension {
public:
    explicit MessageBoxCueRun(const MessageBoxCue& cue) : cue_(cue) {}

    // The kit's loads run between the frames (tools/headless/frame_schedule.h), so the box
    // opens at the same frame on every run.
    void FrameEnded(int64_t frame, bool) override {
        // A cue of 10 pushes the host at the end of frame 9.
        if (frame + 1 == cue_.frame) {
            GetScreenSystem().PushScreen(new MessageBoxHost(cue_.mode, cue_.text));
            pushed_ = true;
        }
    }

    bool Finish(std::string& error) override {
        if (!pushed_) {
            error = "frame " + std::to_string(cue_.frame) + " of the message box was never reached";
            return false;
        }
        return true;
    }

private:
    MessageBoxCue cue_;
    bool pushed_ = false;
};

}  // namespace

std::unique_ptr<RunExtension> MakeMessageBoxCueRun(const HeadlessOptions& options) {
    if (options.message_box.frame <= 0) {
        return nullptr;
    }
    return std::make_unique<MessageBoxCueRun>(options.message_box);
}

std::string MessageBoxAnswerState() {
    return std::to_string(g_answer);
}

}  // namespace headless
