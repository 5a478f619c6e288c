#pragma once

// The endings reached so far, from the title menu: four pictures (a locked one for an ending
// not reached), the best clear time of each ending reached and, for the ending under the
// cursor, its description typed out. Left and right move the cursor round the four; cancel
// leaves.

#include <cstdint>
#include <string>

#include "render/texture.h"
#include "render/texture_package.h"
#include "ui/screen_base.h"
#include "ui/text/message_layout.h"

class EndingListScreen : public ScreenBase {
public:
    static constexpr int32_t kFirstDescriptionText = 1308;
    static constexpr int32_t kLockedCell = 4;

    explicit EndingListScreen(ScreenSystem* system);

    void Load() override;
    void Unload() override;
    void Input(CApplication* application) override;
    void Update() override;
    void DrawLower(RenderContext& context) override;

    int32_t Cursor() const { return cursor_; }
    const MessageLayout& Description() const { return description_; }

    // The best time as the list shows it: two-digit hours and minutes.
    static std::u16string BestTimeText(int32_t ms);

private:
    void StartDescription();
    int32_t BestTime(int32_t ending) const;

    TextureImage picture_;
    TexturePackage package_;
    int32_t cursor_ = 0;
    MessageLayout description_;
};
