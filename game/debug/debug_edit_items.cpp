/*
 * Implements the debug items that edit a bool, a light colour channel or the beam distance through
 * stored pointers, and the container that nests items. The menu host calls the step and amount
 * methods, and the change lands directly in the target. Containers hold their children in a singly
 * linked list through next, and hand that list to their owner when selected. They delete the
 * children on release.
 */
#include "game/debug/debug_edit_items.h"

#include <algorithm>
#include <cmath>

#include "game/debug/debug_menu_host.h"
#include "game/field/light_set.h"

namespace {

// A null label becomes an empty string. The text is copied, so the caller's buffer need not
// outlive the item.
std::u16string KeptLabel(const char16_t* label) {
    std::u16string text = label != nullptr ? label : u"";
    if (text.size() > kDebugLabelUnits) {
        text.resize(kDebugLabelUnits);
    }
    return text;
}

// The attenuation vec4 of a light record.
constexpr int kAttenuation = 5;

}  // namespace

// ---- DebugFlagSwitchItem ----

DebugFlagSwitchItem::DebugFlagSwitchItem(const char16_t* label, bool* value)
    : label_(KeptLabel(label)), value_(value) {}

void DebugFlagSwitchItem::Toggle() {
    // With no target the item stays inert and reads "OFF".
    if (value_ != nullptr) {
        *value_ = !*value_;
    }
}

void DebugFlagSwitchItem::AddValue(int32_t) {
    Toggle();
}
void DebugFlagSwitchItem::StepUp() {
    Toggle();
}
void DebugFlagSwitchItem::SubValue(int32_t) {
    Toggle();
}
void DebugFlagSwitchItem::StepDown() {
    Toggle();
}

void DebugFlagSwitchItem::GetLabel(std::u16string& out) const {
    out = label_;
}

void DebugFlagSwitchItem::GetValueText(std::u16string& out) const {
    out = value_ != nullptr && *value_ ? u"ON" : u"OFF";
}

// ---- DebugLightParamEdit ----

DebugLightParamEdit::DebugLightParamEdit(LightSet* lights, const char16_t* label, float* value,
                                         uint8_t step)
    : lights_(lights), label_(KeptLabel(label)), value_(value), step_(step) {}

// Tests only the bound that the move heads for. With bounds 0 and 255, 250/255 plus a step of 8
// stops at 1.0. A value already above 1.0 can be lowered gradually, but drops to 1.0 on a step up.
void DebugLightParamEdit::Add(float delta) {
    if (value_ == nullptr) {
        return;
    }
    const float low = static_cast<float>(minimum_) / 255.0f;
    const float high = static_cast<float>(maximum_) / 255.0f;
    *value_ = delta > 0.0f ? std::min(*value_ + delta, high) : std::max(*value_ + delta, low);
}

void DebugLightParamEdit::AddValue(int32_t amount) {
    // Amounts are in 1/255 units, so the host's 16 adds about 0.063.
    Add(static_cast<float>(amount) / 255.0f);
}
void DebugLightParamEdit::StepUp() {
    Add(static_cast<float>(step_) / 255.0f);
}
void DebugLightParamEdit::SubValue(int32_t amount) {
    Add(-static_cast<float>(amount) / 255.0f);
}
void DebugLightParamEdit::StepDown() {
    Add(-static_cast<float>(step_) / 255.0f);
}

void DebugLightParamEdit::GetLabel(std::u16string& out) const {
    out = label_;
}

int32_t DebugLightParamEdit::GetValue() const {
    // Written as a negated comparison so that NaN also gives 0 and never reaches the integer cast.
    if (value_ == nullptr || !(*value_ > 0.0f)) {
        return 0;
    }
    // The cap is applied while the number is still a float, so a very large value cannot overflow
    // the cast. A value of 0.5 gives 127.5 and shows as 127.
    return static_cast<int32_t>(std::min(std::floor(*value_ * 255.0f), 255.0f));
}

// ---- DebugLightRangeEdit ----

void DebugLightRangeEdit::StepUp() {
    // Clamped before the attenuation is written, so the light never gets a value from outside the
    // distance range.
    distance_ = std::min(distance_ + 1.0f, kMaxDistance);
    WriteAttenuation();
}

void DebugLightRangeEdit::StepDown() {
    distance_ = std::max(distance_ - 1.0f, kMinDistance);
    WriteAttenuation();
}

void DebugLightRangeEdit::WriteAttenuation() const {
    if (lights_ == nullptr) {
        return;
    }
    float* attenuation = lights_->records[LightSet::kMotionBeam].v[kAttenuation];
    // The start distance of 60 gives 1/11800 and the minimum of 2 gives 1/200, so a longer
    // distance means a smaller factor.
    attenuation[0] = 1.0f / (distance_ * 200.0f - 200.0f);
    // This term does not depend on the distance. The other two components of the vector are left
    // alone.
    attenuation[1] = 1.0f / 1024.0f;
}

void DebugLightRangeEdit::GetLabel(std::u16string& out) const {
    out = u"ライト距離";
}

int32_t DebugLightRangeEdit::GetValue() const {
    return static_cast<int32_t>(distance_);
}

// ---- DebugContainerItem ----

DebugContainerItem::DebugContainerItem(const char16_t* label) : label_(KeptLabel(label)) {}

// Released by its screen's chain through ReleaseChildren; a container deleted without that
// still gives its children back.
DebugContainerItem::~DebugContainerItem() {
    // After an earlier release the list is already empty, so this second call does nothing.
    DebugContainerItem::ReleaseChildren();
}

void DebugContainerItem::AddChild(DebugScreenItem* child) {
    if (child == nullptr) {
        return;
    }
    // Drops the link the item may still carry; otherwise the rest of its former chain would join
    // this list. The item must not already be in the list.
    child->next = nullptr;
    // Walks the links rather than the items, so an empty list needs no special case: the new item
    // goes into firstChild_ itself.
    DebugScreenItem** link = &firstChild_;
    while (*link != nullptr) {
        link = &(*link)->next;
    }
    *link = child;
}

int32_t DebugContainerItem::ChildCount() const {
    int32_t count = 0;
    for (const DebugScreenItem* child = firstChild_; child != nullptr; child = child->next) {
        ++count;
    }
    return count;
}

void DebugContainerItem::ReleaseChildren() {
    while (firstChild_ != nullptr) {
        DebugScreenItem* child = firstChild_;
        // The list moves on before the delete, as next cannot be read afterwards. The child
        // releases its own children first, which handles nested containers.
        firstChild_ = child->next;
        child->ReleaseChildren();
        delete child;
    }
}

void DebugContainerItem::Select() {
    // The owner is set when a host lists the item, so a container that was never listed, or is
    // empty, ignores the selection.
    if (owner != nullptr && firstChild_ != nullptr) {
        owner->OpenChildren(firstChild_, ChildCount());
    }
}

void DebugContainerItem::GetLabel(std::u16string& out) const {
    out = label_;
}
