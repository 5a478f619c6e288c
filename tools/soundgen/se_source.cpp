/*
 * Parses the effect recipes and synthesizes them. ParseSeSource cuts the text into lines, the
 * lines into layers and those into words; ParseLayer turns each word list into a checked SeLayer.
 * RenderSe takes one parsed entry, has MixLayer add every play of every layer into floating-point
 * buffers, folds the tail of a loop over its start and converts the sum to 16 bits. MakeSeTable
 * uses just the index and file name of each entry. The rendering relies on the parser's ranges,
 * such as a positive length and a repeat of at least 1, and does not test them again.
 */
#include "tools/soundgen/se_source.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

namespace soundgen {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Bounds single time settings as well as the end of a layer's last repeat, and with that the size
// of the buffers RenderSe allocates.
constexpr double kMaxSeconds = 20.0;
// The part of a loop rendered past its end and folded back over its start.
constexpr double kLoopFold = 0.25;

std::string At(int line) {
    return "line " + std::to_string(line) + ": ";
}

std::vector<std::string> Words(std::string_view text) {
    std::vector<std::string> out;
    std::string word;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r') {
            if (!word.empty())
                out.push_back(std::move(word));
            // A moved-from string has an unspecified value, so it is cleared before the next word
            // is gathered.
            word.clear();
        } else {
            word.push_back(c);
        }
    }
    if (!word.empty())
        out.push_back(std::move(word));
    return out;
}

// Accepts text that strtod consumes to its end, so "1e3" passes while "5Hz" does not. Infinity and
// NaN are refused here because NaN would slip through the later range comparisons. On failure out
// is unchanged.
bool ReadNumber(const std::string& text, double* out) {
    if (text.empty())
        return false;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (!end || *end != '\0' || !std::isfinite(v))
        return false;
    *out = v;
    return true;
}

// The 63-byte limit matches the name field in MakeSeTable. With no slash among the allowed
// characters, a name cannot lead into another directory.
bool ValidFileName(const std::string& name) {
    if (name.empty() || name.size() > 63)
        return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
        if (!ok)
            return false;
    }
    return name.ends_with(".wav") || name.ends_with(".ogg");
}

// Both ends are allowed values.
struct Range {
    double low, high;
};

