/*
 * Makes up a player's input from a seed and plays it into the headless services.
 * RandomInputTimeline picks one weighted act after another and lets Play write it as timeline text
 * through a Writer, whose frame counter moves forward with each hold and gap. RandomInputRun
 * parses that text with the same parser as a timeline file and applies it frame by frame. All acts
 * draw from one generator, so a draw added or removed in one of them changes everything that
 * follows for a given seed.
 */
#include "tools/headless/random_input.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>
#include <vector>

#include "platform/headless/headless_services.h"
#include "tools/headless/input_timeline.h"

namespace headless {
namespace {

// A small PCG generator of the tool's own: the sequence is fixed by the seed on every
// platform and standard library, which std::uniform_int_distribution does not promise.
class Pcg32 {
public:
    explicit Pcg32(uint32_t seed) {
        // The step before the seed is added moves the state off zero, and the step after it mixes
        // the seed in before the first number is handed out.
        Next();
        state_ += seed;
        Next();
    }
    uint32_t Next() {
        const uint64_t old = state_;
        // The product wraps modulo 2^64, which is defined for unsigned types and is part of the
        // generator; a signed state would not do.
        state_ = old * 6364136223846793005ULL + kIncrement;
        const auto shifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
        const auto rotation = static_cast<uint32_t>(old >> 59u);
        // Rotates right by the top five bits of the old state. The mask matters for a rotation of
        // 0: a left shift by 32 would be undefined for a 32-bit value, while (32 - 0) & 31 gives 0
        // and leaves the value as it is.
        return (shifted >> rotation) | (shifted << ((32u - rotation) & 31u));
    }
    // In [low, high].
    int64_t Range(int64_t low, int64_t high) {
        // Takes one draw, whatever the bounds. high must not be below low, and the span must fit
        // in 32 bits without becoming 0, or the remainder has no valid divisor. Range(-100, 2000)
        // takes the draw modulo 2101 and adds it to -100.
        return low + static_cast<int64_t>(Next() % static_cast<uint32_t>(high - low + 1));
    }
    bool Chance(uint32_t percent) { return Next() % 100 < percent; }
    template <typename T, size_t N>
    const T& Pick(const std::array<T, N>& items) {
        return items[Next() % N];
    }

private:
    // The increment has to be odd for the state to run through its full period of 2^64.
    static constexpr uint64_t kIncrement = 1442695040888963407ULL;
    uint64_t state_ = 0;
};

// The default assignment: arrows, Z examine, X lamp, C item menu, A use, Space run, Return
// decide, Escape cancel and pause.
constexpr std::string_view kArrows[] = {"LEFT", "RIGHT", "UP", "DOWN"};
// A std::array, unlike kArrows, because Pick deduces its item count from that type.
constexpr std::array<std::string_view, 2> kWalk = {"LEFT", "RIGHT"};
constexpr std::array<std::string_view, 4> kMenuSteps = {"UP", "DOWN", "LEFT", "RIGHT"};
constexpr std::array<std::string_view, 10> kHoldable = {"LEFT", "RIGHT", "UP", "DOWN",  "Z",
                                                        "X",    "C",     "A",  "SPACE", "RETURN"};
constexpr std::array<std::string_view, 3> kMash = {"LEFT", "RIGHT", "Z"};
constexpr std::array<std::string_view, 10> kPadButtons = {"a",    "b",  "x",  "y",  "start",
                                                          "back", "lb", "rb", "up", "down"};
constexpr std::array<std::string_view, 4> kPadSteps = {"up", "down", "left", "right"};
constexpr std::array<std::string_view, 3> kMouseButtons = {"left", "right", "middle"};

// Any key the timeline can name: the DirectInput codes from Escape to the menu key.
constexpr int32_t kFirstKeyCode = 0x01;
constexpr int32_t kLastKeyCode = 0xDD;

// What one step of play does; the weights favour the episode's own controls.
enum class Act {
    Walk,
    Run,
    Examine,
    Decide,
    Cancel,
    ItemMenu,
    Use,
    Lamp,
    Struggle,
    MenuSteps,
    LongHold,
    Idle,
    PadPress,
    PadSteps,
    Stick,
    Trigger,
    Pointer,
    AnyKey,
    Focus,
};

struct Weighted {
    Act act;
    uint32_t weight;
};

// The weights are relative and need not add up to 100. They now sum to 106, so Walk comes up in 22
// of 106 steps, about 21 percent.
constexpr Weighted kActs[] = {
    {Act::Walk, 22},    {Act::Run, 12},      {Act::Examine, 10}, {Act::Decide, 12},
    {Act::Cancel, 4},   {Act::ItemMenu, 4},  {Act::Use, 3},      {Act::Lamp, 3},
    {Act::Struggle, 4}, {Act::MenuSteps, 6}, {Act::LongHold, 1}, {Act::Idle, 8},
    {Act::PadPress, 4}, {Act::PadSteps, 3},  {Act::Stick, 4},    {Act::Trigger, 1},
    {Act::Pointer, 3},  {Act::AnyKey, 1},    {Act::Focus, 1},
};

Act PickAct(Pcg32& random) {
    uint32_t total = 0;
    for (const Weighted& w : kActs) {
        total += w.weight;
    }
    uint32_t roll = random.Next() % total;
    for (const Weighted& w : kActs) {
        // Each entry owns a stretch of the roll as long as its weight. A roll of 30 is past Walk's
        // 22, leaves 8, and 8 is below Run's 12, so Run is picked.
        if (roll < w.weight) {
            return w.act;
        }
        roll -= w.weight;
    }
    return Act::Idle;
}

// The timeline's lines of one step; every step starts where the last one ended.
class Writer {
public:
    explicit Writer(int64_t frames) : frames_(frames) {}

