// morvessa-soundgen OUT_DIR: writes the demo sounds and the two sound tables.
// morvessa-soundgen music LIST OUT_DIR: writes the BGM table and the music pieces of a music
// list (tools/soundgen/music_list.h), as the build does with assets/music/tracks.txt.
//
// Everything is synthesized here, so the folder it writes can always be rebuilt from this
// source: effects as 22050 Hz mono RIFF WAVE, the title music as an MML block and the field
// music as an Ogg Vorbis loop with LOOPSTART/LOOPLENGTH comments.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "tools/soundgen/music_list.h"
#include "tools/soundgen/sound_writer.h"

namespace {

using soundgen::WriteFile;

constexpr double kPi = 3.14159265358979323846;

// A pitch sweep from f0 to f1 with a decaying envelope.
std::vector<int16_t> Blip(double seconds, double f0, double f1, double amp, uint32_t rate) {
    size_t n = static_cast<size_t>(seconds * rate);
    std::vector<int16_t> s(n);
    double phase = 0;
    for (size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / static_cast<double>(n);
        double f = f0 + (f1 - f0) * t;
        phase += 2 * kPi * f / rate;
        double env = std::exp(-4.0 * t) * std::min(1.0, static_cast<double>(i) / 40.0);
        s[i] = static_cast<int16_t>(amp * env * std::sin(phase));
    }
    return s;
}

// A soft two-chord pad for the field music.
std::vector<int16_t> Pad(double seconds, long rate) {
    size_t n = static_cast<size_t>(seconds * rate);
    std::vector<int16_t> s(n * 2);
    const double chords[2][3] = {{220.0, 261.63, 329.63}, {196.0, 246.94, 293.66}};
    for (size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / rate;
        const double* c = chords[(i * 2 / n) % 2];
        double v = 0;
        for (int k = 0; k < 3; ++k) {
            v += std::sin(2 * kPi * c[k] * t) / 3.0;
        }
        double l = 6000 * v * (0.8 + 0.2 * std::sin(2 * kPi * 0.5 * t));
        double r = 6000 * v * (0.8 - 0.2 * std::sin(2 * kPi * 0.5 * t));
        s[2 * i] = static_cast<int16_t>(l);
        s[2 * i + 1] = static_cast<int16_t>(r);
    }
    return s;
}

std::vector<uint8_t> Table(const std::vector<std::u16string>& names) {
    std::vector<uint8_t> v;
    for (const std::u16string& n : names) {
        soundgen::PutU32(v, 0);
        for (size_t i = 0; i < 64; ++i) {
            soundgen::PutU16(v, i < n.size() && i < 63 ? n[i] : 0);
        }
    }
    return v;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "music") {
        std::string error;
        if (!soundgen::WriteMusic(argv[2], argv[3], &error)) {
            std::cerr << "morvessa-soundgen: " << error << "\n";
            return 1;
        }
        return 0;
    }
    if (argc != 2) {
        std::cerr << "usage: morvessa-soundgen OUT_DIR | morvessa-soundgen music LIST OUT_DIR\n";
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::filesystem::create_directories(out);
    constexpr uint32_t kRate = 22050;
    bool ok = true;
    struct Effect {
        const char* file;
        double seconds, f0, f1, amp;
    };
    const Effect effects[] = {
        {"se_step.wav", 0.08, 180, 120, 9000},    {"se_door.wav", 0.35, 90, 60, 14000},
        {"se_item.wav", 0.25, 880, 1320, 10000},  {"se_cursor.wav", 0.05, 1200, 1200, 8000},
        {"se_decide.wav", 0.12, 660, 990, 10000}, {"se_special.wav", 0.3, 440, 1760, 10000},
        {"se_cancel.wav", 0.12, 500, 250, 10000},
    };
    for (const Effect& e : effects) {
        const std::vector<int16_t> samples = Blip(e.seconds, e.f0, e.f1, e.amp, kRate);
        ok = ok && WriteFile(out / e.file, soundgen::MakeWav(samples, 1, kRate));
    }
    ok = ok &&
         WriteFile(out / "bgm_title.mml", soundgen::MakeMml({"T90L8V10O4@1EAB>C<BAEAB>C<BAG4",
                                                             "T90L2V8O2@3AAFG", "T90L1R1V6O5@0E"}));
    const long ogg_rate = 22050;
    const std::vector<int16_t> pad = Pad(4.0, ogg_rate);
    ok = ok &&
         WriteFile(out / "bgm_field.ogg",
                   soundgen::EncodeOgg(pad, 2, ogg_rate, 0.1f, 5,
                                       {"TITLE=field", "LOOPSTART=22050", "LOOPLENGTH=66150"}));

    std::vector<std::u16string> se(51);
    se[0] = u"se_step.wav";
    se[1] = u"se_door.wav";
    se[2] = u"se_item.wav";
    se[47] = u"se_special.wav";
    se[48] = u"se_cursor.wav";
    se[49] = u"se_decide.wav";
    se[50] = u"se_cancel.wav";
    ok = ok && WriteFile(out / "se.dat", Table(se));
    // The two-row table of this folder alone; the build lays the table of the music list
    // (assets/music/tracks.txt) over it, which keeps these two pieces as its rows 0 and 1.
    ok = ok && WriteFile(out / "bgm.dat", Table({u"bgm_title.mml", u"bgm_field.ogg"}));
    if (!ok) {
        std::cerr << "morvessa-soundgen: cannot write into " << out << "\n";
        return 1;
    }
    return 0;
}
