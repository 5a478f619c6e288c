#pragma once

// The debug items that change a value in place: an on/off switch, an editor of one colour
// channel of a light, the motion beam's distance, and the container that groups items
// under one entry. Each points straight at what it changes, which must outlive it.

#include <cstdint>
#include <string>

#include "ui/debug_screen_item.h"

class LightSet;

// Labels are kept as at most this many UTF-16 units; longer ones are cut.
inline constexpr size_t kDebugLabelUnits = 255;

// Every step or amount toggles the bool; the value reads "ON" or "OFF".
class DebugFlagSwitchItem final : public DebugScreenItem {
public:
    DebugFlagSwitchItem(const char16_t* label, bool* value);

    void AddValue(int32_t amount) override;
    void StepUp() override;
    void SubValue(int32_t amount) override;
    void StepDown() override;
    void GetLabel(std::u16string& out) const override;
    void GetValueText(std::u16string& out) const override;

private:
    void Toggle();

    std::u16string label_;
    bool* value_;
};

// A colour channel in 0 .. maximum / 255, edited in 1/255 steps and shown as 0..255.
class DebugLightParamEdit final : public DebugScreenItem {
public:
    DebugLightParamEdit(LightSet* lights, const char16_t* label, float* value, uint8_t step);

    void AddValue(int32_t amount) override;
    void StepUp() override;
    void SubValue(int32_t amount) override;
    void StepDown() override;
    bool IsEditable() const override { return true; }
    void GetLabel(std::u16string& out) const override;
    // floor(value * 255), kept within 0..255.
    int32_t GetValue() const override;

    LightSet* GetLightSet() const { return lights_; }

private:
    void Add(float delta);

    LightSet* lights_;
    std::u16string label_;
    float* value_;
    uint8_t minimum_ = 0;
    uint8_t maximum_ = 255;
    uint8_t step_;
};

// The motion beam's distance, 2 .. 200 (60 at first); each step rewrites the beam's
// attenuation from it. The distance stops at 2: at 1 the attenuation would divide by zero.
class DebugLightRangeEdit final : public DebugScreenItem {
public:
    static constexpr float kStartDistance = 60.0f;
    static constexpr float kMinDistance = 2.0f;
    static constexpr float kMaxDistance = 200.0f;

    explicit DebugLightRangeEdit(LightSet* lights) : lights_(lights) {}

    void StepUp() override;
    void StepDown() override;
    bool IsEditable() const override { return true; }
    void GetLabel(std::u16string& out) const override;
    // The distance truncated.
    int32_t GetValue() const override;

    float GetDistance() const { return distance_; }

private:
    void WriteAttenuation() const;

    LightSet* lights_;
    float distance_ = kStartDistance;
};

// A group of items listed as one entry; selecting it lists its children. It owns them.
class DebugContainerItem : public DebugScreenItem {
public:
    explicit DebugContainerItem(const char16_t* label);
    ~DebugContainerItem() override;

    // Appends at the end of the child list; the container owns the item from then on.
    void AddChild(DebugScreenItem* child);
    DebugScreenItem* FirstChild() const { return firstChild_; }
    int32_t ChildCount() const;

    void ReleaseChildren() override;
    void Select() override;
    void GetLabel(std::u16string& out) const override;

private:
    std::u16string label_;
    DebugScreenItem* firstChild_ = nullptr;
};
