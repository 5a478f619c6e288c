// The game played through its menus on the demo data, one test per scenario folder: a new
// game reaching the entrance hall and a later run continuing it, the options writing the
// settings, a save from the pause menu loaded again from the title, and the sound test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/save/game_save_image.h"
#include "menus/save_data/common_data.h"
#include "menus/save_data/save_files.h"
#include "tests/replays/replay_support.h"
#include "tests/support/mml_piece.h"

namespace {

using namespace replay;

constexpr int kSampleRate = 48000;
constexpr int64_t kSamplesPerFrame = kSampleRate / 30;

// Every scenario folder has its test here.
const std::set<std::string> kScenarios = {"new_game",        "continue",   "options_volume",
                                          "pause_save_load", "sound_test", "ending",
                                          "full_episode"};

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

// A later run's save folder: the settings and the slot list of the record.
void WriteRecordFiles(const fs::path& game, const CommonData& record) {
    fs::create_directories(game / "data");
    Bytes system(kSystemBytes);
    BuildSystemImage(record, system.data());
    WriteBytes(game / "data/system", system.data(), system.size());
    Bytes list(kSlotListBytes);
    BuildSlotListImage(record, list.data());
    WriteBytes(game / "data/savelist", list.data(), list.size());
}

// The same with the continue save as given.
void WriteSaveFolder(const fs::path& game, const CommonData& record, const GameSaveImage& image) {
    WriteRecordFiles(game, record);
    WriteBytes(game / "data/game10", image.data(), image.size());
}

// The continue save the moor gate's field writes on arrival from the crypt, ten minutes into
// a game that has brought every keepsake home: the vial and the stone in hand, the bell key,
// the crypt gate open.
GameSaveData MoorGateOnArrival() {
    GameSaveData data;
    data.player = {
        .facing = true, .lampOn = false, .controlLock = false, .hitPoints = 1000, .battery = 20000};
    data.itemSlots[0] = 0;
    data.itemSlots[1] = 1;
    data.keyItemFlags[0] = 1;
    GameSaveData::SetText(&data.scriptName, "field4d");
    GameSaveData::SetText(&data.scriptArgument, "from3a");
    data.playTimeMs = 600000;
    data.areaIndex = 3;
    data.footstepKind = 25;
    for (const int flag : {0, 401, 420}) {
        data.gameFlags[size_t(flag)] = 1;
    }
    return data;
}

// Where upper-screen units land in the one-screen layout: 400 x 240 units scaled to the
// window's height, centred.
struct OneScreen {
    static constexpr double kUnit = 544.0 / 240.0;
    static int X(double u) { return int((960.0 - 400.0 * kUnit) / 2.0 + u * kUnit); }
    static int Y(double v) { return int(v * kUnit); }
};

// How many pixels of a rectangle are brighter than `threshold` (the sum of the channels).
int BrightPixels(const Picture& picture, int x0, int y0, int x1, int y1, int threshold) {
    int bright = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            bright += Brightness(picture.At(x, y)) > threshold ? 1 : 0;
        }
    }
    return bright;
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

// The row's value on a traced frame, "(none)" past the trace.
std::string Row(const RunResult& run, int frame, const std::string& name) {
    if (frame < 0 || static_cast<size_t>(frame) >= run.trace.size()) {
        return "(none)";
    }
    const auto it = run.trace[size_t(frame)].find(name);
    return it != run.trace[size_t(frame)].end() ? it->second : "(no row)";
}

// The player's mode from the game.player row ("x,y,z:mode").
std::string PlayerMode(const RunResult& run, int frame) {
    const std::string player = Row(run, frame, "game.player");
    const size_t colon = player.find(':');
    return colon == std::string::npos ? "" : player.substr(colon + 1);
}

