#include "sound/sound_resource.h"

#include <algorithm>
#include <cstring>

#include "platform/audio/mixer.h"
#include "runtime/archive.h"
#include "runtime/file_base.h"
#include "sound/sound_device.h"
#include "sound/sound_handle.h"

namespace {

constexpr uint32_t kReadBlock = 4096;
// The background fill pauses after every kFillBurst bytes it decodes.
constexpr uint32_t kFillBurst = 20480;
constexpr uint32_t kTrailingSilence = 0x8000;

CMemory* SoundPool() {
    return GetMemoryPool(MemoryPool::Sound);
}

}  // namespace

// ---- CSoundResource ------------------------------------------------------------------------

CSoundResource::~CSoundResource() {
    Release();
}

CSoundResource* CSoundResource::Load(const char16_t* folder, const char16_t* name) {
    if (folder == nullptr || name == nullptr) {
        return nullptr;
    }
    CSoundResource* r = PoolNew<CSoundResource>();
    if (r == nullptr) {
        return nullptr;
    }
    CFileBase file;
    if (!file.ReadArchiveEntry(folder, name, SoundPool(), 128) || file.GetData() == nullptr) {
        file.Close(true);
        Destroy(r);
        return nullptr;
    }
    r->data_ = file.GetData();
    r->data_block_ = file.GetAllocation() != nullptr ? file.GetAllocation() : file.GetData();
    r->data_size_ = file.GetSize();
    file.Close(false);  // the bytes now belong to the resource
    return Finish(r, name);
}

CSoundResource* CSoundResource::LoadMemory(const char16_t* name, const void* bytes, uint32_t size) {
    if (name == nullptr || bytes == nullptr || size == 0) {
        return nullptr;
    }
    CSoundResource* r = PoolNew<CSoundResource>();
    if (r == nullptr) {
        return nullptr;
    }
    void* copy = SoundPool()->Alloc(size, 128);
    if (copy == nullptr) {
        Destroy(r);
        return nullptr;
    }
    std::memcpy(copy, bytes, size);
    r->data_ = static_cast<uint8_t*>(copy);
    r->data_block_ = copy;
    r->data_size_ = size;
    return Finish(r, name);
}

CSoundResource* CSoundResource::Finish(CSoundResource* r, const char16_t* name) {
    if (!r->decode.OpenMemory(r->data_, r->data_size_)) {
        Destroy(r);
        return nullptr;
    }
    const SoundSource& src = r->decode.source();
    const int32_t type = r->decode.type();
    if (type == kSoundTypeOgg || type == kSoundTypeMml) {
        // A streamed sound's buffer holds the loop span when it has one; otherwise the whole
        // sound, as long as the decoder can tell its length, within the streaming limit.
        uint32_t size = kMaxStreamBufferBytes;
        if (type == kSoundTypeOgg && src.loop_end != 0) {
            size = src.loop_end * 4;
        } else {
            int64_t total = r->decode.TotalPcmBytes();
            if (total >= 0 && total < size) {
                size = static_cast<uint32_t>(total);
            }
        }
        r->buffer_request_ = size;
        r->CreateBuffer(size);
        if (r->Lock(0, 0, platform::audio::kLockEntireBuffer)) {
            r->DecodeBeginning();
            r->Unlock();
        }
    } else {
        r->CreateBuffer(src.data_size);
        if (r->Lock(0, 0, platform::audio::kLockEntireBuffer)) {
            r->CopyPcm();
            r->Unlock();
        }
        r->bytes.store(static_cast<int32_t>(r->data_size_), std::memory_order_release);
        r->SetFillDone();
    }
    r->key = ArchiveNameCrc(name);
    return r;
}

void CSoundResource::Destroy(CSoundResource*& resource) {
    if (resource == nullptr) {
        return;
    }
    resource->Release();
    PoolDelete(resource);
}

void CSoundResource::DecodeBeginning() {
    if (lock_ptr1 == nullptr) {
        return;
    }
    uint8_t* out = static_cast<uint8_t*>(lock_ptr1);
    const uint32_t room = lock_len1;
    uint32_t total = 0;
    while (total < room && total < kLoadDecodeBytes) {
        uint32_t pass = 0;
        while (pass < kFillPassBytes && total + pass < room) {
            // Up to the next 4096-byte boundary of the pass: a short read is topped up first.
            uint32_t ask = kReadBlock - (pass % kReadBlock);
            ask = std::min(ask, room - (total + pass));
            int32_t got = decode.Read(out + total + pass, static_cast<int32_t>(ask));
            if (got <= 0) {
                break;
            }
            pass += static_cast<uint32_t>(got);
        }
        total += pass;
        if (pass == 0) {
            SetFillDone();
            break;
        }
    }
    // Publish only what was decoded; the rest of the buffer is still silence.
    lock_len1 = total;
    lock_len2 = 0;
    bytes.store(static_cast<int32_t>(total), std::memory_order_release);
    // A sound that fits wholly in what the load decoded needs no background fill.
    if (total >= FillLimit()) {
        SetFillDone();
    }
}

