#pragma once

// The memory pools (and, where a test reads archives, the archive folder manager) started
// once for a whole test executable and stopped after its last test.
// Header-only: the tests that use it link the runtime themselves.

#include <gtest/gtest.h>

#include "runtime/archive_directory_manager.h"
#include "runtime/memory.h"

namespace testsupport {

class PoolEnvironment : public ::testing::Environment {
public:
    enum class Archives { kNone, kManaged };
    explicit PoolEnvironment(Archives archives = Archives::kNone) : archives_(archives) {}

    void SetUp() override {
        ASSERT_TRUE(InitializeMemoryPools(kDefaultMemoryPoolSizes));
        if (archives_ == Archives::kManaged) {
            CArchiveDirectionManager::GetInstance().Initialize();
        }
    }
    void TearDown() override {
        if (archives_ == Archives::kManaged) {
            CArchiveDirectionManager::GetInstance().Release();
        }
        FinalizeMemoryPools();
    }

private:
    Archives archives_;
};

}  // namespace testsupport
