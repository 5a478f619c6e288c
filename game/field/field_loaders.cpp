/*
 * Runs the common-model and room loads as queue nodes, on behalf of an ActionField they point to
 * but do not own. The room loader copies its names when built, retries in Execute and leaves the
 * outcome in result_ and attempts_.
 */
#include "game/field/field_loaders.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "game/field/action_field.h"
#include "platform/clock.h"
#include "platform/services.h"

namespace {

void CopyName(char* out, const char* name) {
    if (!name)
        return;
    // strncpy adds no terminator when the name fills the limit, so one is written; a 300-byte name
    // keeps its first 255 bytes.
    std::strncpy(out, name, ActionFieldLoader::kNameBytes - 1);
    out[ActionFieldLoader::kNameBytes - 1] = '\0';
}

}  // namespace

void ActionFieldCommonLoader::Execute() {
    if (field_)
        field_->LoadCommon();
}

ActionFieldLoader::ActionFieldLoader(ActionField* field, const char* fieldName,
                                     const char* packageName, platform::Clock* clock)
    : field_(field), clock_(clock) {
    CopyName(fieldName_, fieldName);
    CopyName(packageName_, packageName);
}

void ActionFieldLoader::Sleep(uint32_t milliseconds) {
    platform::Clock* clock = clock_ ? clock_ : platform::Current().clock;
    if (clock)
        clock->SleepMs(milliseconds);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void ActionFieldLoader::Execute() {
    result_ = 0;
    if (!field_)
        return;
    std::string error;
    for (attempts_ = 1; attempts_ <= kMaxAttempts; ++attempts_) {
        if (field_->Load(fieldName_, packageName_, &error))
            return;
        // No wait follows the last attempt, so a failing room sleeps three times, 1500 ms in all.
        if (attempts_ < kMaxAttempts)
            Sleep(kRetryDelayMs);
    }
    // The loop leaves the counter at 5 after four failures.
    attempts_ = kMaxAttempts;
    result_ = kResultFieldMissing;
    std::fprintf(stderr, "morvessa: field \"%s\" could not be loaded after %d attempts: %s\n",
                 fieldName_, kMaxAttempts, error.c_str());
}
