/*
 * Turns blocks of music text into 16-bit mono PCM, synthesizing on demand. Open copies the block,
 * joins the non-empty tracks into one comma-separated text and gives each channel a segment of it.
 * Read then pulls blocks from RenderBlock, where FillChannel parses commands through Execute and
 * writes each channel's samples before Mix sums them. The channels are not independent: they share
 * the tempo and the noise generator, so the order in which they are filled affects the sound.
 * MeasureSamples runs the same parser on a copy, without synthesis, to learn the length.
 */
#include "sound/mml_decode.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "runtime/trig.h"

namespace {

// Samples per whole note at tempo 1: 48000 samples × 60 seconds × 4 beats.
constexpr float kWholeNoteSamples = 11520000.0f;
// Longer notes are cut here so that sample counters never overflow.
constexpr float kLongestNote = 1073741824.0f;
// The same limit as kLongestNote, as an integer for the tempo rescale in Execute.
constexpr int64_t kLongestNoteSamples = int64_t{1} << 30;
constexpr float kHighestFrequency = 48000.0f;

// 440 Hz at note 57, twelve notes to the octave. Far-off notes (any octave or note number
// the text can spell) come out as 0 or infinity, which StartDuration treats as silent.
float NoteFrequency(int64_t note) {
    // An A in octave 4 arrives as 9 + 12 * 4 = 57 and gives 440 Hz; note 69, an octave up, gives
    // 880 Hz.
    return 440.0f * std::pow(2.0f, static_cast<float>(note - 57) / 12.0f);
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Zero counts as one digit and 120 as three. ReadNumber, the caller, passes no negative values.
int DecimalLength(int32_t v) {
    int n = 1;
    while (v >= 10) {
        v /= 10;
        ++n;
    }
    return n;
}

// Semitones above C within one octave. Other characters, lower-case letters included, give -1,
// which tells Execute to look for a command instead of a note.
int SemitoneOf(char c) {
    switch (c) {
        case 'C':
            return 0;
        case 'D':
            return 2;
        case 'E':
            return 4;
        case 'F':
            return 5;
        case 'G':
            return 7;
        case 'A':
            return 9;
        case 'B':
            return 11;
        default:
            return -1;
    }
}

// Removes every occurrence of `c`.
size_t RemoveChar(char* text, size_t length, char c) {
    // Compacts in place: out never passes i, so no character is overwritten before it is read. No
    // terminator is written, so the caller must go by the returned length.
    size_t out = 0;
    for (size_t i = 0; i < length; ++i) {
        if (text[i] != c) {
            text[out++] = text[i];
        }
    }
    return out;
}

// Removes "*...*" comments; an unpaired "*" removes the rest of the text.
size_t RemoveComments(char* text, size_t length) {
    // Works in place like RemoveChar. "C*x*D" becomes "CD", both stars going with the comment.
    size_t out = 0;
    size_t i = 0;
    while (i < length) {
        if (text[i] == '*') {
            size_t j = i + 1;
            while (j < length && text[j] != '*') {
                ++j;
            }
            if (j >= length) {
                break;
            }
            i = j + 1;
            continue;
        }
        text[out++] = text[i++];
    }
    return out;
}

// One step of a 32-bit xorshift generator: uniform over every non-zero state.
uint32_t NextNoise(uint32_t& state) {
    // A zero state would stay zero forever, hence the non-zero values from NoiseSeed and Clear.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// The noise generator's seed for a piece: FNV-1a over the whole block, never 0.
uint32_t NoiseSeed(const uint8_t* block, uint32_t size) {
    // Seeding from the contents makes a piece render the same noise each time it is opened.
    uint32_t hash = 2166136261u;
    for (uint32_t i = 0; i < size; ++i) {
        hash = (hash ^ block[i]) * 16777619u;
    }
    return hash != 0 ? hash : 0x9E3779B9u;
}

}  // namespace

// Until Open succeeds the channels have zero-length texts, so the first Execute on each reads '\0'
// and ends it, and Read delivers nothing.
CMmlDecode::CMmlDecode(SoundSource* source) : CBaseDecode(source) {
    Clear();
}

// Zero held bytes make the next Read render a fresh block. The accumulator and output buffers are
// not reset here because Mix fills both before they are read.
void CMmlDecode::Clear() {
    std::memset(block_, 0, sizeof(block_));
    std::memset(channels_, 0, sizeof(channels_));
    std::memset(combined_, 0, sizeof(combined_));
    combined_length_ = 0;
    tempo_ = 120;
    finished_ = false;
    held_offset_ = 0;
    held_bytes_ = 0;
    noise_state_ = 0x9E3779B9u;
}

// The size must match exactly. A refused block returns before anything is changed, so the decoder
// and its source keep their former state.
bool CMmlDecode::Open(const uint8_t* data, uint32_t size) {
    if (data == nullptr || size != kMmlBlockBytes) {
        return false;
    }
    Clear();
    source_->data = data;
    source_->size = kMmlBlockBytes;
    source_->data_size = kMmlBlockBytes;
    source_->position = 0;
    platform::audio::PcmFormat& f = source_->format;
    f = platform::audio::PcmFormat::Integer(1, kRate, 16);
    f.extra_size = 20;

    // The text is edited in place below, so it needs a private copy; the caller's data stays
    // untouched.
    std::memcpy(block_, data, kMmlBlockBytes);
    noise_state_ = NoiseSeed(data, kMmlBlockBytes);
    combined_length_ = 0;
    for (int t = 0; t < kTracks; ++t) {
        char* text = reinterpret_cast<char*>(block_ + kHeaderBytes + t * kTrackBytes);
        // A track that fills its whole slot has no terminator, so the search is bounded by the
        // slot size.
        size_t length = strnlen(text, kTrackBytes);
        length = RemoveChar(text, length, '\n');
        length = RemoveComments(text, length);
        // An empty track leaves no segment, so later tracks move up: with text in tracks 0 and 2
        // alone, and no commas inside it, they play on channels 0 and 1.
        if (length == 0) {
            continue;
        }
        std::memcpy(combined_ + combined_length_, text, length);
        combined_length_ += static_cast<int32_t>(length);
        combined_[combined_length_++] = ',';
    }
    combined_[combined_length_] = '\0';
    // Must follow the joining loop, because ResetChannel searches the finished text up to
    // combined_length_.
    for (int i = 0; i < kTracks; ++i) {
        ResetChannel(i);
    }
    return true;
}

// Starts a channel at octave 4, quarter notes, full volume and, through the memset, waveform 0.
// For "CDE,GAB," channel 0 gets begin 0 and length 3, channel 1 begin 4 and length 3, and channel
// 2 finds begin 8 at the end of the text and is marked ended.
void CMmlDecode::ResetChannel(int index) {
    Channel& c = channels_[index];
    std::memset(&c, 0, sizeof(c));
    c.octave = 4;
    c.default_length = 4.0f;
    c.default_dots = 1.0f;
    c.volume = 15;
    c.last_command = 'R';
    // The index-th comma-separated segment of the combined text.
    int32_t begin = 0;
    for (int seg = 0; seg < index && begin < combined_length_; ++seg) {
        const char* comma = static_cast<const char*>(
            std::memchr(combined_ + begin, ',', static_cast<size_t>(combined_length_ - begin)));
        begin = comma ? static_cast<int32_t>(comma - combined_) + 1 : combined_length_;
    }
    if (begin >= combined_length_) {
        c.ended = 1;
        return;
    }
    const char* comma = static_cast<const char*>(
        std::memchr(combined_ + begin, ',', static_cast<size_t>(combined_length_ - begin)));
    int32_t end = comma ? static_cast<int32_t>(comma - combined_) : combined_length_;
    c.text_begin = begin;
    c.text_length = end - begin;
}

// The parser's bounds check: past the segment it reads '\0', which is neither a digit nor a
// command, so number scans stop and Execute ends the channel. Without it a channel would run on
// into its neighbour's text.
char CMmlDecode::At(const Channel& c, int32_t offset) const {
    if (offset < 0 || offset >= c.text_length) {
        return '\0';
    }
    return combined_[c.text_begin + offset];
}

// The flag tells a written 0 from a missing number; both return 0, but note and rest lengths fall
// back to the default when the number is missing.
int32_t CMmlDecode::ReadNumber(Channel& c, bool* present) {
    *present = IsDigit(At(c, c.text_position));
    if (!*present) {
        return 0;
    }
    int64_t value = 0;
    for (int32_t p = c.text_position; IsDigit(At(c, p)); ++p) {
        // Capping after each digit keeps the next multiplication by ten well inside 64 bits,
        // however long the digit run is.
        value = std::min<int64_t>(value * 10 + (At(c, p) - '0'), INT32_MAX);
    }
    int32_t v = static_cast<int32_t>(value);
    // The text moves on by the number written back, so leading zeros are read again.
    c.text_position += DecimalLength(v);
    return v;
}

// Returns the extra share alone: 0 without dots, 0.5 for one, 0.75 for two. Callers add the base
// of 1, or the default's own factor.
float CMmlDecode::ReadDots(Channel& c) {
    float add = 0.5f;
    float factor = 0.0f;
    while (At(c, c.text_position) == '.') {
        factor += add;
        add *= 0.5f;
        ++c.text_position;
    }
    return factor;
}

// A quarter note at tempo 120 lasts 11520000 / 120 / 4 = 24000 samples, half a second; one dot
// makes it 36000. A length of 0 divides to infinity, which StartDuration turns into a note that
// takes no time. The tempo is never 0, since the T command ignores 0.
float CMmlDecode::Duration(float length, float dots) const {
    return dots * kWholeNoteSamples / static_cast<float>(tempo_) / length;
}

// For a note, the frequency must be set before the call, because it decides note_ended: a note
// shorter than one period keeps its time but stays silent. At 440 Hz that means fewer than about
// 109.1 samples.
void CMmlDecode::StartDuration(Channel& c, float samples, bool rest) {
    c.sample_position = 0;
    // With a zero length FillChannel goes straight on to the next command.
    if (!std::isfinite(samples) || samples <= 0.0f) {
        c.note_length = 0;  // takes no time
        if (rest) {
            c.frequency = 0.0f;
            c.waveform = -1;
            c.note_ended = 0;
        }
        return;
    }
    // Capped before the conversion, since a float outside the integer range cannot be converted
    // safely to int32_t.
    samples = std::min(samples, kLongestNote);
    c.note_length = static_cast<int32_t>(samples);
    if (rest) {
        c.frequency = 0.0f;
        c.waveform = -1;
        c.note_ended = 0;
        c.carry = samples - static_cast<float>(c.note_length);
        return;
    }
    // Fractions lost to truncation are saved up so that a run of notes keeps time. Quarter notes
    // at tempo 130 last 22153.85 samples: the first gets 22153, and the second brings the carry to
    // about 1.69 and gets 22154.
    c.carry += samples - static_cast<float>(c.note_length);
    while (c.carry > 1.0f) {
        c.carry -= 1.0f;
        c.note_length += 1;
    }
    // Above 48000 Hz a period is shorter than a sample: such a pitch is silent as well.
    c.note_ended = (!(c.frequency <= kHighestFrequency) ||
                    48000.0f / c.frequency > static_cast<float>(c.note_length))
                       ? 1
                       : 0;
}

// Expects the note letter to be consumed already. Accidentals may leave the octave: C flat in
// octave 4 is -1 + 48 = 47, the same note as B in octave 3.
void CMmlDecode::StartNote(Channel& c, int semitone) {
    char m = At(c, c.text_position);
    if (m == '#' || m == '+') {
        ++semitone;
        ++c.text_position;
    }
    if (At(c, c.text_position) == '-') {
        --semitone;
        ++c.text_position;
    }
    // A written length replaces the default together with the default's dots; without one, dots
    // after the note add to the default's factor.
    auto length_and_dots = [&](float* samples) {
        bool present = false;
        int32_t length = ReadNumber(c, &present);
        float dots = ReadDots(c);
        if (present) {
            *samples = Duration(static_cast<float>(length), 1.0f + dots);
        } else {
            *samples = Duration(c.default_length, c.default_dots + dots);
        }
    };
    float s = 0.0f;
    length_and_dots(&s);
    // Tied lengths are summed before the note starts, so it sounds as one without a break: "C4&C8"
    // at tempo 120 lasts 24000 + 12000 = 36000 samples.
    while (At(c, c.text_position) == '&') {
        ++c.text_position;
        if (At(c, c.text_position) != '\0') {
            ++c.text_position;  // the tied note's letter; its pitch is not used
        }
        while (At(c, c.text_position) == '#' || At(c, c.text_position) == '+' ||
               At(c, c.text_position) == '-') {
            ++c.text_position;
        }
        float tied = 0.0f;
        length_and_dots(&tied);
        s += tied;
    }
    // Widened to 64 bits because the octave can be any number the text spells.
    c.frequency = NoteFrequency(semitone + int64_t{12} * c.octave);
    c.waveform = c.next_waveform;
    StartDuration(c, s, false);
}

// Applies settings until a note or rest has been started or the text ends. Each pass consumes at
// least one character or ends the channel, so the loop terminates. The note started may have zero
// length, in which case FillChannel calls again.
void CMmlDecode::Execute(Channel& c) {
    for (;;) {
        char cmd = At(c, c.text_position);
        bool present = false;
        int semitone = SemitoneOf(cmd);
        if (semitone >= 0) {
            ++c.text_position;
            c.last_command = cmd;
            StartNote(c, semitone);
            return;
        }
        switch (cmd) {
            case 'N': {
                ++c.text_position;
                c.last_command = cmd;
                int32_t n = ReadNumber(c, &present);
                int64_t note = n;
                if (!present) {
                    // The default length is a float that any "L" number fits (and 0 without
                    // one), so it is cut towards zero within range.
                    note = static_cast<int64_t>(
                        std::clamp(c.default_length, -2147483648.0f, 2147483647.0f));
                }
                float dots = ReadDots(c);
                // The number is the absolute note, so the octave plays no part: N57 is 440 Hz in
                // any octave.
                c.frequency = NoteFrequency(note);
                c.waveform = c.next_waveform;
                StartDuration(c, Duration(c.default_length, 1.0f + dots), false);
                return;
            }
            case 'R': {
                ++c.text_position;
                c.last_command = cmd;
                int32_t length = ReadNumber(c, &present);
                float dots = ReadDots(c);
                float s = present ? Duration(static_cast<float>(length), 1.0f + dots)
                                  : Duration(c.default_length, c.default_dots + dots);
                StartDuration(c, s, true);
                return;
            }
            case 'L': {
                ++c.text_position;
                int32_t length = ReadNumber(c, &present);
                c.default_length = static_cast<float>(length);
                c.default_dots = 1.0f + ReadDots(c);
                break;
            }
            case 'O':
                ++c.text_position;
                c.octave = ReadNumber(c, &present);
                break;
            case '<':
                ++c.text_position;
                --c.octave;
                break;
            case '>':
                ++c.text_position;
                ++c.octave;
                break;
            case '@':
                ++c.text_position;
                // Takes effect at the next note. A missing number selects 0, the square wave;
                // numbers above 4 give notes that keep their time but are silent.
                c.next_waveform = ReadNumber(c, &present);
                break;
            case 'V':
                ++c.text_position;
                // Louder than 15 would overflow a channel's 16-bit samples.
                c.volume = std::min(ReadNumber(c, &present), 15);
                break;
            case 'T': {
                ++c.text_position;
                int32_t t = ReadNumber(c, &present);
                // Zero is ignored, as it would divide by zero here and in Duration.
                if (t > 0) {
                    // Slowing down stretches a note no further than the longest one.
                    auto rescale = [&](int32_t samples) {
                        return static_cast<int32_t>(std::min(
                            static_cast<int64_t>(samples) * tempo_ / t, kLongestNoteSamples));
                    };
                    // Notes already sounding in other channels keep their musical progress: going
                    // from 120 to 60, a note at 6000 of 24000 samples becomes 12000 of 48000.
                    // Samples already buffered are not altered. The new tempo is stored after the
                    // loop because the rescale divides out the old one.
                    for (Channel& other : channels_) {
                        other.note_length = rescale(other.note_length);
                        other.sample_position = rescale(other.sample_position);
                    }
                    tempo_ = t;
                }
                break;
            }
            // Ties after a letter note are consumed by StartNote; one met here, such as after a
            // rest, is skipped.
            case '&':
                ++c.text_position;
                break;
            default:
                // Reached at the end of the segment and on any unknown character, which silences
                // the rest of the channel's text.
                c.ended = 1;
                return;
        }
    }
}

// Tops the channel up to one block, unless its text ends first. Mix takes all that was buffered,
// so index starts at 0 for each new block. A dry run moves the counters exactly as synthesis does
// but leaves the buffer and noise state alone.
void CMmlDecode::FillChannel(Channel& c, bool synthesize) {
    int32_t index = static_cast<int32_t>(c.written - c.read);
    while (!c.ended && index < kBlockSamples) {
        // Execute may leave a zero length or end the channel, so the loop conditions are checked
        // again before any sample is written.
        if (c.note_length < 1) {
            Execute(c);
            continue;
        }
        const int32_t length = c.note_length;
        int32_t room = kBlockSamples - index;
        if (c.frequency == 0.0f || !synthesize || c.waveform < 0 || c.waveform > 4) {
            // A rest, a silent waveform, or a dry run: only time passes.
            int32_t n = std::min(room, length - c.sample_position);
            if (synthesize) {
                std::fill(c.buffer + index, c.buffer + index + n, int16_t{0});
            }
            index += n;
            c.written += n;
            c.sample_position += n;
        } else {
            const float f = c.frequency;
            // A silent note (shorter than one period, or a pitch no period fits) needs no
            // period arithmetic, which would not fit an integer for it.
            const float d = c.note_ended ? 0.0f : 48000.0f / f;
            // The phase advance per sample in units of 1/36000 of a period, about 330 at 440 Hz.
            const int32_t step = c.note_ended ? 0 : static_cast<int32_t>(36000.0f / d);
            const int32_t whole =
                c.note_ended ? 0 : static_cast<int32_t>(static_cast<float>(length) / d);
            // From e on, about two periods before the last whole one ends, the note may stop as
            // soon as its phase nears the end of a cycle; w is the hard stop. This avoids cutting
            // a wave mid-cycle. For 1000 samples at 440 Hz, whole is 9, e is 7 * 109 = 763 and w
            // is 981.
            const int32_t e = (whole - 2) * static_cast<int32_t>(d);
            const int32_t w = static_cast<int32_t>(static_cast<float>(whole) * d);
            // Maps a position to 0..35999 within its period. Working from the position instead of
            // a running sum keeps rounding errors from building up. Sample 50 at 440 Hz has phase
            // 16500, still in the first half.
            auto phase = [f](int32_t p) {
                return static_cast<int32_t>(
                    static_cast<int64_t>(static_cast<double>(p) * 36000.0 * f / 48000.0) % 36000);
            };
            const bool periodic = c.waveform <= 3;
            if (c.note_ended ||
                (c.sample_position >= e && phase(c.sample_position) >= 36000 - 2 * step)) {
                // The flag outlives this block, so the remaining time of the note stays silent in
                // later blocks too.
                c.note_ended = 1;
                int32_t n = std::min(room, length - c.sample_position);
                std::fill(c.buffer + index, c.buffer + index + n, int16_t{0});
                index += n;
                c.written += n;
                c.sample_position += n;
            } else {
                // V15 spans -8192..8191, a quarter of the 16-bit range, so four square waves at
                // full volume still add up without clipping.
                const int32_t hi = c.volume * 8191 / 15;
                const int32_t lo = c.volume * -8192 / 15;
                const int32_t span = c.volume * 16383 / 15;
                while (index < kBlockSamples && c.sample_position < length) {
                    const int32_t p = c.sample_position;
                    const int32_t t = phase(p);
                    // In the 1000-sample example the phase at 763 is 35790, inside the last two
                    // steps of the cycle, so the wave stops there and 237 samples of silence
                    // follow. The break writes nothing; the outer loop comes back and fills the
                    // silence. Noise has no cycle, so w stops it here.
                    if (p >= w || (periodic && p >= e && t >= 36000 - 2 * step)) {
                        c.note_ended = 1;
                        break;
                    }
                    int32_t s = 0;
                    switch (c.waveform) {
                        case 0:
                            s = t < 18000 ? hi : lo;
                            break;
                        case 1:
                            // A triangle: up from 0 to hi in the first quarter, down to lo over
                            // the next half, then back to 0. At V15, t = 4500 gives 4095.
                            if (t <= 8999) {
                                s = hi * t / 9000;
                            } else if (t <= 26999) {
                                s = hi - span * (t - 9000) / 18000;
                            } else {
                                s = lo + hi * (t - 27000) / 9000;
                            }
                            break;
                        case 2:
                            // A falling sawtooth from hi towards lo; at V15 the middle of the
                            // period gives 0.
                            s = hi - static_cast<int32_t>(static_cast<int64_t>(span) * t / 36000);
                            break;
                        case 3: {
                            // A full period covers 5760 table steps, so t = 9000 looks up step
                            // 1440.
                            int32_t steps =
                                static_cast<int32_t>(static_cast<float>(t) / 100.0f * 16.0f);
                            s = static_cast<int32_t>(TableSin(steps) / 10.0f * 2.0f *
                                                     static_cast<float>(hi));
                            break;
                        }
                        default:
                            // At V0 both limits are 0, and the generator is not advanced.
                            // Otherwise the range includes both ends: at V15 the remainder modulo
                            // 16384 is added to -8192.
                            if (hi <= lo) {
                                s = lo;
                            } else {
                                uint32_t r = NextNoise(noise_state_);
                                s = lo +
                                    static_cast<int32_t>(r % static_cast<uint32_t>(hi - lo + 1));
                            }
                            break;
                    }
                    c.buffer[index++] = static_cast<int16_t>(s);
                    ++c.written;
                    ++c.sample_position;
                }
            }
        }
        // Clearing the length is what makes the next round fetch a new command.
        if (c.sample_position >= c.note_length) {
            c.note_length = 0;
            c.sample_position = 0;
        }
    }
}

// Call after all channels have been filled. Once each has ended it sets finished_, which makes
// RenderBlock return null from then on.
bool CMmlDecode::Mix(bool output) {
    bool any = false;
    for (const Channel& c : channels_) {
        if (!c.ended) {
            any = true;
        }
    }
    if (!any) {
        finished_ = true;
        return false;
    }
    if (output) {
        std::fill(accumulator_, accumulator_ + kBlockSamples, 0);
    }
    for (Channel& c : channels_) {
        // A channel that ended within the block has fewer samples and adds nothing to the rest of
        // it.
        int32_t n = static_cast<int32_t>(std::min<int64_t>(c.written - c.read, kBlockSamples));
        if (output) {
            for (int32_t i = 0; i < n; ++i) {
                accumulator_[i] += c.buffer[i];
            }
        }
        // Also needed in a dry run: otherwise the channel would look full and the piece would
        // never advance.
        c.read += n;
    }
    if (output) {
        for (int i = 0; i < kBlockSamples; ++i) {
            // The sum is held in 32 bits and limited here, so loud passages flatten instead of
            // wrapping around.
            output_[i] = static_cast<int16_t>(std::clamp(accumulator_[i], -32768, 32767));
        }
    }
    return true;
}

// The returned block belongs to the decoder and is overwritten by the next call.
const int16_t* CMmlDecode::RenderBlock() {
    if (finished_) {
        return nullptr;
    }
    for (Channel& c : channels_) {
        FillChannel(c, true);
    }
    if (!Mix(true)) {
        return nullptr;
    }
    return output_;
}

int CMmlDecode::active_channels() const {
    int n = 0;
    for (const Channel& c : channels_) {
        n += c.ended ? 0 : 1;
    }
    return n;
}

// Counts whole blocks from the current state, so it gives the full length when called before the
// first Read. The copy shares the source, but neither FillChannel nor Mix writes to it. The limit
// bounds the work on very long pieces; a result equal to it means the piece may be longer.
uint32_t CMmlDecode::MeasureSamples(uint32_t limit) const {
    auto dry = std::make_unique<CMmlDecode>(*this);
    uint32_t samples = 0;
    while (samples < limit && !dry->finished_) {
        for (Channel& c : dry->channels_) {
            dry->FillChannel(c, false);
        }
        if (!dry->Mix(false)) {
            break;
        }
        samples += kBlockSamples;
    }
    return std::min(samples, limit);
}

// Requests need not match the block size: what is left of a block is held and served first by the
// next call. At the end it returns what it has, then 0.
int32_t CMmlDecode::Read(void* destination, int32_t bytes) {
    if (destination == nullptr || bytes <= 0) {
        return 0;
    }
    uint8_t* out = static_cast<uint8_t*>(destination);
    int32_t delivered = 0;
    while (delivered < bytes) {
        if (held_bytes_ == 0) {
            if (RenderBlock() == nullptr) {
                int64_t longest = 0;
                for (const Channel& c : channels_) {
                    longest = std::max(longest, c.written);
                }
                // The length in samples becomes known here, from the channel that ran longest.
                source_->loop_end = static_cast<uint32_t>(std::min<int64_t>(longest, UINT32_MAX));
                break;
            }
            held_offset_ = 0;
            held_bytes_ = kBlockBytes;
        }
        int32_t n = std::min(bytes - delivered, held_bytes_);
        std::memcpy(out + delivered, reinterpret_cast<const uint8_t*>(output_) + held_offset_,
                    static_cast<size_t>(n));
        delivered += n;
        held_offset_ += n;
        held_bytes_ -= n;
    }
    source_->position += static_cast<uint32_t>(delivered);
    return delivered;
}
