#pragma once
// The program lead: how long the mixer holds the table audio (and the program
// encoder its video) while remote commentators are on air.
#include <optional>

namespace audio {

// FC_PROGRAM_LEAD_SEC when its whole value is a finite number (clamped to
// 0...5); otherwise 2.5 s while remote commentary is on, 0 while it is off.
double programLeadSeconds();
// The override alone, when FC_PROGRAM_LEAD_SEC parses.
std::optional<double> programLeadOverride();
// Whether the lead is in effect: an override above 0.005 s, or, without an
// override, remote commentary on.
bool programLeadInEffect();
void setProgramLeadRemoteCommentary(bool enabled);
// The parse rule of the override, for any text (C locale, whole value).
std::optional<double> parseProgramLead(const char* text);

namespace testing {
// Forgets the cached environment value and remote-commentary state.
void resetProgramLead();
}

}  // namespace audio
