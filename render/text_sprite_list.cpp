/*
 * Formats text, draws it straight away and then holds on to the sprites, which stay in sprites_
 * until Clear. AddPlainText feeds AddText, which writes the shared text buffer; AddFormatted then
 * works on that same buffer, so nothing may write to it in between. It expands the button
 * placeholders there, sets up a sprite, updates and draws it, and stores it. MeasureText repeats
 * the same font setup on a temporary sprite, without drawing or expanding. The scale and colour
 * are read at the moment of the call.
 */
#include "render/text_sprite_list.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "render/font_map.h"
#include "render/font_sprite.h"
#include "render/graphic.h"
#include "runtime/input_devices.h"
#include "runtime/text.h"

namespace {

constexpr float kTextScale = 0.2f;
constexpr float kLineSpacing = 20.0f;
constexpr float kMeasureMargin = 4.0f;

int32_t InputDeviceKind() {
    return InputDevices::PadPresentKind();
}

// Replaces the first occurrence of from by to, cutting the text at capacity - 1 units.
void ReplaceFirstCut(char16_t* buffer, size_t capacity, const char16_t* from, const char16_t* to) {
    const size_t length = WideLength(buffer);
    const size_t fromLength = WideLength(from);
    const size_t toLength = WideLength(to);
    if (fromLength == 0 || fromLength > length) {
        return;
    }
    size_t at = 0;
    for (; at + fromLength <= length; ++at) {
        if (std::memcmp(buffer + at, from, fromLength * sizeof(char16_t)) == 0) {
            break;
        }
    }
    if (at + fromLength > length) {
        return;
    }
    // The last unit is reserved for the terminator. With a capacity of 9 the limit is 8: turning
    // "R Button" into "SPACE key" gives tailTo 9, so no tail fits, 8 units are copied and "SPACE
    // ke" remains.
    const size_t limit = capacity - 1;
    const size_t tailFrom = at + fromLength;
    const size_t tailLength = length - tailFrom;
    size_t tailTo = at + toLength;
    // Move the tail first (it may overlap either way), cut to the capacity.
    if (tailTo < limit) {
        const size_t keep = std::min(tailLength, limit - tailTo);
        std::memmove(buffer + tailTo, buffer + tailFrom, keep * sizeof(char16_t));
        buffer[tailTo + keep] = u'\0';
    } else {
        buffer[limit] = u'\0';
    }
    const size_t copy = std::min(toLength, limit > at ? limit - at : 0);
    std::memcpy(buffer + at, to, copy * sizeof(char16_t));
    if (tailTo >= limit) {
        buffer[at + copy] = u'\0';
    }
}

}  // namespace

uint32_t TextFlagsToAlignment(uint32_t flags) {
    uint32_t alignment = 0;
    switch (flags & 0x30) {
        case 0x00:
            alignment |= CFontSprite::kAlignLeft;
            break;
        case 0x10:
            alignment |= CFontSprite::kAlignCentreH;
            break;
        case 0x20:
            alignment |= CFontSprite::kAlignRight;
            break;
        default:
            break;
    }
    // The whole vertical field is compared, so 0x300 gives top although its 0x100 bit is set.
    // Flags of 0x120 give right and vertically centred.
    alignment |= (flags & 0x300) == 0x100 ? CFontSprite::kAlignCentreV : CFontSprite::kAlignTop;
    return alignment;
}

void ExpandButtonNames(char16_t* buffer, size_t capacity, int32_t deviceKind) {
    if (buffer == nullptr || capacity == 0) {
        return;
    }
    if (deviceKind != 0 && deviceKind != 1 && deviceKind != 2) {
        return;
    }
    // The rows are applied one after the other to the already changed text, so a new row must not
    // match a name put in by an earlier one. On a keyboard "A Button or B Button" becomes "Z key
    // or X key".
    for (const ButtonName& row : kButtonNameTable) {
        ReplaceFirstCut(buffer, capacity, row.placeholder,
                        deviceKind == 0 ? row.keyboardName : row.padName);
    }
}

