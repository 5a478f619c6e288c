/*
 * Stands in for the game around an in-game screen, so that a test can set what the screen sees and
 * read back what it did. The fakes hold plain public fields and text logs instead of behaviour; a
 * test reads and writes these directly. A test first writes the archives its scripts and event
 * saves come from, then calls Start, which gives the fakes to a new screen and keeps raw pointers
 * to them, and then steps it with Frame. Each batch of loaders the screen submits is noted as text
 * on the way to the real queue, with field loads swapped for stubs.
 */
#pragma once

// Fakes of the in-game screen's links, and a harness that runs an ActionScreen through its
// real screen system and loader queue on the test thread: the queue is pumped between
// frames, so everything a frame queues has run before the next one.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "game/actors/action_object.h"
#include "game/actors/animation_assistant.h"
#include "game/field/field_loaders.h"
#include "game/ingame/action_screen.h"
#include "game/save/game_save_file.h"
#include "game/save/game_save_loaders.h"
#include "runtime/archive_directory_manager.h"
#include "runtime/input_state.h"
#include "runtime/loader_queue.h"
#include "runtime/memory.h"
#include "tests/support/temp_dir.h"
#include "tools/osc/osc_builder.h"
#include "tools/pack/archive_writer.h"
#include "ui/screen_system.h"

namespace ingametest {

namespace fs = std::filesystem;

// An animation part that records what it was told.
class FakeAnimation : public AnimationAssistant {
public:
    // Only this call changes the name GetAnimeName reports; the next, switch and stop calls below
    // are logged and leave it alone. PlayAnime("walk", 1) logs "play walk 1" and makes "walk"
    // current.
    void PlayAnime(const char* name, int32_t loop) override {
        log.push_back("play " + std::string(name) + " " + std::to_string(loop));
        current = name;
    }
    void PlayAnimeNext(const char* name, int32_t loop) override {
        log.push_back("next " + std::string(name) + " " + std::to_string(loop));
    }
    void PlayAnimeSwitch(const char* first, const char* second) override {
        log.push_back("switch " + std::string(first) + "," + second);
    }
    void PlayAnimeStop(const char* first, const char* second) override {
        log.push_back("stop " + std::string(first) + "," + second);
    }
    int32_t GetFrameCount() const override { return frameCount; }
    // Points into current, so the pointer is good only until the next PlayAnime changes that
    // string.
    const char* GetAnimeName() const override { return current.c_str(); }
    // There is no playback here, so code that waits for an animation to end sees it ended at once.
    // frameCount likewise moves only when a test sets it.
    bool IsStopped() const override { return true; }
    bool GetDir() const override { return facing; }
    void SetDir(bool value) override { facing = value; }

    std::vector<std::string> log;
    std::string current;
    int32_t frameCount = 0;
    bool facing = false;
};

// An object of the object manager with a position and an update hook.
class FakeObject : public ActionObjectBase {
public:
    // The count goes up before the hook runs, so a hook that reads updates sees the present call
    // included: 1 on the first.
    void Update(DrawList&, CameraManager&) override {
        ++updates;
        if (onUpdate) {
            onUpdate();
        }
    }
    bool IsEnable() const override { return enabled; }
    void SetEnable(bool enable) override { enabled = enable; }
    const Vector3* GetPosition() const override { return &position; }

