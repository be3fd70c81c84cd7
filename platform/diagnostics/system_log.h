#pragma once
// The unified system log, served by syslog(3). The identifier carries the
// subsystem and category ("com.feltcast.fx/Startup"), so the message itself
// goes out alone.
#include <string_view>

namespace platform::systemlog {

enum class Type { debug, info, defaultType, error };

// False when the system log's mask drops this type.
bool isEnabled(Type type);
void send(Type type, std::string_view subsystem, std::string_view category, std::string_view message);

// Tests observe what would reach the system log. Pass nullptr to restore.
using Observer = void (*)(Type type, std::string_view category, std::string_view message);
void setObserverForTesting(Observer observer);

}  // namespace platform::systemlog
