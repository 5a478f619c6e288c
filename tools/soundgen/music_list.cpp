/*
 * Turns the text list of music into finished files. ParseMusicList checks the text line by line
 * and hands what follows a file name to ParseMml or ParseOgg according to its extension, which
 * gives a vector of tracks with distinct rows. WriteMusic parses the whole list before it touches
 * the output folder, then renders and writes each generated track, and writes the table last.
 * Rendering does not check beat or chords again, and the table does not check rows, so tracks
 * built elsewhere must keep to the parser's limits.
 */
#include "tools/soundgen/music_list.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "tools/output_file/output_file.h"
#include "tools/soundgen/sound_writer.h"

namespace soundgen {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr long kOggRate = 22050;
// The 4 bytes before the name and 63 two-byte units end at byte 130, which leaves one zero unit as
// a terminator in a 132-byte record.
constexpr size_t kNameUnits = 63;
constexpr int32_t kMaxRow = 255;
constexpr uint32_t kRecordBytes = 132;

bool EndsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() &&
           s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The carriage return counts as a blank because WriteMusic opens the list in binary mode, where CR
// LF line ends keep it.
std::string Trim(const std::string& s) {
    const size_t begin = s.find_first_not_of(" \t\r");
    if (begin == std::string::npos) {
        return "";
    }
    return s.substr(begin, s.find_last_not_of(" \t\r") - begin + 1);
}

// Returns false so that a caller can set the message and leave in one statement.
bool Fail(std::string* error, size_t line, const std::string& why) {
    *error = "line " + std::to_string(line) + ": " + why;
    return false;
}

// Takes the words in any order: one starting with "beat=" sets the time per chord, any other is a
// chord. "beat=0.5 C4+E4 G4" gives two chords of half a second, the first with two notes.
bool ParseOgg(std::istringstream& words, MusicTrack* track, std::string* reason) {
    std::string word;
    while (words >> word) {
        if (word.rfind("beat=", 0) == 0) {
            char* end = nullptr;
            track->beatSeconds = std::strtod(word.c_str() + 5, &end);
            // The negated comparison also refuses NaN. Exactly 0.05 is refused and 10 is accepted.
            // The lower bound keeps each chord longer than its two ramps in RenderPad.
            if (end == word.c_str() + 5 || *end != '\0' || !(track->beatSeconds > 0.05) ||
                track->beatSeconds > 10.0) {
                *reason = "beat must be between 0.05 and 10 seconds";
                return false;
            }
            continue;
        }
        std::vector<double> chord;
        std::istringstream notes(word);
        std::string note;
        // A doubled "+" yields an empty note, which NoteFrequency refuses, so no stored chord is
        // empty and RenderPad can divide by its size.
        while (std::getline(notes, note, '+')) {
            double hz = 0.0;
            if (!NoteFrequency(note, &hz)) {
                *reason = "\"" + note + "\" is not a note";
                return false;
            }
            chord.push_back(hz);
        }
        track->chords.push_back(std::move(chord));
    }
    if (track->beatSeconds <= 0.0 || track->chords.empty()) {
        *reason = "an Ogg track needs beat= and at least one chord";
        return false;
    }
    return true;
}

bool ParseMml(const std::string& rest, MusicTrack* track, std::string* reason) {
    std::istringstream voices(rest);
    std::string voice;
    while (std::getline(voices, voice, '|')) {
        voice = Trim(voice);
        // Blanks around a bar are already trimmed, so one found here lies inside the voice: "cde |
        // gab" passes as two voices, "c d" fails.
        if (voice.empty() || voice.find_first_of(" \t") != std::string::npos) {
            *reason = "an MML voice is empty or holds a space";
            return false;
        }
        track->voices.push_back(voice);
    }
    if (track->voices.empty() || track->voices.size() > 5) {
        *reason = "an MML piece has one to five voices";
        return false;
    }
    return true;
}

// A soft pad: each chord's notes as sines, a slow stereo sway, and short ramps at the chord
// changes so the loop has no clicks.
std::vector<int16_t> RenderPad(const MusicTrack& track) {
    // Cut to whole frames: a beat of 0.5 s gives 11025 frames, stored as 22050 interleaved left
    // and right values.
    const size_t perChord = static_cast<size_t>(track.beatSeconds * kOggRate);
    const size_t ramp = kOggRate / 100;
    std::vector<int16_t> samples;
    samples.reserve(perChord * track.chords.size() * 2);
    // Runs on through all chords while i restarts at each, so the sway keeps its phase across
    // chord changes.
    size_t at = 0;
    for (const std::vector<double>& chord : track.chords) {
        for (size_t i = 0; i < perChord; ++i, ++at) {
            const double t = static_cast<double>(at) / kOggRate;
            double v = 0.0;
            for (const double hz : chord) {
                v += std::sin(2.0 * kPi * hz * t) / static_cast<double>(chord.size());
            }
            // The gain climbs from 0 at a chord's first frame to 1 at frame 220, about 10 ms, and
            // falls to 1/220 at its last. Each chord, and so the loop point, starts from silence.
            const double edge = std::min(
                {1.0, static_cast<double>(i) / ramp, static_cast<double>(perChord - i) / ramp});
            // One sway lasts four seconds. The left factor moves between 0.6 and 1.0 and the right
            // one mirrors it. As v is an average of sines, samples stay within 6000 of zero.
            const double sway = 0.2 * std::sin(2.0 * kPi * 0.25 * t);
            samples.push_back(static_cast<int16_t>(6000.0 * edge * v * (0.8 + sway)));
            samples.push_back(static_cast<int16_t>(6000.0 * edge * v * (0.8 - sway)));
        }
    }
    return samples;
}

}  // namespace

