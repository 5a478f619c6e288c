/*
 * Sets up the memory pools, trig tables and thread list on the first call of StartSoundRuntime and
 * does nothing on later ones, because a function-local static is initialized once, so each fixture
 * can call it from SetUp.
 */
#pragma once

// The runtime services the sound code needs, started once per test executable.

#include "runtime/memory.h"
#include "runtime/thread.h"
#include "runtime/trig.h"

namespace soundtest {

inline void StartSoundRuntime() {
    static bool started = [] {
        MemoryPoolSizes sizes{};
        sizes.system = 1u << 20;
        sizes.main = 8u << 20;
        sizes.graphic = 1u << 20;
        sizes.vertex = 1u << 20;
        sizes.scene = 1u << 20;
        sizes.texture = 1u << 20;
        sizes.sound = 48u << 20;
        sizes.script = 64u << 10;
        sizes.romArc = 1u << 20;
        sizes.temp = 8u << 20;
        InitializeMemoryPools(sizes);
        InitializeTrigTables();
        InitializeThreadList();
        return true;
    }();
    (void)started;
}

}  // namespace soundtest
