/*
 * Holds one script program, its function table and its globals, and runs its threads. A program
 * arrives through Load or Parse, both of which end in SetProgram, the one place that validates and
 * installs it. Start lists a thread for Update to run frame by frame, while Call runs one to its
 * end at once, outside the list. Function records are referred to by pointer, so replacing the
 * program first deletes the listed threads. Limits on tokens and threads keep a runaway script
 * from holding up the game.
 */
#include "game/script/interpreter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/utf8.h"
#include "runtime/file_base.h"
#include "runtime/memory.h"
#include "runtime/text.h"

namespace {

bool IsTokenSpace(uint8_t c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The smallest text a function-table row can take, "a 0 0", and the separator between rows:
// N rows need at least 6 N - 1 bytes.
constexpr size_t kMinRowBytes = 6;

}  // namespace

Interpreter::Interpreter() = default;

Interpreter::~Interpreter() {
    Clear();
}

// Drops the program and its listed threads but leaves the globals and the provider. It must not
// run while a listed thread is executing, since it deletes that thread. Threads go before the
// function table because they were set up with pointers into it.
void Interpreter::Clear() {
    while (threads_ != nullptr) {
        RunThread* next = threads_->next_;
        delete threads_;
        threads_ = next;
    }
    lastThread_ = nullptr;
    source_.reset();
    sourceLength_ = 0;
    functions_.clear();
    functions_.shrink_to_fit();
}

// Globals outlive a change of program, so emptying them takes this separate call.
void Interpreter::ClearGlobals() {
    for (ScriptValue& global : globals_) {
        global.Clear();
    }
}

bool Interpreter::Load(const char* name) {
    // The old program goes first, so a load that fails at any later step leaves none behind.
    Clear();
    if (name == nullptr) {
        return false;
    }
    char16_t wideName[kFormatWideCapacity];
    if (!ConvertToWide(wideName, kFormatWideCapacity, name)) {
        return false;
    }
    char16_t entryName[kFormatWideCapacity];
    if (FormatWideStringN(entryName, kFormatWideCapacity, u"%s.osc", wideName) < 0) {
        return false;
    }
    TlFileReader reader;
    if (!reader.ReadArchiveEntry(kArchivePath, entryName, GetMemoryPool(MemoryPool::Temp), 16)) {
        reader.Close(true);
        return false;
    }
    const bool parsed = Parse(reader);
    reader.Close(true);
    // Replaces the name Parse took from the reader, even after a failed parse; ReportLimit prints
    // it.
    scriptName_ = platform::Utf16ToUtf8(entryName);
    return parsed;
}

// Reads two keyword blocks in either order: "functions", a count and rows of name, entry and
// argument count; and "source", a byte length and the raw text. A repeated block replaces the
// earlier one. Everything is gathered in locals, so a malformed image leaves the interpreter
// empty.
bool Interpreter::Parse(TlFileReader& reader) {
    Clear();
    scriptName_ = reader.GetName() != nullptr
                      ? platform::Utf16ToUtf8(std::u16string_view(reader.GetName()))
                      : std::string();
    const uint8_t* data = reader.GetData();
    const size_t size = reader.GetSize();
    if (data == nullptr) {
        return false;
    }
    std::vector<ScriptFunctionRecord> functions;
    std::string_view source;
    bool haveSource = false;
    char token[TlFileReader::kTokenBufferBytes];
    for (;;) {
        // ReadToken returns 0 both at the end and for an overlong token. Whether the bytes passed
        // since this position are all white space tells the two apart.
        const size_t before = reader.GetCursor();
        if (reader.ReadToken(token) == 0) {
            // No token left, or one too long to hold. The long one is no keyword: like
            // every other token outside the table and the source block, it is skipped.
            const uint8_t* end = data + reader.GetCursor();
            if (std::all_of(data + before, end, IsTokenSpace)) {
                break;
            }
            continue;
        }
        if (std::strcmp(token, "functions") == 0) {
            if (reader.ReadToken(token) == 0) {
                return false;
            }
            const int32_t count = ReadScriptInt(token);
            // Bounds the allocation by the bytes really left. With 11 bytes remaining, (11 + 1) /
            // 6 allows 2 rows, just what "a 0 0 b 0 0" needs.
            if (count < 0 ||
                static_cast<size_t>(count) > (reader.GetRemaining() + 1) / kMinRowBytes) {
                return false;
            }
            // The fresh records are zeroed, so the name copied below needs no terminator of its
            // own.
            functions.assign(static_cast<size_t>(count), ScriptFunctionRecord{});
            for (ScriptFunctionRecord& record : functions) {
                const int nameBytes = reader.ReadToken(token);
                // The returned count includes the NUL, hence the - 1. A name that would leave no
                // room for its terminator is refused, not cut.
                if (nameBytes == 0 || nameBytes - 1 > ScriptFunctionRecord::kNameBytes - 1) {
                    return false;
                }
                std::memcpy(record.name, token, static_cast<size_t>(nameBytes - 1));
                if (reader.ReadToken(token) == 0) {
                    return false;
                }
                // Only stored here: the source block may still follow, so SetProgram checks the
                // entry against its length.
                record.entry = ReadScriptInt(token);
                if (reader.ReadToken(token) == 0) {
                    return false;
                }
                record.argumentCount = ReadScriptInt(token);
            }
        } else if (std::strcmp(token, "source") == 0) {
            if (reader.ReadToken(token) == 0) {
                return false;
            }
            const int32_t length = ReadScriptInt(token);
            if (length < 0) {
                return false;
            }
            // Reading the length consumed the one separator byte behind it, so the raw bytes
            // start at the cursor (at the end of the image there is no room for any).
            const size_t start = reader.GetCursor();
            // Compares with the room left rather than adding the length to the start.
            if (static_cast<size_t>(length) > size - start) {
                return false;
            }
            // This is a view into the reader's data, so the reader must stay open until SetProgram
            // has copied it.
            source = std::string_view(reinterpret_cast<const char*>(data) + start,
                                      static_cast<size_t>(length));
            haveSource = true;
            // Jumps over the raw text, or words in the script such as "functions" would be taken
            // for keywords.
            reader.SetCursor(start + static_cast<size_t>(length));
        }
    }
    // An image with neither block is accepted as an empty program.
    if (!haveSource && !functions.empty()) {
        return false;
    }
    return SetProgram(source, std::move(functions));
}

// Installs a program after checking it. The current one is cleared first, so `source` must not
// point into it, and a refusal leaves the interpreter without a program.
bool Interpreter::SetProgram(std::string_view source, std::vector<ScriptFunctionRecord> functions) {
    Clear();
    // Leaves room for the terminator: the length plus one still fits an int32_t.
    if (source.size() > static_cast<size_t>(INT32_MAX - 1)) {
        return false;
    }
    const int32_t length = static_cast<int32_t>(source.size());
    for (ScriptFunctionRecord& record : functions) {
        // Records can also come straight from a caller, so the terminator that FindFunction and
        // the reports depend on is forced here.
        record.name[ScriptFunctionRecord::kNameBytes - 1] = '\0';
        // Marks the function as the script's own, so NewThread builds a plain RunThread instead of
        // asking the provider.
        record.external = 0;
        // An entry is an offset of a byte in the source; an empty source therefore allows no
        // functions.
        if (record.entry < 0 || record.entry >= length) {
            return false;
        }
        // Arguments land in the callee's locals, and there are 32 of them.
        record.argumentCount = std::clamp<int32_t>(record.argumentCount, 0, RunThread::kLocalCount);
    }
    source_ = std::make_unique<char[]>(source.size() + 1);
    if (!source.empty()) {
        std::memcpy(source_.get(), source.data(), source.size());
    }
    source_[source.size()] = '\0';
    sourceLength_ = length;
    functions_ = std::move(functions);
    // A new program may report each limit again.
    reportedLimits_ = 0;
    return true;
}

// The script's own functions come before the provider's, and the first of two equal names wins. A
// pointer into the script's table is valid until the next Clear.
const ScriptFunctionRecord* Interpreter::FindFunction(const char* name) const {
    if (name == nullptr) {
        return nullptr;
    }
    const size_t length = strnlen(name, ScriptFunctionRecord::kNameBytes);
    // A name too long for a record cannot match here and goes straight to the provider.
    if (length < ScriptFunctionRecord::kNameBytes) {
        for (const ScriptFunctionRecord& record : functions_) {
            // Testing the terminator first makes the match exact: "Init" does not find "Initial",
            // whose fifth character is not NUL.
            if (record.name[length] == '\0' && std::memcmp(record.name, name, length) == 0) {
                return &record;
            }
        }
    }
    return provider_ != nullptr ? provider_->FindFunction(name) : nullptr;
}

void Interpreter::ReportLimit(ScriptLimit limit, const ScriptFunctionRecord* function,
                              bool immediate) {
    // Each limit has one bit in a byte, so a script that hits the same limit every frame prints
    // one line. Limit values must stay below 8.
    const auto bit = static_cast<uint8_t>(1u << static_cast<unsigned>(limit));
    if ((reportedLimits_ & bit) != 0) {
        return;
    }
    reportedLimits_ |= bit;
    char what[160];
    switch (limit) {
        case ScriptLimit::Tokens:
            std::snprintf(
                what, sizeof what, "read %d tokens without waiting (a loop that never waits?); %s",
                stepLimit_, immediate ? "the call is cut off" : "it goes on in the next frame");
            break;
        case ScriptLimit::Threads:
            std::snprintf(what, sizeof what, "not started: %d script threads exist already",
                          threadLimit_);
            break;
        case ScriptLimit::CallDepth:
            std::snprintf(what, sizeof what, "calls nested deeper than %d; the thread ends",
                          RunThread::kMaxCallDepth);
            break;
        case ScriptLimit::ExpressionNodes:
            std::snprintf(what, sizeof what,
                          "an expression holds more than %d nodes (one left open in a loop?); the "
                          "thread ends",
                          RunThread::kMaxPendingNodes);
            break;
    }
    const std::string script = scriptName_.empty() ? "(unnamed)" : scriptName_;
    const std::string name = function != nullptr ? std::string(function->Name()) : "?";
    std::fprintf(stderr, "Script %s, function %s: %s\n", script.c_str(), name.c_str(), what);
}

RunThread* Interpreter::NewThread(const ScriptFunctionRecord& record) {
    // The count covers threads made for immediate calls as well as listed ones, so both draw on
    // the same limit.
    if (liveThreads_ >= threadLimit_) {
        ReportLimit(ScriptLimit::Threads, &record, false);
        return nullptr;
    }
    RunThread* thread = nullptr;
    if (record.external != 0) {
        thread = provider_ != nullptr ? provider_->CreateThread(record) : nullptr;
    } else {
        thread = new RunThread();
    }
    if (thread != nullptr) {
        thread->countedBy_ = this;
        ++liveThreads_;
    }
    return thread;
}

// Takes ownership of the thread and puts it at the end of the list. The thread must not be listed
// already, since resetting its link would cut off those behind it. Null is ignored, which lets
// Start pass on a failed PrepareThread.
void Interpreter::AppendThread(RunThread* thread) {
    if (thread == nullptr) {
        return;
    }
    thread->next_ = nullptr;
    if (lastThread_ == nullptr) {
        threads_ = thread;
    } else {
        lastThread_->next_ = thread;
    }
    lastThread_ = thread;
}

// Returns a thread that is set up but neither listed nor run, and that the caller owns; null for
// an unknown function or when no thread can be made.
RunThread* Interpreter::PrepareThread(const char* name, std::span<const char* const> arguments,
                                      bool immediate) {
    const ScriptFunctionRecord* record = FindFunction(name);
    if (record == nullptr) {
        return nullptr;
    }
    RunThread* thread = NewThread(*record);
    if (thread == nullptr) {
        return nullptr;
    }
    thread->Setup(this, record, immediate);
    // Clamped again because a provider's record does not pass through SetProgram.
    const int32_t count = std::clamp<int32_t>(record->argumentCount, 0, RunThread::kLocalCount);
    for (int32_t i = 0; i < count; ++i) {
        // Missing arguments become null and surplus ones are ignored: with an argument count of 3
        // and two texts given, the third local is assigned null.
        const char* text = static_cast<size_t>(i) < arguments.size() ? arguments[i] : nullptr;
        thread->Local(i).Assign(text);
    }
    return thread;
}

void Interpreter::Start(const char* name, std::span<const char* const> arguments) {
    AppendThread(PrepareThread(name, arguments, false));
}

// Runs the function at once, with no frame time passing. A missing function or a reached thread
// limit gives an empty value, just as a function that returns nothing does.
ScriptValue Interpreter::Call(const char* name, std::span<const char* const> arguments) {
    RunThread* thread = PrepareThread(name, arguments, true);
    if (thread == nullptr) {
        return ScriptValue();
    }
    // A command may call back into the interpreter; its own budget is left as it was.
    const int32_t outerSteps = stepsLeft_;
    stepsLeft_ = stepLimit_;
    thread->Run(0);
    stepsLeft_ = outerSteps;
    // Copied out before the thread that holds it is deleted.
    const ScriptValue value = thread->ReturnValue();
    delete thread;
    return value;
}

void Interpreter::Interrupt(const char* name) {
    if (name == nullptr) {
        return;
    }
    const std::string_view wanted(name);
    for (RunThread* thread = threads_; thread != nullptr; thread = thread->next_) {
        if (thread->Record() != nullptr && thread->Record()->Name() == wanted) {
            // The thread is only ended here and stays linked until Update removes it, so a script
            // can interrupt its own function without its thread being deleted while it runs.
            // Threads run by Call are not listed and not reached.
            thread->End();
        }
    }
}

bool Interpreter::ReadGlobals(TlFileReader& reader) {
    // Checked before the first field, so a short image leaves every global as it was.
    if (reader.GetRemaining() < static_cast<size_t>(kGlobalsImageBytes)) {
        return false;
    }
    for (ScriptValue& global : globals_) {
        char field[ScriptValue::kFieldBytes];
        reader.ReadBytes(field, sizeof field);
        // A field without its NUL keeps its first 31 bytes.
        global.Assign(std::string_view(field, strnlen(field, ScriptValue::kMaxLength)));
    }
    return true;
}

// Gives each running thread one turn per frame and removes those that have ended. The visit limit
// bounds the pass even if threads keep appending others. With A and B listed, a thread appended by
// A is reached through B in the same pass.
void Interpreter::Update() {
    RunThread* previous = nullptr;
    RunThread* thread = threads_;
    for (int32_t visits = 0; thread != nullptr && visits < threadLimit_; ++visits) {
        // Taken first, so a thread appended while the last one runs waits for the next pass.
        RunThread* successor = thread->next_;
        if (thread->Running()) {
            // Each thread gets a full budget, so one that never waits cannot use up the others'
            // share.
            stepsLeft_ = stepLimit_;
            thread->Run(kFrameMs);
        }
        if (!thread->Alive()) {
            // Read again instead of using `successor`: the run may have appended a thread right
            // behind this one, and the older link would lose it.
            RunThread* after = thread->next_;
            if (previous == nullptr) {
                threads_ = after;
            } else {
                previous->next_ = after;
            }
            if (lastThread_ == thread) {
                // Becomes null when the only thread goes, which AppendThread takes as an empty
                // list.
                lastThread_ = previous;
            }
            delete thread;
        } else {
            // Moves only over survivors, so it is always the node whose link needs mending.
            previous = thread;
        }
        thread = successor;
    }
}

// Walks the list, so threads run by Call are left out although the thread limit counts them.
size_t Interpreter::ThreadCount() const {
    size_t n = 0;
    for (const RunThread* thread = threads_; thread != nullptr; thread = thread->next_) {
        ++n;
    }
    return n;
}
