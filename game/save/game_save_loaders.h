#pragma once

// The loader nodes that carry the in-game screen's script and save work to the task worker.
//
// The worker never touches the live game: a save is built on the game thread (while a field
// change holds the game) and handed to the save node as a copy, and a save load only fills a
// stage that the game thread applies once the node has run. So the game thread may go on
// reading its own state (the play time among it) while the worker reads or writes the disk.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "game/save/game_save_image.h"
#include "game/script/script_value.h"
#include "runtime/loader_queue.h"

class Interpreter;

// The shared save-data record as the in-game screen uses it; the menus implement it over
// their record. Called on the worker, while the game thread leaves the record alone.
class GameSaveRecord {
public:
    virtual ~GameSaveRecord() = default;
    // Where the save of a slot (0 to 10) is kept.
    virtual std::u16string GameSavePath(int32_t slot) const = 0;
    // Stores the summary of a slot whose save is now on the disk; slot 10's is stamped as
    // filled without a date.
    virtual void StoreSlotSummary(int32_t slot, const GameSaveSummary& summary) = 0;
    // Writes the slot list; its result code.
    virtual int32_t WriteSlotList() = 0;
    // The pause that follows every save write and every save read that succeeded.
    virtual void PauseAfterSaveAccess() = 0;
};

// Loads a field script and starts its "Init" with the argument. Always succeeds as a node: a
// script that cannot be read leaves the interpreter without functions, so nothing starts.
class ScriptLoader : public TlLoaderNode {
public:
    static constexpr const char* kEntryFunction = "Init";

    // Null argument: empty.
    ScriptLoader(Interpreter* interpreter, const char* fileName, const char* argument = nullptr);

    void Execute() override;

    const char* FileName() const { return fileName_.Text(); }
    const char* Argument() const { return argument_.Text(); }

private:
    Interpreter* interpreter_;
    ScriptValue fileName_;
    ScriptValue argument_;
    uint8_t start_ = 1;
};

// What a save load read, waiting for the game thread.
struct GameSaveStage {
    static constexpr int32_t kPending = -1;

    // kPending until the node ran, then its result code (0: `data` and `image` hold the save).
    std::atomic<int32_t> result{kPending};
    GameSaveImage image{};
    GameSaveData data;
};

// Reads the save of a slot into a stage: slots 0 to 99 from the record's save files, 100 and
// above (and negative slots, compared unsigned) the event save "event<slot - 100>". A read
// that fails is the node's result, so it ends the loader pass.
class GameSaveLoadLoader : public TlLoaderNode {
public:
    static constexpr uint32_t kFirstEventSlot = 100;

    GameSaveLoadLoader(GameSaveRecord* record, int32_t slot, std::shared_ptr<GameSaveStage> stage);

    int32_t GetResult() const override { return result_; }
    void Execute() override;

    // The event-archive entry of an event slot.
    static std::u16string EventEntryName(int32_t slot);
    int32_t GetSlot() const { return slot_; }

private:
    GameSaveRecord* record_;
    int32_t slot_;
    std::shared_ptr<GameSaveStage> stage_;
    int32_t result_ = 0;
};

// Writes the continue save built on the game thread. Only once the image is on the disk is
// the slot's summary stored and, when asked, the slot list written; a failed write keeps the
// old save, the old summary and the old slot list. Always succeeds as a node, so that the
// field change behind it goes on.
class GameSaveSaveLoader : public TlLoaderNode {
public:
    static constexpr int32_t kContinueSlot = 10;

    GameSaveSaveLoader(GameSaveRecord* record, const GameSaveImage& image,
                       const GameSaveSummary& summary, bool writeSlotList,
                       int32_t slot = kContinueSlot);

    void Execute() override;

    // The result code of the image write (0 before the node ran).
    int32_t GetWriteResult() const { return writeResult_; }
    int32_t GetSlot() const { return slot_; }
    bool WritesSlotList() const { return writeSlotList_ != 0; }
    const GameSaveImage& Image() const { return image_; }

private:
    GameSaveRecord* record_;
    GameSaveImage image_;
    GameSaveSummary summary_;
    uint8_t writeSlotList_;
    int32_t slot_;
    int32_t writeResult_ = 0;
};
