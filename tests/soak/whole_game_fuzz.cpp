// The whole game on damaged data: one piece of the demo data (an entry of an archive, or a
// save file in "data") replaced by the input's bytes, booted headless for a fixed number of
// frames. A crash, a sanitizer report, a frame past its budget or an allocation past the
// memory limit is a finding. The seed corpus is made here from the demo data: when the
// corpus folder is empty it gets the pieces as they are (every piece with
// MORVESSA_WHOLE_GAME_SEED_ALL=1 in the environment, else an even sample of them).
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/soak/whole_game.h"

namespace {

namespace fs = std::filesystem;

constexpr std::chrono::seconds kFrameBudget{60};
// The sample of the short runs: this many pieces at most, spread over the list.
constexpr size_t kSampleSeeds = 4;

wholegame::DemoWorld* g_world = nullptr;
fs::path g_scratch;

// The save files a new game leaves: one boot on the good data, without any.
bool MakeSaves(const fs::path& resources, const fs::path& folder) {
    wholegame::DemoWorld bare;
    std::string error;
    if (!bare.Load(resources, folder / "none", error) ||
        !bare.Write(folder, wholegame::DemoWorld::kNone, {})) {
        return false;
    }
    return wholegame::Boot(folder, wholegame::kBootFrames, kFrameBudget).ok;
}

// The folder of the corpus among the arguments: the first that is no flag.
fs::path CorpusFolder(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] != '-') {
            return argv[i];
        }
    }
    return {};
}

void Seed(const fs::path& corpus) {
    std::error_code code;
    if (corpus.empty() || !fs::is_directory(corpus, code) || !fs::is_empty(corpus, code)) {
        return;
    }
    const bool all = std::getenv("MORVESSA_WHOLE_GAME_SEED_ALL") != nullptr;
    const size_t count = g_world->PieceCount();
    const size_t stride = all || count <= kSampleSeeds ? 1 : count / kSampleSeeds;
    for (size_t i = 0; i < count; i += stride) {
        const wholegame::Bytes input =
            wholegame::MakeInput(static_cast<uint16_t>(i), g_world->Original(i));
        wholegame::WriteBytes(corpus / ("piece_" + std::to_string(i)), input);
    }
}

}  // namespace

// For the same reason no leak check at exit either.
extern "C" int __lsan_is_turned_off() {
    return 1;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Many boots share this process, and a process's exit is where leaks show: the soak and
    // the whole-game test check those of a real run.
    static std::vector<char*> args(*argv, *argv + *argc);
    static char noLeaks[] = "-detect_leaks=0";
    args.push_back(noLeaks);
    args.push_back(nullptr);
    *argc = static_cast<int>(args.size()) - 1;
    *argv = args.data();
    const fs::path resources = fs::path(MORVESSA_DEMO_RESOURCES);
    g_scratch = fs::temp_directory_path() / ("morvessa_whole_game_" + std::to_string(getpid()));
    std::atexit([] {
        std::error_code code;
        fs::remove_all(g_scratch, code);
    });
    const fs::path saves = g_scratch / "saves";
    if (!MakeSaves(resources, saves)) {
        std::fprintf(stderr, "whole game: the good data did not boot\n");
        std::abort();
    }
    g_world = new wholegame::DemoWorld();
    std::string error;
    if (!g_world->Load(resources, saves / "data", error)) {
        std::fprintf(stderr, "whole game: %s\n", error.c_str());
        std::abort();
    }
    Seed(CorpusFolder(*argc, *argv));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Larger than any piece of the demo: a mutation that only grows the input says nothing.
    if (size < 2 || size > (8u << 20)) {
        return 0;
    }
    const size_t index = (size_t{data[0]} | size_t{data[1]} << 8) % g_world->PieceCount();
    const fs::path folder = g_scratch / "run";
    if (!g_world->Write(folder, index, std::span(data + 2, size - 2))) {
        return 0;
    }
    // A refused start or an early end is the game handling the data; only faults count.
    wholegame::Boot(folder, wholegame::kBootFrames, kFrameBudget);
    return 0;
}
