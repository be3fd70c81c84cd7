#pragma once
// A value with subscribers: setting it sends the new value to every
// subscriber, and a new subscriber first receives the current value.
#include <mutex>
#include <utility>

#include "platform/observe/publisher.h"

namespace platform::observe {

template <class T>
class Published {
public:
    explicit Published(T initial = T{}) : state_(std::make_shared<State>(std::move(initial))) {}
    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;

    T get() const {
        std::lock_guard lock(state_->mutex);
        return state_->value;
    }
    void set(T value) const {
        {
            std::lock_guard lock(state_->mutex);
            state_->value = value;
        }
        state_->subject.send(value);
    }
    // Sets only when the value differs, so subscribers see real changes only.
    bool setIfChanged(T value) const {
        {
            std::lock_guard lock(state_->mutex);
            if (state_->value == value) return false;
            state_->value = value;
        }
        state_->subject.send(value);
        return true;
    }

    Publisher<T> publisher() const {
        auto state = state_;
        return Publisher<T>([state](typename Publisher<T>::Sink sink) {
            // Subscribe first, then read: a concurrent set may then arrive
            // twice, but never an older value after a newer one.
            auto subscription = state->subject.publisher().sink(sink);
            T current = [&] {
                std::lock_guard lock(state->mutex);
                return state->value;
            }();
            sink(current);
            return subscription;
        });
    }

private:
    struct State {
        explicit State(T v) : value(std::move(v)) {}
        mutable std::mutex mutex;  // guards value
        T value;
        Subject<T> subject;
    };
    std::shared_ptr<State> state_;
};

}  // namespace platform::observe
