#pragma once
// Process-wide values made once, on first use, safely under concurrent first
// use. Paths, switches and tool paths that the code computes once live here.
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace platform::dispatch {

template <class T>
class Lazy {
public:
    explicit Lazy(std::function<T()> make) : make_(std::move(make)) {}
    Lazy(const Lazy&) = delete;
    Lazy& operator=(const Lazy&) = delete;

    T& get() {
        std::call_once(once_, [this] { value_ = std::make_unique<T>(make_()); });
        return *value_;
    }
    T& operator*() { return get(); }
    T* operator->() { return &get(); }

private:
    std::function<T()> make_;
    std::once_flag once_;
    std::unique_ptr<T> value_;
};

}  // namespace platform::dispatch
