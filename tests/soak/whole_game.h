#pragma once

// The whole game booted on damaged data, for the fuzz target and its regression tests. The
// demo archives and the save files a new game writes make a list of pieces (every entry of
// every archive, inflated when stored as a ZIP record, and every file of "data"); one input
// replaces one piece's bytes and the game runs headless, in this process, for a fixed number
// of frames on a fixed timeline that reaches the first room on the good data.
//
// Input bytes: a two-byte little-endian selector (taken modulo the number of pieces), then
// the piece's new bytes.

#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "runtime/archive.h"
#include "tools/headless/headless_runner.h"
#include "tools/pack/archive_writer.h"

namespace wholegame {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

inline constexpr const char* kArchives[] = {"001", "002", "003", "004", "005"};
inline constexpr int kArchiveCount = 5;

// Logos skipped and notice boxes answered with Return, "Continue" (or "New game" without a
// save) taken on the title, the opening skipped if it plays: the first room stands by the
// last frame, also after a notice at boot.
inline constexpr const char* kBootTimeline =
    "20 key RETURN down\n21 key RETURN up\n"
    "60 key RETURN down\n61 key RETURN up\n"
    "100 key RETURN down\n101 key RETURN up\n"
    "160 key RETURN down\n161 key RETURN up\n"
    "260 key RETURN down\n261 key RETURN up\n"
    "330 key ESCAPE down\n331 key ESCAPE up\n"
    "340 key ESCAPE down\n341 key ESCAPE up\n";
inline constexpr int64_t kBootFrames = 420;

inline Bytes ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline bool WriteBytes(const fs::path& path, std::span<const uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

inline uint32_t GetU32(const Bytes& bytes, size_t at) {
    return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
           uint32_t{bytes[at + 3]} << 24;
}

inline void PutU32(Bytes& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// One piece the input may replace.
struct Piece {
    int archive = -1;    // 0..4, or -1 for a file of "data"
    uint32_t entry = 0;  // row of the archive's directory
    bool zip = false;    // stored as a ZIP record: the input replaces what it inflates to
    std::string file;    // the file of "data"
};

class DemoWorld {
public:
    // The archives of `resources` and the files of `data` (which may be missing).
    bool Load(const fs::path& resources, const fs::path& data, std::string& error) {
        for (int a = 0; a < kArchiveCount; ++a) {
            archives_[a] = ReadBytes(resources / kArchives[a]);
            ArchiveDirectory directory;
            if (!ArchiveDirectory::Open(archives_[a].data(), archives_[a].size(), &directory)) {
                error = "no archive: " + (resources / kArchives[a]).string();
                return false;
            }
            for (uint32_t i = 0; i < directory.Count(); ++i) {
                const ArchiveEntry row = directory.Entry(i);
                if (!ArchiveEntryFits(row, archives_[a].size())) {
                    error = "bad row in " + (resources / kArchives[a]).string();
                    return false;
                }
                const bool zip =
                    ReadZipLocalRecord(archives_[a].data() + row.offset, row.size, nullptr);
                pieces_.push_back(Piece{a, i, zip, {}});
            }
        }
        std::error_code code;
        if (fs::is_directory(data, code)) {
            std::vector<fs::path> files;
            for (const auto& entry : fs::directory_iterator(data)) {
                if (entry.is_regular_file()) {
                    files.push_back(entry.path());
                }
            }
            std::sort(files.begin(), files.end());
            for (const fs::path& file : files) {
                data_.push_back({file.filename().string(), ReadBytes(file)});
                pieces_.push_back(Piece{-1, 0, false, file.filename().string()});
            }
        }
        return true;
    }

    size_t PieceCount() const { return pieces_.size(); }
    const Piece& PieceAt(size_t index) const { return pieces_[index]; }

    // The piece's bytes as the game reads them (inflated for a ZIP record).
    Bytes Original(size_t index) const {
        const Piece& piece = pieces_[index];
        if (piece.archive < 0) {
            for (const auto& [name, bytes] : data_) {
                if (name == piece.file) {
                    return bytes;
                }
            }
            return {};
        }
        const Bytes& archive = archives_[piece.archive];
        const ArchiveEntry row = Row(piece.archive, piece.entry);
        const uint8_t* at = archive.data() + row.offset;
        if (!piece.zip) {
            return Bytes(at, at + row.size);
        }
        ZipLocalRecord header;
        ReadZipLocalRecord(at, row.size, &header);
        Bytes inflated(header.uncompressedSize);
        const uint32_t size = InflateZipEntry(inflated.data(), inflated.size(), at, row.size);
        inflated.resize(size);
        return inflated;
    }

    static constexpr size_t kNone = SIZE_MAX;

    // A working folder with every piece as it was but `index` (none for kNone), which holds
    // `bytes`. The replaced entry goes to the end of its archive; the other rows keep their
    // offsets.
    bool Write(const fs::path& folder, size_t index, std::span<const uint8_t> bytes) const {
        std::error_code code;
        fs::remove_all(folder, code);
        fs::create_directories(folder / "resource", code);
        if (!data_.empty()) {
            fs::create_directories(folder / "data", code);
        }
        const Piece piece = index == kNone ? Piece{-2, 0, false, {}} : pieces_[index];
        for (int a = 0; a < kArchiveCount; ++a) {
            Bytes archive = archives_[a];
            if (a == piece.archive) {
                const Bytes stored =
                    piece.zip ? MakeZipLocalRecord(bytes) : Bytes(bytes.begin(), bytes.end());
                const size_t rowAt = kArchiveHeaderBytes + kArchiveRowBytes * piece.entry;
                PutU32(archive, rowAt, static_cast<uint32_t>(archive.size()));
                PutU32(archive, rowAt + 4, static_cast<uint32_t>(stored.size()));
                archive.insert(archive.end(), stored.begin(), stored.end());
            }
            if (!WriteBytes(folder / "resource" / kArchives[a], archive)) {
                return false;
            }
        }
        for (const auto& [name, original] : data_) {
            const bool replaced = piece.archive < 0 && piece.file == name;
            if (!WriteBytes(folder / "data" / name,
                            replaced ? bytes : std::span<const uint8_t>(original))) {
                return false;
            }
        }
        return true;
    }

private:
    ArchiveEntry Row(int archive, uint32_t entry) const {
        ArchiveDirectory directory;
        ArchiveDirectory::Open(archives_[archive].data(), archives_[archive].size(), &directory);
        return directory.Entry(entry);
    }

    Bytes archives_[kArchiveCount];
    std::vector<std::pair<std::string, Bytes>> data_;
    std::vector<Piece> pieces_;
};

// Ends the process when one frame of the run takes longer than its budget: a hang is a
// finding, and the loop that hangs never returns to say so.
class FrameBudget final : public headless::RunExtension {
public:
    explicit FrameBudget(std::chrono::seconds budget) : budget_(budget) {}
    ~FrameBudget() override { Stop(); }

    bool Start(platform::headless::HeadlessServices&, std::string&) override {
        last_ = std::chrono::steady_clock::now();
        watchdog_ = std::thread([this] { Watch(); });
        return true;
    }
    void FrameEnded(int64_t frame, bool) override {
        std::lock_guard<std::mutex> guard(lock_);
        frame_ = frame + 1;
        last_ = std::chrono::steady_clock::now();
    }
    bool Finish(std::string&) override {
        Stop();
        return true;
    }

private:
    void Watch() {
        std::unique_lock<std::mutex> guard(lock_);
        while (!stop_) {
            if (std::chrono::steady_clock::now() - last_ > budget_) {
                std::fprintf(stderr, "whole game: frame %lld ran past its budget of %lld s\n",
                             static_cast<long long>(frame_),
                             static_cast<long long>(budget_.count()));
                std::abort();
            }
            wake_.wait_for(guard, std::chrono::milliseconds(200));
        }
    }
    void Stop() {
        {
            std::lock_guard<std::mutex> guard(lock_);
            stop_ = true;
        }
        wake_.notify_all();
        if (watchdog_.joinable()) {
            watchdog_.join();
        }
    }

    std::chrono::seconds budget_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::thread watchdog_;
    std::chrono::steady_clock::time_point last_;
    int64_t frame_ = 0;
    bool stop_ = false;
};

// Boots the game in `folder` for `frames` frames on the boot timeline (written next to the
// folder) and gives what the run says of itself; with `stateTrace`, the state rows of every
// frame go there. Only the last frames are drawn (a drawn frame costs the software renderer a
// hundred undrawn ones), enough for every texture and model in view to reach the device.
inline headless::RunSummary Boot(const fs::path& folder, int64_t frames,
                                 std::chrono::seconds frameBudget,
                                 const fs::path& stateTrace = {}) {
    const fs::path timeline = folder.parent_path() / (folder.filename().string() + ".timeline");
    WriteBytes(timeline, std::span(reinterpret_cast<const uint8_t*>(kBootTimeline),
                                   std::char_traits<char>::length(kBootTimeline)));
    headless::HeadlessOptions options;
    options.frames = frames;
    options.working_folder = folder;
    options.input_timeline = timeline;
    options.state_trace = stateTrace;
    options.draw_captures_only = true;
    options.capture_frames = {frames - 1};
    options.capture_folder = folder.parent_path() / (folder.filename().string() + ".frames");
    fs::create_directories(options.capture_folder);
    std::vector<std::unique_ptr<headless::RunExtension>> extra;
    extra.push_back(std::make_unique<FrameBudget>(frameBudget));
    return headless::RunHeadless(options, std::move(extra));
}

// The same in a child process, which ends as the program does (the leak checker of the
// sanitizer build runs at its exit): true when the boot ran every frame and the child ended
// cleanly.
inline bool BootInChild(const fs::path& folder, int64_t frames, std::chrono::seconds frameBudget,
                        const fs::path& stateTrace = {}) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        return false;
    }
    if (child == 0) {
        const headless::RunSummary run = Boot(folder, frames, frameBudget, stateTrace);
        if (!run.ok) {
            std::fprintf(stderr, "whole game: %s\n", run.error.c_str());
        }
        std::exit(run.ok && run.frames_run == frames ? 0 : 1);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The pieces' selector and bytes of one input.
inline Bytes MakeInput(uint16_t selector, std::span<const uint8_t> bytes) {
    Bytes input = {static_cast<uint8_t>(selector), static_cast<uint8_t>(selector >> 8)};
    input.insert(input.end(), bytes.begin(), bytes.end());
    return input;
}

}  // namespace wholegame
