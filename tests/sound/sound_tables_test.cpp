// The sound tables and play helpers over a real "resource/005" archive.

#include "sound/sound_tables.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/audio/mixer.h"
#include "runtime/archive_directory_manager.h"
#include "sound/sound_device.h"
#include "sound/sound_handle.h"
#include "sound/sound_resource.h"
#include "sound_fixtures.h"
#include "sound_test_env.h"
#include "tests/support/temp_dir.h"

namespace {

// Each record is 4 leading bytes and 64 UTF-16 units, so 4 + 64 * 2 = 132 bytes. Shorter names are
// padded with zero units, while a name of 64 units or more fills its field and leaves no
// terminator. The extra bytes are non-zero and follow the last record, so a parser that took them
// for a record would not see an empty one.
std::vector<uint8_t> Table(const std::vector<std::u16string>& names, size_t extra = 0) {
    std::vector<uint8_t> v;
    for (const std::u16string& n : names) {
        soundtest::PutU32(v, 0xDEADBEEF);
        for (size_t i = 0; i < 64; ++i) {
            soundtest::PutU16(v, i < n.size() ? n[i] : 0);
        }
    }
    v.resize(v.size() + extra, 0x41);
    return v;
}

class SoundTablesTest : public testing::Test {
protected:
    void SetUp() override {
        soundtest::StartSoundRuntime();
        CreateSoundTables();
    }
    void TearDown() override {
        FreeSoundTables();
        // The path is set by the tests that pass its address to UseSoundArchive, and these go on
        // to run StartUp. When it is empty there is no device, channel group or archive to take
        // down, only the tables from SetUp.
        if (!old_cwd_.empty()) {
            DestroySoundChannelGroups();
            CSoundResourceManager::GetInstance().ReleaseAll();
            CSoundDevice::Release();
            CArchiveDirectionManager::GetInstance().Release();
            // TearDown runs before the fixture's members are destroyed, so the working directory
            // is put back while dir_ still exists.
            std::filesystem::current_path(old_cwd_);
        }
    }

    // The start-up steps of the sound system.
    void StartUp() {
        // The tables are created and read first because the resident effects are loaded by the
        // names in them. SetUp has created the tables once already, so CreateSoundTables has to
        // bear being called again.
        CreateSoundTables();
        LoadSoundTables();
        CSoundDevice::Create(nullptr);
        CreateSoundChannelGroups();
        LoadResidentSoundEffects();
    }

