#include "overlay/cards/stats/stats_card_needs.h"

#include <functional>
#include <map>

#include "core/model/story_cards.h"

bool hasStory(const StoryCardsData& s, const std::string& kind) {
    using Test = std::function<bool(const StoryCardsData&)>;
    static const std::map<std::string, Test, std::less<>> kTests = [] {
        std::map<std::string, Test, std::less<>> tests;
#define FC_STORY_TEST(key, field, Type) tests[key] = [](const StoryCardsData& d) { return d.field.has_value(); };
        FC_STORY_FIELDS(FC_STORY_TEST)
#undef FC_STORY_TEST
        // These three records serve other kinds only.
        tests.erase("good_fold");
        tests.erase("worst_showdown");
        tests.erase("usual_vpip");
        tests["worst_flop"] = [](const StoryCardsData& d) { return d.worstFlop || d.worstShowdown; };
        tests["best_fold"] = [](const StoryCardsData& d) { return d.bestFold || d.goodFold; };
        return tests;
    }();
    const auto test = kTests.find(kind);
    return test != kTests.end() && test->second(s);
}
