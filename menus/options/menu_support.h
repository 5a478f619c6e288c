#pragma once

// Small pieces the menu screens share: the flat 2D draw state and black covers, the texture
// matrix of a picture, the player's key and pad assignment as the menus read it, whether a
// game pad is present, and how a screen tells that its save batch was thrown away.

#include <cstdint>

class CommonData;
class RenderContext;
class ScreenBase;
class TextSpriteList;
class TlShape;

// The colour of menu titles and description texts.
inline constexpr float kMenuTextColour[4] = {156.0f / 255.0f, 132.0f / 255.0f, 82.0f / 255.0f,
                                             1.0f};

// Simple program, camera matrices uploaded, no culling, no depth test or writes, lighting off.
void BeginFlatMenuDraw(RenderContext& context);
// An untextured black quad of width x height centred at (x, y), alpha as given; nothing for
// an alpha of 0 or below.
void DrawBlackCover(RenderContext& context, TlShape& plane, float x, float y, float width,
                    float height, float alpha);
// mtxUV: scale (u, v), then offset.
void SetPictureTextureMatrix(float scaleU, float scaleV, float offsetU, float offsetV);
// The drawer's colour from four floats, alpha multiplied by `alpha`.
void SetDrawerColour(TextSpriteList& drawer, const float colour[4], float alpha = 1.0f);

// Whether a game pad is present: the input devices' answer; tests pass their own.
using PadPresence = bool (*)();
bool InputDevicesHavePad();

// An entry of the player's input configuration; the default when there is no record or the
// index is outside the 32 entries.
int32_t InputConfigEntry(const CommonData* record, int32_t index);
// The key of entry `index` was pressed this frame (codes outside 0..255 never are).
bool ConfigKeyPressed(const CommonData* record, int32_t index);
// The pause (and skip) button: pad buttons pressed & entry 8, or the key of entry 16.
bool PauseButtonPressed(const CommonData* record);

// A screen waiting for the finish node of its batch: true once the node is gone without
// having marked the screen loaded, which happens when an earlier node of the loader pass
// failed and the queue threw the rest away. The screen would otherwise wait for ever.
bool LoadBatchDropped(const ScreenBase& screen);

// The message-box texts of failed saves and reads; the save texts of the message table.
inline constexpr int32_t kTextSaving = 1213;
inline constexpr int32_t kTextSaveWriteFailed = 1211;
inline constexpr int32_t kTextGameSaveFailed = 1212;
inline constexpr int32_t kTextSaveReadFailed = 1218;
