#pragma once

// The frame schedule of a headless run: the work of the task worker happens between frames,
// never during one, so a replay reaches every screen on the same frame on every run.
//
// While a frame runs the worker's pass gate is held, so what the frame queues waits. At the
// end of the frame the gate opens, the worker runs every posted task (the loader queue's
// pumps and whatever they queue in turn), and the gate closes again before the next frame.
// The worker's own sleeps and the save pauses go through the headless clock, which only the
// game thread moves (platform/headless/headless_clock.h), so neither costs wall time nor
// shifts the frames. A streamed sound (the music) is decoded in the background from the frame
// its voice starts; that frame also waits until it is decoded, so the sound is the same on
// every run too.

#include <cstdint>
#include <string>

namespace headless {

class FrameSchedule {
public:
    // How long the worker may take for one frame's work before the run is failed: only a
    // task that never ends reaches it.
    static constexpr int64_t kWorkLimitSeconds = 120;

    // Installs the gate and holds it (game thread, before the program starts).
    FrameSchedule();
    // Opens the gate for good and removes it.
    ~FrameSchedule();
    FrameSchedule(const FrameSchedule&) = delete;
    FrameSchedule& operator=(const FrameSchedule&) = delete;

    // At the end of frame `frame`: runs everything queued so far. With `last`, the gate stays
    // open afterwards, for the shutdown. False (and `error`) when the work did not end.
    bool RunQueuedWork(int64_t frame, bool last, std::string& error);

private:
    void Hold();
    void Open();
    // Every background fill of a sound, done.
    bool WaitForSoundFills(int64_t frame, std::string& error);

    // Whether this schedule holds the worker's pass gate.
    bool held_ = false;
};

}  // namespace headless