    Vector3 position{0, 0, 0};
    bool enabled = true;
    int updates = 0;
    std::function<void()> onUpdate;
};

class FakePlayer : public PlayerLink {
public:
    ActionObjectBase& Object() override { return object; }
    AnimationAssistant& Animation() override { return animation; }
    // Writes through to the fake object, so Object().GetPosition(), the camera points and the lamp
    // position all follow from this one value.
    void SetPosition(const Vector3& position) override {
        object.position = position;
        log.push_back("place");
    }
    // Records the request and switches the mode, but nothing here walks. To finish the walk a test
    // has to set object.position and mode itself.
    void StartScriptWalk(const Vector3& target, float speed) override {
        walkTarget = target;
        walkSpeed = speed;
        mode = kModeScriptWalk;
        log.push_back("walk");
    }
    void Relocate(CameraManager&) override { log.push_back("relocate"); }
    void OnFieldReset() override { ++fieldResets; }
    int32_t GetMode() const override { return mode; }
    void SetMode(int32_t value) override { mode = value; }
    void SetLight(bool on) override { lampOn = on; }
    bool IsLampOn() const override { return lampOn; }
    bool IsLampDisabled() const override { return lampDisabled; }
    void SetLampDisabled(bool disabled) override { lampDisabled = disabled; }
    void SetLampCarried(bool carried) override { lampCarried = carried; }
    void SetShadowShown(bool shown) override { shadowShown = shown; }
    void RestoreAll() override { ++restores; }
    int32_t HorizontalInput() const override { return horizontalInput; }
    void PlayAnimeIndex(int32_t index) override { animeIndex = index; }
    bool GetControlLock() const override { return controlLock; }
    void SetControlLock(bool lock) override { controlLock = lock; }
    void SetTriggerName(const char* function) override { triggerName = function; }
    // Limits x from above and nothing else: with clampX at 50 a point at x 80 comes back at 50,
    // while one at -80 is unchanged. The large default leaves ordinary points as they are.
    Vector3 ClampCameraPoint(const Vector3& point) const override {
        Vector3 p = point;
        p.x = p.x > clampX ? clampX : p.x;
        return p;
    }
    Vector3 LookAtPoint() const override {
        return {object.position.x, object.position.y + 15, object.position.z};
    }
    // Offsets are fixed, so expected camera values can be worked out by hand: a player at the
    // origin gives an eye at (0, 21, -66) and a look-at point at (0, 15, 0).
    Vector3 EyePoint() const override {
        return {object.position.x, object.position.y + 21, object.position.z - 66};
    }
    void Input() override { ++inputs; }
    void UpdateCondition() override { ++conditionUpdates; }
    void SetMenuPending(bool pending) override { menuPending = pending; }
    void SetMenuAllowed(bool allowed) override { menuAllowed = allowed; }
    void SetAlert(bool value) override { alert = value; }
    Vector3 LampPosition() const override { return object.position; }
    Vector3 LampDirection() const override { return {1, 0, 0}; }
    float LampIntensity() const override { return 1.0f; }
    // The block is kept apart from the live fields: changing lampOn, for instance, does not alter
    // what is saved, and RestoreSave does not touch lampOn.
    PlayerSaveBlock SaveBlock() const override { return block; }
    void RestoreSave(const PlayerSaveBlock& saved) override { block = saved; }

    FakeObject object;
    FakeAnimation animation;
    std::vector<std::string> log;
    Vector3 walkTarget{0, 0, 0};
    float walkSpeed = 0.0f;
    int32_t mode = 0;
    bool lampOn = true;
    bool lampDisabled = false;
    bool lampCarried = true;
    bool shadowShown = true;
    int restores = 0;
    int fieldResets = 0;
    int32_t horizontalInput = 0;
    int32_t animeIndex = -1;
    bool controlLock = false;
    std::string triggerName;
    float clampX = 1.0e9f;
    int inputs = 0;
    int conditionUpdates = 0;
    bool menuPending = false;
    bool menuAllowed = true;
    bool alert = false;
    PlayerSaveBlock block{true, true, false, 1000, 20000};
};

class FakeEnemy : public EnemyLink {
public:
    ActionObjectBase& Object() override { return object; }
    AnimationAssistant& Animation() override { return animation; }
    void Warp(const Vector3& point) override {
        object.position = point;
        log.push_back("warp");
    }
    // Unlike Warp this also sets home and leaves no log entry, so a test tells the two apart by
    // the log.
    void PlaceHome(const Vector3& point) override {
        object.position = point;
        home = point;
    }
    void StartMove(float speed, const Vector3& target) override {
        moveSpeed = speed;
        moveTarget = target;
        log.push_back("move");
    }
    void StartRotate(const Vector3& delta, int32_t steps) override {
        rotation = delta;
        rotationSteps = steps;
    }
    void StartColor(const float c[4], int32_t steps) override {
        // The size is taken from the member array, because the parameter c is really a pointer and
        // its sizeof would be that of a pointer. The caller must pass four floats.
        std::memcpy(colour, c, sizeof colour);
        colourSteps = steps;
    }
    void SetState(int32_t value) override { state = value; }
    void SetShadowScale(float scale) override { shadowScale = scale; }
    void SetHookName(int32_t index, const char* function) override { hooks[index] = function; }

