#include "video/codecs/keyframe/keyframe_request_policy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using video::KeyframeRequestPolicy;
using Request = KeyframeRequestPolicy::Request;
using Resolved = KeyframeRequestPolicy::Resolved;
using None = KeyframeRequestPolicy::None;

struct Step {
    enum Kind { frame, reset } kind;
    bool awaiting;
    double now;
    KeyframeRequestPolicy::Decision expected;
};

void run(const char* name, const std::vector<Step>& steps) {
    KeyframeRequestPolicy policy;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        if (s.kind == Step::reset) {
            policy.reset();
            continue;
        }
        EXPECT_EQ(policy.noteFrame(s.awaiting, s.now), s.expected) << name << " step " << i;
    }
}

TEST(KeyframeRequestPolicy, DecisionsFollowTheEpisodeRules) {
    run("three requests a second apart, then resolved",
        {{Step::frame, true, 100.0, Request{1}},
         {Step::frame, true, 100.5, None{}},
         {Step::frame, true, 101.0, Request{2}},
         {Step::frame, true, 102.0, Request{3}},
         {Step::frame, true, 103.0, None{}},
         {Step::frame, true, 500.0, None{}},
         {Step::frame, false, 104.25, Resolved{4.25, 3}},
         {Step::frame, false, 104.5, None{}}});
    run("a new episode keeps the spacing from the last request",
        {{Step::frame, true, 10.0, Request{1}},
         {Step::frame, false, 10.25, Resolved{0.25, 1}},
         {Step::frame, true, 10.4, None{}},
         {Step::frame, true, 11.0, Request{1}}});
    run("reset closes the episode silently",
        {{Step::frame, true, 50.0, Request{1}},
         {Step::reset, false, 0, None{}},
         {Step::frame, false, 50.5, None{}},
         {Step::frame, true, 50.6, None{}},
         {Step::frame, true, 51.0, Request{1}}});
    run("time going backwards",
        {{Step::frame, true, 20.0, Request{1}},
         {Step::frame, true, 18.0, None{}},
         {Step::frame, false, 17.0, Resolved{0.0, 1}}});
    run("frames without an episode do nothing", {{Step::frame, false, 1.0, None{}}});
}

TEST(KeyframeRequestPolicy, NotANumberNeverBlocksARequestNorGoesNegative) {
    KeyframeRequestPolicy policy;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(policy.noteFrame(true, 5.0), KeyframeRequestPolicy::Decision(Request{1}));
    EXPECT_EQ(policy.noteFrame(true, nan), KeyframeRequestPolicy::Decision(Request{2}));
    const auto resolved = std::get<Resolved>(policy.noteFrame(false, nan));
    EXPECT_EQ(resolved.seconds, 0.0);
    EXPECT_EQ(resolved.requests, 2);
}

TEST(KeyframeRequestPolicy, ComparesFieldByField) {
    KeyframeRequestPolicy a;
    KeyframeRequestPolicy b;
    EXPECT_EQ(a, b);
    (void)a.noteFrame(true, 1.0);
    EXPECT_NE(a, b);
    a.reset();
    EXPECT_NE(a, b) << "the last request time survives a reset";
    EXPECT_EQ(a.lastRequestAt(), 1.0);
}

}  // namespace
