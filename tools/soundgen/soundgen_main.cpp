// morvessa-soundgen OUT_DIR: writes the demo sounds and the two sound tables.
//
// Everything is synthesized here, so the folder it writes can always be rebuilt from this
// source: effects as 22050 Hz mono RIFF WAVE, the title music as an MML block and the field
// music as an Ogg Vorbis loop with LOOPSTART/LOOPLENGTH comments.

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

void Put16(std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
    Put16(v, static_cast<uint16_t>(x));
    Put16(v, static_cast<uint16_t>(x >> 16));
}

bool Write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::vector<uint8_t> Wav(const std::vector<int16_t>& samples, uint32_t rate) {
    std::vector<uint8_t> v;
    uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
    v.insert(v.end(), {'R', 'I', 'F', 'F'});
    Put32(v, 36 + bytes);
    v.insert(v.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(v, 16);
    Put16(v, 1);
    Put16(v, 1);
    Put32(v, rate);
    Put32(v, rate * 2);
    Put16(v, 2);
    Put16(v, 16);
    v.insert(v.end(), {'d', 'a', 't', 'a'});
    Put32(v, bytes);
    for (int16_t s : samples) {
        Put16(v, static_cast<uint16_t>(s));
    }
    return v;
}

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

std::vector<uint8_t> Mml(const std::vector<std::string>& tracks) {
    std::vector<uint8_t> v(20624, 0);
    for (size_t t = 0; t < tracks.size() && t < 5; ++t) {
        std::memcpy(v.data() + 64 + t * 4112, tracks[t].data(),
                    std::min<size_t>(tracks[t].size(), 4111));
    }
    return v;
}

std::vector<uint8_t> Ogg(const std::vector<int16_t>& stereo, long rate,
                         const std::vector<std::string>& comments) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 2, rate, 0.1f) != 0) {
        return {};
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    for (const std::string& c : comments) {
        vorbis_comment_add(&vc, c.c_str());
    }
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 5);
    std::vector<uint8_t> out;
    ogg_page og;
    auto put = [&](const ogg_page& p) {
        out.insert(out.end(), p.header, p.header + p.header_len);
        out.insert(out.end(), p.body, p.body + p.body_len);
    };
    ogg_packet h1, h2, h3;
    vorbis_analysis_headerout(&vd, &vc, &h1, &h2, &h3);
    ogg_stream_packetin(&os, &h1);
    ogg_stream_packetin(&os, &h2);
    ogg_stream_packetin(&os, &h3);
    while (ogg_stream_flush(&os, &og) != 0) {
        put(og);
    }
    size_t frames = stereo.size() / 2, done = 0;
    bool eos = false;
    while (!eos) {
        size_t n = std::min<size_t>(1024, frames - done);
        if (n == 0) {
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            for (size_t i = 0; i < n; ++i) {
                buf[0][i] = stereo[2 * (done + i)] / 32768.0f;
                buf[1][i] = stereo[2 * (done + i) + 1] / 32768.0f;
            }
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            done += n;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og) != 0) {
                    put(og);
                    eos = eos || ogg_page_eos(&og);
                }
            }
        }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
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
        Put32(v, 0);
        for (size_t i = 0; i < 64; ++i) {
            Put16(v, i < n.size() && i < 63 ? n[i] : 0);
        }
    }
    return v;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: morvessa-soundgen OUT_DIR\n";
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::filesystem::create_directories(out);
    constexpr uint32_t kRate = 22050;
    bool ok = true;
    ok = ok && Write(out / "se_step.wav", Wav(Blip(0.08, 180, 120, 9000, kRate), kRate));
    ok = ok && Write(out / "se_door.wav", Wav(Blip(0.35, 90, 60, 14000, kRate), kRate));
    ok = ok && Write(out / "se_item.wav", Wav(Blip(0.25, 880, 1320, 10000, kRate), kRate));
    ok = ok && Write(out / "se_cursor.wav", Wav(Blip(0.05, 1200, 1200, 8000, kRate), kRate));
    ok = ok && Write(out / "se_decide.wav", Wav(Blip(0.12, 660, 990, 10000, kRate), kRate));
    ok = ok && Write(out / "se_special.wav", Wav(Blip(0.3, 440, 1760, 10000, kRate), kRate));
    ok = ok && Write(out / "se_cancel.wav", Wav(Blip(0.12, 500, 250, 10000, kRate), kRate));
    ok = ok && Write(out / "bgm_title.mml",
                     Mml({"T90L8V10O4@1EAB>C<BAEAB>C<BAG4", "T90L2V8O2@3AAFG", "T90L1R1V6O5@0E"}));
    const long ogg_rate = 22050;
    const std::vector<int16_t> pad = Pad(4.0, ogg_rate);
    ok = ok && Write(out / "bgm_field.ogg",
                     Ogg(pad, ogg_rate, {"TITLE=field", "LOOPSTART=22050", "LOOPLENGTH=66150"}));

    std::vector<std::u16string> se(51);
    se[0] = u"se_step.wav";
    se[1] = u"se_door.wav";
    se[2] = u"se_item.wav";
    se[47] = u"se_special.wav";
    se[48] = u"se_cursor.wav";
    se[49] = u"se_decide.wav";
    se[50] = u"se_cancel.wav";
    ok = ok && Write(out / "se.dat", Table(se));
    ok = ok && Write(out / "bgm.dat", Table({u"bgm_title.mml", u"bgm_field.ogg"}));
    if (!ok) {
        std::cerr << "morvessa-soundgen: cannot write into " << out << "\n";
        return 1;
    }
    return 0;
}
