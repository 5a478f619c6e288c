#pragma once

// The in-game screen as the game builds it (MakeGameParts) on the packed demo episode: the
// five archives, the text table, the font, the UI kit, the area maps and the sound system
// set up as start-up leaves them, an off-screen GL context on llvmpipe, and the real screen
// system and loader queue run on the test thread (the queue is pumped between frames). An
// input timeline feeds the global keyboard and pad trackers frame by frame; the sound
// effects started on the effect channel are logged with their frame.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/actors/enemies/enemy.h"
#include "game/actors/player/player_screen_part.h"
#include "game/area_map/area_map.h"
#include "game/ingame/game_parts.h"
#include "game/inventory/item_menu_part.h"
#include "render/font_map.h"
#include "render/gl_api.h"
#include "render/graphic.h"
#include "render/render_context.h"
#include "render/sprite/resource_manager.h"
#include "runtime/archive.h"
#include "sound/sound_device.h"
#include "sound/sound_handle.h"
#include "sound/sound_resource.h"
#include "sound/sound_tables.h"
#include "tests/game/ingame/ingame_fakes.h"
#include "tests/game/support/scenario_input.h"
#include "tests/render/render_env.h"
#include "ui/text/text_table.h"

namespace livegame {

namespace fs = std::filesystem;
using Rgba = testsupport::GlContext::Rgba;

// A sound effect that started, by its row of the effect table, and the frame it started on.
struct StartedSound {
    int32_t frame = 0;
    int32_t index = -1;
};

class LiveGame : public ingametest::InGameHarness {
protected:
    // The GL environment owns the pools and the shader programs for the whole program.
    static void SetUpTestSuite() { rendertest::Environment(); }
    static void TearDownTestSuite() {}

    void SetUp() override {
        if (!rendertest::Environment().gl->Ok()) {
            GTEST_SKIP() << rendertest::Environment().gl->Error();
        }
        const fs::path demo = fs::path(MORVESSA_TEST_BINARY_DIR) / "demo" / "resource";
        for (const char* archive : {"001", "002", "003", "004", "005"}) {
            ASSERT_TRUE(fs::exists(demo / archive)) << "the demo data is not built";
            fs::copy_file(demo / archive, dir_.path() / "resource" / archive,
                          fs::copy_options::overwrite_existing);
        }
        CArchiveDirectionManager::GetInstance().Release();
        CArchiveDirectionManager::GetInstance().Initialize();
        GetRenderContext().Reset();
        GetRenderContext().twoScreen = 1;
        ASSERT_TRUE(GetTextTable().Load());
        LoadFont();
        CreateSoundTables();
        LoadSoundTables();
        CSoundDevice::Create(nullptr);
        CreateSoundChannelGroups();
        LoadResidentSoundEffects();
        for (int32_t i = 0; i < GetSeCount(); ++i) {
            const char16_t* name = GetSeName(i);
            if (name != nullptr && name[0] != u'\0') {
                seByKey_.emplace(ArchiveNameCrc(name), i);
            }
        }
        system.GetCommonUi().Load(GetLoaderQueue(), this);
        system.SetAreaMap(std::make_unique<AreaMap>());
        system.GetAreaMap()->QueueLoad(GetLoaderQueue());
        GetLoaderQueue().Pump();
        ASSERT_TRUE(system.GetCommonUi().IsLoaded());
        // As the boot screen finishes the kit once its batch has run.
        SetUiPlaneQuad(system.GetCommonUi().Plane());
        timeline.Append(1, "");
        timeline.Next();
    }

    void TearDown() override {
        if (IsSkipped()) {
            return;
        }
        system.CloseAllScreens();
        system.Update();
        GetLoaderQueue().Pump();
        system.Update();
        g_keyboardState.Reset();
        g_padState.Reset();
        ss::ResourceManager::GetInstance().ReleaseAll();
        system.GetCommonUi().Release();
        if (AreaMap* maps = system.GetAreaMap()) {
            maps->Release();
        }
        DestroySoundChannelGroups();
        CSoundResourceManager::GetInstance().ReleaseAll();
        CSoundDevice::Release();
        FreeSoundTables();
        GetFontMap().Release();
        GetTextTable().Free();
    }

    // The screen of a new game (or of a test start in a room: script and entry), with the
    // real parts, run until its field is in.
    void StartGame(const char* script, const char* entry) {
        ActionScreen::Parts parts = MakeGameParts(&system);
        parts.flow = &flow;
        parts.saveRecord = &record;
        parts.inputConfig = timeline.config.data();
        parts.directionOption = &timeline.option;
        screen = new ingametest::RecordingScreen(&system, script, entry, ActionScreen::kNewGameSlot,
                                                 std::move(parts));
        screen->stubFieldLoads = false;
        system.PushScreen(screen);
        for (int i = 0; i < 20 && !screen->IsFieldLoaded(); ++i) {
            Step();
        }
        ASSERT_TRUE(screen->IsFieldLoaded()) << script;
        ASSERT_STREQ(screen->FieldName(), script);
    }

