#pragma once

// The message window's text: a message of the text table laid out and typed out by the
// screen's own message layout, drawing through the screen system's text drawer. The script's
// globals fill the message's variable codes.

#include "game/ingame/ingame_links.h"
#include "ui/text/message_layout.h"

class TextSpriteList;
class TextTable;

class MessageLayoutText : public MessageTextLink {
public:
    MessageLayoutText(const TextTable* table, TextSpriteList* drawer);

    void SetText(int32_t textId, Interpreter* interpreter) override;
    void Update(bool advance) override { layout_.Update(advance); }
    bool IsComplete() const override { return layout_.IsComplete(); }
    // No situation sound while the text waits for the player or counts a wait.
    int32_t CurrentSValue() const override;
    int32_t Width() const override { return layout_.Width(); }
    int32_t Height() const override { return layout_.Height(); }
    void Draw(int32_t x, int32_t y) override { layout_.Draw(x, y, 0, true); }

    MessageLayout& Layout() { return layout_; }

private:
    const TextTable* table_;
    MessageLayout layout_;
};
