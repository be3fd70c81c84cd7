#pragma once
// The engine palette: process-wide drawing colours (premultiplied, opaque)
// shared by every skin, and the classification of the backend's action words.
#include <string_view>

#include "overlay/engine/skin_palette.h"

namespace OverlayColors {
extern const OverlayColor winGreen;       // #3DF08A
extern const OverlayColor lossRed;        // #FF4D5E
extern const OverlayColor gold;           // #F2C14E
extern const OverlayColor white;
extern const OverlayColor winGreen80;     // win green × 0.8
extern const OverlayColor darkWinGreen;   // win green × 0.32
extern const OverlayColor lossRed86;      // loss red × 0.86
extern const OverlayColor darkLossRed;    // loss red × 0.34
}  // namespace OverlayColors

// The kind of an action text: 0 blinds and posts, 1 to-call, 2 fold, 3 check,
// 4 call, 5 bet, 6 raise, 7 all in, 8 straddle. With raiseAsBet a plain raise
// reads as a bet.
int classifyActionText(std::string_view text, bool raiseAsBet);
