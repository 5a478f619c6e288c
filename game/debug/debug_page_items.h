#pragma once

// The debug items that open a page of the debug menu (field load, variables, flags, sound
// test, event test) and the label-only heading item. Select acts on the item's owner, the
// menu that lists it; an item without an owner does nothing when selected.

#include <cstdint>
#include <string>

#include "ui/debug_screen_item.h"

class Interpreter;

// The label alone.
class DebugParamSwitchItem final : public DebugScreenItem {
public:
    void GetLabel(std::u16string& out) const override;
};

class DebugFieldPageItem final : public DebugScreenItem {
public:
    void Select() override;
    void GetLabel(std::u16string& out) const override;
};

// The script interpreter whose globals the variables page shows.
class DebugVarPageItem final : public DebugScreenItem {
public:
    explicit DebugVarPageItem(Interpreter* variables) : variables_(variables) {}
    void Select() override;
    void GetLabel(std::u16string& out) const override;

private:
    Interpreter* variables_;
};

// A block of byte flags the flags page shows.
class DebugFlagPageItem final : public DebugScreenItem {
public:
    DebugFlagPageItem(uint8_t* flags, int32_t count) : flags_(flags), count_(count) {}
    void Select() override;
    void GetLabel(std::u16string& out) const override;

private:
    uint8_t* flags_;
    int32_t count_;
};

class DebugSoundPageItem final : public DebugScreenItem {
public:
    void Select() override;
    void GetLabel(std::u16string& out) const override;
};

class DebugEventListPageItem final : public DebugScreenItem {
public:
    void Select() override;
    void GetLabel(std::u16string& out) const override;
};