// Reads "key=value" settings into the layer; false with a message.
bool ParseLayer(const std::vector<std::string>& words, int line, SeLayer* layer,
                std::string* error) {
    if (words.empty()) {
        *error = At(line) + "an empty layer";
        return false;
    }
    static const std::map<std::string, SeLayerKind> kKinds = {
        {"tone", SeLayerKind::kTone}, {"noise", SeLayerKind::kNoise}, {"rest", SeLayerKind::kRest}};
    auto kind = kKinds.find(words[0]);
    if (kind == kKinds.end()) {
        *error = At(line) + "unknown layer kind '" + words[0] + "' (tone, noise or rest)";
        return false;
    }
    // Settings are stored as they are read, so after a failure the layer may be half filled and
    // must be dropped, as ParseSeSource does.
    layer->kind = kind->second;
    // Maps a key to the member it fills and its range. The minimums for to, gap, lowpass,
    // highpass, am and vibrato lie above the defaults that mean "not given" or "off", so a source
    // cannot write those defaults by hand. A new numeric key must be added here and to the sets of
    // the kinds that read it.
    static const std::map<std::string, std::pair<double SeLayer::*, Range>> kNumbers = {
        {"from", {&SeLayer::from, {20, 11000}}},
        {"to", {&SeLayer::to, {20, 11000}}},
        {"len", {&SeLayer::len, {0.001, kMaxSeconds}}},
        {"amp", {&SeLayer::amp, {0, 1}}},
        {"decay", {&SeLayer::decay, {0, 100}}},
        {"attack", {&SeLayer::attack, {0, kMaxSeconds}}},
        {"at", {&SeLayer::at, {0, kMaxSeconds}}},
        {"gap", {&SeLayer::gap, {0.001, kMaxSeconds}}},
        {"lowpass", {&SeLayer::lowpass, {20, 11000}}},
        {"highpass", {&SeLayer::highpass, {20, 11000}}},
        {"am", {&SeLayer::am, {0.01, 100}}},
        {"am_depth", {&SeLayer::amDepth, {0, 1}}},
        {"vibrato", {&SeLayer::vibrato, {0.01, 100}}},
        {"vib_depth", {&SeLayer::vibDepth, {0, 0.5}}},
    };
    // The settings each kind reads; any other is a mistake in the source.
    static const std::set<std::string> kTone = {
        "from", "to",     "len", "amp", "decay",    "attack",  "at",
        "wave", "repeat", "gap", "am",  "am_depth", "vibrato", "vib_depth"};
    static const std::set<std::string> kNoise = {"len", "amp",     "decay",    "attack",
                                                 "at",  "lowpass", "highpass", "repeat",
                                                 "gap", "am",      "am_depth"};
    static const std::set<std::string> kRest = {"len"};
    const std::set<std::string>& allowed = layer->kind == SeLayerKind::kTone    ? kTone
                                           : layer->kind == SeLayerKind::kNoise ? kNoise
                                                                                : kRest;
    std::set<std::string> seen;
    for (size_t i = 1; i < words.size(); ++i) {
        // A word such as "=5" has an empty key and is refused like one without any "=".
        const size_t eq = words[i].find('=');
        if (eq == std::string::npos || eq == 0) {
            *error = At(line) + "expected key=value, found '" + words[i] + "'";
            return false;
        }
        const std::string key = words[i].substr(0, eq);
        const std::string value = words[i].substr(eq + 1);
        if (!allowed.contains(key)) {
            *error = At(line) + "a " + words[0] + " layer has no setting '" + key + "'";
            return false;
        }
        if (!seen.insert(key).second) {
            *error = At(line) + "'" + key + "' given twice";
            return false;
        }
        // "wave" and "repeat" are handled apart and skip the lookup further down, since they have
        // no entry in kNumbers.
        if (key == "wave") {
            static const std::map<std::string, SeWave> kWaves = {{"sine", SeWave::kSine},
                                                                 {"square", SeWave::kSquare},
                                                                 {"saw", SeWave::kSaw},
                                                                 {"triangle", SeWave::kTriangle}};
            auto wave = kWaves.find(value);
            if (wave == kWaves.end()) {
                *error = At(line) + "unknown wave '" + value + "'";
                return false;
            }
            layer->wave = wave->second;
            continue;
        }
        double number = 0;
        if (!ReadNumber(value, &number)) {
            *error = At(line) + "'" + key + "' is not a number: '" + value + "'";
            return false;
        }
        if (key == "repeat") {
            if (number != std::floor(number) || number < 1 || number > 64) {
                *error = At(line) + "repeat must be a whole number from 1 to 64";
                return false;
            }
            layer->repeat = int(number);
            continue;
        }
        // Cannot throw: each key in the allowed sets other than "wave" and "repeat" is present in
        // kNumbers.
        const auto& [member, range] = kNumbers.at(key);
        if (number < range.low || number > range.high) {
            std::ostringstream message;
            message << At(line) << "'" << key << "' is outside " << range.low << ".." << range.high;
            *error = message.str();
            return false;
        }
        layer->*member = number;
    }
    if (!seen.contains("len")) {
        *error = At(line) + "a " + words[0] + " layer needs len=";
        return false;
    }
    // The sum is the one LayerEnd computes, and the two must stay in step. With at=2, len=1,
    // repeat=3 and gap=0.5 the layer ends at 2 + 0.5 * 2 + 1 = 4 s.
    const double gap = layer->gap < 0 ? layer->len : layer->gap;
    if (layer->at + gap * (layer->repeat - 1) + layer->len > kMaxSeconds) {
        *error = At(line) + "the layer runs past " + std::to_string(int(kMaxSeconds)) + " s";
        return false;
    }
    return true;
}

