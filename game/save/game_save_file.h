#pragma once

// Game-save images on the disk and in the event archive. Writes replace the file only once
// every byte is on the disk (temporary file, sync, rename, folder sync: the file object's
// write), so a crash or a failed write keeps the old save whole. Reads accept exactly one
// image: anything shorter or longer is refused before it is parsed. Both run on the task
// worker inside the in-game screen's loader nodes and poll the file object to its end.

#include <cstdint>

#include "game/save/game_save_image.h"

// The archive that holds the event test saves "event%d".
inline constexpr char16_t kEventSaveArchive[] = u"resource/004";

// Writes the image as the whole new file. 0 on success, else the file object's result code
// (the old file then stays as it was).
int32_t WriteGameSaveFile(const char16_t* path, const GameSaveImage& image);

// Reads the file into `image`. 0 on success; the file object's result code when the read
// fails; kGameSaveBadImage for a file of any size but 5120 bytes. `image` is unchanged on
// failure.
int32_t ReadGameSaveFile(const char16_t* path, GameSaveImage* image);

// The same from an entry of the event archive.
int32_t ReadEventSaveEntry(const char16_t* entryName, GameSaveImage* image);
