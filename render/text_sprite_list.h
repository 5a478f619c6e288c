#pragma once

// The text drawer: formats a text, puts the names of the active input device in place of
// the button placeholders, draws it at once in the bitmap font and keeps the sprite until
// the next Clear. Game thread only; AddText uses the one shared text buffer.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

class CFontMap;
class CFontSprite;

// Text flags of AddText: horizontal field 0x30 (0x00 left, 0x10 centred, 0x20 right, 0x30
// none, drawn as left), vertical field 0x300 (0x100 centred, anything else top).
inline constexpr uint32_t kTextAlignLeft = 0x000;
inline constexpr uint32_t kTextAlignCentre = 0x010;
inline constexpr uint32_t kTextAlignRight = 0x020;
inline constexpr uint32_t kTextAlignCentreV = 0x100;

// The sprite alignment flags of a set of text flags.
uint32_t TextFlagsToAlignment(uint32_t flags);

struct ButtonName {
    const char16_t* placeholder;
    const char16_t* keyboardName;
    const char16_t* padName;
};
// The five placeholders and what they become on the keyboard and on a pad.
inline constexpr ButtonName kButtonNameTable[5] = {
    {u"A Button", u"Z key", u"A Button"},      {u"B Button", u"X key", u"B Button"},
    {u"X Button", u"C key", u"X Button"},      {u"Y Button", u"A key", u"Y Button"},
    {u"R Button", u"SPACE key", u"RB Button"},
};

// Replaces the first occurrence of each placeholder in buffer (capacity units, terminator
// included) by the name for the device kind: 0 keyboard and mouse, 1 or 2 a pad, any other
// kind nothing. What does not fit is cut off, the text staying terminated.
void ExpandButtonNames(char16_t* buffer, size_t capacity, int32_t deviceKind);

class TextSpriteList {
public:
    using DeviceKindSource = int32_t (*)();

    TextSpriteList();
    ~TextSpriteList();
    TextSpriteList(const TextSpriteList&) = delete;
    TextSpriteList& operator=(const TextSpriteList&) = delete;

    // x, y in the current logical screen's units; format is a wide printf format. Callers
    // that show a text from data pass it as the argument of u"%s", never as the format.
    void AddText(int32_t x, int32_t y, uint32_t flags, const char16_t* format, ...);
    // The same as AddText(x, y, flags, u"%s", text).
    void AddPlainText(int32_t x, int32_t y, uint32_t flags, const char16_t* text);
    // The size the text takes at the list scale, 4 units added each way. Placeholders are
    // measured as they are written.
    void MeasureText(const char16_t* text, float* width, float* height) const;
    // Releases and deletes every sprite added since the last Clear.
    void Clear();

    void SetLockEnabled(bool enabled) { lockEnabled_ = enabled; }
    size_t GetSpriteCount() const { return sprites_.size(); }
    const CFontSprite* GetSprite(size_t i) const {
        return i < sprites_.size() ? sprites_[i] : nullptr;
    }
    // Tests choose the device kind and the font; the game uses the input devices' kind and
    // the global font map.
    void SetDeviceKindSource(DeviceKindSource source) { deviceKind_ = source; }
    void SetFontMap(CFontMap* map) { map_ = map; }

    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float scale = 1.0f;

private:
    void AddFormatted(int32_t x, int32_t y, uint32_t flags);

    std::vector<CFontSprite*> sprites_;
    std::mutex lock_;
    bool lockEnabled_ = true;
    DeviceKindSource deviceKind_ = nullptr;
    CFontMap* map_ = nullptr;
};