    int64_t frame() const { return frame_; }
    // Asked only between steps, so a step begun before the limit is written in full and its last
    // lines may name frames past the end of the run.
    bool Done() const { return frame_ >= frames_; }
    void Wait(int64_t frames) { frame_ += frames; }

    void Line(const char* format, std::string_view what, const char* rest = "") {
        char line[96];
        // The format must take the frame as %lld, the name as %.*s and the rest as %s, in that
        // order. The precision is needed because a string_view need not end in a null character.
        std::snprintf(line, sizeof line, format, static_cast<long long>(frame_),
                      static_cast<int>(what.size()), what.data(), rest);
        text_ += line;
    }
    void Key(std::string_view key, bool down) {
        Line("%lld key %.*s %s\n", key, down ? "down" : "up");
    }
    void Pad(std::string_view button, bool down) {
        Line("%lld pad %.*s %s\n", button, down ? "down" : "up");
    }
    void Raw(const std::string& rest) { text_ += std::to_string(frame_) + " " + rest + "\n"; }
    // Presses, holds for `hold` frames, lets go and waits `gap` frames.
    void TapKey(std::string_view key, int64_t hold, int64_t gap) {
        // Every hold passed in by Play is at least 1, so the release falls on a later frame than
        // the press. A gap may be 0; the next step then starts on the frame of the release, with
        // its lines after it.
        Key(key, true);
        Wait(hold);
        Key(key, false);
        Wait(gap);
    }
    void TapPad(std::string_view button, int64_t hold, int64_t gap) {
        Pad(button, true);
        Wait(hold);
        Pad(button, false);
        Wait(gap);
    }