// Reads a letter A to G, an optional "#" or "b", then one octave digit 0 to 8. On failure hz is
// left untouched.
bool NoteFrequency(const std::string& note, double* hz) {
    static constexpr int kSemitones[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (note.size() < 2 || note[0] < 'A' || note[0] > 'G') {
        return false;
    }
    int semitone = kSemitones[note[0] - 'A'];
    size_t at = 1;
    if (note[at] == '#') {
        ++semitone;
        ++at;
    } else if (note[at] == 'b') {
        --semitone;
        ++at;
    }
    // The size test must come first: for "A#" it ends the check before the missing digit is looked
    // at.
    if (at + 1 != note.size() || note[at] < '0' || note[at] > '8') {
        return false;
    }
    // Counts semitones from C0, so A4 is 9 + 48 = 57 and gives 440 Hz, and C4 is 48, about 261.6
    // Hz. Cb4 comes to 47, the same note as B3.
    const int number = semitone + 12 * (note[at] - '0');
    *hz = 440.0 * std::pow(2.0, (number - 57) / 12.0);
    return true;
}

// On failure the tracks before the bad line remain in the vector, so a caller must go by the
// return value.
bool ParseMusicList(const std::string& text, std::vector<MusicTrack>* tracks, std::string* error) {
    tracks->clear();
    std::set<int32_t> rows;
    std::istringstream lines(text);
    std::string line;
    size_t number = 0;
    while (std::getline(lines, line)) {
        ++number;
        line = Trim(line);
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream words(line);
        MusicTrack track;
        std::string rowText;
        words >> rowText >> track.name;
        char* end = nullptr;
        const long row = std::strtol(rowText.c_str(), &end, 10);
        // For "12x" strtol stops at the x, so end is not at the terminator. A number too large for
        // long comes back as its limit and fails the range check.
        if (rowText.empty() || *end != '\0' || row < 0 || row > kMaxRow) {
            return Fail(error, number, "a row number 0 to 255 comes first");
        }
        track.row = static_cast<int32_t>(row);
        if (track.name.empty() || track.name.size() > kNameUnits) {
            return Fail(error, number, "a file name of 1 to 63 characters follows the row");
        }
        if (!rows.insert(track.row).second) {
            return Fail(error, number, "row " + rowText + " is named twice");
        }
        std::string rest;
        std::getline(words, rest);
        rest = Trim(rest);
        std::string reason;
        // Tested before the extensions, so a bare "7 x.ogg" is a kept file and not an Ogg track
        // lacking its chords.
        if (rest.empty()) {
            track.kind = MusicTrack::Kind::kKept;
        } else if (EndsWith(track.name, ".mml")) {
            track.kind = MusicTrack::Kind::kMml;
            if (!ParseMml(rest, &track, &reason)) {
                return Fail(error, number, reason);
            }
        } else if (EndsWith(track.name, ".ogg")) {
            track.kind = MusicTrack::Kind::kOgg;
            std::istringstream source(rest);
            if (!ParseOgg(source, &track, &reason)) {
                return Fail(error, number, reason);
            }
        } else {
            return Fail(error, number, "only .mml and .ogg tracks are generated");
        }
        tracks->push_back(std::move(track));
    }
    return true;
}

std::vector<uint8_t> BgmTableImage(const std::vector<MusicTrack>& tracks) {
    int32_t last = -1;
    for (const MusicTrack& t : tracks) {
        last = std::max(last, t.row);
    }
    // With no tracks, last stays -1 and the image is empty. Rows 0 and 3 alone give 4 * 132 = 528
    // bytes, with rows 1 and 2 all zero.
    std::vector<uint8_t> image(static_cast<size_t>(last + 1) * kRecordBytes, 0);
    for (const MusicTrack& t : tracks) {
        uint8_t* record = image.data() + static_cast<size_t>(t.row) * kRecordBytes;
        for (size_t i = 0; i < t.name.size() && i < kNameUnits; ++i) {
            // Widens each byte to a two-byte unit, low byte first; the high byte keeps its zero
            // from the fill.
            record[4 + 2 * i] = static_cast<uint8_t>(t.name[i]);
        }
    }
    return image;
}

std::vector<uint8_t> RenderMusicTrack(const MusicTrack& track) {
    switch (track.kind) {
        case MusicTrack::Kind::kMml:
            return MakeMml(track.voices);
        case MusicTrack::Kind::kOgg: {
            const std::vector<int16_t> pad = RenderPad(track);
            // The loop length counts stereo frames, so the interleaved value count is halved.
            const long frames = static_cast<long>(pad.size() / 2);
            return EncodeOgg(
                pad, 2, kOggRate, 0.1f, 100 + track.row,
                {"TITLE=" + track.name, "LOOPSTART=0", "LOOPLENGTH=" + std::to_string(frames)});
        }
        case MusicTrack::Kind::kKept:
            break;
    }
    return {};
}

bool WriteMusic(const std::filesystem::path& list, const std::filesystem::path& out,
                std::string* error) {
    std::ifstream in(list, std::ios::binary);
    if (!in) {
        *error = "cannot read " + list.string();
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<MusicTrack> tracks;
    if (!ParseMusicList(text, &tracks, error)) {
        *error = list.string() + ": " + *error;
        return false;
    }
    std::filesystem::create_directories(out);
    for (const MusicTrack& track : tracks) {
        // Kept tracks still get their table row below. Without this skip, their empty render
        // result would be taken for a failure.
        if (track.kind == MusicTrack::Kind::kKept) {
            continue;
        }
        const std::vector<uint8_t> bytes = RenderMusicTrack(track);
        if (bytes.empty() || !tooloutput::WriteOutputFile(out / track.name, bytes)) {
            *error = "cannot make " + (out / track.name).string();
            return false;
        }
    }
    // Written once every generated track is in place, so a failed track leaves no new table
    // behind.
    if (!tooloutput::WriteOutputFile(out / "bgm.dat", BgmTableImage(tracks))) {
        *error = "cannot write " + (out / "bgm.dat").string();
        return false;
    }
    return true;
}

}  // namespace soundgen
