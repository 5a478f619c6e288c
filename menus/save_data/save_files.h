#pragma once

// The two settings files of the save folder, as byte images (little-endian; every byte not
// listed is 0):
//
// "savelist", 2048 bytes:            "system", 1024 bytes:
//   0     u32 version (1)              0    u32 version (1)
//   4     s32 slot-list word           4    4 x s32 best times (ms)
//   8+128i  summary of slot i          20   f32 music volume
//           (32 bytes, i = 0..10),     24   f32 sound-effect volume
//           then 96 zero bytes         28   s32 option
//   1416  632 zero bytes               32   32 x s32 input configuration
//                                      160  864 zero bytes
//
// A version above 1 (read signed) is a newer file: it is refused with 17 and changes
// nothing. A "system" file of version 0 predates input entries 8 to 16, which then get
// their defaults. The readers check every value: a key outside 0..255 gets its default, a
// volume is clamped to [0, 1] (not a number: 1.0), an option outside 0..2 becomes 0.
// Summaries are kept unchanged; a slot row decides itself what it can show.

#include <cstddef>
#include <cstdint>

class CommonData;
struct SaveSlotSummary;

constexpr uint32_t kSlotListBytes = 2048;
constexpr uint32_t kSystemBytes = 1024;
constexpr uint32_t kSaveSlotSummaryBytes = 32;
constexpr uint32_t kSlotListBlockBytes = 128;
constexpr uint32_t kSlotListFirstBlock = 8;
// The version both files are written with.
constexpr uint32_t kSaveFileVersion = 1;
// The result code of a file of a newer version.
constexpr int32_t kSaveResultNewerVersion = 17;

// Fills `out` (kSlotListBytes) with the slot list of `record`.
void BuildSlotListImage(const CommonData& record, uint8_t* out);
// Takes the slot-list word and the eleven summaries from an image: 0, 14 when the image is
// shorter than the layout, 17 for a newer version. Nothing changes unless it returns 0.
int32_t ReadSlotListImage(const uint8_t* data, size_t size, CommonData* record);

// Fills `out` (kSystemBytes) with the system settings of `record`.
void BuildSystemImage(const CommonData& record, uint8_t* out);
// Takes the best times, volumes, option and input configuration from an image, cleaned; the
// same results as ReadSlotListImage.
int32_t ReadSystemImage(const uint8_t* data, size_t size, CommonData* record);

// One 32-byte summary at `out` / from `in`.
void WriteSaveSlotSummary(const SaveSlotSummary& summary, uint8_t* out);
SaveSlotSummary ReadSaveSlotSummary(const uint8_t* in);
