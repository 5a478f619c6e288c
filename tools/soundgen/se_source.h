#pragma once

// The readable source of the sound-effect table: one effect a line, its table index, the file
// name it is stored under in the sound archive and a recipe of layers that synthesize it.
//
//     INDEX FILE LAYER [| LAYER ...]
//
// A ".wav" file is a one-shot effect (16-bit mono RIFF WAVE); an ".ogg" file is a seamless
// loop (Ogg Vorbis whose loop points span the whole sound), for the channels that hold a
// sound until they are told to stop. A layer is a kind and its settings:
//
//     tone  from= to= len= amp= decay= attack= at= wave= repeat= gap= vibrato= vib_depth=
//           am= am_depth=
//     noise len= amp= decay= attack= at= lowpass= highpass= repeat= gap= am= am_depth=
//     rest  len=
//
// Frequencies are Hz, times seconds, amplitudes fractions of full scale. "from"/"to" sweep
// the pitch over the layer; "decay" is the exponential fall over its length (0 holds it);
// "repeat" plays it again every "gap" seconds; "am" wobbles the loudness at that rate by
// "am_depth"; "vibrato" wobbles the pitch by "vib_depth" (a fraction of the pitch). A rest
// only lengthens the sound. Layers are mixed; "#" starts a comment; indexes not listed stay
// empty rows of the table. Noise comes from a fixed generator seeded by the index and the
// layer, so every build writes the same samples.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace soundgen {

enum class SeLayerKind { kTone, kNoise, kRest };
enum class SeWave { kSine, kSquare, kSaw, kTriangle };

struct SeLayer {
    SeLayerKind kind = SeLayerKind::kTone;
    double from = 440.0;
    double to = -1.0;  // below 0: the same as from
    double len = 0.0;
    double amp = 0.25;
    double decay = 4.0;
    double attack = 0.002;
    double at = 0.0;
    SeWave wave = SeWave::kSine;
    int repeat = 1;
    double gap = -1.0;  // below 0: the layer's length
    double lowpass = 0.0;
    double highpass = 0.0;
    double am = 0.0;
    double amDepth = 0.5;
    double vibrato = 0.0;
    double vibDepth = 0.02;
};

struct SeEntry {
    int index = 0;
    std::string file;
    bool loop = false;
    std::vector<SeLayer> layers;
    int line = 0;
};

// The table holds at most this many rows.
inline constexpr int kMaxSeIndex = 511;

// Parses the whole source; false with "line N: why" for a malformed line, a repeated index
// or file name, or a setting outside its range.
bool ParseSeSource(std::string_view text, std::vector<SeEntry>* entries, std::string* error);

// The effect's samples at the given rate (mono, 16-bit). A loop's end runs seamlessly into
// its start.
std::vector<int16_t> RenderSe(const SeEntry& entry, uint32_t rate);

// "se.dat": one 132-byte row per index from 0 to the highest listed, each naming its file
// (UTF-16LE), empty for indexes without an effect.
std::vector<uint8_t> MakeSeTable(const std::vector<SeEntry>& entries);

}  // namespace soundgen
