#pragma once
// The program encoder's log lines: category Video, with the stage prefix of
// the encoding side (" ENC   │ ") or of the output side (" OUT   │ ").
#include <cstdio>
#include <string>

#include "core/services/log.h"

namespace video::encoderlog {

inline void enc(const std::string& line, Log::Level level) { Log::write(Log::video, " ENC   │ " + line, level); }
inline void out(const std::string& line, Log::Level level) { Log::write(Log::video, " OUT   │ " + line, level); }

template <class... Args>
std::string format(const char* pattern, Args... args) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, pattern, args...);
    return buffer;
}

}  // namespace video::encoderlog
