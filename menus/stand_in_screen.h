#pragma once

// Holds the place of a screen that is not built yet, so that the screens around it can hand
// over to it already (menus/screen_factory.h makes them). A stand-in that closes at once
// gives the screen under it the top again at once; one that stays shows a plain frame, a
// flat colour on both screens, so a run can tell it from the screen it came after.

#include <cstdint>
#include <string>

#include "ui/screen_base.h"

class StandInScreen : public ScreenBase {
public:
    enum class Lifetime { kClosesAtOnce, kStays };
    // The plain frame's colour, as bytes.
    static constexpr uint8_t kFrameColour[3] = {28, 34, 44};

    // `name` says which screen this stands for and with what, e.g.
    // "ActionScreen:field4b:opening:-1".
    StandInScreen(ScreenSystem* system, std::string name, Lifetime lifetime);

    void Update() override;
    void DrawUpper(RenderContext& context, int32_t pass) override;
    void DrawLower(RenderContext& context) override;

    const std::string& Name() const { return name_; }
    Lifetime GetLifetime() const { return lifetime_; }

private:
    std::string name_;
    Lifetime lifetime_;
};
