#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/script/run_thread.h"
#include "game/script/script_function_record.h"
#include "game/script/script_value.h"

class TlFileReader;

// The guards that keep a faulty script from hanging or exhausting the game.
enum class ScriptLimit : uint8_t {
    Tokens,           // a thread read its whole per-frame token budget
    Threads,          // no thread could be made: the thread limit is reached
    CallDepth,        // calls nested as children too deep
    ExpressionNodes,  // an expression kept growing
};

// One loaded event script: its source text and function table, the 32 globals #0..#31 and
// the running script threads. Threads are stepped one after another on the game thread by
// Update; commands that act on the game come from the provider.
class Interpreter {
public:
    // The game's commands, found by name after the script's own functions.
    class ExFunctionManager {
    public:
        // A record with the external flag 1, or null.
        virtual const ScriptFunctionRecord* FindFunction(const char* name) = 0;
        // A new thread whose Run carries out the command; the interpreter owns and deletes it.
        virtual RunThread* CreateThread(const ScriptFunctionRecord& record) = 0;
        virtual ~ExFunctionManager() = default;
    };

    static constexpr int kGlobalCount = 32;
    static constexpr int kGlobalsImageBytes = kGlobalCount * ScriptValue::kFieldBytes;
    // Script time every thread gets per frame.
    static constexpr int32_t kFrameMs = 33;
    // Tokens one Run of a thread may read before it gives up the frame (see SetStepLimit):
    // a hundred times what a busy event thread reads in a frame, and still only a fraction
    // of a frame's time for a thread caught in a loop that never waits.
    static constexpr int32_t kDefaultStepLimit = 1 << 16;
    // Script threads that may exist at once (see SetThreadLimit).
    static constexpr int32_t kDefaultThreadLimit = 1024;
    // Where the event scripts are stored, and the entry-name pattern of a script.
    static constexpr const char16_t* kArchivePath = u"resource/003";

    Interpreter();
    virtual ~Interpreter();
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    // Frees the source and the function table and deletes every thread; the globals stay.
    // Never from inside Update (a command that replaces the script queues a loader instead).
    void Clear();
    // Reads "<name>.osc" (name in code page 932) from the script archive and parses it.
    // False, with no function loaded, when the entry cannot be read or is malformed.
    bool Load(const char* name);
    // Replaces the program with the ".osc" image held by the reader. False, with no function
    // loaded, for a malformed image.
    bool Parse(TlFileReader& reader);
    // Replaces the program with the given source and table after the same checks as Parse.
    bool SetProgram(std::string_view source, std::vector<ScriptFunctionRecord> functions);

    // The script's own table first, then the provider; null when neither has the name.
    const ScriptFunctionRecord* FindFunction(const char* name) const;

    // Queues a new thread for the function; it first runs at the next Update. Argument i
    // fills local i for each i below the function's argument count; arguments missing from
    // `arguments` (or null) give the empty value. An unknown name does nothing.
    void Start(const char* name, std::span<const char* const> arguments = {});
    // Runs the function at once in immediate mode and gives the return value it holds when
    // it first has to wait or ends; whatever it still waits for is dropped.
    ScriptValue Call(const char* name, std::span<const char* const> arguments = {});
    // Ends every listed thread running the named function.
    void Interrupt(const char* name);
    // Reads 32 fields of 32 bytes at the reader's cursor into #0..#31.
    bool ReadGlobals(TlFileReader& reader);
    // The per-frame step: every running thread gets kFrameMs of script time.
    void Update();

    ScriptValue& Global(int index) { return globals_[index]; }
    const ScriptValue& Global(int index) const { return globals_[index]; }
    void ClearGlobals();

    void SetProvider(ExFunctionManager* provider) { provider_ = provider; }
    ExFunctionManager* Provider() const { return provider_; }

    const char* Source() const { return source_.get(); }
    int32_t SourceLength() const { return sourceLength_; }
    int32_t FunctionCount() const { return static_cast<int32_t>(functions_.size()); }
    const ScriptFunctionRecord* Functions() const { return functions_.data(); }
    size_t ThreadCount() const;

    // Tokens a listed thread may read in one frame, or a Call in all, its children's
    // included. A thread that runs out gives up: a listed one resumes in the next frame, an
    // immediate one (Call) is cut off. Scripts are expected to wait in every loop; this keeps
    // a loop that never does (or a call tree that keeps branching) from hanging the game.
    void SetStepLimit(int32_t tokens) { stepLimit_ = tokens > 0 ? tokens : 1; }
    int32_t StepLimit() const { return stepLimit_; }
    // Threads that may exist at once: listed ones, children and callees still waiting for
    // their arguments. A call or Start beyond it starts nothing. An Update also runs at most
    // this many listed threads, so that a pass ends even while threads keep starting
    // threads that would run in the same pass; those not reached wait for the next frame.
    void SetThreadLimit(int32_t threads) { threadLimit_ = threads > 0 ? threads : 1; }
    int32_t ThreadLimit() const { return threadLimit_; }
    int32_t LiveThreadCount() const { return liveThreads_; }

    // The script's name as the messages give it: "<name>.osc" after Load, the reader's name
    // after Parse; empty for a program set directly.
    const std::string& ScriptName() const { return scriptName_; }
    void SetScriptName(std::string_view name) { scriptName_ = name; }

    // Used by the threads and the interpreter itself when a guard stops a script: says so on
    // the standard error, naming the script and the function, the first time each guard
    // stops the loaded script (a loop that keeps hitting one is reported once).
    void ReportLimit(ScriptLimit limit, const ScriptFunctionRecord* function, bool immediate);

    // Used by the threads: one token of the current budget; false once it is spent.
    bool TakeStep() {
        if (stepsLeft_ <= 0) {
            return false;
        }
        --stepsLeft_;
        return true;
    }

    // Used by the threads: a new, not yet set up thread for the record (the provider's for a
    // command), or null once the thread limit is reached; and the end of the thread list.
    RunThread* NewThread(const ScriptFunctionRecord& record);
    void AppendThread(RunThread* thread);

private:
    friend class RunThread;

    RunThread* PrepareThread(const char* name, std::span<const char* const> arguments,
                             bool immediate);

    std::unique_ptr<char[]> source_;
    int32_t sourceLength_ = 0;
    std::vector<ScriptFunctionRecord> functions_;
    ScriptValue globals_[kGlobalCount];
    RunThread* threads_ = nullptr;
    RunThread* lastThread_ = nullptr;
    ExFunctionManager* provider_ = nullptr;
    int32_t stepLimit_ = kDefaultStepLimit;
    int32_t stepsLeft_ = 0;
    int32_t threadLimit_ = kDefaultThreadLimit;
    // Threads made by NewThread and not yet deleted; each one's destructor counts itself out.
    int32_t liveThreads_ = 0;
    std::string scriptName_;
    // One bit per ScriptLimit already reported for the loaded program.
    uint8_t reportedLimits_ = 0;
};
