#include "tools/headless/sound_cues.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "runtime/archive.h"
#include "sound/sound_resource.h"
#include "sound/sound_tables.h"
#include "ui/shared_state.h"

namespace headless {

namespace {

class SoundCueRun final : public RunExtension {
public:
    SoundCueRun(std::vector<SoundCue> cues, int64_t frames)
        : cues_(std::move(cues)), frames_(frames) {
        // Cues of one frame keep the order they were given in.
        std::stable_sort(cues_.begin(), cues_.end(),
                         [](const SoundCue& a, const SoundCue& b) { return a.frame < b.frame; });
    }

    // The end of frame N is the last point before frame N + 1's update begins.
    void FrameEnded(int64_t frame, bool) override {
        WaitForMusicFill();
        while (next_ < cues_.size() && cues_[next_].frame <= frame + 1 && frame + 1 < frames_) {
            Play(cues_[next_]);
            ++next_;
        }
    }

    bool Finish(std::string& error) override {
        if (next_ < cues_.size()) {
            error =
                "frame " + std::to_string(cues_[next_].frame) + " of a sound cue was never reached";
            return false;
        }
        return true;
    }

private:
    // In real time, a streamed sound's background fill has the length of what was decoded at
    // load to decode the rest; a headless run plays its frames faster than that and would
    // overtake it. So once music has started (its voice plays from the update after the
    // cue), each frame waits for the fill, as long as real time would have let it run, and
    // the capture is the same on every run.
    void WaitForMusicFill() {
        if (music_key_ == 0) {
            return;
        }
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            const CSoundResource* r = CSoundResourceManager::GetInstance().FindByKey(music_key_);
            if (r == nullptr || r->FillDone() || std::chrono::steady_clock::now() >= give_up) {
                music_key_ = 0;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    void Play(const SoundCue& cue) {
        // An index without a table row plays nothing, as it does for the game's screens.
        if (cue.kind == SoundCue::Kind::Bgm) {
            const char16_t* name = GetBgmName(cue.index);
            music_key_ = name != nullptr ? ArchiveNameCrc(name) : 0;
            PlayBgm(GetSharedState().sound, 1.0f, cue.index);
        } else {
            PlaySe(cue.index);
        }
    }

    std::vector<SoundCue> cues_;
    int64_t frames_;
    size_t next_ = 0;
    uint32_t music_key_ = 0;  // the music whose fill the next frame waits for; 0: none
};

}  // namespace

std::unique_ptr<RunExtension> MakeSoundCueRun(const HeadlessOptions& options) {
    if (options.sound_cues.empty()) {
        return nullptr;
    }
    return std::make_unique<SoundCueRun>(options.sound_cues, options.frames);
}

}  // namespace headless
