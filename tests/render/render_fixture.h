#pragma once

// The render tests' fixture over the shared environment of render_env.h.

#include <gtest/gtest.h>

#include "tests/render/render_env.h"

namespace rendertest {

// Base of the tests that draw: skips when no GL context can be made.
class GlTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Environment().gl->Ok())
            GTEST_SKIP() << Environment().gl->Error();
    }
    testsupport::GlContext& Gl() { return *Environment().gl; }
};

}  // namespace rendertest