    std::string name;
    int32_t type = 0;
    FakeObject object;
    FakeAnimation animation;
    std::vector<std::string> log;
    Vector3 home{0, 0, 0};
    float moveSpeed = 0.0f;
    Vector3 moveTarget{0, 0, 0};
    Vector3 rotation{0, 0, 0};
    int32_t rotationSteps = 0;
    float colour[4] = {1, 1, 1, 1};
    int32_t colourSteps = 0;
    int32_t state = 0;
    float shadowScale = 1.0f;
    std::map<int32_t, std::string> hooks;
};

class FakeEnemies : public EnemyManagerLink {
public:
    // Searches in order of creation, so the oldest enemy wins if two share a name; CreateEnemy
    // does not refuse duplicates.
    EnemyLink* Find(const char* name) override {
        for (auto& enemy : enemies) {
            if (enemy->name == name) {
                return enemy.get();
            }
        }
        return nullptr;
    }
    EnemyLink* CreateEnemy(int32_t type, const char* name) override {
        // Types 0 to 4 are accepted and at most eight enemies live at a time; otherwise the caller
        // gets null and nothing is added.
        if (type < 0 || type > 4 || enemies.size() >= 8) {
            return nullptr;
        }
        auto enemy = std::make_unique<FakeEnemy>();
        enemy->name = name;
        enemy->type = type;
        enemies.push_back(std::move(enemy));
        // The enemy stays owned by the list. Because each one sits behind its own unique_ptr,
        // growth of the vector does not move it, and the returned pointer holds until that enemy
        // is deleted.
        return enemies.back().get();
    }
    void DeleteEnemy(const char* name) override {
        // Removes every enemy of that name, where Find would return just the first; an unknown
        // name changes nothing.
        std::erase_if(enemies, [&](const auto& e) { return e->name == name; });
    }
    void DeleteAll() override {
        ++deleteAlls;
        // The log is optional. Pointing it at another fake's log, such as the player's, puts both
        // into one list, so a test can check whether the enemies went before or after a "place".
        if (log != nullptr) {
            log->push_back("enemies deleted");
        }
        enemies.clear();
    }
    void FrameStep() override { ++frameSteps; }
    // The downcast holds because the list contains nothing but FakeEnemy objects; a null from Find
    // stays null.
    FakeEnemy* Get(const char* name) { return static_cast<FakeEnemy*>(Find(name)); }

    std::vector<std::unique_ptr<FakeEnemy>> enemies;
    int deleteAlls = 0;
    int frameSteps = 0;
    std::vector<std::string>* log = nullptr;
};

class FakeFieldObject : public FieldObjectLink {
public:
    ActionObjectBase& Object() override { return object; }
    AnimationAssistant& Animation() override { return animation; }
    void SetPosition(const Vector3& position) override { object.position = position; }
    void SetMoveTarget(float speed, const Vector3& target) override {
        moveSpeed = speed;
        moveTarget = target;
    }
    void AddRotation(const Vector3& delta, int32_t frames) override {
        rotation = delta;
        rotationFrames = frames;
    }
    void SetColorTo(const float c[4], int32_t frames) override {
        std::memcpy(colour, c, sizeof colour);
        colourFrames = frames;
    }
    void SetShadowScale(float scale) override { shadowScale = scale; }

