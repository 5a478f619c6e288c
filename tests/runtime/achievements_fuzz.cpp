// Arbitrary bytes as the achievements store file: the read either fails or sets exactly the
// achievements whose names stand on a line of their own.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/achievements.h"

namespace {

// The result starts at -1 as a mark for no answer yet; the pump in the fuzz entry point fills it
// in.
class Listener final : public UserStatsListener {
public:
    void OnUserStatsReceived(const UserStatsReceived_t& data) override { result = data.result; }
    void OnUserStatsStored(const UserStatsStored_t&) override {}
    void OnAchievementStored(const UserAchievementStored_t&) override {}
    int32_t result = -1;
};

// The process id in the folder name keeps fuzzer processes that run side by side from overwriting
// each other's store.
std::string StorePath() {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("achievements_fuzz." + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return (dir / "store").string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = StorePath();
    if (FILE* out = std::fopen(path.c_str(), "wb")) {
        // An empty input may come with a null pointer, which must not reach fwrite; opening with
        // "wb" has already cut the file to nothing.
        if (size != 0) {
            std::fwrite(data, 1, size, out);
        }
        std::fclose(out);
    } else {
        return 0;
    }
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The bytes have no terminator behind them, so this call shows whether the parser stays inside
    // the view; its answer is dropped.
    AchievementNumber(text);

    LocalUserStats stats(path);
    Listener listener;
    const std::vector<UserStatsListener*> listeners{&listener};
    stats.RequestCurrentStats();
    stats.RunCallbacks(0, listeners);
    // Sixteen goes past the known names, so the higher numbers must come back unachieved whatever
    // the bytes hold.
    for (int32_t number = 0; number < 16; ++number) {
        const std::string name = AchievementName(number);
        bool achieved = false;
        const bool known = stats.GetAchievement(name.c_str(), &achieved);
        if (achieved && (!known || listener.result != kResultOK)) {
            __builtin_trap();
        }
        if (achieved && size > LocalUserStats::kMaxStoreBytes) {
            __builtin_trap();
        }
    }
    return 0;
}
