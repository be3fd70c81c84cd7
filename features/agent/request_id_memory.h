#pragma once
// The last request ids an agent has seen, so that a command the backend
// repeats runs once. Keeps at most `capacity` ids, oldest dropped first.
#include <algorithm>
#include <cstddef>
#include <deque>
#include <string>

class RequestIdMemory {
public:
    explicit RequestIdMemory(std::size_t capacity = 64) : capacity_(capacity) {}
    // False when the id was seen among the remembered ones; remembers it otherwise.
    bool remember(const std::string& id) {
        if (std::find(ids_.begin(), ids_.end(), id) != ids_.end()) return false;
        ids_.push_back(id);
        while (ids_.size() > capacity_) ids_.pop_front();
        return true;
    }

private:
    std::size_t capacity_;
    std::deque<std::string> ids_;
};
