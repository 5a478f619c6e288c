#include "game/ingame/message_text.h"

#include "game/script/interpreter.h"
#include "ui/text/text_table.h"

MessageLayoutText::MessageLayoutText(const TextTable* table, TextSpriteList* drawer)
    : table_(table) {
    layout_.SetDrawer(drawer);
}

void MessageLayoutText::SetText(int32_t textId, Interpreter* interpreter) {
    MessageVariables variables;
    if (interpreter != nullptr) {
        for (int i = 0; i < kMessageVariableCount && i < Interpreter::kGlobalCount; ++i) {
            const ScriptValue& global = interpreter->Global(i);
            variables.values[i] = global.Empty() ? nullptr : global.Text();
        }
    }
    const char16_t* text = table_ != nullptr ? table_->Get(textId) : u"";
    layout_.SetText(text != nullptr ? text : u"", interpreter != nullptr ? &variables : nullptr);
}

int32_t MessageLayoutText::CurrentSValue() const {
    if (layout_.IsWaiting() || layout_.WaitMs() > 0) {
        return -1;
    }
    return layout_.CurrentSValue();
}