    FakeObject object;
    FakeAnimation animation;
    float moveSpeed = 0.0f;
    Vector3 moveTarget{0, 0, 0};
    Vector3 rotation{0, 0, 0};
    int32_t rotationFrames = 0;
    float colour[4] = {1, 1, 1, 1};
    int32_t colourFrames = 0;
    float shadowScale = 0.0f;
};

class FakeFieldObjects : public FieldObjectsLink {
public:
    FieldObjectLink* Find(const char* name) override {
        // Uses find rather than the index operator, which would insert an empty entry for an
        // unknown name. Objects exist only if a test has put them into the map.
        auto it = objects.find(name);
        return it != objects.end() ? it->second.get() : nullptr;
    }
    std::map<std::string, std::unique_ptr<FakeFieldObject>> objects;
};

class FakeItemMenu : public ItemMenuLink {
public:
    bool IsOpen() const override { return open; }
    float Openness() const override { return open ? 1.0f : 0.0f; }
    void Input() override {}
    void Update(bool) override { ++updates; }
    void MoveRoomMarker(int32_t room) override {
        markers.push_back("move " + std::to_string(room));
    }
    void PlaceRoomMarker(int32_t room) override {
        markers.push_back("place " + std::to_string(room));
    }
    int32_t CompletionPercent() const override { return 42; }
    // Carried items fill the first empty slot; key items and documents are flags.
    bool GetItem(int32_t id, bool show) override {
        // Logged before the slots are looked at, so a refused item shows up in the log as well;
        // the return value tells whether it was taken.
        log.push_back("get " + std::to_string(id) + (show ? " show" : ""));
        // Ids below 16 take up a slot each, and duplicates are allowed: with the starting slots,
        // item 5 lands in slot 1 beside the 2 in slot 0. With all six slots full the result is
        // false.
        if (id < 16) {
            for (int i = 0; i < kSlotCount; ++i) {
                if (slots[size_t(i)] == -1) {
                    slots[size_t(i)] = id;
                    return true;
                }
            }
            return false;
        }
        // Flags start at id 16, so id 16 is entry 0 and id 111 is entry 95, the last. The index is
        // not checked, so ids must stay at or below 111.
        flags[size_t(id - 16)] = true;
        return true;
    }
    bool LostItem(int32_t id) override {
        log.push_back("lost " + std::to_string(id));
        // Losing a flag item reports true even if it was not held. A carried item gives true only
        // when a slot had it, and just the first copy goes.
        if (id >= 16) {
            flags[size_t(id - 16)] = false;
            return true;
        }
        for (int i = 0; i < kSlotCount; ++i) {
            if (slots[size_t(i)] == id) {
                slots[size_t(i)] = -1;
                return true;
            }
        }
        return false;
    }
    bool IsHaveItem(int32_t id) const override {
        if (id >= 16) {
            return flags[size_t(id - 16)];
        }
        // The search ends after the six usable slots, so an id in the last two array entries does
        // not count as held.
        return std::find(slots.begin(), slots.begin() + kSlotCount, id) !=
               slots.begin() + kSlotCount;
    }
    int32_t FreeSlotCount() const override {
        return int32_t(std::count(slots.begin(), slots.begin() + kSlotCount, -1));
    }
    void UseItem(int32_t id) override { log.push_back("use " + std::to_string(id)); }
    // Copies the whole array of eight, unused entries included. The flags take no part in either
    // direction: saving does not write them and restoring leaves them as they were.
    void StoreSave(GameSaveData& data) const override { data.itemSlots = slots; }
    void RestoreSave(const GameSaveData& data) override { slots = data.itemSlots; }

    static constexpr int kSlotCount = 6;

    bool open = false;
    int updates = 0;
    std::vector<std::string> markers;
    std::array<int32_t, 8> slots = {2, -1, -1, -1, -1, -1, -1, -1};
    // Key items 16 to 47, then documents 48 to 111.
    std::array<bool, 96> flags{};
    std::vector<std::string> log;
};

class FakeEffects : public EffectsLink {
public:
    void Spawn(int32_t type, const Vector3& point) override { spawned.push_back({type, point}); }
    struct Spawned {
        int32_t type;
        Vector3 at;
    };
    std::vector<Spawned> spawned;
};

class FakeAreaMap : public AreaMapLink {
public:
    // Forgets the visits and the current room but keeps rooms, the name table a test filled in.
    void Reset() override {
        flags.fill(false);
        current = kNoRoom;
    }
    int32_t FindRoom(const char* scriptName) const override {
        auto it = rooms.find(scriptName);
        return it != rooms.end() ? it->second : kNoRoom;
    }
    int32_t CurrentRoom() const override { return current; }
    void SetCurrentRoom(int32_t room) override {
        current = room;
        // Entering a room also marks it visited. A negative room, meaning none, becomes current
        // without touching the flags, as it would be no valid index.
        if (room >= 0) {
            flags[static_cast<size_t>(room)] = true;
        }
    }
    // Ten rooms share a map: rooms 0 to 9 give 0 and room 37 gives 3. The negative case needs its
    // own answer, since integer division would turn -1 / 10 into 0, a real map.
    int32_t MapIndexOf(int32_t room) const override { return room < 0 ? -1 : room / 10; }
    // A room outside the 256 throws: callers keep to them.
    bool RoomFlag(int32_t room) const override { return flags.at(static_cast<size_t>(room)); }
    void SetRoomFlag(int32_t room, bool visited) override {
        flags.at(static_cast<size_t>(room)) = visited;
    }

