#pragma once
// What the stats-card scheduler asks of the story cards before it puts one
// into rotation: whether the night's stories hold a story of a kind. (The
// chip-count rows it asks about are StatsPopup::chipRows.)
#include <string>

struct StoryCardsData;

// Whether the story set holds the record behind a story kind; false for any
// other string. Kinds are compared exactly.
bool hasStory(const StoryCardsData& stories, const std::string& kind);
