#pragma once

// The demo music, written as text: assets/music/tracks.txt names every row of the BGM table
// and holds the pieces the build generates. One line per row, "ROW NAME [SOURCE]":
//
//   ROW NAME                      a piece another row makes, or a file the archive's folder
//                                 holds as it is
//   ROW NAME.mml V1 | V2 | ...    a piece of music macro text, up to five voices
//   ROW NAME.ogg beat=S N+N+N ...  a looping Ogg Vorbis pad: chords of note names (C4, F#3,
//                                 A4 is 440 Hz) joined by "+", each held for S seconds
//
// Empty lines and lines starting with "#" are skipped. Rows not named are empty.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace soundgen {

struct MusicTrack {
    enum class Kind { kKept, kMml, kOgg };

    int32_t row = 0;
    std::string name;
    Kind kind = Kind::kKept;
    std::vector<std::string> voices;          // kMml
    double beatSeconds = 0.0;                 // kOgg
    std::vector<std::vector<double>> chords;  // kOgg: frequencies in Hz
};

// False with "line N: reason" for a line that does not parse, a row named twice, a row
// outside 0..255 or a name too long for a table record.
bool ParseMusicList(const std::string& text, std::vector<MusicTrack>* tracks, std::string* error);

// The frequency of a note name ("A4" 440 Hz, "C#3", "Bb2"); false for anything else.
bool NoteFrequency(const std::string& note, double* hz);

// The BGM table: a 132-byte record per row from 0 to the last row named.
std::vector<uint8_t> BgmTableImage(const std::vector<MusicTrack>& tracks);

// The file of a generated track (an MML block or an Ogg Vorbis stream); empty for a kept one.
std::vector<uint8_t> RenderMusicTrack(const MusicTrack& track);

// Reads the list and writes "bgm.dat" and every generated track into `out`.
bool WriteMusic(const std::filesystem::path& list, const std::filesystem::path& out,
                std::string* error);

}  // namespace soundgen
