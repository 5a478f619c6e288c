// Real-time factors (seconds of audio per second of CPU) of the mixer, the Ogg Vorbis
// decoder and the MML synthesizer. The "rtf" counter is the figure to read.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/audio/mixer.h"
#include "sound/decode.h"
#include "sound/mml_decode.h"
#include "sound_fixtures.h"
#include "sound_test_env.h"

namespace {

using namespace platform::audio;

// 40 looping voices: half 48 kHz stereo (no resampling), half 22050 Hz mono (resampled),
// at assorted volumes and pans.
void BM_Mixer40Voices(benchmark::State& state) {
    Mixer mixer(48000);
    for (int i = 0; i < 40; ++i) {
        bool stereo = i % 2 == 0;
        uint32_t rate = stereo ? 48000 : 22050;
        // Each tone lasts one second, and its whole-number frequency (200 Hz for voice 0, 980 Hz
        // for voice 39) completes whole cycles, so the loop joins without a jump.
        std::vector<int16_t> tone = soundtest::Tone(rate, stereo ? 2 : 1, 200 + 20 * i, rate, 3000);
        // The size is in bytes, two per sample: 192000 for a stereo voice, 44100 for a mono one.
        SoundBuffer* b = mixer.CreateBuffer(PcmFormat::Integer(stereo ? 2 : 1, rate, 16),
                                            static_cast<uint32_t>(tone.size() * 2));
        void* p1;
        uint32_t l1;
        b->Lock(0, 0, &p1, &l1, nullptr, nullptr, kLockEntireBuffer);
        std::memcpy(p1, tone.data(), l1);
        b->Unlock(p1, l1, nullptr, 0);
        // Volumes run from 0 down to -900 and pans from -5000 to 4750.
        b->SetVolume(-100 * (i % 10));
        b->SetPan(-5000 + 250 * i);
        // Looping keeps all 40 voices sounding however many iterations run; a one-second tone
        // lasts only about 47 renders.
        b->Play(kPlayLooping);
    }
    constexpr size_t kFrames = 1024;
    std::vector<int16_t> out(kFrames * 2);
    for (auto _ : state) {
        mixer.Render(out.data(), kFrames);
        benchmark::DoNotOptimize(out.data());
    }
    // 1000 iterations of 1024 frames make about 21.3 seconds of audio.
    const double audio_seconds = static_cast<double>(state.iterations()) * kFrames / 48000.0;
    // kIsRate divides by the measured time, which UseRealTime makes wall-clock time.
    state.counters["rtf"] = benchmark::Counter(audio_seconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Mixer40Voices)->UseRealTime();

void BM_OggDecode(benchmark::State& state) {
    soundtest::StartSoundRuntime();
    const long rate = 44100;
    // Ten seconds of stereo, encoded before the loop so that the encoder is not timed.
    std::vector<uint8_t> ogg =
        soundtest::EncodeOgg(soundtest::Tone(rate * 10, 2, 440, rate), 2, rate, {});
    std::vector<uint8_t> buf(4096);
    double audio_seconds = 0;
    for (auto _ : state) {
        // A new decoder per pass starts from the first byte again, so opening the stream is part
        // of the time.
        CDecode d;
        d.OpenMemory(ogg.data(), static_cast<uint32_t>(ogg.size()));
        int64_t bytes = 0;
        for (int32_t n; (n = d.Read(buf.data(), 4096)) > 0;) {
            bytes += n;
        }
        // One second is 44100 frames of 4 bytes, or 176400 bytes. Counting what Read returned
        // keeps the figure tied to the audio really decoded.
        audio_seconds += static_cast<double>(bytes) / (rate * 4.0);
    }
    state.counters["rtf"] = benchmark::Counter(audio_seconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OggDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MmlSynthesis(benchmark::State& state) {
    soundtest::StartSoundRuntime();
    std::vector<uint8_t> block = soundtest::MakeMml({
        "T120L8O4@0CDEFGAB>C<BAGFEDCCDEFGAB>C<BAGFEDC",
        "T120L4O3@1CEGECEGECEGECEGE",
        "T120L2O5@2EGEGEGEG",
        "T120L16O4@3CDEFGFEDCDEFGFEDCDEFGFEDCDEFGFED",
        "T120L8O2@4CCCCCCCCCCCCCCCC",
    });
    std::vector<uint8_t> buf(4096);
    double audio_seconds = 0;
    for (auto _ : state) {
        // Declared before the decoder that is given its address, so it is destroyed after it.
        SoundSource src;
        CMmlDecode d(&src);
        d.Open(block.data(), static_cast<uint32_t>(block.size()));
        int64_t bytes = 0;
        for (int32_t n; (n = d.Read(buf.data(), 4096)) > 0;) {
            bytes += n;
        }
        // 96000 bytes per second is 48000 mono samples of 2 bytes.
        audio_seconds += static_cast<double>(bytes) / 96000.0;
    }
    state.counters["rtf"] = benchmark::Counter(audio_seconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MmlSynthesis)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
