#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "runtime/memory.h"
#include "runtime/singleton.h"
#include "sound/decode.h"

namespace platform::audio {
class SoundBuffer;
}
class CSoundHandle;

// Default size of a buffer when neither the caller nor the decoder gives one.
inline constexpr uint32_t kDefaultSoundBufferBytes = 0x80000;
// Largest buffer a streamed sound gets; longer sounds are cut there.
inline constexpr uint32_t kMaxStreamBufferBytes = 0x4000000;
// The background fill works in passes of this many bytes.
inline constexpr uint32_t kFillPassBytes = 0x20000;
// At load only this much of an Ogg Vorbis or MML sound is decoded on the game thread.
inline constexpr uint32_t kLoadDecodeBytes = 0x40000;

// One sound of the sound archive made ready to play: the entry's bytes, the decoder on
// them and one buffer holding the PCM. Voices play it through duplicates of that buffer.
class CSoundResource : public CMemorySound {
public:
    CSoundResource() = default;
    virtual ~CSoundResource();
    CSoundResource(const CSoundResource&) = delete;
    CSoundResource& operator=(const CSoundResource&) = delete;

    // Reads, decodes and buffers the entry `name` of the archive at `folder`; id 0.
    static CSoundResource* Load(const char16_t* folder, const char16_t* name);
    // The same for bytes already in memory (copied into the Sound pool).
    static CSoundResource* LoadMemory(const char16_t* name, const void* bytes, uint32_t size);
    // Destroys a resource made by Load (after Release) and returns it to the Sound pool.
    static void Destroy(CSoundResource*& resource);

    void Release();

    // Buffer operations over the device's mixer.
    bool CreateBuffer(uint32_t bytes);
    bool Lock(uint32_t offset, uint32_t bytes, uint32_t flags);
    bool Unlock();
    // Copies the decoder's PCM data into the locked regions: never more than the data
    // holds; whatever the regions have beyond it is zeroed.
    bool CopyPcm();

    // Decodes the beginning of a streamed sound into the locked region 1 (load time).
    void DecodeBeginning();

    // Voice bookkeeping (game thread).
    void AddVoice(CSoundHandle* voice);
    void RemoveVoice(CSoundHandle* voice);
    size_t VoiceCount() const { return voices_.size(); }

    // Set once the background fill has nothing more to do (the sound is wholly in its
    // buffer, or it ended). The fill pool runs at most one pass per resource at a time.
    bool FillDone() const { return fill_done_.load(std::memory_order_acquire); }
    void SetFillDone() { fill_done_.store(true, std::memory_order_release); }
    // The bytes of sound the buffer may hold: loop end × 4 when there is one, else the
    // streaming limit, never more than the buffer.
    uint32_t FillLimit() const;

    int32_t id = 0;
    uint32_t key = 0;
    platform::audio::SoundBuffer* buffer = nullptr;
    void* lock_ptr1 = nullptr;
    void* lock_ptr2 = nullptr;
    uint32_t lock_len1 = 0;
    uint32_t lock_len2 = 0;
    std::atomic<int32_t> bytes{0};
    uint8_t has_loop_points = 0;
    CDecode decode;

    const uint8_t* data() const { return data_; }
    uint32_t data_size() const { return data_size_; }

private:
    uint8_t* data_ = nullptr;
    void* data_block_ = nullptr;
    uint32_t data_size_ = 0;
    uint32_t buffer_request_ = 0;
    std::vector<CSoundHandle*> voices_;
    std::atomic<bool> fill_done_{false};

    static CSoundResource* Finish(CSoundResource* r, const char16_t* name);
};

// The process-wide list of loaded sounds with ids and a stack of marks.
class CSoundResourceManager : public CSingleton<CSoundResourceManager> {
public:
    ~CSoundResourceManager() override;

    // Null name: nothing. Else loads it and registers it with the next id.
    void Load(const char16_t* folder, const char16_t* name);
    // Registers a loaded resource: id := ++last id, has-loop-points from its decoder.
    void Register(CSoundResource* resource);
    void ReleaseToMark();
    void ReleaseAll();
    void PushMark(int32_t length);

    int32_t Count() const { return static_cast<int32_t>(resources_.size()); }
    CSoundResource* At(int32_t index) const;
    CSoundResource* FindById(int32_t id) const;
    // The first (oldest) resource with this key.
    CSoundResource* FindByKey(uint32_t key) const;
    const std::vector<int32_t>& marks() const { return marks_; }
    int32_t last_id() const { return last_id_; }

private:
    friend class CSingleton<CSoundResourceManager>;
    CSoundResourceManager() = default;

    std::vector<CSoundResource*> resources_;
    std::vector<int32_t> marks_;
    int32_t last_id_ = 0;
};

// What a background fill pass asks of whoever runs it.
class FillPassControl {
public:
    virtual ~FillPassControl() = default;
    // Checked after every read: the pass ends there, keeping what it decoded.
    virtual bool StopRequested() const = 0;
    // The pause between bursts of decoding, cut short by a stop.
    virtual void Pause() = 0;
};

// One pass of the background fill of a streamed resource: decodes up to 0x20000 bytes at the
// resource's byte count into its buffer. True when the fill is finished (the sound is in the
// buffer or has ended, or the buffer cannot be filled) or was stopped; false when more passes
// are due.
bool FillBufferPass(CSoundResource* resource, FillPassControl& control);