    std::map<std::string, int32_t> rooms;
    std::array<bool, 256> flags{};
    int32_t current = kNoRoom;
};

class FakeMessage : public MessageTextLink {
public:
    // A new text starts typing from zero. With the default length of 3 it is complete after the
    // third Update; a test changes length to make it take more or fewer frames.
    void SetText(int32_t textId, Interpreter*) override {
        shown = textId;
        typed = 0;
    }
    // Each call types one step whether or not advance is set; advance is merely counted and does
    // not hurry the text.
    void Update(bool advance) override {
        ++typed;
        if (advance) {
            ++advances;
        }
    }
    bool IsComplete() const override { return typed >= length; }
    int32_t CurrentSValue() const override { return sValue; }

    int32_t shown = -1;
    int32_t typed = 0;
    int32_t length = 3;
    int advances = 0;
    int32_t sValue = -1;
};

class FakeGameOver : public GameOverAnimationLink {
public:
    void Play(const char* name) override { played = name; }
    void Advance() override { ++frame; }
    // Stays true once reached, here after the third Advance. Play does not rewind frame, so a test
    // that plays twice resets it by hand.
    bool AtLastFrame() const override { return frame >= lastFrame; }

    std::string played;
    int32_t frame = 0;
    int32_t lastFrame = 3;
};

// A screen that only records that it was pushed.
class MarkerScreen : public ScreenBase {
public:
    MarkerScreen(ScreenSystem* system, std::string what, std::vector<std::string>* log)
        : ScreenBase(system), what_(std::move(what)), log_(log) {
        // Noted on construction, so the list gives the order in which the flow made its screens.
        // The list belongs to the flow, which has to outlive them.
        log_->push_back(what_);
    }
    void Load() override { ready = 1; }
    void OnLoaded() override { ClearLoaded(); }

private:
    std::string what_;
    std::vector<std::string>* log_;
};

class FakeFlow : public ActionScreenFlow {
public:
    // Each New method returns a fresh screen and keeps no pointer to it, so it is the caller's to
    // push. The texts carry the arguments: ending 2 after 60000 ms at 42 percent reads "result 2
    // 60000 42".
    explicit FakeFlow(ScreenSystem* system) : system_(system) {}
    ScreenBase* NewTitleScreen() override { return new MarkerScreen(system_, "title", &pushed); }
    ScreenBase* NewPauseScreen(ActionScreen&, bool saveAllowed) override {
        return new MarkerScreen(system_, saveAllowed ? "pause save" : "pause", &pushed);
    }
    ScreenBase* NewResultScreen(int32_t ending, uint32_t playMs, int32_t percent) override {
        return new MarkerScreen(system_,
                                "result " + std::to_string(ending) + " " + std::to_string(playMs) +
                                    " " + std::to_string(percent),
                                &pushed);
    }
    ScreenBase* NewStaffRollScreen(ActionScreen&) override {
        return new MarkerScreen(system_, "staff roll", &pushed);
    }

    std::vector<std::string> pushed;

private:
    ScreenSystem* system_;
};

class FakeSaveRecord : public GameSaveRecord {
public:
    explicit FakeSaveRecord(fs::path folder) : folder_(std::move(folder)) {}
    std::u16string GameSavePath(int32_t slot) const override {
        const std::string path = (folder_ / ("game" + std::to_string(slot))).string();
        // Widens the path one char at a time, which is right for ASCII only, so the folder's path
        // must be plain ASCII. Slot 3 gives "game3" in that folder.
        return std::u16string(path.begin(), path.end());
    }
    void StoreSlotSummary(int32_t slot, const GameSaveSummary& summary) override {
        summaries[slot] = summary;
    }
    int32_t WriteSlotList() override {
        ++slotListWrites;
        return 0;
    }
    void PauseAfterSaveAccess() override {}

    std::map<int32_t, GameSaveSummary> summaries;
    int slotListWrites = 0;

private:
    fs::path folder_;
};

// Stands in for a field load: succeeds without reading anything.
class FieldLoadStub : public TlLoaderNode {
public:
    FieldLoadStub(std::string field, std::string package)
        : field(std::move(field)), package(std::move(package)) {}
    std::string field;
    std::string package;
};

// What one node of a submitted batch was.
std::string Describe(const TlLoaderNode* node);

// The screen with its batches recorded; field loads are replaced by stubs.
class RecordingScreen : public ActionScreen {
public:
    using ActionScreen::ActionScreen;

