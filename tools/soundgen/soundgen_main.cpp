// morvessa-soundgen music LIST OUT_DIR: writes the BGM table and the music pieces of a music
// list (tools/soundgen/music_list.h), as the build does with assets/music/tracks.txt.
//
// The sound effects and their table are morvessa-segen's (assets/sounds/se.txt), so that
// only one tool writes "se.dat".

#include <iostream>
#include <string>

#include "tools/soundgen/music_list.h"

int main(int argc, char** argv) {
    if (argc != 4 || std::string(argv[1]) != "music") {
        std::cerr << "usage: morvessa-soundgen music LIST OUT_DIR\n";
        return 2;
    }
    std::string error;
    if (!soundgen::WriteMusic(argv[2], argv[3], &error)) {
        std::cerr << "morvessa-soundgen: " << error << "\n";
        return 1;
    }
    return 0;
}
