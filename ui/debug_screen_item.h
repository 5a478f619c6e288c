#pragma once

#include <cstdint>
#include <string>

class DebugMenuHost;

// One entry of a screen's debug-item chain: a label and the operations a debug menu needs.
// Screens build their chain in Load and the default ScreenBase::Unload releases it; the
// item kinds themselves belong to the game. Every operation does nothing here.
class DebugScreenItem {
public:
    DebugScreenItem() = default;
    virtual ~DebugScreenItem() = default;
    DebugScreenItem(const DebugScreenItem&) = delete;
    DebugScreenItem& operator=(const DebugScreenItem&) = delete;

    // Releases what the item owns beyond itself (a container's children).
    virtual void ReleaseChildren() {}
    virtual void AddValue(int32_t amount) { (void)amount; }
    virtual void StepUp() {}
    virtual void SubValue(int32_t amount) { (void)amount; }
    virtual void StepDown() {}
    virtual void Select() {}
    virtual bool IsEditable() const { return false; }
    virtual void GetLabel(std::u16string& out) const { (void)out; }
    virtual void GetValueText(std::u16string& out) const { (void)out; }
    virtual int32_t GetValue() const { return 0; }

    // The menu that lists the item; null until a menu takes it.
    DebugMenuHost* owner = nullptr;
    // The next item of the chain.
    DebugScreenItem* next = nullptr;
};
