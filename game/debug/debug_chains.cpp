/*
 * Builds the debug menu entries of the in-game and title screens by creating items on the heap and
 * adding them to the screen in display order. The in-game builder first resets the three effect
 * switches, then binds items to the caller's variables by address, so an edit takes effect without
 * a copy back. Light and effect entries are grouped in a container, which becomes a single entry
 * of the screen's chain.
 */
#include "game/debug/debug_chains.h"

#include "game/debug/debug_edit_items.h"
#include "game/debug/debug_page_items.h"
#include "game/debug/debug_screen_actions.h"
#include "game/field/light_set.h"
#include "ui/screen_base.h"

namespace {

// The vec4 of a light record holding colour term A (diffuse) and term B (ambient).
constexpr int kColourA = 0;
constexpr int kColourB = 1;
// Steps count in 1/255 of full intensity: 8 moves a diffuse channel by about 0.031, while 1 moves
// an ambient channel by about 0.004.
constexpr uint8_t kDiffuseStep = 8;
constexpr uint8_t kAmbientStep = 1;

// The children belong to the container, and the container to whoever receives the returned
// pointer; here that is the screen's chain.
DebugContainerItem* MakeEffectSettings(const ActionScreenDebugTargets& t) {
    auto* effects = new DebugContainerItem(u"エフェクト設定");
    effects->AddChild(new DebugFlagSwitchItem(u"色収差", &t.chromaticAberration));
    effects->AddChild(new DebugFlagSwitchItem(u"ノイズ", &t.noise));
    effects->AddChild(new DebugFlagSwitchItem(u"ブルーム", &t.bloom));
    // The items keep addresses inside this record, so the light records must stay where they are
    // while the items exist.
    float* diffuse = t.lights.records[LightSet::kMotionBeam].v[kColourA];
    effects->AddChild(
        new DebugLightParamEdit(&t.lights, u"ディフューズ R", &diffuse[0], kDiffuseStep));
    effects->AddChild(
        new DebugLightParamEdit(&t.lights, u"ディフューズ G", &diffuse[1], kDiffuseStep));
    effects->AddChild(
        new DebugLightParamEdit(&t.lights, u"ディフューズ B", &diffuse[2], kDiffuseStep));
    float* ambient = t.lights.records[LightSet::kMotionBeam].v[kColourB];
    effects->AddChild(
        new DebugLightParamEdit(&t.lights, u"アンビエント R", &ambient[0], kAmbientStep));
    effects->AddChild(
        new DebugLightParamEdit(&t.lights, u"アンビエント G", &ambient[1], kAmbientStep));
    effects->AddChild(
        new DebugLightParamEdit(&t.lights, u"アンビエント B", &ambient[2], kAmbientStep));
    // Creating this item writes nothing to the light; the attenuation changes only once the
    // distance is stepped.
    effects->AddChild(new DebugLightRangeEdit(&t.lights));
    return effects;
}

}  // namespace

void BuildActionScreenDebugItems(ScreenBase& screen, const ActionScreenDebugTargets& t) {
    // The targets are const, but their members are references, so these writes reach the real
    // switches.
    t.chromaticAberration = false;
    t.noise = false;
    t.bloom = true;
    screen.AddDebugItem(new DebugParamSwitchItem());
    screen.AddDebugItem(new DebugEventListPageItem());
    screen.AddDebugItem(new DebugFieldPageItem());
    screen.AddDebugItem(new DebugVarPageItem(&t.interpreter));
    // The page gets a bare pointer and a count, so the flag storage must neither move nor shrink
    // while the item exists.
    screen.AddDebugItem(
        new DebugFlagPageItem(t.gameFlags.data(), static_cast<int32_t>(t.gameFlags.size())));
    screen.AddDebugItem(new DebugScriptReload(&t.scriptReload));
    screen.AddDebugItem(new DebugFlagSwitchItem(u"背景非表示", &t.hideBackground));
    screen.AddDebugItem(MakeEffectSettings(t));
    screen.AddDebugItem(new DebugLightView(&t.lightView));
}

void BuildTitleScreenDebugItems(ScreenBase& screen) {
    screen.AddDebugItem(new DebugParamSwitchItem());
    screen.AddDebugItem(new DebugEventListPageItem());
    screen.AddDebugItem(new DebugFieldPageItem());
    screen.AddDebugItem(new DebugSoundPageItem());
}