    // One frame of the game with this frame's row of the timeline in the global trackers,
    // the sound channels stepped as the frame does, and the effects it started logged.
    void Step() {
        timeline.Next();
        g_keyboardState = timeline.keys;
        g_padState = timeline.pad;
        // As the game's frame: the output plays (or, without a device, discards) one frame
        // of sound first, so finished voices are freed for new effects.
        CSoundDevice::CreateIfMissing();
        UpdateSoundChannelGroups();
        Frame();
        ++frame;
        LogSounds();
    }
    // Holds the keys for the frames (an empty text: nothing held).
    void Hold(int frames, const std::string& held) {
        const int32_t gap = timeline.Frame() - timeline.Length();
        if (gap > 0) {
            timeline.Append(gap, "");
        }
        timeline.Append(frames, held);
        for (int i = 0; i < frames; ++i) {
            Step();
        }
    }
    // Runs with nothing held until the condition holds; the frames it took, or -1.
    template <typename Condition>
    int Until(Condition condition, int limit = 600) {
        for (int i = 1; i <= limit; ++i) {
            Hold(1, "");
            if (condition()) {
                return i;
            }
        }
        return -1;
    }
    // Presses decide once and lets go, until every open message has been read.
    void ReadMessages(int limit = 2000) {
        for (int i = 0; i < limit; ++i) {
            if (!screen->IsMessageOpen() && screen->MessageOpenness() == 0.0f &&
                !screen->Player()->GetControlLock()) {
                return;
            }
            Hold(1, screen->MessageOpenness() == 1.0f ? "Decide" : "");
            Hold(1, "");
        }
    }

    PlayerScreenPart& Part() { return *static_cast<PlayerScreenPart*>(screen->Player()); }
    PlayerObject& P() { return Part().Player(); }
    ItemDialog& Menu() { return static_cast<ItemMenuPart*>(screen->ItemMenu())->Dialog(); }
    template <typename Kind>
    Kind* Enemy(const char* name) {
        EnemyLink* link = screen->Enemies()->Find(name);
        return link != nullptr ? dynamic_cast<Kind*>(&link->Object()) : nullptr;
    }
    // The frames an effect started on, since the given frame.
    std::vector<int32_t> SoundFrames(int32_t index, int32_t since = 0) const {
        std::vector<int32_t> frames;
        for (const StartedSound& s : sounds) {
            if (s.index == index && s.frame >= since) {
                frames.push_back(s.frame);
            }
        }
        return frames;
    }

    void Draw() {
        CGraphic::GetInstance().Clear();
        system.Draw();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    // The colour at a point of the upper or lower screen (logical units, y down).
    Rgba Upper(float x, float y) const {
        const PixelRect& upper = system.GetLayout().upper;
        return rendertest::Environment().gl->Pixel(
            upper.x + static_cast<int>(x * upper.width / 400.0f),
            upper.y + upper.height - 1 - static_cast<int>(y * upper.height / 240.0f));
    }
    Rgba Lower(float x, float y) const {
        const PixelRect& lower = system.GetLayout().lowerScissor;
        return rendertest::Environment().gl->Pixel(
            lower.x + static_cast<int>(x * lower.width / 320.0f),
            lower.y + lower.height - 1 - static_cast<int>(y * lower.height / 240.0f));
    }
    static int Brightness(const Rgba& c) { return c.r + c.g + c.b; }
    // Writes the frame as it stands to a PNG beside the test binary when a probe failed.
    void KeepFrameIfFailed(const std::string& name) const {
        if (::testing::Test::HasFailure()) {
            const fs::path out = fs::path(MORVESSA_TEST_BINARY_DIR) / (name + ".png");
            rendertest::Environment().gl->WritePng(out.string());
            ADD_FAILURE() << "frame written to " << out.string();
        }
    }

    scenario::InputTimeline timeline;
    std::vector<StartedSound> sounds;
    int32_t frame = 0;

private:
    void LoadFont() {
        fontArchive_ = rendertest::ReadFileBytes(dir_.path() / "resource" / "002");
        uint32_t outerSize = 0;
        uint32_t innerSize = 0;
        const uint8_t* outer = FindFontDat(fontArchive_.data(), fontArchive_.size(), &outerSize);
        ASSERT_NE(outer, nullptr) << "no font package in resource/002";
        const uint8_t* inner = FindFontDat(outer, outerSize, &innerSize);
        ASSERT_NE(inner, nullptr);
        std::string error;
        ASSERT_TRUE(GetFontMap().Load(inner, innerSize, &error)) << error;
    }
    void LogSounds() {
        CSoundChannel* channel = SeGroup.Channel(0);
        if (channel == nullptr) {
            return;
        }
        for (int32_t i = 0; i < channel->count(); ++i) {
            CSoundHandle* voice = channel->Voice(i);
            if (voice == nullptr || voice->state() == CSoundHandle::kIdle ||
                voice->resource() == nullptr || !seenKeys_.insert(voice->play_key()).second) {
                continue;
            }
            const auto it = seByKey_.find(voice->resource()->key);
            sounds.push_back({frame, it != seByKey_.end() ? it->second : -1});
        }
    }

    std::vector<uint8_t> fontArchive_;
    std::map<uint32_t, int32_t> seByKey_;
    std::set<int32_t> seenKeys_;
};

}  // namespace livegame