TextSpriteList::TextSpriteList() : deviceKind_(InputDeviceKind) {}

TextSpriteList::~TextSpriteList() {
    // Destruction assumes that no other thread uses the list any more, so Clear goes without the
    // mutex.
    lockEnabled_ = false;
    Clear();
}

void TextSpriteList::AddText(int32_t x, int32_t y, uint32_t flags, const char16_t* format, ...) {
    char16_t* buffer = GetSharedTextBuffer();
    // Clearing comes before formatting, so no argument may point into the shared buffer: its text
    // would be gone by the time it is read.
    std::memset(buffer, 0, kSharedTextBufferUnits * sizeof(char16_t));
    va_list args;
    va_start(args, format);
    FormatWideStringV(buffer, kSharedTextBufferUnits, format, args);
    va_end(args);
    AddFormatted(x, y, flags);
}

void TextSpriteList::AddPlainText(int32_t x, int32_t y, uint32_t flags, const char16_t* text) {
    AddText(x, y, flags, u"%s", text != nullptr ? text : u"");
}

void TextSpriteList::AddFormatted(int32_t x, int32_t y, uint32_t flags) {
    char16_t* buffer = GetSharedTextBuffer();
    std::unique_lock<std::mutex> guard(lock_, std::defer_lock);
    if (lockEnabled_) {
        guard.lock();
    }
    ExpandButtonNames(buffer, kSharedTextBufferUnits, deviceKind_ ? deviceKind_() : 0);

    auto* sprite = new CFontSprite();
    sprite->Init(map_ != nullptr ? map_ : &GetFontMap());
    sprite->SetAlignment(TextFlagsToAlignment(flags));
    sprite->SetLineSpacing(kLineSpacing);
    sprite->SetText(buffer);

    Transform2DEasy& t = sprite->transform;
    t.scale[0] = t.scale[1] = scale * kTextScale;
    t.scale[2] = 1.0f;
    for (int i = 0; i < 4; ++i) {
        t.colour[i] = colour[i];
    }
    t.position[0] = static_cast<float>(x);
    t.position[1] = static_cast<float>(y);
    // Transform2DEasy::Update rebuilds the local matrix only while kLocalDirty is set, so the
    // position and scale written above depend on this flag to take effect.
    t.flags |= Transform2DEasy::kLocalDirty | Transform2DEasy::kColourChanged;

    CGraphic& device = CGraphic::GetInstance();
    const RenderCamera* camera = device.GetWindowCamera();
    sprite->Update(camera, 0);
    sprite->Draw(device.GetProgram(sprite->GetShaderId()), camera, nullptr);
    sprites_.push_back(sprite);
}

void TextSpriteList::MeasureText(const char16_t* text, float* width, float* height) const {
    CFontSprite sprite;
    sprite.Init(map_ != nullptr ? map_ : &GetFontMap());
    sprite.SetAlignment(CFontSprite::kAlignCentreV | CFontSprite::kAlignLeft);
    sprite.SetLineSpacing(kLineSpacing);
    sprite.SetText(text);
    // An extent of 100 font units at list scale 1 gives 100 x 0.2 + 4 = 24. Either output pointer
    // may be null.
    const float s = scale * kTextScale;
    if (width != nullptr) {
        *width = sprite.GetBoundingWidth() * s + kMeasureMargin;
    }
    if (height != nullptr) {
        *height = sprite.GetBoundingHeight() * s + kMeasureMargin;
    }
}

void TextSpriteList::Clear() {
    std::unique_lock<std::mutex> guard(lock_, std::defer_lock);
    if (lockEnabled_) {
        guard.lock();
    }
    for (CFontSprite* sprite : sprites_) {
        sprite->Release();
        delete sprite;
    }
    sprites_.clear();
}
