#pragma once
// Tests that advance time by hand instead of sleeping.
#include <gtest/gtest.h>

#include "platform/dispatch/clock.h"

class ManualTimeTest : public ::testing::Test {
protected:
    void SetUp() override { platform::dispatch::testing::useManualTime(); }
    void TearDown() override { platform::dispatch::testing::useRealTime(); }
};