    testsupport::TempDir dir_;
    std::filesystem::path old_cwd_;
};

TEST_F(SoundTablesTest, RecordsAreWhole132ByteBlocks) {
    // 140 / 132 gives one whole record, and the 8 bytes left over are not counted. The temporary
    // vector lives until the end of this statement, so its data is valid during the parse.
    ParseSoundTable(true, Table({u"a.wav"}, 8).data(), 140);
    EXPECT_EQ(GetSeCount(), 1);
    CreateSoundTables();
    std::vector<uint8_t> one = Table({u"a.wav"});
    // One byte short of a record gives 131 / 132 = 0 rows, so even row 0 has no name.
    ParseSoundTable(true, one.data(), 131);
    EXPECT_EQ(GetSeCount(), 0);
    EXPECT_EQ(GetSeName(0), nullptr);
}

TEST_F(SoundTablesTest, NamesComeThroughOneScratchString) {
    std::u16string longest(70, u'z');  // no terminator within the record
    // Table writes the first 64 of the 70 units, so row 3 has no zero anywhere in its name field.
    std::vector<uint8_t> se = Table({u"first.wav", u"", u"second.ogg", longest});
    ParseSoundTable(true, se.data(), static_cast<uint32_t>(se.size()));
    std::vector<uint8_t> bgm = Table({u"music.ogg"});
    ParseSoundTable(false, bgm.data(), static_cast<uint32_t>(bgm.size()));
    const char16_t* a = GetSeName(0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(std::u16string(a), u"first.wav");
    EXPECT_EQ(GetSeName(1), nullptr);
    const char16_t* b = GetSeName(2);
    // Both calls return the same address, so the text behind the earlier pointer has changed to
    // the later name. A caller that needs two names at once must copy the first before it asks for
    // the second.
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::u16string(a), u"second.ogg");
    EXPECT_EQ(std::u16string(GetSeName(3)), std::u16string(64, u'z'));  // never past the record
    // The four rows have indices 0 to 3, so -1 and 4 lie just outside the table on either side.
    EXPECT_EQ(GetSeName(-1), nullptr);
    EXPECT_EQ(GetSeName(4), nullptr);
    EXPECT_EQ(std::u16string(GetBgmName(0)), u"music.ogg");
    EXPECT_EQ(GetBgmName(1), nullptr);
}

TEST_F(SoundTablesTest, StartUpLoadsEveryEffectAsTheResidentSet) {
    std::vector<uint8_t> wav = soundtest::MakeWav(std::vector<int16_t>(800, 1000), 1, 48000);
    ASSERT_TRUE(soundtest::UseSoundArchive(
        dir_.path(),
        {
            {u"se.dat", Table({u"a.wav", u"", u"missing.wav", u"b.wav"})},
            {u"bgm.dat", Table({u"m1.ogg", u"m2.wav", u""})},
            {u"a.wav", wav},
            {u"b.wav", wav},
            {u"m1.ogg", soundtest::EncodeOgg(soundtest::Tone(24000, 2, 220, 48000), 2, 48000, {})},
            {u"m2.wav", wav},
        },
        &old_cwd_));
    StartUp();
    CSoundResourceManager& m = CSoundResourceManager::GetInstance();
    EXPECT_EQ(GetSeCount(), 4);
    EXPECT_EQ(GetBgmCount(), 3);
    // Rows 1 (empty) and 2 (no such entry) load nothing and use up no id. Ids therefore follow the
    // order of loading and not the row: b.wav is row 3 but gets id 2.
    ASSERT_EQ(m.Count(), 2);
    EXPECT_EQ(m.At(0)->id, 1);
    EXPECT_EQ(m.At(1)->id, 2);
    // The mark is the number of resources held once the effects are in, which is where music
    // starts to be released.
    EXPECT_EQ(m.marks(), std::vector<int32_t>{2});

    // Effects play on the SE channel by index; empty and unloaded names start nothing.
    PlaySe(0);
    PlaySe(1);
    PlaySe(2);
    PlaySe(3);
    int playing = 0;
    for (int i = 0; i < SeGroup.Channel(0)->count(); ++i) {
        // The comparison adds 0 or 1. A voice that has just been started counts too, as it is
        // kStarting until the next group update.
        playing += SeGroup.Channel(0)->Voice(i)->state() != CSoundHandle::kIdle;
    }
    EXPECT_EQ(playing, 2);
    EXPECT_EQ(PlaySeByName(SeGroup.Channel(0), u"missing.wav"), 0);

    SoundStateWords state;
    PlayBgm(state, 0.5f, 0);
    EXPECT_EQ(state.current_bgm, 0);
    EXPECT_EQ(m.Count(), 3);
    EXPECT_EQ(m.marks(), std::vector<int32_t>{2});  // popped and pushed again
    CSoundChannel* bgm = BgmGroup.Channel(0);
    CSoundHandle* voice = bgm->Voice(0);
    // PlayBgm only prepares the voice; the group update below is what moves it on to kPlaying.
    EXPECT_EQ(voice->state(), CSoundHandle::kStarting);
    EXPECT_TRUE(voice->flags() & CSoundHandle::kFlagLoop);
    EXPECT_FLOAT_EQ(voice->volume().current, 0.5f);
    UpdateSoundChannelGroups();
    EXPECT_EQ(voice->state(), CSoundHandle::kPlaying);

    // The next track replaces the previous one above the mark; the effects stay.
    PlayBgm(state, 1.0f, 1);
    EXPECT_EQ(state.current_bgm, 1);
    EXPECT_EQ(m.Count(), 3);
    EXPECT_EQ(m.marks(), std::vector<int32_t>{2});  // popped and pushed again
    EXPECT_EQ(m.At(0)->id, 1);
    // Releasing the first track frees its place but not its id: m1.ogg had id 3, so m2.wav gets 4
    // while the count stays at 3.
    EXPECT_EQ(m.At(2)->id, 4);

    // An empty name stops the music at once and keeps the index.
    PlayBgm(state, 1.0f, 2);
    EXPECT_EQ(state.current_bgm, 1);
    UpdateSoundChannelGroups();
    EXPECT_EQ(bgm->Voice(0)->state(), CSoundHandle::kIdle);
    EXPECT_EQ(bgm->Voice(1)->state(), CSoundHandle::kIdle);

    PlayBgm(state, 1.0f, 1);
    UpdateSoundChannelGroups();
    StopBgm(state, 30);
    // The index goes back to 0 at once, although the voice still has 30 updates of fading ahead of
    // it.
    EXPECT_EQ(state.current_bgm, 0);
    // After 29 of the 30 updates the voice must still be active, and the one after this loop ends
    // it. Together they pin the length of the fade exactly.
    for (int i = 0; i < 29; ++i) {
        UpdateSoundChannelGroups();
    }
    bool any = false;
    for (int i = 0; i < bgm->count(); ++i) {
        any = any || bgm->Voice(i)->state() != CSoundHandle::kIdle;
    }
    EXPECT_TRUE(any);
    UpdateSoundChannelGroups();
    for (int i = 0; i < bgm->count(); ++i) {
        EXPECT_EQ(bgm->Voice(i)->state(), CSoundHandle::kIdle);
    }

    // Volume setters: SE, ambient and situation together; BGM on its own; clamped.
    SetSeVolume(state, 0.5f);
    EXPECT_FLOAT_EQ(SeGroup.volume.current, 0.5f);
    EXPECT_FLOAT_EQ(AmbientGroup.volume.current, 0.5f);
    EXPECT_FLOAT_EQ(SituationGroup.volume.current, 0.5f);
    EXPECT_FLOAT_EQ(BgmGroup.volume.current, 1.0f);
    // 7.0 is above the range and is held at 1.0, both in the stored state and in the group.
    SetBgmVolume(state, 7.0f);
    EXPECT_FLOAT_EQ(state.bgm_volume, 1.0f);
    EXPECT_FLOAT_EQ(BgmGroup.volume.current, 1.0f);
}

TEST_F(SoundTablesTest, AMusicThatFailsToLoadStillReplacesThePreviousTrack) {
    std::vector<uint8_t> wav = soundtest::MakeWav(std::vector<int16_t>(800, 1000), 1, 48000);
    ASSERT_TRUE(soundtest::UseSoundArchive(
        dir_.path(),
        {
            {u"se.dat", Table({u"a.wav"})},
            {u"bgm.dat", Table({u"good.ogg", u"broken.ogg", u"absent.ogg"})},
            {u"a.wav", wav},
            {u"good.ogg",
             soundtest::EncodeOgg(soundtest::Tone(24000, 2, 220, 48000), 2, 48000, {})},
            {u"broken.ogg", std::vector<uint8_t>(3000, 0x5A)},
        },
        &old_cwd_));
    StartUp();
    CSoundResourceManager& m = CSoundResourceManager::GetInstance();
    CSoundChannel* bgm = BgmGroup.Channel(0);
    // All voices are looked at, since the test does not rely on which of them a track is given.
    auto idle = [bgm] {
        for (int i = 0; i < bgm->count(); ++i) {
            if (bgm->Voice(i)->state() != CSoundHandle::kIdle) {
                return false;
            }
        }
        return true;
    };
    SoundStateWords state;
    PlayBgm(state, 1.0f, 0);
    UpdateSoundChannelGroups();
    ASSERT_EQ(m.Count(), 2);
    ASSERT_FALSE(idle());

    // Unreadable data, then an entry the archive does not hold: the playing track is stopped
    // and released, the mark is popped and pushed again, nothing plays, the index is kept.
    for (int32_t index : {1, 2}) {
        SCOPED_TRACE(index);
        PlayBgm(state, 1.0f, index);
        // A named track that fails to load still becomes the current one, unlike an empty name,
        // which leaves the earlier index in place.
        EXPECT_EQ(state.current_bgm, index);
        EXPECT_EQ(m.Count(), 1);
        EXPECT_EQ(m.marks(), std::vector<int32_t>{1});
        UpdateSoundChannelGroups();
        EXPECT_TRUE(idle());
        // The samples start as 1, so the comparison with zeros also proves that Render writes the
        // whole buffer when there is nothing to play.
        std::vector<int16_t> out(1600 * 2, 1);
        platform::audio::Mixer::Shared().Render(out.data(), 1600);
        EXPECT_EQ(out, std::vector<int16_t>(1600 * 2, 0));
    }

    // A track that loads plays again afterwards.
    PlayBgm(state, 1.0f, 0);
    UpdateSoundChannelGroups();
    EXPECT_EQ(m.Count(), 2);
    EXPECT_FALSE(idle());
}

TEST_F(SoundTablesTest, MissingTablesLeaveEverythingEmpty) {
    ASSERT_TRUE(soundtest::UseSoundArchive(dir_.path(), {{u"other.bin", {1, 2, 3}}}, &old_cwd_));
    StartUp();
    EXPECT_EQ(GetSeCount(), 0);
    EXPECT_EQ(GetBgmCount(), 0);
    // A mark is pushed even when no effect was loaded, so the resident set is simply empty.
    EXPECT_EQ(CSoundResourceManager::GetInstance().marks(), std::vector<int32_t>{0});
    SoundStateWords state;
    // A value that neither a default nor row 0 would give, so an unwanted write by PlayBgm would
    // show.
    state.current_bgm = 5;
    PlayBgm(state, 1.0f, 0);
    EXPECT_EQ(state.current_bgm, 5);
    PlaySe(0);
}

}  // namespace
