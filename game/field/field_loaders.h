#pragma once

// The loader nodes that fill an ActionField on the loader worker: the common props model,
// queued once when the in-game screen loads, and a room, queued for every field change.

#include <cstdint>

#include "runtime/loader_queue.h"

class ActionField;

namespace platform {
class Clock;
}

class ActionFieldCommonLoader : public TlLoaderNode {
public:
    explicit ActionFieldCommonLoader(ActionField* field) : field_(field) {}
    void Execute() override;

private:
    ActionField* field_;
};

// Loads one room, retrying a failed attempt after 500 ms. A room that still fails after
// kMaxAttempts attempts fails the node (result kResultFieldMissing, a line on stderr), so
// the worker is free again and the screen can see the failure instead of waiting forever.
class ActionFieldLoader : public TlLoaderNode {
public:
    static constexpr int kNameBytes = 256;
    static constexpr int kMaxAttempts = 4;
    static constexpr uint32_t kRetryDelayMs = 500;
    static constexpr int32_t kResultFieldMissing = 1;

    // Names are copied (at most 255 bytes each). clock: what the retries sleep on (null: the
    // installed platform clock, or the thread's own sleep without one).
    ActionFieldLoader(ActionField* field, const char* fieldName, const char* packageName,
                      platform::Clock* clock = nullptr);
    void Execute() override;
    int32_t GetResult() const override { return result_; }

    int Attempts() const { return attempts_; }
    const char* FieldName() const { return fieldName_; }
    const char* PackageName() const { return packageName_; }

private:
    void Sleep(uint32_t milliseconds);

    ActionField* field_;
    char fieldName_[kNameBytes] = {};
    char packageName_[kNameBytes] = {};
    platform::Clock* clock_;
    int attempts_ = 0;
    int32_t result_ = 0;
};