// A small fixed generator: the same noise on every build and platform.
class Noise {
public:
    // A zero state would stay zero under the shifts and exclusive ors, so that seed is replaced.
    // It does occur: the first play of the first layer of index 0 has seed 0.
    explicit Noise(uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
    // The state runs from 1 to 4294967295, so the result lies strictly between -1 and 1.
    double Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return double(state_) / 2147483648.0 - 1.0;
    }

private:
    uint32_t state_;
};

// Phase counts cycles, and only its fraction matters: 3.25 gives the same value as 0.25. Square
// and saw peak at 0.7 and 0.8 instead of 1. The triangle goes from -1 at 0 through 0 at 0.25 to 1
// at 0.5 and back.
double Wave(SeWave wave, double phase) {
    const double p = phase - std::floor(phase);
    switch (wave) {
        case SeWave::kSine:
            return std::sin(2 * kPi * p);
        case SeWave::kSquare:
            return p < 0.5 ? 0.7 : -0.7;
        case SeWave::kSaw:
            return 0.8 * (2 * p - 1);
        case SeWave::kTriangle:
            return p < 0.5 ? 4 * p - 1 : 3 - 4 * p;
    }
    return 0;
}

// The end in seconds of the last repeat. This also holds for a rest, which is how a rest lengthens
// the sound although MixLayer adds nothing for it.
double LayerEnd(const SeLayer& layer) {
    const double gap = layer.gap < 0 ? layer.len : layer.gap;
    return layer.at + gap * (layer.repeat - 1) + layer.len;
}

// Adds one play of the layer, starting at sample `start`.
void MixLayer(const SeLayer& layer, uint32_t seed, uint32_t rate, size_t start,
              std::vector<double>* mix) {
    if (layer.kind == SeLayerKind::kRest)
        return;
    const size_t n = size_t(layer.len * rate);
    const double to = layer.to < 0 ? layer.from : layer.to;
    // Coefficients of one-pole filters. A lowpass of 1000 Hz at a rate of 22050 gives about 0.25,
    // so each sample moves the output a quarter of the way to the input. With no lowpass the 1.0
    // passes the input through unchanged.
    const double lowA = layer.lowpass > 0 ? 1 - std::exp(-2 * kPi * layer.lowpass / rate) : 1.0;
    const double highA = layer.highpass > 0 ? 1 - std::exp(-2 * kPi * layer.highpass / rate) : 0;
    Noise noise(seed);
    double phase = 0, low = 0, high = 0;
    // A fade-out of 5 ms, or a quarter of the length for layers under 20 ms, so the sound does not
    // break off with a click.
    const double release = std::min(0.005, layer.len / 4);
    // The second condition cuts a play off at the end of the buffer, which rounding of start and
    // length could otherwise overrun.
    for (size_t i = 0; i < n && start + i < mix->size(); ++i) {
        const double t = double(i) / rate;
        const double u = double(i) / double(n);
        // Decay is measured over the length, not in seconds: the value 4 leaves e^-4, about 2
        // percent, at the end of a short and a long layer alike.
        double env = std::exp(-layer.decay * u);
        if (layer.attack > 0 && t < layer.attack)
            env *= t / layer.attack;
        if (layer.len - t < release)
            env *= (layer.len - t) / release;
        // Starts at full loudness and dips to 1 - amDepth half a cycle later; a depth of 0.5
        // swings between 1 and 0.5.
        if (layer.am > 0)
            env *= 1 - layer.amDepth * 0.5 * (1 - std::cos(2 * kPi * layer.am * t));
        double v = 0;
        if (layer.kind == SeLayerKind::kTone) {
            double f = layer.from + (to - layer.from) * u;
            if (layer.vibrato > 0)
                f *= 1 + layer.vibDepth * std::sin(2 * kPi * layer.vibrato * t);
            // The phase is summed sample by sample because the pitch may change on the way;
            // multiplying the current pitch by the time would distort sweeps and vibrato.
            phase += f / rate;
            v = Wave(layer.wave, phase);
        } else {
            v = noise.Next();
            low += lowA * (v - low);
            v = low;
            if (highA > 0) {
                // high follows the slow part of the signal, and subtracting it leaves the part
                // above the cutoff. It works on the lowpass output, so both settings together make
                // a band.
                high += highA * (v - high);
                v -= high;
            }
        }
        (*mix)[start + i] += v * env * layer.amp;
    }
}

}  // namespace

