// The sound steps of start-up, frame tick and shutdown over the demo sound archive, heard
// through the headless audio device as morvessa-headless hears them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

#include "platform/audio/mixer.h"
#include "platform/headless/headless_audio.h"
#include "platform/services.h"
#include "runtime/archive_directory_manager.h"
#include "sound/decode.h"
#include "sound/sound_device.h"
#include "sound/sound_handle.h"
#include "sound/sound_resource.h"
#include "sound/sound_tables.h"
#include "sound_fixtures.h"
#include "sound_test_env.h"
#include "tests/support/temp_dir.h"

namespace {

std::vector<uint8_t> ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class SoundSystemTest : public testing::Test {
protected:
    void SetUp() override {
        soundtest::StartSoundRuntime();
        const char* src = std::getenv("MORVESSA_SOURCE_DIR");
        ASSERT_NE(src, nullptr);
        const std::filesystem::path assets = std::filesystem::path(src) / "assets" / "005";
        // The archive as the demo build packs it: any checked-in sounds, and over them the
        // ones the build synthesizes (the effects, the music and their tables).
        generated_ = std::filesystem::path(MORVESSA_TEST_BINARY_DIR) / "demo-generated" / "005";
        ASSERT_TRUE(std::filesystem::exists(generated_ / "se.dat"))
            << "the demo sounds are not built (build the demo_data target)";
        std::map<std::u16string, std::vector<uint8_t>> files;
        for (const std::filesystem::path& folder : {assets, generated_}) {
            if (!std::filesystem::exists(folder)) {
                continue;
            }
            for (const auto& e : std::filesystem::directory_iterator(folder)) {
                std::u16string name;
                ASSERT_TRUE(Utf8ToUtf16(e.path().filename().string(), &name));
                files[name] = ReadFile(e.path());
            }
        }
        se_table_ = files[u"se.dat"];
        soundtest::ArchiveEntries entries(files.begin(), files.end());
        ASSERT_TRUE(soundtest::UseSoundArchive(dir_.path(), entries, &old_cwd_));

        previous_ = platform::Current();
        platform::Services s = previous_;
        s.audio = &device_;
        platform::Install(s);
        device_.SetListener([this](const int16_t* stereo, size_t frames, int rate) {
            EXPECT_EQ(rate, 48000);
            heard_.insert(heard_.end(), stereo, stereo + frames * 2);
        });
    }

    void TearDown() override {
        // The shutdown steps, in order.
        DestroySoundChannelGroups();
        CSoundDevice::Release();
        CSoundResourceManager::GetInstance().ReleaseAll();
        FreeSoundTables();
        EXPECT_EQ(platform::audio::Mixer::Shared().BufferCount(), 0u);
        EXPECT_FALSE(device_.IsOpen());
        EXPECT_FALSE(CSoundDevice::CreateIfMissing());  // the window is forgotten
        platform::Install(previous_);
        CArchiveDirectionManager::GetInstance().Release();
        std::filesystem::current_path(old_cwd_);
    }

    void StartUp() {
        CreateSoundTables();
        LoadSoundTables();
        CSoundDevice::Create(nullptr);
        CreateSoundChannelGroups();
        LoadResidentSoundEffects();
    }

    void Tick() {
        CSoundDevice::CreateIfMissing();
        UpdateSoundChannelGroups();
    }

    // The rows of "se.dat" and how many of them name a sound.
    int32_t SeRows() const { return static_cast<int32_t>(se_table_.size() / 132); }
    int32_t NamedSeRows() const {
        int32_t named = 0;
        for (size_t row = 0; row + 132 <= se_table_.size(); row += 132) {
            named += se_table_[row + 4] != 0 || se_table_[row + 5] != 0 ? 1 : 0;
        }
        return named;
    }

    std::filesystem::path generated_;
    std::vector<uint8_t> se_table_;
    testsupport::TempDir dir_;
    std::filesystem::path old_cwd_;
    platform::Services previous_;
    platform::headless::HeadlessAudio device_;
    std::vector<int16_t> heard_;
};

TEST_F(SoundSystemTest, DemoArchiveLoadsAndPlaysFrameByFrame) {
    StartUp();
    EXPECT_TRUE(CSoundDevice::HasAudioDevice());
    CSoundResourceManager& m = CSoundResourceManager::GetInstance();
    const int32_t effects = NamedSeRows();
    ASSERT_GT(effects, 0);
    EXPECT_EQ(GetSeCount(), SeRows());
    ASSERT_EQ(m.Count(), effects);  // every named effect, ids 1 … effects
    for (int32_t i = 0; i < m.Count(); ++i) {
        EXPECT_EQ(m.At(i)->id, i + 1);
    }
    EXPECT_EQ(m.marks(), std::vector<int32_t>{effects});

    // The title music is the MML piece: what is heard is its rendered PCM, sample for sample.
    std::vector<uint8_t> mml = ReadFile(generated_ / "bgm_title.mml");
    std::vector<int16_t> rendered;
    ASSERT_TRUE(soundtest::DecodeAll(mml, &rendered));
    SoundStateWords state;
    PlayBgm(state, 1.0f, 0);
    for (int f = 0; f < 40; ++f) {
        Tick();
    }
    // The first frame was rendered before the voice started.
    ASSERT_EQ(heard_.size(), 40u * 1600 * 2);
    for (size_t i = 0; i < 1600; ++i) {
        ASSERT_EQ(heard_[2 * i], 0);
    }
    for (size_t i = 0; i < 39u * 1600 && i < rendered.size(); ++i) {
        ASSERT_EQ(heard_[2 * (1600 + i)], rendered[i]) << i;
        ASSERT_EQ(heard_[2 * (1600 + i) + 1], rendered[i]) << i;
    }

    // An effect on top, then the music fades out over 30 frames and stops.
    heard_.clear();
    PlaySe(49);
    Tick();
    Tick();
    bool differs = false;
    for (size_t i = 0; i < 1600; ++i) {
        differs = differs || heard_[2 * (1600 + i)] != rendered[41 * 1600 - 1600 + i];
    }
    EXPECT_TRUE(differs);
    StopBgm(state, 30);
    for (int f = 0; f < 30; ++f) {
        Tick();
    }
    heard_.clear();
    Tick();
    Tick();
    for (int16_t s : heard_) {
        ASSERT_EQ(s, 0);
    }

    // The field music is the Ogg loop; it becomes the only track above the mark.
    PlayBgm(state, 0.8f, 1);
    EXPECT_EQ(state.current_bgm, 1);
    EXPECT_EQ(m.Count(), effects + 1);
    EXPECT_EQ(m.At(effects)->has_loop_points, 1);
    heard_.clear();
    for (int f = 0; f < 5; ++f) {
        Tick();
    }
    int peak = 0;
    for (int16_t s : heard_) {
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    }
    EXPECT_GT(peak, 1000);

    // The same track again is released, loaded anew and heard from its beginning.
    const std::vector<int16_t> first_start = heard_;
    PlayBgm(state, 0.8f, 1);
    EXPECT_EQ(m.Count(), effects + 1);
    EXPECT_EQ(m.marks(), std::vector<int32_t>{effects});
    heard_.clear();
    for (int f = 0; f < 5; ++f) {
        Tick();
    }
    EXPECT_EQ(heard_, first_start);
}

TEST_F(SoundSystemTest, WithoutAnAudioDeviceEverythingIsAcceptedAndTheDeviceIsRetried) {
    device_.SetAvailable(false);
    StartUp();
    EXPECT_FALSE(CSoundDevice::HasAudioDevice());
    PlaySe(0);
    SoundStateWords state;
    PlayBgm(state, 1.0f, 1);
    for (int f = 0; f < 10; ++f) {
        Tick();
    }
    EXPECT_TRUE(heard_.empty());
    device_.SetAvailable(true);
    bool made = false;
    for (int f = 0; f < 40 && !made; ++f) {
        made = CSoundDevice::CreateIfMissing();
        UpdateSoundChannelGroups();
    }
    EXPECT_TRUE(made);
    EXPECT_TRUE(CSoundDevice::HasAudioDevice());
    heard_.clear();
    Tick();
    int peak = 0;
    for (int16_t s : heard_) {
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    }
    EXPECT_GT(peak, 100);  // the music kept its place and is heard now
}

}  // namespace
