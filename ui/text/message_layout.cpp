/*
 * Turns a message with # codes into a linked list of segments, each with its own position, colour,
 * wait and sValue, and reveals it unit by unit. SetText splits the text and measures the pieces
 * with drawer_. Update then moves current_ along the list and counts shown_, while Draw starts
 * again from first_ and puts out the first shown_ units. The layout owns the segments until Clear
 * deletes them, which SetText does before it builds a new list.
 */
#include "ui/text/message_layout.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "render/text_sprite_list.h"
#include "runtime/text.h"

namespace {

constexpr int32_t kEmptyLineHeight = 16;
constexpr int32_t kTickMs = 33;
constexpr float kLineSpacingFactor = 1.0666667f;
constexpr int kNumberDigits = 15;

int32_t Truncate(float v) {
    return static_cast<int32_t>(v);
}

}  // namespace

// An sValue of -2 means the segment sets none, so Update keeps the value of an earlier segment.
MessageLine::MessageLine() : x(0), y(0), text{}, colour{}, wait(0), sValue(-2), next(nullptr) {
    std::memcpy(colour, kMessageColours[0], 4);
}

int32_t MessageLine::Length() const {
    return static_cast<int32_t>(WideLength(text));
}

// One unit stays reserved for the terminator; once the segment is full, further units are dropped.
void MessageLine::Append(char16_t c) {
    const int32_t n = Length();
    if (n < kMessageSegmentUnits - 1) {
        text[n] = c;
        text[n + 1] = u'\0';
    }
}

