/*
 * Reads the state of the game through a table of named functions and writes it as text, in two
 * ways that share the table. StateReportRun reads all rows once, at the end of the last frame, and
 * prints them in Finish; StateTraceRun writes one line per frame with the rows marked as traced.
 * The queries run inside FrameEnded and so see what the finished frame left behind. They start
 * from global objects or from FindScreen, and a query whose screen is not active answers "none",
 * which keeps its row present in the output.
 */
#include "tools/headless/state_report.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <typeinfo>
#include <vector>

#include "game/actors/enemies/crow.h"
#include "game/actors/enemies/dog.h"
#include "game/actors/enemies/seizer.h"
#include "game/area_map/area_map.h"
#include "game/ingame/action_screen.h"
#include "game/ingame/parts/enemy_manager_part.h"
#include "game/inventory/item_ids.h"
#include "game/inventory/item_menu_part.h"
#include "game/save/game_save_image.h"
#include "menus/boot/initialize_screen.h"
#include "menus/options/option_screen.h"
#include "menus/pause/pause_screen.h"
#include "menus/result/result_screen.h"
#include "menus/result/staff_roll_screen.h"
#include "menus/save_data/common_data.h"
#include "menus/save_slots/save_slot_screen.h"
#include "menus/sound_test/sound_test_screen.h"
#include "menus/title/title_screen.h"
#include "platform/clock.h"
#include "platform/services.h"
#include "render/graphic.h"
#include "render/render_context.h"
#include "runtime/loader_queue.h"
#include "runtime/random.h"
#include "tools/headless/message_box_cue.h"
#include "ui/screen_system.h"
#include "ui/shared_state.h"
#include "ui/widgets/select_list_item.h"

