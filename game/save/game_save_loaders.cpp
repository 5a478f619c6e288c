/*
 * Runs script starts, save loads and save writes as loader nodes. Each node keeps its inputs from
 * construction and does its work in Execute. A load hands its outcome to the game thread through
 * the shared stage, whose atomic result is written last; a write keeps its outcome in the node.
 */
#include "game/save/game_save_loaders.h"

#include <string>

#include "game/save/game_save_file.h"
#include "game/script/interpreter.h"
#include "runtime/file_base.h"

ScriptLoader::ScriptLoader(Interpreter* interpreter, const char* fileName, const char* argument)
    : interpreter_(interpreter), fileName_(fileName), argument_(argument) {}

void ScriptLoader::Execute() {
    if (interpreter_ == nullptr) {
        return;
    }
    interpreter_->Load(fileName_.Text());
    if (start_ != 0) {
        const char* const arguments[] = {argument_.Text()};
        // Start only appends a thread; the script's first tokens run in a later
        // Interpreter::Update.
        interpreter_->Start(kEntryFunction, arguments);
    }
}

GameSaveLoadLoader::GameSaveLoadLoader(GameSaveRecord* record, int32_t slot,
                                       std::shared_ptr<GameSaveStage> stage)
    : record_(record), slot_(slot), stage_(std::move(stage)) {}

std::u16string GameSaveLoadLoader::EventEntryName(int32_t slot) {
    // Widened first, because subtracting 100 from a very low negative slot would overflow 32 bits.
    // Slot 103 gives "event3", slot -1 gives "event-101".
    const std::string name = "event" + std::to_string(static_cast<int64_t>(slot) - 100);
    return std::u16string(name.begin(), name.end());
}

void GameSaveLoadLoader::Execute() {
    GameSaveImage image;
    if (static_cast<uint32_t>(slot_) < kFirstEventSlot) {
        if (record_ == nullptr) {
            result_ = kFileResultOther;
        } else {
            result_ = ReadGameSaveFile(record_->GameSavePath(slot_).c_str(), &image);
        }
    } else {
        result_ = ReadEventSaveEntry(EventEntryName(slot_).c_str(), &image);
    }
    GameSaveData data;
    if (result_ == 0) {
        result_ = ParseGameSaveImage(image, &data);
    }
    // The release store comes after both copies, so a thread that loads 0 with acquire order sees
    // the complete save. After a failure only the result changes.
    if (stage_ != nullptr) {
        if (result_ == 0) {
            stage_->image = image;
            stage_->data = data;
        }
        stage_->result.store(result_, std::memory_order_release);
    }
    if (result_ == 0 && record_ != nullptr) {
        record_->PauseAfterSaveAccess();
    }
}

GameSaveSaveLoader::GameSaveSaveLoader(GameSaveRecord* record, const GameSaveImage& image,
                                       const GameSaveSummary& summary, bool writeSlotList,
                                       int32_t slot)
    : record_(record),
      image_(image),
      summary_(summary),
      writeSlotList_(writeSlotList ? 1 : 0),
      slot_(slot) {}

void GameSaveSaveLoader::Execute() {
    if (record_ == nullptr) {
        writeResult_ = kFileResultOther;
        return;
    }
    writeResult_ = WriteGameSaveFile(record_->GameSavePath(slot_).c_str(), image_);
    if (writeResult_ == 0) {
        record_->StoreSlotSummary(slot_, summary_);
        // The slot list's own result is dropped; GetWriteResult speaks for the image alone.
        if (writeSlotList_ != 0) {
            record_->WriteSlotList();
        }
    }
    // Unlike the load node, this pauses after a failed write too.
    record_->PauseAfterSaveAccess();
}