// Expects the text just after the code letter. "(5)" gives 5 and consumes 3 units; base 0 also
// reads "(0x10)" as 16 and "(010)" as 8. Without an opening parenthesis one unit is still consumed
// and the value is 0. A missing closing parenthesis consumes the rest of the text.
int32_t ReadMessageCodeNumber(const char16_t* text, int32_t* consumed) {
    *consumed = 0;
    if (text[0] == u'\0') {
        return 0;
    }
    if (text[0] != u'(') {
        *consumed = 1;
        return 0;
    }
    int32_t i = 1;
    char digits[kNumberDigits + 1] = {};
    int kept = 0;
    for (; text[i] != u'\0' && text[i] != u')'; ++i) {
        if (kept < kNumberDigits) {
            // Anything beyond ASCII ends the number, as it would for the C conversion.
            digits[kept++] = text[i] < 0x80 ? static_cast<char>(text[i]) : '\x01';
        }
    }
    if (text[i] == u')') {
        ++i;
    }
    *consumed = i;
    // long is 64 bits here: the value is clamped to the s32 range it is stored in.
    const long long value = std::strtoll(digits, nullptr, 0);
    return static_cast<int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

MessageLayout::~MessageLayout() {
    Clear();
}

void MessageLayout::Clear() {
    while (first_ != nullptr) {
        MessageLine* next = first_->next;
        delete first_;
        first_ = next;
    }
    total_ = shown_ = shownInSegment_ = 0;
    current_ = nullptr;
    wait_ = 0;
    fast_ = waiting_ = 0;
    sValue_ = -1;
}

MessageLine* MessageLayout::NewSegment(MessageLine* after, const uint8_t* colour) {
    auto* segment = new MessageLine();
    std::memcpy(segment->colour, colour, 4);
    if (after != nullptr) {
        after->next = segment;
    }
    return segment;
}

bool MessageLayout::SetText(const char16_t* text, const MessageVariables* variables) {
    // Nothing can be measured without a drawer, so the call fails before Clear and the former
    // message stays.
    if (drawer_ == nullptr) {
        return false;
    }
    Clear();
    drawer_->colour[0] = drawer_->colour[1] = drawer_->colour[2] = drawer_->colour[3] = 1.0f;
    drawer_->scale = 1.0f;

    uint8_t colour[4];
    std::memcpy(colour, kMessageColours[0], 4);
    first_ = NewSegment(nullptr, colour);
    MessageLine* segment = first_;
    width_ = height_ = 0;
    int32_t penX = 0, lineTop = 0, lineHeight = 0;
    const auto measure = [this](const MessageLine* s, int32_t* w, int32_t* h) {
        float mw = 0.0f, mh = 0.0f;
        drawer_->MeasureText(s->text, &mw, &mh);
        *w = Truncate(mw);
        *h = Truncate(mh);
    };

    const size_t length = WideLength(text);
    for (size_t i = 0; i < length; ++i) {
        const char16_t c = text[i];
        if (c == u'\n') {
            // An empty segment is moved to the new line instead of being replaced, so a second
            // break in a row adds no segment, only a blank line of 16.
            if (segment->Length() > 0) {
                int32_t w = 0, h = 0;
                measure(segment, &w, &h);
                segment = NewSegment(segment, colour);
                lineHeight = std::max(lineHeight, h);
                width_ = std::max(width_, penX + w);
            } else {
                width_ = std::max(width_, penX);
                lineHeight = std::max(lineHeight, kEmptyLineHeight);
            }
            height_ += lineHeight;
            lineTop += lineHeight;
            penX = 0;
            lineHeight = 0;
            segment->x = 0;
            segment->y = lineTop;
            continue;
        }
        if (c != u'#') {
            segment->Append(c);
            continue;
        }
        if (i + 1 >= length) {
            break;  // a number sign at the very end is dropped
        }
        const char16_t code = text[++i];
        // Text before a code is closed off so that the code affects only what follows; "##" is
        // plain text and needs no split. A wait splits even an empty segment, because Update reads
        // waits only on entering a segment from the one before it, which never happens to the
        // first.
        if ((segment->Length() > 0 && code != u'#') || code == u'w') {
            int32_t w = 0, h = 0;
            measure(segment, &w, &h);
            segment = NewSegment(segment, colour);
            penX += w;
            lineHeight = std::max(lineHeight, h);
            segment->x = penX;
            segment->y = lineTop;
        }
        if (code == u'#') {
            segment->Append(u'#');
            continue;
        }
        if (code != u'c' && code != u's' && code != u'v' && code != u'w') {
            continue;  // an unknown code is dropped with its letter
        }
        int32_t consumed = 0;
        const int32_t n = ReadMessageCodeNumber(text + i + 1, &consumed);
        i += static_cast<size_t>(consumed);
        switch (code) {
            case u'c':
                // The colour carries over to later segments, across line breaks too, until another
                // valid code; a number outside 0 to 7 changes nothing.
                if (n >= 0 && n < 8) {
                    std::memcpy(colour, kMessageColours[n], 4);
                    std::memcpy(segment->colour, colour, 4);
                }
                break;
            case u's':
                segment->sValue = n;
                break;
            case u'w':
                segment->wait = n;
                break;
            default:  // v
                // Inserted text is appended without parsing, so a # or a line break inside it
                // counts as an ordinary unit.
                if (variables != nullptr && n >= 0 && n < kMessageVariableCount &&
                    variables->values[n] != nullptr) {
                    char16_t inserted[kMessageSegmentUnits];
                    ConvertToWide(inserted, kMessageSegmentUnits, variables->values[n]);
                    for (const char16_t* p = inserted; *p != u'\0'; ++p) {
                        segment->Append(*p);
                    }
                }
                break;
        }
    }
    if (segment->Length() > 0) {
        int32_t w = 0, h = 0;
        measure(segment, &w, &h);
        width_ = std::max(width_, penX + w);
        height_ += std::max(lineHeight, h);
    } else {
        // A message that ends in a code still has its last line.
        height_ += lineHeight;
    }

    total_ = 0;
    for (const MessageLine* s = first_; s != nullptr; s = s->next) {
        total_ += s->Length();
    }
    shown_ = shownInSegment_ = 0;
    current_ = first_;
    // Update applies sValue only when it moves on to a next segment, so the first one's value is
    // taken here.
    if (first_->sValue != -2) {
        sValue_ = first_->sValue;
    }
    return true;
}

void MessageLayout::Update(bool advance) {
    // The call that ends this wait reveals nothing; the next one goes on.
    if (waiting_ != 0) {
        if (advance) {
            waiting_ = 0;
        }
        return;
    }
    // A timed wait ignores advance. A wait of 100 runs 67, 34, 1, 0 over four calls, and the fifth
    // reveals the next unit.
    if (wait_ > 0) {
        wait_ = std::max(0, wait_ - kTickMs);
        return;
    }
    if (current_ == nullptr) {
        return;
    }
    if (advance) {
        fast_ = 1;
    }
    do {
        if (current_->Length() > 0) {
            ++shown_;
            ++shownInSegment_;
        }
        // Here continue jumps to the loop test, so a normal call ends after one unit, while a fast
        // one runs on to the next wait or the end.
        if (shownInSegment_ < current_->Length()) {
            continue;
        }
        shownInSegment_ = 0;
        current_ = current_->next;
        if (current_ == nullptr) {
            fast_ = 0;
            sValue_ = -1;
            return;
        }
        // Only -1 waits for advance; other negative values mean no wait.
        wait_ = std::max(current_->wait, 0);
        if (current_->wait == -1) {
            waiting_ = 1;
        }
        if (wait_ > 0 || waiting_ != 0) {
            fast_ = 0;
        }
        if (current_->sValue != -2) {
            sValue_ = current_->sValue;
        }
    } while (fast_ != 0);
}

void MessageLayout::Draw(int32_t x, int32_t y, uint32_t flags, bool shadow) {
    if (drawer_ == nullptr) {
        return;
    }
    drawer_->scale = 1.0f;
    int32_t drawn = 0;
    for (const MessageLine* s = first_; s != nullptr && drawn < shown_; s = s->next) {
        const int32_t length = s->Length();
        // The last segment reached may be cut: with lengths 5 and 4 and shown_ at 7, five units
        // are drawn, then two.
        const int32_t n = std::min(length, shown_ - drawn);
        char16_t part[kMessageSegmentUnits];
        std::memcpy(part, s->text, size_t(n) * sizeof(char16_t));
        part[n] = u'\0';
        // Spacing is stretched only here, not in height_: a segment at y 16 is drawn 17 below the
        // given y.
        const float lineY = static_cast<float>(s->y) * kLineSpacingFactor + static_cast<float>(y);
        if (shadow) {
            drawer_->colour[0] = drawer_->colour[1] = drawer_->colour[2] = 8.0f / 255.0f;
            drawer_->colour[3] = 1.0f;
            drawer_->AddPlainText(x + s->x + 1, Truncate(lineY + 1.0f), flags, part);
        }
        for (int i = 0; i < 4; ++i) {
            drawer_->colour[i] = s->colour[i] / 255.0f;
        }
        drawer_->AddPlainText(x + s->x, Truncate(lineY), flags, part);
        drawn += n;
    }
}