namespace headless {

namespace {

// Program ids are small; the game's own run from 0 to 11.
constexpr int kHighestProgramId = 255;

std::string GraphicReady() {
    return CGraphic::GetInstance().IsReady() ? "1" : "0";
}

std::string GraphicProgramCount() {
    return std::to_string(CGraphic::GetInstance().GetProgramCount());
}

std::string GraphicProgramIds() {
    // Lists the ids themselves because they may have gaps: programs 0, 1 and 3 read "0,1,3".
    // Without any program the value is empty, not "none".
    std::string ids;
    const CGraphic& graphic = CGraphic::GetInstance();
    for (int id = 0; id <= kHighestProgramId; ++id) {
        if (graphic.GetProgram(id) != nullptr) {
            ids += (ids.empty() ? "" : ",") + std::to_string(id);
        }
    }
    return ids;
}

// The generator's next output: every draw the run made and the seed it started from show
// in it. Drawing it here changes nothing the run still uses.
std::string RandomNext() {
    // Each call moves the generator on by one number. It must stay out of the per-frame trace,
    // where it would add a draw to each frame and change the run it is meant to describe.
    return std::to_string(GetRandom().GenRand());
}

// The local time the game's clock service shows, as "YYYY-MM-DDThh:mm:ss".
std::string ClockLocalTime() {
    platform::Clock* clock = platform::Current().clock;
    if (clock == nullptr) {
        return "none";
    }
    const platform::LocalDateTime t = clock->LocalTime();
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return text;
}

// The first active screen of type T, or null.
template <typename T>
T* FindScreen() {
    // Goes by the dynamic type, so a screen derived from T matches as well. The result is borrowed
    // from the screen system and is meant for use within the query, not for keeping.
    for (ScreenBase* screen : GetScreenSystem().GetActiveScreens()) {
        if (auto* found = dynamic_cast<T*>(screen)) {
            return found;
        }
    }
    return nullptr;
}

std::string ScreenTop() {
    // The top may be null when there is no screen, which is told apart from a screen's name by
    // "none".
    const ScreenBase* top = GetScreenSystem().GetTop();
    return top != nullptr ? ScreenName(top) : "none";
}

std::string ScreenStack() {
    std::string names;
    // Names appear in the order of the active list, and the same class appears once for each of
    // its screens.
    for (const ScreenBase* screen : GetScreenSystem().GetActiveScreens()) {
        names += (names.empty() ? "" : ",") + ScreenName(screen);
    }
    return names.empty() ? "none" : names;
}

std::string ScreenLayout() {
    const RenderContext* context = GetScreenSystem().GetRenderContext();
    // Reads as a chain: no context gives "none", otherwise any non-zero twoScreen gives "two" and
    // zero gives "one".
    return context == nullptr ? "none" : context->twoScreen != 0 ? "two" : "one";
}

std::string BootState() {
    // "none" means that the boot screen is not active, so it can't be mistaken for one of its
    // numeric states.
    const InitializeScreen* boot = FindScreen<InitializeScreen>();
    return boot != nullptr ? std::to_string(boot->GetState()) : "none";
}

// "index:frame" of the logo being shown.
std::string BootLogo() {
    const InitializeScreen* boot = FindScreen<InitializeScreen>();
    return boot != nullptr
               ? std::to_string(boot->LogoIndex()) + ":" + std::to_string(boot->LogoFrame())
               : "none";
}

std::string TitleRows() {
    TitleScreen* title = FindScreen<TitleScreen>();
    if (title == nullptr) {
        return "none";
    }
    std::string rows;
    // Follows the list's links from the head and reports each row's result value rather than its
    // text, so the output does not depend on the language. A title menu without rows gives an
    // empty value, while "none" means there is no title screen.
    for (const SelectListItem* item = title->Menu().Head(); item != nullptr; item = item->next) {
        rows += (rows.empty() ? "" : ",") + std::to_string(item->result);
    }
    return rows;
}

std::string TitleSelection() {
    const TitleScreen* title = FindScreen<TitleScreen>();
    return title != nullptr ? std::to_string(title->Selection()) : "none";
}

std::string TitleFade() {
    const TitleScreen* title = FindScreen<TitleScreen>();
    if (title == nullptr) {
        return "none";
    }
    char text[32];
    // Four decimals, so that a small step of the fade from one frame to the next still shows in
    // the trace.
    std::snprintf(text, sizeof text, "%.4f", static_cast<double>(title->Fade()));
    return text;
}

std::string TitleChosen() {
    const TitleScreen* title = FindScreen<TitleScreen>();
    return title != nullptr ? std::to_string(title->Chosen()) : "none";
}

// How many of the six area maps hold a model.
std::string AreaMapsLoaded() {
    const AreaMap* maps = GetScreenSystem().GetAreaMap();
    if (maps == nullptr) {
        return "none";
    }
    int loaded = 0;
    for (int32_t map = 0; map < AreaMap::kMapCount; ++map) {
        const ModelData* model = maps->Model(map);
        // A model without meshes does not count as loaded, so both the pointer and the mesh count
        // are tested, the pointer first.
        loaded += model != nullptr && model->meshCount > 0 ? 1 : 0;
    }
    return std::to_string(loaded);
}

std::string SaveFolderState() {
    // Missing save data is a third answer next to "enabled" and "disabled", so a run that has not
    // set it up does not look like one with saving turned off.
    const CommonData* data = GetScreenSystem().GetSaveData();
    if (data == nullptr) {
        return "none";
    }
    return data->GetFolder().IsSavingEnabled() ? "enabled" : "disabled";
}

// A number as the rows show it: fixed decimals, so equal values read the same.
std::string Fixed(double value, int decimals) {
    char text[48];
    // Rounds to the given decimals: 12.36 with one decimal reads "12.4". The sign survives
    // rounding to zero, so -0.04 reads "-0.0".
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// The result of the focused row of the menu on top, whichever menu screen it is.
std::string MenuFocus() {
    ScreenBase* top = GetScreenSystem().GetTop();
    const SelectList* list = nullptr;
    // Only the top screen is asked, so a menu covered by another kind of screen reads "none". A
    // null top needs no check of its own, since dynamic_cast turns null into null and list then
    // stays null. A new menu screen needs a branch here to show its focus.
    if (auto* title = dynamic_cast<TitleScreen*>(top)) {
        list = &title->Menu();
    } else if (auto* pause = dynamic_cast<PauseScreen*>(top)) {
        list = &pause->List();
    } else if (auto* slots = dynamic_cast<SaveSlotScreen*>(top)) {
        list = &slots->List();
    } else if (auto* options = dynamic_cast<OptionScreen*>(top)) {
        list = &options->List();
    } else if (auto* sounds = dynamic_cast<SoundTestScreen*>(top)) {
        list = &sounds->List();
    }
    // The list may be there without a focused row; that also reads "none".
    const SelectListItem* item = list != nullptr ? list->FocusedItem() : nullptr;
    return item != nullptr ? std::to_string(item->result) : "none";
}

// The slots whose summary shows a save, e.g. "3,10"; "none" without any.
std::string SaveSlots() {
    const CommonData* data = GetScreenSystem().GetSaveData();
    if (data == nullptr) {
        return "none";
    }
    std::string slots;
    for (int32_t slot = 0; slot < kSaveSlotCount; ++slot) {
        // A stamp of 0 marks a slot without a save. The slot numbers written start from 0.
        if (data->summaries[static_cast<size_t>(slot)].stamp != 0) {
            slots += (slots.empty() ? "" : ",") + std::to_string(slot);
        }
    }
    return slots.empty() ? "none" : slots;
}

std::string SaveVolumes() {
    const CommonData* data = GetScreenSystem().GetSaveData();
    if (data == nullptr) {
        return "none";
    }
    // Music volume first, then sound effects, e.g. "0.80,1.00".
    return Fixed(data->bgmVolume, 2) + "," + Fixed(data->seVolume, 2);
}

std::string SoundBgm() {
    // Gives the number of the current music from the shared state, which is the same state the
    // sound helpers are handed, not what the audio output plays.
    const SharedState* shared = GetScreenSystem().GetSharedState();
    return shared != nullptr ? std::to_string(shared->sound.current_bgm) : "none";
}

// What the in-game screen waits for, or "running".
std::string GamePhase() {
    const ActionScreen* game = FindScreen<ActionScreen>();
    if (game == nullptr) {
        return "none";
    }
    // The first condition that holds is the answer, so the order of the tests is part of the
    // meaning: a game that is paused while a script loads reads "script", and "paused" or
    // "running" appears only when nothing above it applies. A new phase has to be placed by its
    // priority.
    if (game->ready == 0) {
        return "loading";
    }
    if (game->IsSaveLoading()) {
        return "save";
    }
    // A script that is requested but not yet loading counts as well, so no "running" shows up
    // between the request and the load.
    if (game->IsScriptLoading() || game->IsScriptPending()) {
        return "script";
    }
    if (game->IsFieldChanging()) {
        return "field";
    }
    if (game->IsSpriteProjectLoading()) {
        return "sprites";
    }
    if (!game->IsFieldLoaded()) {
        return "no_field";
    }
    if (game->IsGameOver()) {
        return "game_over";
    }
    return game->IsPaused() ? "paused" : "running";
}

// "script:argument" of the field script the game runs.
std::string GameScript() {
    const ActionScreen* game = FindScreen<ActionScreen>();
    if (game == nullptr) {
        return "none";
    }
    // Wrapping the name in a std::string makes each + join text, even when the name comes as a
    // plain pointer.
    return std::string(game->ScriptName()) + ":" + game->ScriptArgument();
}

std::string GameField() {
    const ActionScreen* game = FindScreen<ActionScreen>();
    if (game == nullptr) {
        return "none";
    }
    // "-" tells a game without a loaded field from "none", which means no game screen at all.
    return game->IsFieldLoaded() ? game->FieldName() : "-";
}

std::string GamePlayTime() {
    const ActionScreen* game = FindScreen<ActionScreen>();
    // In milliseconds, from the game's own play clock.
    return game != nullptr ? std::to_string(game->Clock().Ms()) : "none";
}

// "x,y,z" in world units with one decimal, then ":" and the mode; "none" without a player.
std::string GamePlayer() {
    const ActionScreen* game = FindScreen<ActionScreen>();
    // Two things may be missing, the game screen or its player; both end in the same "none".
    PlayerLink* player = game != nullptr ? game->Player() : nullptr;
    if (player == nullptr) {
        return "none";
    }
    // The position is taken once, so the three coordinates belong to one reading.
    const Vector3 p = player->Position();
    return Fixed(p.x, 1) + "," + Fixed(p.y, 1) + "," + Fixed(p.z, 1) + ":" +
           std::to_string(player->GetMode());
}

// "off", "allowed", "armed" or "skipping" with the skip fade.
std::string GameSkip() {
    const ActionScreen* game = FindScreen<ActionScreen>();
    if (game == nullptr) {
        return "none";
    }
    const EventSkip& skip = game->Skip();
    // Skipping is tested first, then armed, then allowed, so when several hold at once the
    // furthest stage is shown. Only the skipping state carries the fade, e.g. "skipping:0.5".
    if (skip.IsSkipping()) {
        return "skipping:" + Fixed(skip.Fade(), 1);
    }
    return skip.IsArmed() ? "armed" : skip.IsAllowed() ? "allowed" : "off";
}

// "hit points,battery,lamp" of the player (lamp 1 on, 0 off).
std::string GameCondition() {
    const ActionScreen* game = FindScreen<ActionScreen>();
    PlayerLink* player = game != nullptr ? game->Player() : nullptr;
    if (player == nullptr) {
        return "none";
    }
    // Hit points and battery come from the block the player hands out for saving, so they are the
    // numbers a save at this moment would get from it; the lamp is asked for separately.
    const PlayerSaveBlock block = player->SaveBlock();
    return std::to_string(block.hitPoints) + "," + std::to_string(block.battery) + "," +
           (player->IsLampOn() ? "1" : "0");
}

// The state of an enemy kind that keeps one; "-" for the bats, which only swarm.
std::string EnemyState(const EnemyObject& enemy) {
    // Each kind is tried by its dynamic type. A new kind with a state needs its own cast here;
    // until then it reads "-" like the bats.
    if (const auto* seizer = dynamic_cast<const EnemySeizerObject*>(&enemy)) {
        return std::to_string(seizer->State());
    }
    if (const auto* dog = dynamic_cast<const EnemyDogObject*>(&enemy)) {
        return std::to_string(dog->State());
    }
    if (const auto* crow = dynamic_cast<const EnemyCrowObject*>(&enemy)) {
        return std::to_string(crow->State());
    }
    return "-";
}

// Every enabled enemy as "name:type:state:x", in slot order; "-" with none.
std::string GameEnemies() {
    const ActionScreen* game = FindScreen<ActionScreen>();
    // The manager itself is reachable only through the concrete part, hence the cast. It gives
    // null for a missing part and for one of another type, and both read "none".
    auto* part = game != nullptr ? dynamic_cast<EnemyManagerPart*>(game->Enemies()) : nullptr;
    if (part == nullptr) {
        return "none";
    }
    std::string enemies;
    for (int32_t slot = 0; slot < EnemyObjectManager::kSlotCount; ++slot) {
        const EnemyObject* enemy = part->Manager().Slot(slot);
        // Slots may be empty, so the pointer is tested before the enemy is asked. Skipped slots
        // leave no gap in the text, so an entry's place in the list is not its slot number.
        if (enemy == nullptr || !enemy->IsEnable()) {
            continue;
        }
        enemies += (enemies.empty() ? "" : ",") + std::string(enemy->Name()) + ":" +
                   std::to_string(enemy->GetType()) + ":" + EnemyState(*enemy) + ":" +
                   Fixed(enemy->Position().x, 1);
    }
    return enemies.empty() ? "-" : enemies;
}

// The indexes of the set game flags, e.g. "0,100,405"; "-" with none.
std::string GameFlags() {
    ActionScreen* game = FindScreen<ActionScreen>();
    if (game == nullptr) {
        return "none";
    }
    std::string flags;
    const auto& all = game->GameFlags();
    for (size_t flag = 0; flag < all.size(); ++flag) {
        // Any value other than 0 counts as set, and the value itself is not shown.
        if (all[flag] != 0) {
            flags += (flags.empty() ? "" : ",") + std::to_string(flag);
        }
    }
    return flags.empty() ? "-" : flags;
}

// What the item menu holds: "slots/key items/documents", each a comma list of item ids
// (the slots in order, -1 empty; the key items and documents that are had), e.g.
// "0,1,-1,-1,-1,-1,-1,-1/16/48".
std::string GameInventory() {
    const ActionScreen* game = FindScreen<ActionScreen>();
    const ItemMenuLink* menu = game != nullptr ? game->ItemMenu() : nullptr;
    if (menu == nullptr) {
        return "none";
    }
    // The menu writes its contents into a local save object, the way it would for a real save, and
    // the text is built from that copy.
    GameSaveData data;
    menu->StoreSave(data);
    std::string slots;
    for (const int32_t item : data.itemSlots) {
        slots += (slots.empty() ? "" : ",") + std::to_string(item);
    }
    // Turns an array of flags into item ids: the flag at index i stands for the id first + i. With
    // first at 16, the flags 1, 0, 1 give "16,18". An array with nothing set gives "-", so the
    // three parts around the slashes are never blank here.
    auto had = [](const auto& flags, int32_t first) {
        std::string ids;
        for (size_t i = 0; i < flags.size(); ++i) {
            if (flags[i] != 0) {
                ids += (ids.empty() ? "" : ",") + std::to_string(first + static_cast<int32_t>(i));
            }
        }
        return ids.empty() ? std::string("-") : ids;
    };
    return slots + "/" + had(data.keyItemFlags, item_ids::kKeyItemFirst) + "/" +
           had(data.documentFlags, item_ids::kDocumentFirst);
}

// "closed", or "open:PAGE" (0 items, 1 key items, 2 documents, 3 the map) while the item
// menu shows.
std::string GameItemMenu() {
    const ActionScreen* game = FindScreen<ActionScreen>();
    // The dialog belongs to the concrete ItemMenuPart, so the link has to be cast first; a null
    // link or another kind of menu gives "none".
    const auto* menu =
        game != nullptr ? dynamic_cast<const ItemMenuPart*>(game->ItemMenu()) : nullptr;
    if (menu == nullptr) {
        return "none";
    }
    const ItemDialog& dialog = menu->Dialog();
    // The page is given only for an open dialog; for a closed one, the page it last had would look
    // like something on screen.
    return dialog.IsOpen() ? "open:" + std::to_string(dialog.GetPage()) : "closed";
}

// The message window: "open" or "closed".
std::string GameMessage() {
    const ActionScreen* game = FindScreen<ActionScreen>();
    if (game == nullptr) {
        return "none";
    }
    return game->IsMessageOpen() ? "open" : "closed";
}

std::string StaffRollFrame() {
    const StaffRollScreen* roll = FindScreen<StaffRollScreen>();
    // A growing number here shows that the roll advances between two trace lines.
    return roll != nullptr ? std::to_string(roll->Frame()) : "none";
}

std::string ResultState() {
    const ResultScreen* result = FindScreen<ResultScreen>();
    return result != nullptr ? std::to_string(result->State()) : "none";
}

// "mode:state" of the save-slot screen (mode 0 load, 1 save).
std::string SaveSlotState() {
    const SaveSlotScreen* slots = FindScreen<SaveSlotScreen>();
    // The mode comes first because the same screen class serves both loading and saving, and the
    // state alone would not tell which of them is running.
    return slots != nullptr ? std::to_string(slots->Mode()) + ":" + std::to_string(slots->State())
                            : "none";
}

std::string LoaderQueueState() {
    // "busy" covers everything still in the queue, without telling which screen asked for it.
    return GetLoaderQueue().IsEmpty() ? "empty" : "busy";
}

std::string LoaderLastResult() {
    return std::to_string(GetLoaderQueue().GetLastResult());
}

// Both runs walk the rows in this order, so moving a row moves its place in the output. The third
// value marks a row for the per-frame trace; such a query is called once per frame and must leave
// the game as it found it. Names must hold no space or "=", since the trace separates its fields
// with them.
constexpr StateQuery kQueries[] = {
    {"graphic.ready", GraphicReady},
    {"graphic.programs", GraphicProgramCount},
    {"graphic.program_ids", GraphicProgramIds},
    {"random.next", RandomNext},
    {"clock.local_time", ClockLocalTime},
    {"ui.message_box_answer", MessageBoxAnswerState, true},
    {"screen.top", ScreenTop, true},
    {"screen.stack", ScreenStack, true},
    {"screen.layout", ScreenLayout, true},
    {"boot.state", BootState, true},
    {"boot.logo", BootLogo, true},
    {"title.rows", TitleRows, true},
    {"title.selection", TitleSelection, true},
    {"title.fade", TitleFade, true},
    {"title.chosen", TitleChosen, true},
    {"save.folder", SaveFolderState, true},
    {"areamap.loaded", AreaMapsLoaded, true},
    {"loader.queue", LoaderQueueState, true},
    {"loader.last_result", LoaderLastResult, true},
    {"menu.focus", MenuFocus, true},
    {"save.slots", SaveSlots, true},
    {"save.volumes", SaveVolumes, true},
    {"sound.bgm", SoundBgm, true},
    {"game.phase", GamePhase, true},
    {"game.script", GameScript, true},
    {"game.field", GameField, true},
    {"game.play_ms", GamePlayTime, true},
    {"game.player", GamePlayer, true},
    {"game.skip", GameSkip, true},
    {"game.condition", GameCondition, true},
    {"game.enemies", GameEnemies, true},
    {"game.flags", GameFlags, true},
    {"game.inventory", GameInventory, true},
    {"game.item_menu", GameItemMenu, true},
    {"game.message", GameMessage, true},
    {"saveslots.state", SaveSlotState, true},
    {"staffroll.frame", StaffRollFrame, true},
    {"result.state", ResultState, true},
    // ---- Queries of further subsystems: one row each, here. ----
};

// Splits reading from writing: the values are taken while the screens still stand at the end of
// the last frame and are kept as text until Finish. If that frame never ends, lines_ stays empty
// and Finish writes nothing but still succeeds.
class StateReportRun final : public RunExtension {
public:
    StateReportRun(int64_t last_frame, std::ostream& out) : last_frame_(last_frame), out_(out) {}

    void FrameEnded(int64_t frame, bool) override {
        if (frame != last_frame_) {
            return;
        }
        lines_.clear();
        for (const StateQuery& query : kQueries) {
            lines_.push_back("state " + std::string(query.name) + "=" + query.read());
        }
    }

    // Written after the run, so the lines stand together whatever the game printed meanwhile.
    bool Finish(std::string&) override {
        for (const std::string& line : lines_) {
            out_ << line << "\n";
        }
        out_.flush();
        return true;
    }

private:
    int64_t last_frame_;
    // Held by reference, so the stream has to outlive this object.
    std::ostream& out_;
    std::vector<std::string> lines_;
};

// Keeps its file open from Start to Finish. The columns are the same on each line, as every traced
// row writes a value even when its screen is absent, so two traces can be compared line by line.
class StateTraceRun final : public RunExtension {
public:
    explicit StateTraceRun(std::filesystem::path path) : path_(std::move(path)) {}

    // Opened before the game enters its working folder: the path is the caller's.
    bool Start(platform::headless::HeadlessServices&, std::string& error) override {
        // An existing file is emptied, so the trace holds one run only.
        out_.open(path_, std::ios::trunc);
        if (!out_) {
            error = "cannot write " + path_.string();
            return false;
        }
        return true;
    }

    void FrameEnded(int64_t frame, bool) override {
        out_ << "frame=" << frame;
        for (const StateQuery& query : kQueries) {
            if (query.traced) {
                // One field per row: a value keeps no space.
                std::string value = query.read();
                // Needed for real values: a screen class in an unnamed namespace has "(anonymous
                // namespace)" in its name, which becomes "(anonymous_namespace)" and so stays a
                // single field.
                std::replace(value.begin(), value.end(), ' ', '_');
                out_ << ' ' << query.name << '=' << value;
            }
        }
        out_ << '\n';
    }

    bool Finish(std::string& error) override {
        // Closing flushes what is still buffered, and the stream keeps its error from any earlier
        // write. The one test after it therefore covers the whole trace, including a disk that
        // filled up halfway.
        out_.close();
        if (!out_) {
            error = "cannot finish " + path_.string();
            return false;
        }
        return true;
    }

private:
    std::filesystem::path path_;
    std::ofstream out_;
};

}  // namespace

// Gives the class name of the screen's dynamic type, with its namespaces, so a new screen class
// needs no entry in a table. Renaming or moving a class changes the text in the reports.
std::string ScreenName(const ScreenBase* screen) {
    if (screen == nullptr) {
        // Has to come before typeid, which throws std::bad_typeid for a dereferenced null pointer
        // to a polymorphic type.
        return "none";
    }
    const char* mangled = typeid(*screen).name();
    int status = 0;
    // __cxa_demangle returns a buffer from malloc, so the pointer frees it with std::free instead
    // of delete. The return below copies the characters into a std::string before that happens,
    // and falls back on the mangled name when demangling fails.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return status == 0 && demangled ? demangled.get() : mangled;
}

std::unique_ptr<RunExtension> MakeStateTraceRun(const HeadlessOptions& options) {
    if (options.state_trace.empty()) {
        return nullptr;
    }
    // Made absolute now, against the current folder, so that a later change of folder does not
    // move the file.
    return std::make_unique<StateTraceRun>(std::filesystem::absolute(options.state_trace));
}

std::unique_ptr<RunExtension> MakeStateReportRun(const HeadlessOptions& options,
                                                 std::ostream& out) {
    if (!options.print_state) {
        return nullptr;
    }
    // Frames count from 0, so a run of 100 frames is read at the end of frame 99.
    return std::make_unique<StateReportRun>(options.frames - 1, out);
}

}  // namespace headless
