// Runs fuzzed scripts for a bounded number of frames against a fake provider. The first byte
// chooses how the rest is read: as raw source text, or as a stream of token numbers into a
// vocabulary of the language (so that most inputs are scripts worth running). The function
// table is found the way a builder would make it: every "function NAME" token pair starts a
// function, its argument count taken from the name's length. Small step and thread limits
// keep each input quick; threads that keep starting threads in parallel meet the limit.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "game/script/interpreter.h"
#include "tests/game/script/script_fixture.h"

namespace {

constexpr size_t kMaxSource = 4096;
constexpr int kMaxFunctions = 8;
constexpr int kFrames = 12;

constexpr const char* kVocabulary[] = {
    "{",         "}",     "function", "var",        "if",          "else",    "while", "break",
    "interrupt", "sleep", "return",   "log",        "=",           "+",       "-",     "*",
    "/",         "%",     "==",       "!=",         ">",           "<",       ">=",    "<=",
    "+=",        "-=",    "*=",       "/=",         "%=",          "++",      "--",    "#0",
    "#5",        "#31",   "#32",      "#-1",        "x",           "y",       "0",     "1",
    "-1",        "33",    "100",      "2147483647", "-2147483648", "\"a b\"", "\"\"",  "\"true\"",
    "true",      "Wait",  "Echo",     "Note",       "Three",       "F",       "G",     "H",
    "\"F\"",     "\"G\"", "\"",       "abc\"d",     "parallel",
};
constexpr size_t kVocabularySize = sizeof kVocabulary / sizeof kVocabulary[0];

std::string SourceFromTokens(const uint8_t* data, size_t size) {
    std::string source = "function F { ";
    for (size_t i = 0; i < size; ++i) {
        source += kVocabulary[data[i] % kVocabularySize];
        source += ' ';
    }
    return source + "} function G { Wait 2 return \"g\" } ";
}

std::vector<ScriptFunctionRecord> FindFunctions(std::string_view source) {
    std::vector<ScriptFunctionRecord> table;
    const int32_t length = static_cast<int32_t>(source.size());
    int32_t offset = 0;
    char token[RunThread::kTokenBytes];
    while (offset < length && table.size() < static_cast<size_t>(kMaxFunctions)) {
        const int32_t start = offset;
        offset = RunThread::NextToken(source.data(), length, offset, token);
        if (std::strcmp(token, "function") != 0) {
            continue;
        }
        char name[RunThread::kTokenBytes];
        const int32_t after = RunThread::NextToken(source.data(), length, offset, name);
        if (name[0] == '\0') {
            break;
        }
        ScriptFunctionRecord record;
        std::memcpy(record.name, name, sizeof record.name);
        // NextToken skipped the spaces before the token; the entry may point at them.
        record.entry = start;
        record.argumentCount = static_cast<int32_t>(std::strlen(name) % 4);
        table.push_back(record);
        offset = after;
    }
    return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > kMaxSource) {
        return 0;
    }
    const std::string source = (data[0] & 1) != 0
                                   ? SourceFromTokens(data + 1, size - 1)
                                   : std::string(reinterpret_cast<const char*>(data + 1), size - 1);
    scripttest::FakeProvider provider;
    Interpreter interpreter;
    interpreter.SetProvider(&provider);
    interpreter.SetStepLimit(500);
    interpreter.SetThreadLimit(64);
    if (!interpreter.SetProgram(source, FindFunctions(source))) {
        return 0;
    }
    const char* args[] = {"1", "-7", "abc"};
    for (int i = 0; i < interpreter.FunctionCount(); ++i) {
        const std::string name(interpreter.Functions()[i].Name());
        interpreter.Start(name.c_str(),
                          std::span<const char* const>(args, static_cast<size_t>(i) % 4));
    }
    for (int frame = 0; frame < kFrames; ++frame) {
        interpreter.Update();
        if (frame == kFrames / 2 && interpreter.FunctionCount() > 0) {
            const std::string name(interpreter.Functions()[0].Name());
            interpreter.Call(name.c_str(), args);
            interpreter.Interrupt(name.c_str());
        }
    }
    interpreter.Clear();
    if (provider.liveThreads != 0 || interpreter.LiveThreadCount() != 0) {
        __builtin_trap();
    }
    return 0;
}