    // Where the batches are recorded: the harness's list, which outlives the screen.
    std::vector<std::vector<std::string>>* batches = nullptr;
    bool stubFieldLoads = true;

protected:
    void SubmitBatch(std::vector<TlLoaderNode*> batch) override {
        std::vector<std::string> described;
        // Taken by reference to the pointer, so that assigning a stub below changes the batch
        // itself and its length and order stay the same.
        for (TlLoaderNode*& node : batch) {
            // Described before any swap, so the record names the field load the screen asked for
            // and not the stub.
            described.push_back(Describe(node));
            if (auto* field = dynamic_cast<ActionFieldLoader*>(node); field && stubFieldLoads) {
                // The stub copies both names out of the loader before the loader is deleted; the
                // other way round would read freed memory.
                TlLoaderNode* stub = new FieldLoadStub(field->FieldName(), field->PackageName());
                delete node;
                node = stub;
            }
        }
        if (batches != nullptr) {
            batches->push_back(described);
        }
        ActionScreen::SubmitBatch(std::move(batch));
    }
};

// Tries the loaders whose arguments matter first, giving texts such as "save write 2 list", and
// falls back on the bare class name. The node must not be null, as typeid looks through it.
inline std::string Describe(const TlLoaderNode* node) {
    if (auto* script = dynamic_cast<const ScriptLoader*>(node)) {
        return std::string("script ") + script->FileName() + " " + script->Argument();
    }
    if (auto* load = dynamic_cast<const GameSaveLoadLoader*>(node)) {
        return "save load " + std::to_string(load->GetSlot());
    }
    if (auto* save = dynamic_cast<const GameSaveSaveLoader*>(node)) {
        return "save write " + std::to_string(save->GetSlot()) +
               (save->WritesSlotList() ? " list" : "");
    }
    if (auto* field = dynamic_cast<const ActionFieldLoader*>(node)) {
        return std::string("field ") + field->FieldName() + " " + field->PackageName();
    }
    const std::string name = typeid(*node).name();
    // Mangled names carry their length first: "14TlShapeLoader" reads "TlShapeLoader".
    size_t at = 0;
    // Strips leading digits only. A name that starts with a letter, as that of a class in a
    // namespace does in this mangling, comes back whole.
    while (at < name.size() && name[at] >= '0' && name[at] <= '9') {
        ++at;
    }
    return name.substr(at);
}

// A working folder with "data" and the script archive, a screen system, and the parts.
class InGameHarness : public ::testing::Test {
protected:
    // Runs once before the first fixture of the suite is constructed, which matters because the
    // constructor takes the main pool.
    static void SetUpTestSuite() { ASSERT_TRUE(InitializeMemoryPools(kDefaultMemoryPoolSizes)); }
    static void TearDownTestSuite() { FinalizeMemoryPools(); }

    // Members are built in the order they are declared, not as listed here: dir_ comes before
    // record, which needs its path, and system before flow. The old working folder is read before
    // the body changes it. On the way out dir_ goes last, once the destructor has restored that
    // folder.
    InGameHarness() : previous_(fs::current_path()), record(dir_.path() / "data"), flow(&system) {
        fs::create_directories(dir_.path() / "resource");
        fs::create_directories(dir_.path() / "data");
        fs::current_path(dir_.path());
        system.Init(GetMemoryPool(MemoryPool::Main));
        // The pad state is global, so it is cleared at both ends of a test to keep a press from
        // leaking into the next one.
        g_padState.publishedPressed = 0;
    }
    ~InGameHarness() override {
        system.CloseAllScreens();
        system.Update();
        // A screen pushed in the last frame (a result or staff roll) only became active now.
        system.CloseAllScreens();
        system.Update();
        // Runs what closing the screens may have queued, and the Update after it lets the system
        // see the results. All this comes before ForgetPool, while the pools still exist.
        GetLoaderQueue().Pump();
        system.Update();
        system.ForgetPool();
        // The manager is a single shared object, so archives opened from this folder would
        // otherwise stay with it into the next test.
        CArchiveDirectionManager::GetInstance().Release();
        fs::current_path(previous_);
        g_padState.publishedPressed = 0;
    }

