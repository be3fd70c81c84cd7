#pragma once
// One line per event on standard error, which the launcher routes to
// backend.log. Safe from any thread.
#include <string_view>

namespace backend_sim {

void logLine(std::string_view text);

}  // namespace backend_sim