// Entries are replaced only when the whole text parses; on failure the caller's vector keeps its
// contents. A null error is allowed and the message is then dropped.
bool ParseSeSource(std::string_view text, std::vector<SeEntry>* entries, std::string* error) {
    std::string scratch;
    if (!error)
        error = &scratch;
    std::vector<SeEntry> out;
    std::set<int> indexes;
    std::set<std::string> files;
    int line = 0;
    size_t pos = 0;
    // The last line needs no newline. When find gives npos, end becomes the text size and pos
    // passes it, which stops the loop. Text that ends in a newline yields one more empty row,
    // which is skipped.
    while (pos <= text.size()) {
        const size_t end = std::min(text.find('\n', pos), text.size());
        std::string_view row = text.substr(pos, end - pos);
        pos = end + 1;
        ++line;
        // The comment is cut off before the bars are looked for, so a "|" inside it starts no
        // layer.
        if (const size_t hash = row.find('#'); hash != std::string_view::npos)
            row = row.substr(0, hash);
        // Layers are separated by "|"; the first part also carries the index and the file.
        std::vector<std::vector<std::string>> parts;
        size_t from = 0;
        while (true) {
            const size_t bar = row.find('|', from);
            parts.push_back(Words(row.substr(
                from, bar == std::string_view::npos ? std::string_view::npos : bar - from)));
            if (bar == std::string_view::npos)
                break;
            from = bar + 1;
        }
        // A row with a lone "|" has two empty parts and goes on to fail, unlike a blank or comment
        // row.
        if (parts.size() == 1 && parts[0].empty())
            continue;
        std::vector<std::string>& head = parts[0];
        if (head.size() < 2) {
            *error = At(line) + "expected INDEX FILE LAYER";
            return false;
        }
        SeEntry entry;
        entry.line = line;
        double index = -1;
        if (!ReadNumber(head[0], &index) || index != std::floor(index) || index < 0 ||
            index > kMaxSeIndex) {
            *error = At(line) + "the index must be a whole number from 0 to " +
                     std::to_string(kMaxSeIndex);
            return false;
        }
        entry.index = int(index);
        entry.file = head[1];
        if (!ValidFileName(entry.file)) {
            *error = At(line) + "the file name '" + entry.file +
                     "' must be lower-case letters, digits and '_', at most 63 bytes, ending "
                     "in .wav or .ogg";
            return false;
        }
        entry.loop = entry.file.ends_with(".ogg");
        if (!indexes.insert(entry.index).second) {
            *error = At(line) + "index " + std::to_string(entry.index) + " is listed twice";
            return false;
        }
        if (!files.insert(entry.file).second) {
            *error = At(line) + "the file " + entry.file + " is listed twice";
            return false;
        }
        // With index and file removed, the first part is a plain layer like the others. If nothing
        // is left, as for "5 hit.wav", ParseLayer reports an empty layer.
        head.erase(head.begin(), head.begin() + 2);
        for (const std::vector<std::string>& words : parts) {
            SeLayer layer;
            if (!ParseLayer(words, line, &layer, error))
                return false;
            entry.layers.push_back(layer);
        }
        bool sounds = false;
        for (const SeLayer& layer : entry.layers)
            sounds = sounds || layer.kind != SeLayerKind::kRest;
        if (!sounds) {
            *error = At(line) + "the effect has no tone or noise layer";
            return false;
        }
        out.push_back(std::move(entry));
    }
    // Indexes are unique here, so the order is fully determined whatever the order of the source.
    std::sort(out.begin(), out.end(),
              [](const SeEntry& a, const SeEntry& b) { return a.index < b.index; });
    *entries = std::move(out);
    return true;
}

