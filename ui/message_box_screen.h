#pragma once

// A small modal screen on the lower screen: a message in the dialog frame that the player
// confirms (mode 0), a yes/no question (mode 1) or a wait message without buttons that its
// owner removes (mode 2). It fades in, takes the input while on top, fades out after the
// answer and leaves the answer (1 or 2) as its screen result.

#include <cstdint>

#include "ui/screen_base.h"
#include "ui/widgets/select_list.h"

class MessageBoxScreen : public ScreenBase {
public:
    static constexpr int kMessageUnits = 256;
    enum Mode : int32_t { kNotice = 0, kYesNo = 1, kWait = 2 };
    static constexpr int32_t kYesText = 1209;
    static constexpr int32_t kNoText = 1210;

    // The message is cut at 255 units.
    MessageBoxScreen(ScreenSystem* system, const char16_t* message, int32_t mode = kNotice);
    explicit MessageBoxScreen(const char16_t* message, int32_t mode = kNotice);

    void Load() override;
    void Unload() override;
    void Input(CApplication* application) override;
    void Update() override;
    void DrawLower(RenderContext& context) override;

    int32_t Mode() const { return mode_; }
    float Fade() const { return fade_; }
    int32_t State() const { return state_; }
    int32_t Answer() const { return answer_; }
    const char16_t* Message() const { return message_; }
    SelectList& List() { return list_; }

private:
    void SetMessage(const char16_t* message);

    char16_t message_[kMessageUnits] = {};
    int32_t mode_ = kNotice;
    float fade_ = 0.0f;
    int32_t state_ = -1;
    int32_t answer_ = 0;
    SelectList list_;
};
