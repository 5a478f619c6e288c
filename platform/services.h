#pragma once

// The narrow set of system services the engine needs from the host: a clock, a window
// with its events, input devices and an audio output. One back end talks to SDL2 for real
// use; the headless back end scripts all of it for tests and benchmarks. Game code reaches
// the host only through these interfaces.

namespace platform {

class Clock;         // platform/clock.h
class WindowSystem;  // platform/window_system.h
class InputBackend;  // platform/input_backend.h
class AudioBackend;  // platform/audio_backend.h

struct Services {
    Clock* clock = nullptr;
    WindowSystem* window = nullptr;
    InputBackend* input = nullptr;
    AudioBackend* audio = nullptr;
};

// The services in force; all members are null until a back end installs itself.
Services& Current();
void Install(const Services& services);

}  // namespace platform