    // Moves the text out, so it is meant as the last call on a writer.
    std::string Take() { return std::move(text_); }

private:
    int64_t frames_;
    // The first step starts at frame 1, which leaves frame 0 without input.
    int64_t frame_ = 1;
    std::string text_;
};

// Writes one act from the writer's current frame on. An act has to release what it pressed and
// wait at least one frame in total: the next act relies on starting with nothing held, and the
// loop in RandomInputTimeline ends only because each act moves the frame forward.
void Play(Act act, Pcg32& random, Writer& out) {
    switch (act) {
        case Act::Walk: {
            // In 85 of 100 cases left or right; otherwise index 2 or 3 of kArrows, which is up or
            // down.
            const std::string_view way =
                random.Chance(85) ? random.Pick(kWalk) : kArrows[random.Range(2, 3)];
            out.TapKey(way, random.Range(15, 180), random.Range(0, 10));
            break;
        }
        case Act::Run: {
            const std::string_view way = random.Pick(kWalk);
            // The run key goes down before the direction and comes up after it, so the direction
            // is held with it the whole way.
            out.Key("SPACE", true);
            out.Key(way, true);
            out.Wait(random.Range(20, 150));
            out.Key(way, false);
            out.Key("SPACE", false);
            out.Wait(random.Range(0, 10));
            break;
        }
        case Act::Examine:
            out.TapKey("Z", random.Range(1, 4), random.Range(4, 40));
            break;
        case Act::Decide:
            out.TapKey("RETURN", random.Range(1, 4), random.Range(4, 60));
            break;
        case Act::Cancel:
            out.TapKey("ESCAPE", random.Range(1, 4), random.Range(10, 60));
            break;
        case Act::ItemMenu: {
            out.TapKey("C", 2, random.Range(10, 30));
            // The count is drawn once, when the loop starts, and may be 0: the menu is then opened
            // and left or confirmed without a step.
            for (int64_t i = random.Range(0, 5); i > 0; --i) {
                out.TapKey(random.Pick(kMenuSteps), 2, random.Range(3, 10));
            }
            out.TapKey(random.Chance(50) ? "RETURN" : "C", 2, random.Range(10, 40));
            break;
        }
        case Act::Use:
            out.TapKey("A", random.Range(1, 4), random.Range(4, 30));
            break;
        case Act::Lamp:
            out.TapKey("X", random.Range(1, 3), random.Range(4, 30));
            break;
        case Act::Struggle:
            // From 10 to 60 taps of 2 to 5 frames each, so a struggle lasts between 20 and 300
            // frames.
            for (int64_t i = random.Range(10, 60); i > 0; --i) {
                out.TapKey(random.Pick(kMash), random.Range(1, 2), random.Range(1, 3));
            }
            break;
        case Act::MenuSteps:
            for (int64_t i = random.Range(1, 8); i > 0; --i) {
                out.TapKey(random.Pick(kMenuSteps), 2, random.Range(4, 12));
            }
            out.TapKey("RETURN", 2, random.Range(10, 40));
            break;
        case Act::LongHold:
            out.TapKey(random.Pick(kHoldable), random.Range(300, 1500), random.Range(1, 10));
            break;
        case Act::Idle:
            out.Wait(random.Range(10, 200));
            break;
        case Act::PadPress:
            out.TapPad(random.Pick(kPadButtons), random.Range(1, 30), random.Range(4, 30));
            break;
        case Act::PadSteps:
            for (int64_t i = random.Range(1, 6); i > 0; --i) {
                out.TapPad(random.Pick(kPadSteps), 2, random.Range(4, 12));
            }
            out.TapPad("a", 2, random.Range(10, 30));
            break;
        case Act::Stick: {
            const char* side = random.Chance(80) ? "left" : "right";
            out.Raw(std::string("stick ") + side + " " +
                    std::to_string(random.Range(-32768, 32767)) + " " +
                    std::to_string(random.Range(-32768, 32767)));
            out.Wait(random.Range(10, 150));
            // Sets the stick back to the centre, as the position would otherwise still be the
            // drawn one when the next act begins.
            out.Raw(std::string("stick ") + side + " 0 0");
            out.Wait(random.Range(0, 10));
            break;
        }
        case Act::Trigger: {
            const char* side = random.Chance(50) ? "left" : "right";
            out.Raw(std::string("trigger ") + side + " " + std::to_string(random.Range(0, 255)));
            out.Wait(random.Range(5, 60));
            out.Raw(std::string("trigger ") + side + " 0");
            out.Wait(random.Range(0, 10));
            break;
        }
        case Act::Pointer: {
            // Also outside the client area: the cursor may leave the window.
            out.Raw("mouse " + std::to_string(random.Range(-100, 2000)) + " " +
                    std::to_string(random.Range(-100, 1200)));
            out.Wait(random.Range(1, 10));
            // Three times in ten the pointer only moves. Press and release stand in the same
            // branch, so a button that went down also comes up.
            if (random.Chance(70)) {
                const std::string_view button = random.Pick(kMouseButtons);
                out.Raw("button " + std::string(button) + " down");
                out.Wait(random.Range(1, 40));
                out.Raw("button " + std::string(button) + " up");
            }
            out.Wait(random.Range(1, 20));
            break;
        }
        case Act::AnyKey: {
            char code[8];
            // At least two hex digits, so the largest code becomes "0xDD": four characters and the
            // null, which fit in the buffer. TapKey writes the name into the text before the
            // buffer goes away.
            std::snprintf(code, sizeof code, "0x%02X",
                          static_cast<unsigned>(random.Range(kFirstKeyCode, kLastKeyCode)));
            out.TapKey(code, random.Range(1, 20), random.Range(1, 20));
            break;
        }
        case Act::Focus:
            out.Raw("focus off");
            out.Wait(random.Range(1, 120));
            out.Raw("focus on");
            out.Wait(random.Range(5, 30));
            break;
    }
}

class RandomInputRun final : public RunExtension {
public:
    RandomInputRun(uint32_t seed, int64_t frames, bool withTimeline)
        : seed_(seed), frames_(frames), withTimeline_(withTimeline) {}

    bool Start(platform::headless::HeadlessServices& services, std::string& error) override {
        if (withTimeline_) {
            error = "--random-input and --input-timeline do not go together";
            return false;
        }
        // A name or value in the tables above that the parser does not take stops the run here,
        // before a frame is played.
        if (!InputTimeline::Parse(RandomInputTimeline(seed_, frames_), timeline_, error)) {
            error = "the random input is no timeline: " + error;
            return false;
        }
        input_ = &services.input();
        window_ = &services.window();
        // No FrameEnded comes before frame 0, so its events are applied here; FrameEnded then
        // applies frame N + 1 when frame N ends. It uses the pointers set above, so it relies on a
        // successful Start.
        timeline_.Apply(0, *input_, window_);
        return true;
    }

    void FrameEnded(int64_t frame, bool) override { timeline_.Apply(frame + 1, *input_, window_); }

private:
    uint32_t seed_;
    int64_t frames_;
    bool withTimeline_;
    InputTimeline timeline_;
    platform::headless::HeadlessInput* input_ = nullptr;
    platform::headless::HeadlessWindow* window_ = nullptr;
};

}  // namespace

std::string RandomInputTimeline(uint32_t seed, int64_t frames) {
    Pcg32 random(seed);
    Writer out(frames);
    // With frames at 1 or less the writer is done from the start and the text is empty.
    while (!out.Done()) {
        Play(PickAct(random), random, out);
    }
    return out.Take();
}

std::unique_ptr<RunExtension> MakeRandomInputRun(const HeadlessOptions& options) {
    // Tests whether a seed was given, not its value, so a seed of 0 is played too.
    if (!options.random_input_seed) {
        return nullptr;
    }
    return std::make_unique<RandomInputRun>(*options.random_input_seed, options.frames,
                                            !options.input_timeline.empty());
}

}  // namespace headless
