#pragma once
// The error of a record that could not be read from the backend's JSON.
#include <string>

struct DecodeError {
    // Names the member that failed and why, e.g. "seats[2].seat_id: expected integer".
    std::string message;
};
