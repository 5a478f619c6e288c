#pragma once

// The item numbers the scripts, the player and the game save share. One range of ids names
// every thing the player can find: 0..15 usable items (carried in slots), 16..47 key items
// (key-item flag id - 16) and 48..111 documents (document flag id - 48). Any other id is
// refused wherever it comes in.

#include <cstdint>

namespace item_ids {

inline constexpr int32_t kUsableCount = 16;
inline constexpr int32_t kKeyItemFirst = 16;
inline constexpr int32_t kKeyItemCount = 32;
inline constexpr int32_t kDocumentFirst = 48;
inline constexpr int32_t kDocumentCount = 64;
inline constexpr int32_t kIdCount = kDocumentFirst + kDocumentCount;  // 112
inline constexpr int32_t kEmpty = -1;

inline constexpr bool IsUsable(int32_t id) {
    return id >= 0 && id < kUsableCount;
}
inline constexpr bool IsKeyItem(int32_t id) {
    return id >= kKeyItemFirst && id < kDocumentFirst;
}
inline constexpr bool IsDocument(int32_t id) {
    return id >= kDocumentFirst && id < kIdCount;
}
inline constexpr bool IsValid(int32_t id) {
    return id >= 0 && id < kIdCount;
}

// The message-table text of the thing's name: the usable items, key items and documents
// are named by consecutive texts from 1055 on.
inline constexpr int32_t kNameText = 1055;
inline constexpr int32_t NameText(int32_t id) {
    return kNameText + id;
}

}  // namespace item_ids
