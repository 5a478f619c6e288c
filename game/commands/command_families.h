#pragma once

// The families of script commands, each listed in its own <family>_commands.cpp and joined
// into the game's table by command_table.cpp.

#include "game/commands/command_table.h"

// MoveTo, MoveToObject, MoveAdd, RotateAdd, ScaleTo, ColorTo, Distance.
ScriptCommandFamily MoveCommands();
// PlayAnime and its variants, GetAnimeName.
ScriptCommandFamily AnimationCommands();
// LoadScript, LoadField, LoadField2.
ScriptCommandFamily LoadCommands();
// SetState, ControlLock, AddEnemy, DeleteEnemy, SetTriggerEvent, SetObjectEnable.
ScriptCommandFamily ActorCommands();
// WipeIn, WipeOut, OpenBalloon, SetText, CloseText.
ScriptCommandFamily ScreenCommands();
// PlaySound, PlaySoundInSpace, SetSoundFilter.
ScriptCommandFamily SoundCommands();
// MoveCamera, MoveCameraLimited, ShakeCamera.
ScriptCommandFamily CameraCommands();