std::vector<int16_t> RenderSe(const SeEntry& entry, uint32_t rate) {
    double seconds = 0;
    for (const SeLayer& layer : entry.layers)
        seconds = std::max(seconds, LayerEnd(layer));
    const size_t length = size_t(seconds * rate);
    // A loop's layers that last to its end go on past it; that continuation is cross-faded
    // into their start, so the sound leads from its last sample into its first at the same
    // level. Layers that end earlier are events within the loop and are left as they are.
    const size_t fold = entry.loop ? std::min(size_t(kLoopFold * rate), length / 2) : 0;
    // Two buffers keep the fold away from events: continuous has room for the tail beyond the end,
    // while events has the final length and is never blended.
    std::vector<double> continuous(length + fold, 0.0);
    std::vector<double> events(length, 0.0);
    bool folds = false;
    for (size_t l = 0; l < entry.layers.size(); ++l) {
        const SeLayer& layer = entry.layers[l];
        // The half-sample tolerance lets layers whose ends differ by floating-point rounding alone
        // count as reaching the end together.
        const bool toTheEnd =
            fold > 0 && layer.kind != SeLayerKind::kRest && LayerEnd(layer) >= seconds - 0.5 / rate;
        const double gap = layer.gap < 0 ? layer.len : layer.gap;
        for (int r = 0; r < layer.repeat; ++r) {
            // Each play gets its own noise: index 2, layer 1, repeat 3 gives 15838 + 131 + 3 =
            // 15972. The layer position is part of the seed, so a layer inserted before others,
            // even a rest, changes the noise of those after it.
            const uint32_t seed = uint32_t(entry.index) * 7919u + uint32_t(l) * 131u + uint32_t(r);
            const size_t start = size_t((layer.at + gap * r) * rate);
            // Earlier repeats end inside the loop, so just the last one is extended. Its decay and
            // sweep are measured over the length and therefore stretch a little with it, and its
            // release moves into the tail.
            if (toTheEnd && r == layer.repeat - 1) {
                SeLayer longer = layer;
                longer.len += double(fold) / rate;
                MixLayer(longer, seed, rate, start, &continuous);
                folds = true;
            } else {
                MixLayer(layer, seed, rate, start, &events);
            }
        }
    }
    if (folds) {
        for (size_t i = 0; i < fold; ++i) {
            // At i = 0 the sample is wholly continuous[length], the one that follows the last
            // sample in time, so the jump back to the start continues the wave. Halfway through,
            // both count equally, and the original start then takes over.
            const double w = double(i) / double(fold);
            continuous[i] = continuous[i] * w + continuous[length + i] * (1 - w);
        }
    }
    std::vector<int16_t> samples(length);
    for (size_t i = 0; i < length; ++i) {
        const double v = continuous[i] + events[i];
        // Mixed layers can add up to more than full scale. Clamping first keeps the value within
        // -32767 to 32767, where the cast to 16 bits cannot overflow.
        samples[i] = int16_t(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0));
    }
    return samples;
}

std::vector<uint8_t> MakeSeTable(const std::vector<SeEntry>& entries) {
    // With no entries this stays 0 and the table is empty.
    int rows = 0;
    for (const SeEntry& e : entries)
        rows = std::max(rows, e.index + 1);
    std::vector<uint8_t> table(size_t(rows) * 132, 0);
    for (const SeEntry& e : entries) {
        // The name starts 4 bytes into its row: for index 3 at byte 3 * 132 + 4 = 400. At most 63
        // units are written, so the last two bytes of a row stay zero and end the name.
        uint8_t* name = table.data() + size_t(e.index) * 132 + 4;
        for (size_t i = 0; i < e.file.size() && i < 63; ++i) {
            name[2 * i] = uint8_t(e.file[i]);
            name[2 * i + 1] = 0;
        }
    }
    return table;
}

}  // namespace soundgen
