#pragma once
// The stats-card kinds the overlay can put on air, and the tests a kind must
// pass before the scheduler may show it: data in the render state, the
// operator's layout, and each kind once. Pure functions of the render state.
#include <set>
#include <string>
#include <vector>

struct RenderState;

// The four table kinds and then the story kinds, in their default order.
const std::vector<std::string>& statsCardKinds();
// The story kinds alone, in the same order; their data is the night's stories.
const std::vector<std::string>& storyCardKinds();
bool isStoryCardKind(const std::string& kind);

// The render state holds something to draw for this kind.
bool statsCardHasData(const std::string& kind, const RenderState& state);
// The operator's layout (or, without one, the locked list) lets the kind on
// air, and it has data.
bool statsCardAllowed(const std::string& kind, const RenderState& state);
// The kinds in order, each once over the calls that share `seen`, with data
// only; a kind without data is still recorded as seen.
std::vector<std::string> uniqueAvailableStatsCards(const std::vector<std::string>& kinds,
                                                   std::set<std::string>& seen, const RenderState& state);
