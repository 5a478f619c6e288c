#pragma once

// The world the menu-screen tests run in: a screen system with the UI part table, a save
// record over a temporary save folder whose pauses are counted instead of slept, a text table
// whose every entry is its own id (so a test reads which text a box shows), recorded menu
// sounds and music, scripted input, and the loader queue drained on the test thread, so each
// frame is the same on every run.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "menus/options/menu_music.h"
#include "menus/save_data/common_data.h"
#include "render/font_map.h"
#include "runtime/durable_file.h"
#include "runtime/loader_queue.h"
#include "sound/sound_tables.h"
#include "tests/support/pool_environment.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/widgets/menu_test_support.h"
#include "ui/message_box_screen.h"
#include "ui/screen_system.h"
#include "ui/shared_state.h"
#include "ui/text/text_table.h"

namespace menustest {

// The pools and the archive folder cache for the whole test program.
inline const auto* const kMenuTestPools = ::testing::AddGlobalTestEnvironment(
    new testsupport::PoolEnvironment(testsupport::PoolEnvironment::Archives::kManaged));

// Every music call, as text: "play 13", "stop 25", "bgm 0.9", "se 0.5".
class RecordingMusic : public MenuMusic {
public:
    void Play(SoundStateWords& state, int32_t bgm) override {
        state.current_bgm = bgm;
        calls.push_back("play " + std::to_string(bgm));
    }
    void Stop(SoundStateWords& state, int32_t frames) override {
        state.current_bgm = 0;
        calls.push_back("stop " + std::to_string(frames));
    }
    void SetMusicVolume(SoundStateWords& state, float volume) override {
        state.bgm_volume = volume;
        calls.push_back("bgm " + Number(volume));
    }
    void SetEffectVolume(SoundStateWords& state, float volume) override {
        state.se_volume = volume;
        calls.push_back("se " + Number(volume));
    }

    std::vector<std::string> calls;

private:
    static std::string Number(float v) {
        char text[32];
        std::snprintf(text, sizeof(text), "%g", static_cast<double>(v));
        return text;
    }
};

// Fails every write of a file whose path ends in `name`, with `error`.
class FailingWrites : public DurableFileSystem {
public:
    explicit FailingWrites(std::string name, int error = 28)
        : name_(std::move(name)), error_(error) {}
    int Open(const char* path, int flags, mode_t mode) override {
        const std::string p = path;
        if (p.size() >= name_.size() + 4 &&
            p.compare(p.size() - name_.size() - 4, name_.size(), name_) == 0) {
            errno = error_;
            return -1;
        }
        return DurableFileSystem::Open(path, flags, mode);
    }

private:
    std::string name_;
    int error_;
};

// Counts the new versions made of each file (each opens "<file>.tmp").
class CountingWrites : public DurableFileSystem {
public:
    int Open(const char* path, int flags, mode_t mode) override {
        opened.push_back(path);
        return DurableFileSystem::Open(path, flags, mode);
    }
    int CountEndingIn(const std::string& suffix) const {
        int n = 0;
        for (const std::string& p : opened) {
            n += p.size() >= suffix.size() &&
                 p.compare(p.size() - suffix.size(), suffix.size(), suffix) == 0;
        }
        return n;
    }
    std::vector<std::string> opened;
};

// A screen that only stands where the real one would (the title, the in-game screen).
class StubScreen : public ScreenBase {
public:
    StubScreen(ScreenSystem* system, int32_t tagValue) : ScreenBase(system), tag(tagValue) {}
    int32_t tag;
};

inline void InstallIdTextTable() {
    static const bool done = [] {
        std::u16string csv;
        for (int id = 0; id <= 1500; ++id) {
            for (const char c : std::to_string(id)) {
                csv += static_cast<char16_t>(c);
            }
            csv += u',';
        }
        std::vector<uint8_t> bytes;
        for (const char16_t c : csv) {
            bytes.push_back(static_cast<uint8_t>(c & 0xFF));
            bytes.push_back(static_cast<uint8_t>(c >> 8));
        }
        GetTextTable().Parse(bytes.data(), bytes.size());
        return true;
    }();
    (void)done;
}

inline std::u16string Id(int32_t id) {
    std::u16string text;
    for (const char c : std::to_string(id)) {
        text += static_cast<char16_t>(c);
    }
    return text;
}

class MenuScreenTest : public ::testing::Test {
protected:
    MenuScreenTest() {
        InstallIdTextTable();
        system.Init(nullptr);
        system.GetCommonUi().BuildPartTable();
        auto record = std::make_unique<CommonData>();
        record->Reset();
        record->SetFolder(Folder());
        system.SetSaveData(std::move(record));
        GetSharedState() = SharedState();
    }
    ~MenuScreenTest() override {
        // Screens a closing screen pushed become active on the next update: close those too.
        for (int round = 0;
             round < 8 && (system.GetActiveHead() != nullptr ||
                           system.GetPendingHead() != nullptr || system.GetDeferredCount() > 0);
             ++round) {
            system.CloseAllScreens();
            Drain();
            Frame();
        }
        SetMenuInputConfig(nullptr);
        // Measuring text fills the global font map from the pools, which go before it does.
        GetFontMap().Release();
    }

    SaveFolder Folder(DurableFileSystem* fileSystem = nullptr) {
        return SaveFolder(dir.path().u16string(), fileSystem != nullptr ? fileSystem : &files,
                          [this](uint32_t) { ++pauseSteps; });
    }
    // Later saves go through `fileSystem`.
    void UseFileSystem(DurableFileSystem* fileSystem) { Record().SetFolder(Folder(fileSystem)); }
    std::filesystem::path File(const std::string& name) const { return dir / name; }
    CommonData& Record() { return *system.GetSaveData(); }

    // One frame: the screen system's update with the input set so far, then nothing held.
    void Frame() {
        system.Update();
        menutest::MenuInput::Clear();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            Frame();
        }
    }
    // Runs every queued loader node here, as the worker would.
    void Drain() { GetLoaderQueue().Pump(); }
    // Frames until `done` holds, draining the queue before each; the count, or -1 after
    // `limit` frames.
    template <typename Done>
    int FramesUntil(Done done, int limit = 200) {
        for (int frame = 1; frame <= limit; ++frame) {
            Drain();
            Frame();
            if (done()) {
                return frame;
            }
        }
        return -1;
    }

    template <typename T>
    T* Top() const {
        return dynamic_cast<T*>(system.GetTop());
    }
    // The message of the box on top, or empty.
    std::u16string TopMessage() const {
        auto* box = Top<MessageBoxScreen>();
        return box != nullptr ? std::u16string(box->Message()) : std::u16string();
    }

    static std::vector<int32_t>& Sounds() { return menutest::Sounds(); }

    menutest::MenuInput input;
    testsupport::TempDir dir;
    CountingWrites files;
    uint32_t pauseSteps = 0;
    ScreenSystem system;
    RecordingMusic music;
};

}  // namespace menustest
