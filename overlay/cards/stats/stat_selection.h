#pragma once
// The small decisions the stats cards share: which rows a chip-count card
// lists, how many rows a card has, its headline and colour set, and stacks by
// player name. Pure functions of their arguments and of the render state, run
// on the renderer's thread (the colour sets read that thread's skin sheet).
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "overlay/engine/skin_palette.h"

struct RenderState;
struct SeatInfo;

namespace StatsPopup {

// One row of a chip-count list.
struct ChipRow {
    std::string name;      // as the render state holds it, not trimmed
    double chips = 0;
    double bigBlinds = 0;  // 0 when there is no reference big blind
    friend bool operator==(const ChipRow&, const ChipRow&) = default;
};

// The seats with a name and chips, largest stack first (equal stacks in seat
// order), at most ten.
std::vector<ChipRow> chipRows(const RenderState& state);

// The big blind stacks are measured in: the next level's during a break
// followed by play, else the tournament's, else the cash game's (a cash big
// blind of exactly 1 counts as none); 0 when there is none.
double referenceBigBlind(const RenderState& state);

// Rows of a stats card of `kind`: the length of its list clamped to 5..10; 5
// for kinds without a list.
int rowCount(std::string_view kind, const RenderState& state);

// The headline of a stats card, in the overlay language.
std::string title(std::string_view kind, const RenderState& state);

// The colour set of a stats card: the break accent for chip counts, the show
// accent for every other kind, from the calling thread's skin.
const CardAccent& cardAccent(std::string_view kind);

// Stack by trimmed, upper-cased name; a negative stack counts as 0, the later
// seat wins a shared name, nameless seats are left out.
std::map<std::string, double> stacksByName(const std::vector<SeatInfo>& seats);

}  // namespace StatsPopup

// The colour of a stack under 10 big blinds (premultiplied, opaque #F0685E).
inline constexpr OverlayColor bbWarningColor{0.941f, 0.408f, 0.369f, 1};
