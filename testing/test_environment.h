// For test binaries: the engine's start-up state (every table built), set up
// once before the first test runs.
#pragma once

#include <gtest/gtest.h>

#include "shell/options.h"
#include "shell/startup.h"

struct EngineStartupEnvironment : ::testing::Environment {
    void SetUp() override { init_engine_tables(); }
};

// One instance per test binary, however many test files include this.
inline ::testing::Environment* const ENGINE_STARTUP_ENVIRONMENT =
    ::testing::AddGlobalTestEnvironment(new EngineStartupEnvironment);
