#include "core/services/self_test_run.h"

#include <gtest/gtest.h>

#include <cstdlib>

class SelfTestRun : public ::testing::Test {
protected:
    void SetUp() override {
        for (auto name : core::selfTestVariables()) unsetenv(std::string(name).c_str());
    }
};

TEST_F(SelfTestRun, AVariableOfTheTableCountsWhenSetToAnyNonEmptyValue) {
    EXPECT_FALSE(isSelfTestRun());
    setenv("FC_LOG_ROLLOVER_SELFTEST", "", 1);
    EXPECT_FALSE(isSelfTestRun());
    setenv("FC_LOG_ROLLOVER_SELFTEST", "0", 1);
    EXPECT_TRUE(isSelfTestRun());
}

TEST_F(SelfTestRun, VariablesOutsideTheTableDoNotCount) {
    setenv("FC_SHOW_SIM", "1", 1);
    setenv("FC_MOQ_STALE_GROUPS_OFF", "1", 1);
    setenv("FC_SOMETHING_SELFTEST", "1", 1);
    EXPECT_FALSE(isSelfTestRun());
    EXPECT_EQ(core::selfTestVariables().size(), 68u);
}

TEST_F(SelfTestRun, ProbeArgumentsMatchWholeAndCaseSensitive) {
    const std::string_view probe[] = {"feltcast", "-FCPTZHomeProbe"};
    const std::string_view lower[] = {"feltcast", "-fcptzhomeprobe"};
    const std::string_view partial[] = {"feltcast", "-FCPTZHomeProbeX"};
    EXPECT_TRUE(core::hasProbeArgument(probe));
    EXPECT_FALSE(core::hasProbeArgument(lower));
    EXPECT_FALSE(core::hasProbeArgument(partial));
}
