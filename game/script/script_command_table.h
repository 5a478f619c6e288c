#pragma once

#include <array>
#include <span>
#include <string_view>

#include "game/script/script_function_record.h"

// The game's script commands as the provider offers them: rows 1 to 69 in the order of their
// ids (the id in the entry field, the argument count, the external flag 1), then one all-zero
// row that ends the table. The scripts rely on every name and argument count. Header-only, so
// the script builder can check names against it without linking the game.
inline constexpr int kScriptCommandCount = 69;

inline constexpr std::array<ScriptFunctionRecord, kScriptCommandCount + 1> kScriptCommandTable{{
    {"MoveTo", 1, 5, 1},
    {"MoveToObject", 2, 3, 1},
    {"MoveAdd", 3, 5, 1},
    {"RotateAdd", 4, 5, 1},
    {"ScaleTo", 5, 5, 1},
    {"ColorTo", 6, 6, 1},
    {"PlayAnime", 7, 2, 1},
    {"PlayAnimeLoop", 8, 3, 1},
    {"PlayAnimeNext", 9, 2, 1},
    {"PlayAnimeNextLoop", 10, 3, 1},
    {"PlayAnimeSwitch", 11, 3, 1},
    {"PlayAnimeStop", 12, 3, 1},
    {"GetAnimeName", 13, 1, 1},
    {"Distance", 14, 3, 1},
    {"LoadScript", 15, 2, 1},
    {"LoadField", 16, 1, 1},
    {"LoadField2", 17, 2, 1},
    {"SetState", 18, 2, 1},
    {"WipeIn", 19, 1, 1},
    {"WipeOut", 20, 1, 1},
    {"ControlLock", 21, 1, 1},
    {"PlaySound", 22, 3, 1},
    {"PlaySoundInSpace", 23, 5, 1},
    {"SetSoundFilter", 24, 1, 1},
    {"AddEnemy", 25, 7, 1},
    {"DeleteEnemy", 26, 1, 1},
    {"SetTriggerEvent", 27, 3, 1},
    {"MoveCamera", 28, 6, 1},
    {"MoveCameraLimited", 29, 6, 1},
    {"ShakeCamera", 30, 3, 1},
    {"SetObjectEnable", 31, 2, 1},
    {"OpenBalloon", 32, 4, 1},
    {"SetText", 33, 2, 1},
    {"CloseText", 34, 0, 1},
    {"GetItem", 35, 1, 1},
    {"LostItem", 36, 1, 1},
    {"IsHaveItem", 37, 1, 1},
    {"GetItemFreeSlot", 38, 0, 1},
    {"UseItem", 39, 1, 1},
    {"SetItemEffect", 40, 2, 1},
    {"SetModelObjectType", 41, 2, 1},
    {"GetObjectDir", 42, 1, 1},
    {"SetObjectDir", 43, 2, 1},
    {"GetFlag", 44, 1, 1},
    {"SetFlag", 45, 2, 1},
    {"SetEventSkip", 46, 1, 1},
    {"SetExOperation", 47, 1, 1},
    {"GetGameState", 48, 1, 1},
    {"SetGameState", 49, 2, 1},
    {"LoadSsa", 50, 2, 1},
    {"UpdateLight", 51, 2, 1},
    {"SetSubLightRate", 52, 2, 1},
    {"AddCollisionWall", 53, 2, 1},
    {"SetAreaIndex", 54, 1, 1},
    {"SetObjective", 55, 1, 1},
    {"GetInputDir", 56, 0, 1},
    {"SetFootstepSound", 57, 1, 1},
    {"SetRoomFlag", 58, 2, 1},
    {"GetRoomFlag", 59, 1, 1},
    {"SetDrawPriority", 60, 2, 1},
    {"SetWaterHeight", 61, 1, 1},
    {"SetEffect", 62, 5, 1},
    {"SetShadowScale", 63, 2, 1},
    {"UnuseMotionLight", 64, 1, 1},
    {"SafeRoom", 65, 0, 1},
    {"SetSmoke", 66, 2, 1},
    {"StaffRoll", 67, 1, 1},
    {"EndGame", 68, 1, 1},
    {"SetDispType", 69, 1, 1},
    {},
}};

// The command rows without the closing row.
constexpr std::span<const ScriptFunctionRecord> ScriptCommands() {
    return std::span<const ScriptFunctionRecord>(kScriptCommandTable.data(), kScriptCommandCount);
}

// The command of that exact (case-sensitive) name, or null.
constexpr const ScriptFunctionRecord* FindScriptCommand(std::string_view name) {
    for (const ScriptFunctionRecord& row : ScriptCommands()) {
        if (row.Name() == name) {
            return &row;
        }
    }
    return nullptr;
}
