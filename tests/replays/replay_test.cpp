// The game played through its menus on the demo data, one test per scenario folder: a new
// game reaching the entrance hall and a later run continuing it, the options writing the
// settings, a save from the pause menu loaded again from the title, and the sound test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "game/save/game_save_image.h"
#include "menus/save_data/common_data.h"
#include "menus/save_data/save_files.h"
#include "runtime/trig.h"
#include "sound/mml_decode.h"
#include "tests/replays/replay_support.h"

namespace {

using namespace replay;

constexpr int kSampleRate = 48000;
constexpr int64_t kSamplesPerFrame = kSampleRate / 30;

// Every scenario folder has its test here.
const std::set<std::string> kScenarios = {"new_game", "continue", "options_volume",
                                          "pause_save_load", "sound_test"};

TEST(ReplayFolders, EveryScenarioFolderHasItsTest) {
    std::set<std::string> folders;
    for (const auto& entry : fs::directory_iterator(ScenarioFolder(""))) {
        if (entry.is_directory()) {
            folders.insert(entry.path().filename().string());
            EXPECT_TRUE(fs::exists(entry.path() / "timeline.txt")) << entry.path();
        }
    }
    EXPECT_EQ(folders, kScenarios);
}

uint32_t GetU32(const Bytes& b, size_t at) {
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 |
           uint32_t{b[at + 3]} << 24;
}

// The settings as a first run writes them, then changed.
Bytes SystemFile(const CommonData& record) {
    Bytes bytes(kSystemBytes);
    BuildSystemImage(record, bytes.data());
    return bytes;
}

CommonData DefaultRecord() {
    CommonData record;
    record.Reset();
    return record;
}

// The continue save of the hall as the new game's first field change writes it: the player
// facing right with full health and battery, the lamp off, the script and its argument, two
// frames of play, no music yet, no objective, wooden floors.
GameSaveImage HallOnArrival() {
    GameSaveData data;
    data.player = {
        .facing = true, .lampOn = false, .controlLock = false, .hitPoints = 1000, .battery = 20000};
    GameSaveData::SetText(&data.scriptName, "field4b");
    GameSaveData::SetText(&data.scriptArgument, "opening");
    data.playTimeMs = 2 * 33;
    data.footstepKind = 36;
    GameSaveImage image{};
    BuildGameSaveImage(data, &image);
    return image;
}

class Replay : public ReplayTest {
protected:
    // Plays the scenario in `game` and checks its end state.
    RunResult PlayAndCheck(const std::string& name, const fs::path& game,
                           const std::string& extra = "") {
        const Scenario scenario = LoadScenario(name);
        RunResult run = Play(scenario, game, extra);
        ExpectEndState(scenario, run);
        EXPECT_EQ(run.trace.size(), static_cast<size_t>(scenario.frames));
        return run;
    }
};

TEST_F(Replay, NewGame) {
    const fs::path game = Game("game");
    const RunResult run = PlayAndCheck("new_game", game);
    EXPECT_EQ(FirstFrame(run, "screen.top", "TitleScreen"), 280);
    EXPECT_EQ(FirstFrame(run, "title.chosen", "0"), 339);
    EXPECT_EQ(FirstFrame(run, "screen.top", "GameScreen"), 391);
    EXPECT_EQ(FirstFrame(run, "game.phase", "running"), 394);
    EXPECT_EQ(FirstFrame(run, "game.skip", "armed"), 410);
    EXPECT_EQ(FirstFrame(run, "game.skip", "skipping:1.0"), 429);
    EXPECT_EQ(FirstFrame(run, "game.skip", "off", 429), 445);

    // The continue save, whole, and nothing left of its writing.
    const GameSaveImage expected = HallOnArrival();
    EXPECT_EQ(ReadBytes(game / "data/game10"), Bytes(expected.begin(), expected.end()));
    EXPECT_FALSE(fs::exists(game / "data/game10.tmp"));
    // The slot list knows it: slot 10 filled without a date.
    const Bytes list = ReadBytes(game / "data/savelist");
    ASSERT_EQ(list.size(), kSlotListBytes);
    EXPECT_EQ(GetU32(list, kSlotListFirstBlock + kSlotListBlockBytes * kContinueSlot), 1u);

    // The hall as the game composes it around the player: the lit plaster wall, the bright
    // window, the dark pillar, the dark floor under them; the objective on the lower screen.
    const Picture hall = Capture(LoadScenario("new_game"), 459);
    const uint8_t* wall = hall.At(Layout::UpperX(40), Layout::UpperY(60));
    EXPECT_GT(wall[0], 90);
    EXPECT_LT(wall[0], 135);
    EXPECT_GT(wall[0], wall[2] + 25);
    EXPECT_GT(wall[1], wall[2]);
    EXPECT_GT(Brightness(hall.At(Layout::UpperX(370), Layout::UpperY(30))), 650);
    EXPECT_LT(Brightness(hall.At(Layout::UpperX(250), Layout::UpperY(100))), 60);
    EXPECT_LT(Brightness(hall.At(Layout::UpperX(100), Layout::UpperY(215))), 60);
    int lit = 0;
    for (int x = Layout::LowerX(100); x < Layout::LowerX(220); ++x) {
        for (int y = Layout::LowerY(222); y < Layout::LowerY(234); ++y) {
            lit += Brightness(hall.At(x, y)) > 300 ? 1 : 0;
        }
    }
    EXPECT_GT(lit, 40) << "no objective on the lower screen";
}

TEST_F(Replay, Continue) {
    const fs::path game = Game("game");
    ASSERT_EQ(Play(LoadScenario("new_game"), game).status, 0);
    const Bytes saved = ReadBytes(game / "data/game10");
    ASSERT_EQ(saved.size(), kGameSaveImageBytes);

    const RunResult run = PlayAndCheck("continue", game);
    EXPECT_EQ(FirstFrame(run, "title.rows", "0,1,2,3"), 278);
    EXPECT_EQ(run.trace[278].at("menu.focus"), "1");
    EXPECT_EQ(FirstFrame(run, "screen.top", "GameScreen"), 361);
    // The screen starts without names and holds its play time while the save is read, then
    // goes on from the saved time: 66 ms, one frame later 99.
    EXPECT_EQ(run.trace[361].at("game.script"), ":");
    EXPECT_EQ(FirstFrame(run, "game.phase", "save"), 362);
    EXPECT_EQ(run.trace[362].at("game.play_ms"), "33");
    EXPECT_EQ(run.trace[363].at("game.script"), "field4b:opening");
    EXPECT_EQ(run.trace[363].at("game.play_ms"), std::to_string(GetU32(saved, 1088) + 33));
    EXPECT_EQ(FirstFrame(run, "game.phase", "running"), 365);
}

TEST_F(Replay, OptionsVolume) {
    const fs::path game = Game("game");
    const RunResult run = PlayAndCheck("options_volume", game);
    EXPECT_EQ(FirstFrame(run, "screen.top", "OptionScreen"), 325);
    // Right at full volume stays there.
    EXPECT_EQ(run.trace[349].at("save.volumes"), "1.00,1.00");
    EXPECT_EQ(FirstFrame(run, "screen.top", "TitleScreen"), 280);
    EXPECT_EQ(run.trace[376].at("screen.top"), "TitleScreen");

    // Written once on leaving: the first run's settings with the two volumes, in f32 steps.
    CommonData expected = DefaultRecord();
    expected.bgmVolume = 1.0f - 0.1f;
    expected.seVolume = 1.0f - 0.1f - 0.1f;
    EXPECT_EQ(ReadBytes(game / "data/system"), SystemFile(expected));
    EXPECT_FALSE(fs::exists(game / "data/system.tmp"));
}

TEST_F(Replay, PauseSaveLoad) {
    const fs::path game = Game("game");
    const RunResult run = PlayAndCheck("pause_save_load", game);
    EXPECT_EQ(FirstFrame(run, "screen.stack", "GameScreen,PauseScreen"), 451);
    EXPECT_EQ(FirstFrame(run, "saveslots.state", "1:1"), 484);
    EXPECT_EQ(FirstFrame(run, "save.slots", "3,10"), 504);
    // Quitting closed the game: a new title, with continue and load.
    const int title = FirstFrame(run, "screen.stack", "TitleScreen", 391);
    EXPECT_EQ(title, 627);
    EXPECT_EQ(run.trace[title].at("title.rows"), "0,1,2,3");
    EXPECT_EQ(FirstFrame(run, "saveslots.state", "0:1"), 679);
    EXPECT_EQ(FirstFrame(run, "screen.stack", "GameScreen"), 391);
    EXPECT_EQ(run.trace[715].at("screen.stack"), "GameScreen");
    EXPECT_EQ(run.trace[715].at("game.script"), ":");
    EXPECT_EQ(run.trace[717].at("game.script"), "field4b:opening");

    // The manual save is the image kept from the last field entry, stamped with the run's
    // local time (2026-01-01 12:00).
    const Bytes slot3 = ReadBytes(game / "data/game3");
    ASSERT_EQ(slot3.size(), kGameSaveImageBytes);
    const GameSaveImage kept = HallOnArrival();
    EXPECT_EQ(slot3, Bytes(kept.begin(), kept.end()));
    const Bytes list = ReadBytes(game / "data/savelist");
    ASSERT_EQ(list.size(), kSlotListBytes);
    EXPECT_EQ(GetU32(list, kSlotListFirstBlock + kSlotListBlockBytes * 3), 2601011200u);
}

// The decoder's own rendering of a piece of the demo music (mono samples).
std::vector<int16_t> RenderPiece(const fs::path& file, size_t samples) {
    InitializeTrigTables();
    const Bytes block = ReadBytes(file);
    std::vector<int16_t> out;
    SoundSource source;
    CMmlDecode decoder(&source);
    if (decoder.Open(block.data(), static_cast<uint32_t>(block.size()))) {
        while (out.size() < samples) {
            const int16_t* rendered = decoder.RenderBlock();
            if (rendered == nullptr) {
                break;
            }
            out.insert(out.end(), rendered, rendered + CMmlDecode::kBlockSamples);
        }
    }
    out.resize(std::min(out.size(), samples));
    FinalizeTrigTables();
    return out;
}

TEST_F(Replay, SoundTest) {
    const fs::path game = Game("game");
    // A record with every ending cleared, so the title offers the sound test.
    CommonData record = DefaultRecord();
    record.bestTimes = {3725000, 4000000, 5000000, 6000000};
    fs::create_directories(game / "data");
    Bytes system(kSystemBytes);
    BuildSystemImage(record, system.data());
    WriteBytes(game / "data/system", system.data(), system.size());
    Bytes list(kSlotListBytes);
    BuildSlotListImage(record, list.data());
    WriteBytes(game / "data/savelist", list.data(), list.size());

    const fs::path wav = dir_.path() / "capture.wav";
    const RunResult run = PlayAndCheck("sound_test", game, "--audio-wav '" + wav.string() + "'");
    EXPECT_EQ(FirstFrame(run, "screen.top", "SoundTestScreen"), 328);
    EXPECT_EQ(run.trace[327].at("sound.bgm"), "13");
    EXPECT_EQ(run.trace[328].at("sound.bgm"), "0");

    // The capture: 44 bytes of header, then s16 stereo with both sides alike.
    const Bytes bytes = ReadBytes(wav);
    ASSERT_GT(bytes.size(), 44u);
    std::vector<double> left;
    for (size_t at = 44; at + 4 <= bytes.size(); at += 4) {
        left.push_back(static_cast<int16_t>(bytes[at] | bytes[at + 1] << 8));
    }
    ASSERT_EQ(static_cast<int64_t>(left.size()), 460 * kSamplesPerFrame);
    auto rms = [&](int64_t begin, int64_t end) {
        double sum = 0.0;
        for (int64_t i = begin; i < end; ++i) {
            sum += left[size_t(i)] * left[size_t(i)];
        }
        return std::sqrt(sum / static_cast<double>(end - begin));
    };
    // The title music until the sound test opened, then silence but for the cursor's sound
    // (frame 361's Down) until the track was chosen.
    EXPECT_GT(rms(300 * kSamplesPerFrame, 320 * kSamplesPerFrame), 1000.0);
    EXPECT_EQ(rms(331 * kSamplesPerFrame, 361 * kSamplesPerFrame), 0.0);
    EXPECT_GT(rms(361 * kSamplesPerFrame, 364 * kSamplesPerFrame), 100.0);
    EXPECT_EQ(rms(364 * kSamplesPerFrame, 367 * kSamplesPerFrame), 0.0);
    int64_t start = 364 * kSamplesPerFrame;
    while (start < static_cast<int64_t>(left.size()) && left[size_t(start)] == 0.0) {
        ++start;
    }
    ASSERT_GE(start, 367 * kSamplesPerFrame);
    ASSERT_LT(start, 370 * kSamplesPerFrame);

    // From there on the capture is the track's piece as the decoder renders it, at one gain
    // (the music volume), up to rounding; the decide sound lies over its first frames.
    const std::vector<int16_t> piece = RenderPiece(
        fs::path(MORVESSA_TEST_BINARY_DIR) / "demo-generated/005/bgm_title.mml", left.size());
    int64_t pieceStart = 0;
    while (pieceStart < static_cast<int64_t>(piece.size()) && piece[size_t(pieceStart)] == 0) {
        ++pieceStart;
    }
    const int64_t end = static_cast<int64_t>(left.size());
    ASSERT_LE(pieceStart + (end - start), static_cast<int64_t>(piece.size()));
    auto reference = [&](int64_t i) { return double(piece[size_t(pieceStart + i - start)]); };
    const int64_t music = start + 4 * kSamplesPerFrame;
    double cross = 0.0;
    double power = 0.0;
    for (int64_t i = music; i < end; ++i) {
        cross += left[size_t(i)] * reference(i);
        power += reference(i) * reference(i);
    }
    const double gain = power > 0.0 ? cross / power : 0.0;
    EXPECT_GT(gain, 0.05) << "the track is not the piece of table row 0";
    auto residual = [&](int64_t begin, int64_t stop) {
        double sum = 0.0;
        for (int64_t i = begin; i < stop; ++i) {
            const double d = left[size_t(i)] - gain * reference(i);
            sum += d * d;
        }
        return std::sqrt(sum / static_cast<double>(stop - begin));
    };
    EXPECT_GT(residual(start, start + kSamplesPerFrame), 100.0) << "no decide sound";
    EXPECT_LT(residual(music, end), 2.0);
    EXPECT_GT(rms(start, end), 300.0);
}

}  // namespace
