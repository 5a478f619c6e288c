/*
 * Builds sound data in memory as byte vectors. The WAV and MML builders lay out fixed headers and
 * slots by hand, with WAV numbers going through the two little-endian writers, while the Ogg
 * encoder lets libvorbis compress and libogg cut the result into pages. Nothing here touches a
 * file or keeps state between calls; the caller gets the finished bytes, or an empty vector when
 * the Ogg settings are refused.
 */
#include "tools/soundgen/sound_writer.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstring>
#include <fstream>

namespace soundgen {

// Low byte first, whatever the host's own byte order: 0x1234 is appended as 34 12.
void PutU16(std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}

void PutU32(std::vector<uint8_t>& v, uint32_t x) {
    PutU16(v, static_cast<uint16_t>(x));
    PutU16(v, static_cast<uint16_t>(x >> 16));
}

std::vector<uint8_t> MakeWav(const std::vector<int16_t>& samples, uint16_t channels, uint32_t rate,
                             int64_t declared_data) {
    std::vector<uint8_t> v;
    const uint32_t data_bytes = static_cast<uint32_t>(samples.size() * 2);
    v.insert(v.end(), {'R', 'I', 'F', 'F'});
    // Counts what follows this field: 4 bytes of "WAVE", 24 of the fmt chunk, 8 of the data
    // chunk's header, then the samples. Two samples give 36 + 4 = 40. This size follows the real
    // samples even when declared_data overrides the data chunk's own.
    PutU32(v, 36 + data_bytes);
    v.insert(v.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutU32(v, 16);
    PutU16(v, 1);
    PutU16(v, channels);
    PutU32(v, rate);
    PutU32(v, rate * channels * 2);
    PutU16(v, static_cast<uint16_t>(channels * 2));
    PutU16(v, 16);
    v.insert(v.end(), {'d', 'a', 't', 'a'});
    PutU32(v, declared_data >= 0 ? static_cast<uint32_t>(declared_data) : data_bytes);
    for (int16_t s : samples) {
        PutU16(v, static_cast<uint16_t>(s));
    }
    return v;
}

std::vector<uint8_t> MakeMml(const std::vector<std::string>& tracks) {
    std::vector<uint8_t> v(20624, 0);
    // Five slots of 4112 bytes after a 64-byte head end exactly at 20624. Copying at most 4111
    // bytes leaves the last byte of a slot zero, so the text stays terminated. Tracks past the
    // fifth are dropped.
    for (size_t t = 0; t < tracks.size() && t < 5; ++t) {
        std::memcpy(v.data() + 64 + t * 4112, tracks[t].data(),
                    std::min<size_t>(tracks[t].size(), 4111));
    }
    return v;
}

std::vector<uint8_t> EncodeOgg(const std::vector<int16_t>& samples, int channels, long rate,
                               float quality, int serial,
                               const std::vector<std::string>& comments) {
    if (channels <= 0) {
        return {};
    }
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
        vorbis_info_clear(&vi);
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
    ogg_stream_init(&os, serial);
    std::vector<uint8_t> out;
    auto put_page = [&](const ogg_page& og) {
        out.insert(out.end(), og.header, og.header + og.header_len);
        out.insert(out.end(), og.body, og.body + og.body_len);
    };
    ogg_packet header, header_comm, header_code;
    vorbis_analysis_headerout(&vd, &vc, &header, &header_comm, &header_code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &header_comm);
    ogg_stream_packetin(&os, &header_code);
    ogg_page og;
    // Flushing, unlike pageout, forces out pages that are not full, so the audio starts on a fresh
    // page as Vorbis in Ogg requires.
    while (ogg_stream_flush(&os, &og) != 0) {
        put_page(og);
    }
    // An incomplete last frame is dropped: 5 stereo samples make 2 frames.
    const size_t frames = samples.size() / static_cast<size_t>(channels);
    size_t done = 0;
    bool eos = false;
    while (!eos) {
        const size_t n = std::min<size_t>(1024, frames - done);
        if (n == 0) {
            // Zero samples tell libvorbis that the input is over. The last packet then carries the
            // end-of-stream mark, which ends the outer loop through its page.
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            for (size_t i = 0; i < n; ++i) {
                for (int c = 0; c < channels; ++c) {
                    buf[c][i] = samples[(done + i) * channels + c] / 32768.0f;
                }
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
                    put_page(og);
                    eos = eos || ogg_page_eos(&og);
                }
            }
        }
    }
    // Torn down in reverse order of setup, because the block and the analysis state refer to vi.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

}  // namespace soundgen