TEST_F(Replay, Ending) {
    const fs::path game = Game("game");
    CommonData record = DefaultRecord();
    record.summaries[kContinueSlot] = {
        .stamp = 1, .hitPoints = 1000, .battery = 20000, .area = 3, .marks = 1};
    GameSaveImage image{};
    BuildGameSaveImage(MoorGateOnArrival(), &image);
    WriteSaveFolder(game, record, image);

    const Scenario scenario = LoadScenario("ending");
    const RunResult run = PlayAndCheck("ending", game, "--draw-captures-only");
    ASSERT_EQ(run.trace.size(), static_cast<size_t>(scenario.frames));
    EXPECT_EQ(FirstFrame(run, "screen.top", "GameScreen"), 361);
    EXPECT_EQ(FirstFrame(run, "game.script", "field4d:from3a"), 363);

    // Halfway across the hood comes and hunts; it grasps the player, who struggles free with
    // a tenth of the hit points gone, and nothing hunts the player through the gate.
    const int hunt = FirstFrame(run, "game.enemies", "hood:4:1:-60.0");
    EXPECT_EQ(hunt, 526);
    int grasp = -1;
    int free = -1;
    for (int frame = hunt; frame < 1000; ++frame) {
        if (grasp < 0 && PlayerMode(run, frame) == "12") {
            grasp = frame;
        } else if (grasp >= 0 && PlayerMode(run, frame) == "0") {
            free = frame;
            break;
        }
    }
    EXPECT_EQ(grasp, 614);
    EXPECT_EQ(free, 643);
    EXPECT_EQ(Row(run, free, "game.condition"), "900,20000,0");
    EXPECT_EQ(Row(run, 812, "game.enemies"), "-");
    EXPECT_EQ(Row(run, 812, "game.message"), "open");
    EXPECT_EQ(Row(run, 812, "game.flags"), "0,401,405,420");

    // The staff roll over the game for its 2240 frames, to the farewell music; the game ends
    // with it and hands its play time to the result screen.
    const int roll = FirstFrame(run, "screen.stack", "GameScreen,StaffRollScreen");
    EXPECT_EQ(roll, 998);
    EXPECT_EQ(Row(run, roll, "sound.bgm"), "12");
    EXPECT_EQ(Row(run, roll, "staffroll.frame"), "1");
    EXPECT_EQ(Row(run, roll + 2238, "staffroll.frame"), "2239");
    const int result = FirstFrame(run, "screen.stack", "ResultScreen");
    EXPECT_EQ(result, roll + 2240);
    const std::string playMs = Row(run, result - 2, "game.play_ms");
    EXPECT_EQ(Row(run, result, "screen.layout"), "one");
    EXPECT_EQ(FirstFrame(run, "result.state", "1"), result + 51);
    EXPECT_EQ(FirstFrame(run, "result.state", "2"), 3300);
    const int title = FirstFrame(run, "screen.stack", "TitleScreen", result);
    EXPECT_EQ(title, 3353);
    EXPECT_EQ(Row(run, title, "screen.layout"), "two");

    // Both files: the best time of ending 1 is the game's play time; the continue save's
    // summary is cleared, its other words kept.
    record.bestTimes[1] = static_cast<uint32_t>(std::stoul(playMs));
    EXPECT_EQ(record.bestTimes[1], 694842u);
    EXPECT_EQ(ReadBytes(game / "data/system"), SystemFile(record));
    record.summaries[kContinueSlot].stamp = 0;
    Bytes list(kSlotListBytes);
    BuildSlotListImage(record, list.data());
    EXPECT_EQ(ReadBytes(game / "data/savelist"), list);
    for (const char* name : {"system", "savelist"}) {
        EXPECT_FALSE(fs::exists(game / "data" / (std::string(name) + ".tmp"))) << name;
    }

    // The grasp hurts: the upper screen's edges flush red around the dark middle.
    const Picture grasped = Capture(scenario, 620);
    for (const auto& [u, v] : {std::pair{5, 5}, {395, 5}, {5, 235}}) {
        const uint8_t* edge = grasped.At(Layout::UpperX(u), Layout::UpperY(v));
        EXPECT_GT(edge[0], 90) << u << "," << v;
        EXPECT_LT(edge[1] + edge[2], 40) << u << "," << v;
    }
    EXPECT_LT(Brightness(grasped.At(Layout::UpperX(200), Layout::UpperY(60))), 90);
    // The roll: credits in the band between the bars, black above and below it.
    const Picture credits = Capture(scenario, 2000);
    EXPECT_GT(BrightPixels(credits, Layout::UpperX(100), Layout::UpperY(50), Layout::UpperX(300),
                           Layout::UpperY(190), 600),
              200);
    EXPECT_EQ(BrightPixels(credits, Layout::UpperX(0), Layout::UpperY(0), Layout::UpperX(400),
                           Layout::UpperY(45), 60),
              0);
    // Its last frames: faded out to black.
    const Picture faded = Capture(scenario, 3230);
    EXPECT_EQ(BrightPixels(faded, Layout::UpperX(0), Layout::UpperY(0), Layout::UpperX(400),
                           Layout::UpperY(240), 60),
              0);
    // The result of ending 1 on the whole window: the dusk sky, the bright horizon, the dark
    // house, and the texts over it.
    const Picture shown = Capture(scenario, 3295);
    const uint8_t* sky = shown.At(OneScreen::X(200), OneScreen::Y(10));
    EXPECT_GT(sky[2], sky[1] + 20);
    EXPECT_GT(sky[0], 40);
    EXPECT_GT(Brightness(shown.At(OneScreen::X(50), OneScreen::Y(150))), 250);
    EXPECT_LT(Brightness(shown.At(OneScreen::X(120), OneScreen::Y(110))), 120);
    EXPECT_GT(BrightPixels(shown, OneScreen::X(160), OneScreen::Y(110), OneScreen::X(260),
                           OneScreen::Y(140), 450),
              100)
        << "no clear time";
    // The title once more.
    const Picture again = Capture(scenario, 3419);
    EXPECT_GT(BrightPixels(again, Layout::UpperX(40), Layout::UpperY(112), Layout::UpperX(360),
                           Layout::UpperY(148), 450),
              2000)
        << "no title";
}