void CSoundResource::Release() {
    while (!voices_.empty()) {
        CSoundHandle* voice = voices_.front();
        voice->Reset();
        // Reset removes the voice from the list; make sure a stray one cannot loop forever.
        if (!voices_.empty() && voices_.front() == voice) {
            voices_.erase(voices_.begin());
        }
    }
    std::vector<CSoundHandle*>().swap(voices_);
    if (buffer != nullptr) {
        platform::audio::Mixer::Shared().Release(buffer);
        buffer = nullptr;
    }
    lock_ptr1 = lock_ptr2 = nullptr;
    lock_len1 = lock_len2 = 0;
    id = 0;
    key = 0;
    bytes.store(0);
    decode.Close();
    if (data_block_ != nullptr) {
        SoundPool()->Free(&data_block_);
    }
    data_ = nullptr;
    data_size_ = 0;
    fill_done_.store(false);
}

bool CSoundResource::CreateBuffer(uint32_t size) {
    if (buffer != nullptr) {
        return false;
    }
    if (size == 0) {
        size = buffer_request_ != 0 ? buffer_request_ : decode.source().data_size;
    }
    if (size == 0) {
        size = kDefaultSoundBufferBytes;
    }
    platform::audio::Mixer* device = CSoundDevice::Device();
    if (device == nullptr) {
        return true;
    }
    // A buffer the mixer refuses (a format it cannot play, a size out of range) leaves this
    // resource silent; the device and every other buffer stay as they are.
    buffer = device->CreateBuffer(decode.source().format, size);
    return true;
}

bool CSoundResource::Lock(uint32_t offset, uint32_t size, uint32_t flags) {
    if (buffer == nullptr) {
        return false;
    }
    lock_ptr1 = lock_ptr2 = nullptr;
    lock_len1 = lock_len2 = 0;
    if (buffer->Lock(offset, size, &lock_ptr1, &lock_len1, &lock_ptr2, &lock_len2, flags)) {
        return true;
    }
    if (buffer->Restore() &&
        buffer->Lock(offset, size, &lock_ptr1, &lock_len1, &lock_ptr2, &lock_len2, flags)) {
        return true;
    }
    lock_ptr1 = lock_ptr2 = nullptr;
    lock_len1 = lock_len2 = 0;
    return false;
}

bool CSoundResource::Unlock() {
    if (buffer == nullptr) {
        return false;
    }
    bool ok = buffer->Unlock(lock_ptr1, lock_len1, lock_ptr2, lock_len2);
    lock_ptr1 = lock_ptr2 = nullptr;
    lock_len1 = lock_len2 = 0;
    return ok;
}

bool CSoundResource::CopyPcm() {
    const SoundSource& src = decode.source();
    const uint8_t* pcm = src.data;
    uint32_t left = pcm != nullptr ? src.data_size : 0;
    auto copy = [&](void* region, uint32_t length) {
        if (region == nullptr || length == 0) {
            return;
        }
        uint32_t n = std::min(length, left);
        if (n != 0) {
            std::memcpy(region, pcm, n);
            pcm += n;
            left -= n;
        }
        // Silence for an 8-bit format is the mid value.
        std::memset(static_cast<uint8_t*>(region) + n, src.format.bits_per_sample == 8 ? 0x80 : 0,
                    length - n);
    };
    copy(lock_ptr1, lock_len1);
    copy(lock_ptr2, lock_len2);
    return true;
}

void CSoundResource::AddVoice(CSoundHandle* voice) {
    voices_.push_back(voice);
}

void CSoundResource::RemoveVoice(CSoundHandle* voice) {
    auto it = std::find(voices_.begin(), voices_.end(), voice);
    if (it != voices_.end()) {
        voices_.erase(it);
    }
    if (voices_.empty()) {
        std::vector<CSoundHandle*>().swap(voices_);
    }
}

uint32_t CSoundResource::FillLimit() const {
    uint32_t limit = kMaxStreamBufferBytes;
    const SoundSource& src = decode.source();
    if (decode.type() == kSoundTypeOgg && src.loop_end != 0) {
        limit = src.loop_end * 4;
    }
    if (buffer != nullptr) {
        limit = std::min(limit, buffer->Bytes());
    }
    return limit;
}

