// Arbitrary bytes as a sprite-animation file: the reader either refuses them or hands the
// player a project it can play, advance, seek and query without reading out of bounds.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "render/sprite/resource_manager.h"
#include "render/sprite/sprite_player.h"
#include "runtime/memory.h"
#include "runtime/trig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A fuzzer calls this entry point many times in one process; the function-local static runs
    // its initialiser on the first call only, so pools and tables are set up once.
    static const bool ready = [] {
        InitializeMemoryPools(kDefaultMemoryPoolSizes);
        InitializeTrigTables();
        return true;
    }();
    (void)ready;
    if (size > (1u << 20))
        return 0;
    ss::ResourceManager manager;
    if (!manager.AddProjectData("fuzz", std::span<const uint8_t>(data, size), nullptr))
        return 0;
    const auto project = manager.Find("fuzz");
    ss::Player player(&manager);
    player.SelectProject("fuzz");
    int played = 0;
    for (const auto& [key, where] : project->data.animationIndex) {
        // At most eight animations are played per input; the ninth pass breaks out, which bounds
        // the time spent on one file.
        if (++played > 8)
            break;
        player.Play(key.c_str());
        // The counter is already incremented, so the loop argument runs 1, 2, 0, 1 and so on.
        player.SetLoop(played % 3);
        // Five steps are a thirtieth of a second and the fourth is ten seconds.
        for (int i = 0; i < 6; ++i)
            player.Advance(i == 3 ? 10.0f : 1.0f / 30.0f);
        // One seek lies far beyond the int range and one before frame 0.
        player.SetFrame(1e30f);
        player.SetFrame(-1);
        for (int p = 0; p < player.GetPartCount(); ++p) {
            (void)player.GetDrawOrder(p);
            (void)player.GetPartState(p);
        }
        const auto& parts = project->data.packs[size_t(where.first)].parts;
        if (!parts.empty()) {
            float x, y;
            bool visible;
            player.FindPartState(parts.back().name.c_str(), &x, &y, &visible);
            player.ShowPart(parts.front().name.c_str(), false);
        }
    }
    return 0;
}
