#pragma once
// A small blocking HTTP client on libcurl for the application's requests to
// services on this machine and beyond. Requests never raise signals
// (NOSIGNAL) and never go through a proxy for the loopback addresses; a
// refused connection is told by the socket's errno, not by message text.
#include <chrono>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/result.h"

namespace platform::http {

struct Request {
    std::string method = "GET";
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Longest silence on the connection (the original platform's request
    // time-out) and the longest whole exchange (its resource time-out).
    std::chrono::milliseconds idleTimeout{3000};
    std::chrono::milliseconds totalTimeout{5000};
    std::size_t maxBodyBytes = 4 * 1024 * 1024;  // a larger body fails the request
};

struct Response {
    long status = 0;
    std::string body;
};

enum class ErrorKind {
    unavailable,        // libcurl could not be initialised
    connectionRefused,  // nothing listens (ECONNREFUSED)
    timedOut,
    tooLarge,
    other,
};

struct Error {
    ErrorKind kind = ErrorKind::other;
    std::string message;
};

Result<Response, Error> perform(const Request& request);

}  // namespace platform::http
