#pragma once

// A message laid out for typing: split into positioned segments by its control codes, one
// character revealed per update, waits before the segments that carry them, a stop that
// waits for the player, and the shown part drawn with a drop shadow through the text drawer.
//
// Control codes: "##" a number sign; "#c(n)" colour n of the table for what follows; "#s(n)"
// the segment's value n for the owner; "#v(n)" the text of script variable n; "#w(n)" a new
// segment that waits n ms before it types out (-1: until the player advances); LF a line
// break. n is read as a C long in base 0 (decimal, 0x hex, leading-0 octal, a sign), from at
// most 15 characters up to the closing parenthesis, and clamped to the s32 range.

#include <cstdint>

class TextSpriteList;

inline constexpr int kMessageSegmentUnits = 256;
inline constexpr int kMessageVariableCount = 32;

// The texts the variable code may insert: the script's 32 global values as code page 932
// byte text (null for an empty value).
struct MessageVariables {
    const char* values[kMessageVariableCount] = {};
};

// The colour table of the colour code.
inline constexpr uint8_t kMessageColours[8][4] = {
    {189, 168, 132, 255}, {255, 0, 0, 255},   {0, 255, 0, 255},  {0, 0, 255, 255},
    {255, 255, 0, 255},   {0, 255, 255, 255}, {17, 15, 12, 255}, {160, 220, 216, 255},
};

struct MessageLine {
    MessageLine();

    int32_t x;
    int32_t y;
    char16_t text[kMessageSegmentUnits];
    uint8_t colour[4];
    int32_t wait;    // ms before the segment types out; -1: wait for the player; 0 none
    int32_t sValue;  // handed to the owner when the segment is reached; -2 none
    MessageLine* next;

    int32_t Length() const;
    // Appends while there is room for 255 units.
    void Append(char16_t c);
};

class MessageLayout {
public:
    MessageLayout() = default;
    ~MessageLayout();
    MessageLayout(const MessageLayout&) = delete;
    MessageLayout& operator=(const MessageLayout&) = delete;

    void SetDrawer(TextSpriteList* drawer) { drawer_ = drawer; }
    // Replaces the message; false (nothing changed) without a text drawer.
    bool SetText(const char16_t* text, const MessageVariables* variables = nullptr);
    void Clear();
    // One type-out step; advance is true on the frame the player presses to go on.
    void Update(bool advance);
    // The shown part at origin (x, y) with the given text flags.
    void Draw(int32_t x, int32_t y, uint32_t flags, bool shadow);

    const MessageLine* First() const { return first_; }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    int32_t TotalCharacters() const { return total_; }
    int32_t ShownCharacters() const { return shown_; }
    bool IsWaiting() const { return waiting_ != 0; }
    bool IsFast() const { return fast_ != 0; }
    int32_t WaitMs() const { return wait_; }
    int32_t CurrentSValue() const { return sValue_; }
    bool IsComplete() const { return current_ == nullptr && shown_ == total_; }

private:
    MessageLine* NewSegment(MessageLine* after, const uint8_t* colour);

    TextSpriteList* drawer_ = nullptr;
    MessageLine* first_ = nullptr;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t total_ = 0;
    int32_t shown_ = 0;
    int32_t shownInSegment_ = 0;
    MessageLine* current_ = nullptr;
    int32_t wait_ = 0;
    uint8_t fast_ = 0;
    uint8_t waiting_ = 0;
    int32_t sValue_ = -1;
};

// The number of a control code: text points just after the code letter; *consumed gets
// how many units were read.
int32_t ReadMessageCodeNumber(const char16_t* text, int32_t* consumed);
