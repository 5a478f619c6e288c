#pragma once

// Shared by the script tests, the benchmark and the fuzz targets: a provider with a handful
// of commands, and loading readable source through the builder and the ".osc" parser.

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "game/script/interpreter.h"
#include "runtime/file_base.h"
#include "tools/osc/osc_builder.h"

namespace scripttest {

// Commands: Wait n (lasts n frames), Echo v (gives v), Note v (records v), Three (gives "3").
class FakeProvider : public Interpreter::ExFunctionManager {
public:
    enum Command : int32_t { kWait, kEcho, kNote, kThree, kCommandCount };

    FakeProvider() {
        Add("Wait", kWait, 1);
        Add("Echo", kEcho, 1);
        Add("Note", kNote, 1);
        Add("Three", kThree, 0);
    }

    const ScriptFunctionRecord* FindFunction(const char* name) override {
        const size_t length = std::strlen(name);
        for (const ScriptFunctionRecord& record : records_) {
            if (length < sizeof record.name && record.name[length] == '\0' &&
                std::memcmp(record.name, name, length) == 0) {
                return &record;
            }
        }
        return nullptr;
    }

    RunThread* CreateThread(const ScriptFunctionRecord& record) override {
        return new CommandThread(this, record.entry);
    }

    std::vector<std::string> notes;
    int liveThreads = 0;
    int commandRuns = 0;

private:
    class CommandThread : public RunThread {
    public:
        CommandThread(FakeProvider* owner, int32_t command) : owner_(owner), command_(command) {
            ++owner_->liveThreads;
        }
        ~CommandThread() override { --owner_->liveThreads; }

        void Run(int32_t) override {
            ++owner_->commandRuns;
            switch (command_) {
                case kWait:
                    if (!started_) {
                        started_ = true;
                        // Less than one frame lasts one.
                        framesLeft_ = std::max(Local(0).ToInt(), 1);
                    }
                    if (--framesLeft_ > 0) {
                        return;
                    }
                    break;
                case kEcho:
                    SetReturnValue(Local(0));
                    break;
                case kNote:
                    owner_->notes.emplace_back(Local(0).Text());
                    break;
                case kThree:
                    SetReturnValue(ScriptValue("3"));
                    break;
                default:
                    break;
            }
            End();
        }

    private:
        FakeProvider* owner_;
        int32_t command_;
        bool started_ = false;
        int32_t framesLeft_ = 0;
    };

    void Add(const char* name, int32_t id, int32_t count) {
        ScriptFunctionRecord record;
        std::strncpy(record.name, name, sizeof record.name - 1);
        record.entry = id;
        record.argumentCount = count;
        record.external = 1;
        records_.push_back(record);
    }

    std::vector<ScriptFunctionRecord> records_;
};

// Parses an ".osc" image held in memory.
inline bool ParseImage(Interpreter& interpreter, std::string_view image) {
    TlFileReader reader;
    reader.SetData(u"test.osc", const_cast<char*>(image.data()),
                   static_cast<uint32_t>(image.size()));
    const bool ok = interpreter.Parse(reader);
    reader.SetData(u"test.osc", nullptr, 0);
    return ok;
}

// Builds readable source with the script builder and parses the container.
inline bool LoadReadable(Interpreter& interpreter, std::string_view readable,
                         std::string* error = nullptr) {
    std::string image;
    if (!osc::BuildOsc(readable, &image, error)) {
        return false;
    }
    return ParseImage(interpreter, image);
}

}  // namespace scripttest