    // The script archive with the readable sources of the given scripts.
    void WriteScripts(const std::vector<std::pair<std::string, std::string>>& scripts) {
        ArchiveWriter writer;
        for (const auto& [name, readable] : scripts) {
            std::string osc;
            std::string error;
            // A failed assertion leaves only this helper, before the archive is written; the test
            // body goes on unless it checks for the failure.
            ASSERT_TRUE(osc::BuildOsc(readable, &osc, &error)) << error;
            const std::string entry = name + ".osc";
            ASSERT_TRUE(writer.Add(std::u16string(entry.begin(), entry.end()),
                                   std::vector<uint8_t>(osc.begin(), osc.end())));
        }
        WriteArchive("003", writer);
    }
    void WriteEventSaves(const std::vector<std::pair<std::u16string, GameSaveImage>>& saves) {
        ArchiveWriter writer;
        // Names go in exactly as given, whereas WriteScripts adds ".osc" to each of its own.
        for (const auto& [name, image] : saves) {
            ASSERT_TRUE(writer.Add(name, std::vector<uint8_t>(image.begin(), image.end())));
        }
        WriteArchive("004", writer);
    }
    void WriteArchive(const char* name, ArchiveWriter& writer) {
        std::vector<uint8_t> image;
        writer.Build(&image);
        // Opening truncates, so a second call with the same name replaces the whole archive: all
        // scripts a test needs must go into one WriteScripts call.
        std::ofstream out(dir_.path() / "resource" / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(image.data()),
                  static_cast<std::streamsize>(image.size()));
        // The file is closed first so that its bytes are on disk when the manager opens the folder
        // again; releasing it makes it drop the archives it had.
        out.close();
        CArchiveDirectionManager::GetInstance().Release();
        CArchiveDirectionManager::GetInstance().Initialize();
    }

    // Builds the screen with fakes for every link and pushes it.
    RecordingScreen* Start(const char* script, const char* argument, int32_t slot) {
        ActionScreen::Parts parts;
        auto playerPart = std::make_unique<FakePlayer>();
        auto enemiesPart = std::make_unique<FakeEnemies>();
        auto objectsPart = std::make_unique<FakeFieldObjects>();
        auto menuPart = std::make_unique<FakeItemMenu>();
        auto effectsPart = std::make_unique<FakeEffects>();
        auto mapPart = std::make_unique<FakeAreaMap>();
        auto messagePart = std::make_unique<FakeMessage>();
        auto gameOverPart = std::make_unique<FakeGameOver>();
        // The raw pointers are taken before the moves below, which leave the unique_ptrs empty.
        // From then on the fakes belong to the screen's parts, and these pointers are valid only
        // as long as those are.
        player = playerPart.get();
        enemies = enemiesPart.get();
        fieldObjects = objectsPart.get();
        itemMenu = menuPart.get();
        effects = effectsPart.get();
        areaMap = mapPart.get();
        message = messagePart.get();
        gameOver = gameOverPart.get();
        parts.player = std::move(playerPart);
        parts.enemies = std::move(enemiesPart);
        parts.fieldObjects = std::move(objectsPart);
        parts.itemMenu = std::move(menuPart);
        parts.effects = std::move(effectsPart);
        parts.areaMap = std::move(mapPart);
        parts.message = std::move(messagePart);
        parts.gameOver = std::move(gameOverPart);
        // The flow and the save record are lent by address and remain the harness's, so what they
        // recorded can still be read after the screen is gone.
        parts.flow = &flow;
        parts.saveRecord = &record;
        batches.clear();
        screen = new RecordingScreen(&system, script, argument, slot, std::move(parts));
        // Set before the push, so that batches submitted from then on are recorded.
        screen->batches = &batches;
        system.PushScreen(screen);
        return screen;
    }

    // One frame, then whatever it queued runs.
    void Frame() {
        // Loaders run after the update that queued them, so the screen can react to their results
        // in the next frame at the earliest.
        system.Update();
        GetLoaderQueue().Pump();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            Frame();
        }
    }
    // The pointer is compared before it is followed, so a screen that is no longer the active head
    // is not read. The result is also false while another screen is on top.
    bool ScreenAlive() const { return system.GetActiveHead() == screen && screen->alive != 0; }

    testsupport::TempDir dir_;
    fs::path previous_;
    ScreenSystem system;
    FakeSaveRecord record;
    FakeFlow flow;
    RecordingScreen* screen = nullptr;
    std::vector<std::vector<std::string>> batches;
    FakePlayer* player = nullptr;
    FakeEnemies* enemies = nullptr;
    FakeFieldObjects* fieldObjects = nullptr;
    FakeItemMenu* itemMenu = nullptr;
    FakeEffects* effects = nullptr;
    FakeAreaMap* areaMap = nullptr;
    FakeMessage* message = nullptr;
    FakeGameOver* gameOver = nullptr;
};

}  // namespace ingametest