// The whole episode from the first start to slot 3 loaded after the ending and the ending
// list, and a key reassigned from the pause menu, twice: each run passes its checkpoints, and
// both give the same trace and the same sound.
TEST_F(Replay, FullEpisode) {
    const Scenario scenario = LoadScenario("full_episode");
    std::vector<RunResult> runs;
    std::vector<Bytes> sounds;
    for (const char* name : {"first", "second"}) {
        const fs::path game = Game(name);
        const fs::path wav = dir_.path() / (std::string(name) + ".wav");
        runs.push_back(PlayAndCheck("full_episode", game,
                                    "--draw-captures-only --audio-wav '" + wav.string() + "'"));
        ExpectCheckpoints(scenario, runs.back());
        sounds.push_back(ReadBytes(wav));
        // The options' change is kept in the settings file.
        CommonData kept;
        ASSERT_EQ(ReadSystemImage(ReadBytes(game / "data/system").data(), kSystemBytes, &kept), 0);
        EXPECT_EQ(kept.bgmVolume, 1.0f - 0.1f);
        // The lamp's key is Q now (0x10), and the other actions kept theirs.
        EXPECT_EQ(kept.inputConfig.entries[InputConfig::kKeyActions + 1], 0x10);
        EXPECT_EQ(kept.inputConfig.entries[InputConfig::kKeyActions], 44);
    }
    ASSERT_EQ(runs[0].trace.size(), runs[1].trace.size());
    for (size_t frame = 0; frame < runs[0].trace.size(); ++frame) {
        ASSERT_EQ(runs[0].trace[frame], runs[1].trace[frame]) << "the runs part at frame " << frame;
    }
    ASSERT_GT(sounds[0].size(), 44u + 4u * 7000u * kSamplesPerFrame);
    EXPECT_TRUE(sounds[0] == sounds[1]) << "the runs sound different";

    // The title: the moon over the moor.
    const Picture title = Capture(scenario, 300);
    EXPECT_GT(Brightness(title.At(Layout::UpperX(92), Layout::UpperY(51))), 600);
    // The lit hall: the plaster wall in the lamp light, the bright window, the dark pillar.
    const Picture hall = Capture(scenario, 560);
    const uint8_t* wall = hall.At(Layout::UpperX(40), Layout::UpperY(60));
    EXPECT_GT(wall[0], 90);
    EXPECT_GT(wall[0], wall[2] + 25);
    EXPECT_GT(Brightness(hall.At(Layout::UpperX(370), Layout::UpperY(30))), 650);
    EXPECT_LT(Brightness(hall.At(Layout::UpperX(250), Layout::UpperY(100))), 60);
    // The item menu: the focused slot's bright frame on the lower screen and the item's text
    // in the window over the upper one.
    const Picture menu = Capture(scenario, 1040);
    int frameLit = 0;
    for (int x = Layout::LowerX(55); x < Layout::LowerX(100); ++x) {
        const uint8_t* c = menu.At(x, Layout::LowerY(87));
        frameLit += c[0] > 200 && c[1] > 170 && c[2] < 150 ? 1 : 0;
    }
    EXPECT_GT(frameLit, 40) << "no focused slot";
    EXPECT_GT(BrightPixels(menu, Layout::UpperX(20), Layout::UpperY(190), Layout::UpperX(300),
                           Layout::UpperY(220), 500),
              150)
        << "no item text";
    // The map page: the lit room of the parlour beside the unlit hall.
    const Picture map = Capture(scenario, 1100);
    const uint8_t* here = map.At(Layout::LowerX(145), Layout::LowerY(150));
    const uint8_t* there = map.At(Layout::LowerX(190), Layout::LowerY(150));
    EXPECT_GT(Brightness(here), 550);
    EXPECT_GT(Brightness(here), Brightness(there) + 150);
    // The hood's grasp, as in the ending replay: red edges, dark middle.
    const Picture grasped = Capture(scenario, 4475);
    for (const auto& [u, v] : {std::pair{5, 5}, {395, 5}, {5, 235}}) {
        const uint8_t* edge = grasped.At(Layout::UpperX(u), Layout::UpperY(v));
        EXPECT_GT(edge[0], 90) << u << "," << v;
        EXPECT_LT(edge[1] + edge[2], 40) << u << "," << v;
    }
    // The result of ending 0: a night-blue sky over the sunrise, the dark house, the time.
    const Picture shown = Capture(scenario, 7150);
    const uint8_t* sky = shown.At(OneScreen::X(200), OneScreen::Y(10));
    EXPECT_GT(sky[2], sky[0] + 25);
    EXPECT_GT(Brightness(shown.At(OneScreen::X(300), OneScreen::Y(150))), 550) << "no sun";
    EXPECT_LT(Brightness(shown.At(OneScreen::X(120), OneScreen::Y(110))), 120);
    EXPECT_GT(BrightPixels(shown, OneScreen::X(160), OneScreen::Y(110), OneScreen::X(260),
                           OneScreen::Y(140), 450),
              100)
        << "no clear time";
    // The ending list: the picture of the ending reached, warm against the locked grey ones.
    const Picture endings = Capture(scenario, 7300);
    const uint8_t* reached = endings.At(Layout::LowerX(72), Layout::LowerY(60));
    EXPECT_GT(reached[0], reached[2] + 40);
    const uint8_t* locked = endings.At(Layout::LowerX(140), Layout::LowerY(110));
    EXPECT_LT(locked[0], locked[2] + 25);
}

TEST_F(Replay, SoundTest) {
    const fs::path game = Game("game");
    // A record with every ending cleared, so the title offers the sound test.
    CommonData record = DefaultRecord();
    record.bestTimes = {3725000, 4000000, 5000000, 6000000};
    WriteRecordFiles(game, record);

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
    const std::vector<int16_t> piece = testsupport::RenderMmlPiece(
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
