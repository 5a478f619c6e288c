/*
 * Keeps the names of music tracks and sound effects in two tables and plays them by table index or
 * by name. LoadSoundTables fills the tables from two entries of the sound archive; a lookup copies
 * a name into one shared scratch string, and its checksum finds the loaded resource whose id goes
 * to a channel. LoadResidentSoundEffects walks the SE table, so it has to run after
 * LoadSoundTables. The mark it pushes keeps the effects loaded while PlayBgm swaps tracks above
 * it.
 */
#include "sound/sound_tables.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "runtime/archive.h"
#include "runtime/file_base.h"
#include "sound/sound_handle.h"
#include "sound/sound_resource.h"

namespace {

struct SoundTables {
    std::vector<SoundTableRecord> bgm;
    std::vector<SoundTableRecord> se;
    // Equals se.size() after each parse of the SE table and each FreeSoundTables; GetSeCount reads
    // this copy.
    int32_t se_count = 0;
    // A whole record's name and a terminator: a name that fills its 64 units has none.
    char16_t scratch[65] = {};
};

SoundTables& Tables() {
    static SoundTables tables;
    return tables;
}

constexpr char16_t kSoundArchive[] = u"resource/005";

const char16_t* NameOf(const std::vector<SoundTableRecord>& table, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= table.size()) {
        return nullptr;
    }
    const SoundTableRecord& r = table[static_cast<size_t>(index)];
    if (r.name[0] == 0) {
        return nullptr;
    }
    char16_t* scratch = Tables().scratch;
    size_t i = 0;
    // A name of 64 units ends the loop at i = 64, and the terminator lands in scratch[64], the
    // last element.
    for (; i < std::size(r.name) && r.name[i] != 0; ++i) {
        scratch[i] = r.name[i];
    }
    scratch[i] = 0;
    return scratch;
}

// A null name, or one whose sound is not loaded, still reaches the channel, with id 0; registered
// ids start at 1. Nothing is loaded here, so the sound must be in the manager beforehand.
int32_t PlayByName(CSoundChannel* channel, const char16_t* name, bool loop) {
    if (channel == nullptr) {
        return 0;
    }
    int32_t id = 0;
    if (name != nullptr) {
        if (CSoundResource* r =
                CSoundResourceManager::GetInstance().FindByKey(ArchiveNameCrc(name))) {
            id = r->id;
        }
    }
    return loop ? channel->PlayLoop(id) : channel->Play(id);
}

}  // namespace

const char16_t* GetSoundArchivePath() {
    return kSoundArchive;
}

void CreateSoundTables() {
    FreeSoundTables();
}

void FreeSoundTables() {
    SoundTables& t = Tables();
    // Swapping with an empty temporary gives the memory back, which clear() need not do.
    std::vector<SoundTableRecord>().swap(t.bgm);
    std::vector<SoundTableRecord>().swap(t.se);
    t.se_count = 0;
    std::fill(std::begin(t.scratch), std::end(t.scratch), u'\0');
}

// Appends to the table, so a reload needs FreeSoundTables first or the old records stay in front.
// A size of 300 gives 300 / 132 = 2 records and leaves 36 bytes unread; null bytes give none.
void ParseSoundTable(bool se, const uint8_t* bytes, uint32_t size) {
    std::vector<SoundTableRecord>& table = se ? Tables().se : Tables().bgm;
    if (bytes == nullptr) {
        size = 0;
    }
    const uint32_t count = size / kSoundTableRecordBytes;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = bytes + static_cast<size_t>(i) * kSoundTableRecordBytes;
        SoundTableRecord r;
        r.reserved = static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | uint32_t{p[3]} << 24;
        for (int c = 0; c < 64; ++c) {
            r.name[c] = static_cast<char16_t>(p[4 + 2 * c] | p[5 + 2 * c] << 8);
        }
        table.push_back(r);
    }
    if (se) {
        Tables().se_count = static_cast<int32_t>(table.size());
    }
}

void LoadSoundTables() {
    for (bool se : {false, true}) {
        CFileBase file;
        const char16_t* entry = se ? u"se.dat" : u"bgm.dat";
        if (file.ReadArchiveEntry(kSoundArchive, entry, GetMemoryPool(MemoryPool::Temp), 128)) {
            ParseSoundTable(se, file.GetData(), file.GetSize());
        }
        file.Close(true);
    }
}

int32_t GetBgmCount() {
    return static_cast<int32_t>(Tables().bgm.size());
}
int32_t GetSeCount() {
    return Tables().se_count;
}

const char16_t* GetBgmName(int32_t index) {
    return NameOf(Tables().bgm, index);
}
const char16_t* GetSeName(int32_t index) {
    return NameOf(Tables().se, index);
}

int32_t PlaySeByName(CSoundChannel* channel, const char16_t* name) {
    return PlayByName(channel, name, false);
}

int32_t PlayLoopByName(CSoundChannel* channel, const char16_t* name) {
    return PlayByName(channel, name, true);
}

void PlaySe(int32_t index) {
    const char16_t* name = GetSeName(index);
    if (name == nullptr) {
        return;
    }
    CSoundChannel* channel = SeGroup.Channel(0);
    int32_t key = PlaySeByName(channel, name);
    if (channel != nullptr) {
        channel->SetVolume(key, 1.0f);
    }
}

// Stops the old track before ReleaseToMark can take away the resource behind it. The stop also
// comes before the name test, so an index without a name ends in silence.
void PlayBgm(SoundStateWords& state, float volume, int32_t index) {
    CSoundChannel* channel = BgmGroup.Channel(0);
    if (channel != nullptr) {
        channel->StopAll(0);
    }
    const char16_t* name = GetBgmName(index);
    if (name == nullptr) {
        return;
    }
    CSoundResourceManager& manager = CSoundResourceManager::GetInstance();
    manager.ReleaseToMark();
    // The mark goes in before the load so that the new track lies above it and the next call's
    // ReleaseToMark can drop it.
    manager.PushMark(manager.Count());
    if (manager.FindByKey(ArchiveNameCrc(name)) == nullptr) {
        manager.Load(kSoundArchive, name);
    }
    int32_t key = PlayLoopByName(channel, name);
    if (channel != nullptr) {
        channel->SetVolume(key, volume);
    }
    state.current_bgm = index;
}

void StopBgm(SoundStateWords& state, int32_t frames) {
    if (CSoundChannel* channel = BgmGroup.Channel(0)) {
        channel->StopAll(frames);
    }
    state.current_bgm = 0;
}

void SetBgmVolume(SoundStateWords& state, float volume) {
    volume = ClampSoundVolume(volume);
    state.bgm_volume = volume;
    BgmGroup.SetVolume(volume);
}

void SetSeVolume(SoundStateWords& state, float volume) {
    volume = ClampSoundVolume(volume);
    state.se_volume = volume;
    SeGroup.SetVolume(volume);
    AmbientGroup.SetVolume(volume);
    SituationGroup.SetVolume(volume);
}

void LoadResidentSoundEffects() {
    CSoundResourceManager& manager = CSoundResourceManager::GetInstance();
    manager.ReleaseAll();
    for (int32_t i = 0; i < GetSeCount(); ++i) {
        const char16_t* name = GetSeName(i);
        // An empty record is skipped and takes no id, so an id need not be the row index plus one.
        if (name != nullptr) {
            manager.Load(kSoundArchive, name);
        }
    }
    manager.PushMark(manager.Count());
}