// ---- Background fill -----------------------------------------------------------------------

bool FillBufferPass(CSoundResource* r, FillPassControl& control) {
    if (control.StopRequested() || r->buffer == nullptr) {
        return true;
    }
    const uint32_t pos = static_cast<uint32_t>(r->bytes.load(std::memory_order_acquire));
    const uint32_t limit = r->FillLimit();
    if (pos >= limit) {
        r->SetFillDone();
        return true;
    }
    // The lock stops at the end of the sound's span: a region that wrapped to the start
    // would silence the beginning while this pass runs, and is never filled.
    const uint32_t pass = std::min(kFillPassBytes, limit - pos);
    // A lock that fails even after a restore ends this fill; the next voice of the sound
    // tries again from where the buffer stands.
    if (!r->Lock(pos, pass, 0)) {
        return true;
    }
    uint8_t* out = static_cast<uint8_t*>(r->lock_ptr1);
    const uint32_t room = std::min(r->lock_len1, limit - pos);
    uint32_t filled = 0;
    uint32_t burst = 0;
    bool stopped = false;
    while (filled < room) {
        uint32_t ask = std::min(kReadBlock - (filled % kReadBlock), room - filled);
        int32_t got = r->decode.Read(out + filled, static_cast<int32_t>(ask));
        if (got <= 0) {
            break;
        }
        filled += static_cast<uint32_t>(got);
        burst += static_cast<uint32_t>(got);
        if (control.StopRequested()) {
            // Keep what this pass produced: the decoder has moved on by that much, and the
            // next voice continues from here.
            stopped = true;
            break;
        }
        if (burst > kFillBurst) {
            control.Pause();
            burst = 0;
        }
    }
    r->lock_len1 = filled;
    r->lock_len2 = 0;
    r->Unlock();
    if (filled != 0) {
        r->bytes.store(static_cast<int32_t>(pos + filled), std::memory_order_release);
        if (stopped) {
            return true;
        }
        if (pos + filled < limit) {
            return false;
        }
        r->SetFillDone();
        return true;
    }
    // The sound has ended: silence after it.
    uint32_t tail = std::min(kTrailingSilence, limit - pos);
    if (tail != 0 && r->Lock(pos, tail, 0)) {
        std::memset(r->lock_ptr1, 0, r->lock_len1);
        r->lock_len2 = 0;
        r->Unlock();
    }
    r->SetFillDone();
    return true;
}

// ---- CSoundResourceManager -----------------------------------------------------------------

CSoundResourceManager::~CSoundResourceManager() {
    ReleaseAll();
}

void CSoundResourceManager::Load(const char16_t* folder, const char16_t* name) {
    if (name == nullptr) {
        return;
    }
    CSoundResource* r = CSoundResource::Load(folder, name);
    if (r != nullptr) {
        Register(r);
    }
}

void CSoundResourceManager::Register(CSoundResource* r) {
    r->id = ++last_id_;
    // Loop points are an Ogg Vorbis property; the length an MML piece reports once it has
    // ended is not one.
    const SoundSource& src = r->decode.source();
    if (r->decode.type() == kSoundTypeOgg && (src.loop_start != 0 || src.loop_end != 0)) {
        r->has_loop_points = 1;
    }
    resources_.push_back(r);
}

void CSoundResourceManager::ReleaseToMark() {
    if (marks_.empty() || resources_.empty()) {
        return;
    }
    int32_t mark = marks_.back();
    marks_.pop_back();
    while (static_cast<int32_t>(resources_.size()) > mark) {
        CSoundResource* r = resources_.back();
        resources_.pop_back();
        CSoundResource::Destroy(r);
    }
}

void CSoundResourceManager::ReleaseAll() {
    for (CSoundResource* r : resources_) {
        CSoundResource::Destroy(r);
    }
    resources_.clear();
    marks_.clear();
    last_id_ = 0;
}

void CSoundResourceManager::PushMark(int32_t length) {
    marks_.push_back(length);
}

CSoundResource* CSoundResourceManager::At(int32_t index) const {
    return index >= 0 && index < Count() ? resources_[static_cast<size_t>(index)] : nullptr;
}

CSoundResource* CSoundResourceManager::FindById(int32_t id) const {
    if (id == 0) {
        return nullptr;
    }
    for (CSoundResource* r : resources_) {
        if (r->id == id) {
            return r;
        }
    }
    return nullptr;
}

CSoundResource* CSoundResourceManager::FindByKey(uint32_t key) const {
    for (CSoundResource* r : resources_) {
        if (r->key == key) {
            return r;
        }
    }
    return nullptr;
}
