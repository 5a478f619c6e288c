#pragma once

// The options: the music and sound-effect volumes and the three-state direction-input option
// of the save record, changed with left and right on their rows, and the row that opens the
// key configuration. Cancelling leaves: the system settings file is written under a wait box,
// and the screen closes once the write is over, whatever its outcome; a failed write is
// reported in a message box that stays after the screen has gone. The settings change in the
// record at once; nothing is written before leaving.

#include <cstdint>

#include "menus/save_data/save_data_loaders.h"
#include "ui/screen_base.h"
#include "ui/widgets/select_list.h"

class MenuMusic;
class MessageBoxScreen;

class OptionScreen : public ScreenBase {
public:
    enum Row : int32_t { kBgmRow = 0, kSeRow = 1, kOptionRow = 2, kKeyConfigRow = 3 };
    static constexpr int32_t kCancelResult = 4;
    static constexpr int32_t kTitleText = 1168;
    static constexpr int32_t kFirstCaptionText = 1169;
    static constexpr int32_t kOffText = 1173;
    static constexpr int32_t kOnText = 1174;
    static constexpr int32_t kFirstDescriptionText = 1175;

    // A null music player is the sound-table helpers'.
    explicit OptionScreen(ScreenSystem* system, MenuMusic* music = nullptr);

    void Load() override;
    void OnLoaded() override;
    void Unload() override;
    void Input(CApplication* application) override;
    void Update() override;
    void DrawLower(RenderContext& context) override;

    SelectList& List() { return list_; }
    int32_t Step() const { return step_; }
    bool IsSaving() const { return saving_ != 0; }
    bool IsSaveFinished() const { return saveFinished_ != 0; }
    // The result code of the settings write once it has run; SlotSaveReport::kPending before.
    int32_t SaveResult() const { return report_.Get(); }

    // The option labels' texts for an option value: the first label shows "on" for 2, the
    // second for 1.
    static int32_t FirstOptionLabel(int32_t option) { return option == 2 ? kOnText : kOffText; }
    static int32_t SecondOptionLabel(int32_t option) { return option == 1 ? kOnText : kOffText; }

private:
    void ApplyStep();
    void BeginSave();
    void FinishSave();

    SelectList list_;
    int32_t step_ = 0;
    uint8_t saving_ = 0;
    uint8_t saveFinished_ = 0;
    MessageBoxScreen* box_ = nullptr;
    MenuMusic* music_;
    SlotSaveReport report_;
};
