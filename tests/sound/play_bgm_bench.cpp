// PlayBgm of a three-minute Ogg Vorbis track on the game thread: what one frame pays when the
// music changes. The previous track is playing and being filled when the next one starts.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "runtime/archive_directory_manager.h"
#include "sound/sound_device.h"
#include "sound/sound_handle.h"
#include "sound/sound_resource.h"
#include "sound/sound_tables.h"
#include "sound_fixtures.h"
#include "sound_test_env.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr long kRate = 44100;
constexpr int kSeconds = 180;

// A chord that moves, so the encoder spends bits as on music rather than on one tone.
std::vector<int16_t> Music(long frames) {
    std::vector<int16_t> v(static_cast<size_t>(frames) * 2);
    for (long i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double root = 220.0 * std::pow(2.0, static_cast<double>((i / kRate) % 12) / 12.0);
        const double s = 0.3 * std::sin(2 * M_PI * root * t) +
                         0.2 * std::sin(2 * M_PI * root * 1.5 * t) +
                         0.1 * std::sin(2 * M_PI * root * 2.01 * t);
        v[static_cast<size_t>(i) * 2] = static_cast<int16_t>(s * 20000);
        v[static_cast<size_t>(i) * 2 + 1] = static_cast<int16_t>(s * 18000);
    }
    return v;
}

std::vector<uint8_t> BgmTable(const std::u16string& name) {
    std::vector<uint8_t> record(kSoundTableRecordBytes, 0);
    for (size_t i = 0; i < name.size() && i < 63; ++i) {
        record[4 + 2 * i] = static_cast<uint8_t>(name[i] & 0xFF);
        record[5 + 2 * i] = static_cast<uint8_t>(name[i] >> 8);
    }
    return record;
}

void BM_PlayBgmThreeMinuteOgg(benchmark::State& state) {
    soundtest::StartSoundRuntime();
    testsupport::TempDir dir;
    std::filesystem::path previous;
    const std::vector<uint8_t> ogg =
        soundtest::EncodeOgg(Music(kRate * kSeconds), 2, kRate, {"TITLE=long"});
    if (!soundtest::UseSoundArchive(
            dir.path(), {{u"bgm.dat", BgmTable(u"long.ogg")}, {u"long.ogg", ogg}}, &previous)) {
        state.SkipWithError("cannot build the archive");
        return;
    }
    CreateSoundTables();
    LoadSoundTables();
    CSoundDevice::Create(nullptr);
    CreateSoundChannelGroups();
    CSoundResourceManager::GetInstance().PushMark(0);
    SoundStateWords words;
    for (auto _ : state) {
        PlayBgm(words, 1.0f, 0);
        state.PauseTiming();
        // The track starts playing and its fill gets going before the music changes again.
        UpdateSoundChannelGroups();
        state.ResumeTiming();
    }
    state.counters["ogg_bytes"] = static_cast<double>(ogg.size());
    DestroySoundChannelGroups();
    CSoundResourceManager::GetInstance().ReleaseAll();
    CSoundDevice::Release();
    FreeSoundTables();
    CArchiveDirectionManager::GetInstance().Release();
    std::filesystem::current_path(previous);
}
BENCHMARK(BM_PlayBgmThreeMinuteOgg)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
