#pragma once

// The families of script commands, each listed in its own <family>_commands.cpp and joined
// into the game's table by command_table.cpp.

#include "game/commands/command_table.h"

// MoveTo, MoveToObject, MoveAdd, RotateAdd, ScaleTo, ColorTo, Distance.
ScriptCommandFamily MoveCommands();
// PlayAnime and its variants, GetAnimeName.
ScriptCommandFamily AnimationCommands();
// LoadScript, LoadField, LoadField2, LoadSsa.
ScriptCommandFamily LoadCommands();
// SetState, ControlLock, AddEnemy, DeleteEnemy, SetTriggerEvent, SetObjectEnable,
// GetObjectDir, SetObjectDir, GetInputDir, SetDrawPriority, SetShadowScale,
// UnuseMotionLight, SafeRoom.
ScriptCommandFamily ActorCommands();
// WipeIn, WipeOut, OpenBalloon, SetText, CloseText, SetSmoke, StaffRoll, EndGame,
// SetDispType.
ScriptCommandFamily ScreenCommands();
// GetItem, LostItem, IsHaveItem, GetItemFreeSlot, UseItem, SetItemEffect.
ScriptCommandFamily ItemCommands();
// GetFlag, SetFlag, SetEventSkip, SetExOperation, GetGameState, SetGameState, SetAreaIndex,
// SetObjective, SetRoomFlag, GetRoomFlag.
ScriptCommandFamily StateCommands();
// SetModelObjectType, UpdateLight, SetSubLightRate, AddCollisionWall, SetFootstepSound,
// SetWaterHeight, SetEffect.
ScriptCommandFamily FieldCommands();
// PlaySound, PlaySoundInSpace, SetSoundFilter.
ScriptCommandFamily SoundCommands();
// MoveCamera, MoveCameraLimited, ShakeCamera.
ScriptCommandFamily CameraCommands();
