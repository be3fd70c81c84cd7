#pragma once
// A stream of values that can be subscribed to, with the few operators the
// application's models use. Sinks run on the thread that produced the value
// unless an operator moves them to a queue.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/dispatch/dispatch_queue.h"
#include "platform/observe/cancellable.h"
#include "platform/observe/subject.h"

namespace platform::observe {

template <class T>
class Publisher {
public:
    using Output = T;
    using Sink = std::function<void(const T&)>;
    using SubscribeFn = std::function<Cancellable(Sink)>;

    explicit Publisher(SubscribeFn subscribe) : subscribe_(std::move(subscribe)) {}

    Cancellable sink(Sink sink) const { return subscribe_(std::move(sink)); }

    // Delivers each value asynchronously on the queue, in order for a serial queue.
    Publisher receiveOn(dispatch::DispatchQueue queue) const {
        auto upstream = *this;
        return Publisher([upstream, queue](Sink sink) {
            auto live = std::make_shared<std::atomic<bool>>(true);
            auto shared = std::make_shared<Sink>(std::move(sink));
            auto inner = std::make_shared<Cancellable>(upstream.sink([queue, live, shared](const T& value) {
                queue.async([live, shared, value] {
                    if (live->load()) (*shared)(value);
                });
            }));
            return Cancellable([live, inner] {
                live->store(false);
                inner->cancel();
            });
        });
    }

    // Emits a value once `window` passed without a newer one, on the queue.
    Publisher debounce(dispatch::Duration window, dispatch::DispatchQueue queue) const {
        auto upstream = *this;
        return Publisher([upstream, window, queue](Sink sink) {
            struct State {
                std::mutex mutex;  // guards generation and latest
                std::uint64_t generation = 0;
                std::optional<T> latest;
                bool live = true;
                Sink sink;
            };
            auto state = std::make_shared<State>();
            state->sink = std::move(sink);
            auto inner = std::make_shared<Cancellable>(upstream.sink([state, window, queue](const T& value) {
                std::uint64_t generation;
                {
                    std::lock_guard lock(state->mutex);
                    generation = ++state->generation;
                    state->latest = value;
                }
                queue.asyncAfter(window, [state, generation] {
                    std::optional<T> due;
                    {
                        std::lock_guard lock(state->mutex);
                        if (!state->live || generation != state->generation) return;
                        due = std::move(state->latest);
                        state->latest.reset();
                    }
                    if (due) state->sink(*due);
                });
            }));
            return Cancellable([state, inner] {
                {
                    std::lock_guard lock(state->mutex);
                    state->live = false;
                }
                inner->cancel();
            });
        });
    }

    // Emits every value `by` later, on the queue.
    Publisher delay(dispatch::Duration by, dispatch::DispatchQueue queue) const {
        auto upstream = *this;
        return Publisher([upstream, by, queue](Sink sink) {
            auto live = std::make_shared<std::atomic<bool>>(true);
            auto shared = std::make_shared<Sink>(std::move(sink));
            auto inner = std::make_shared<Cancellable>(upstream.sink([by, queue, live, shared](const T& value) {
                queue.asyncAfter(by, [live, shared, value] {
                    if (live->load()) (*shared)(value);
                });
            }));
            return Cancellable([live, inner] {
                live->store(false);
                inner->cancel();
            });
        });
    }

    template <class F, class R = std::decay_t<std::invoke_result_t<F&, const T&>>>
    Publisher<R> map(F transform) const {
        auto upstream = *this;
        return Publisher<R>([upstream, transform](std::function<void(const R&)> sink) {
            return upstream.sink([transform, sink = std::move(sink)](const T& value) { sink(transform(value)); });
        });
    }

    template <class F>
    Publisher filter(F keep) const {
        auto upstream = *this;
        return Publisher([upstream, keep](Sink sink) {
            return upstream.sink([keep, sink = std::move(sink)](const T& value) {
                if (keep(value)) sink(value);
            });
        });
    }

    // Drops a value equal to the one before it.
    Publisher removeDuplicates() const {
        auto upstream = *this;
        return Publisher([upstream](Sink sink) {
            auto last = std::make_shared<std::pair<std::mutex, std::optional<T>>>();
            return upstream.sink([last, sink = std::move(sink)](const T& value) {
                {
                    std::lock_guard lock(last->first);
                    if (last->second && *last->second == value) return;
                    last->second = value;
                }
                sink(value);
            });
        });
    }

    Publisher dropFirst(int count = 1) const {
        auto upstream = *this;
        return Publisher([upstream, count](Sink sink) {
            auto seen = std::make_shared<std::atomic<int>>(0);
            return upstream.sink([seen, count, sink = std::move(sink)](const T& value) {
                if (seen->fetch_add(1) >= count) sink(value);
            });
        });
    }

private:
    SubscribeFn subscribe_;
};

template <class T>
Publisher<T> Subject<T>::publisher() const {
    auto sinks = sinks_;
    return Publisher<T>([sinks](typename Publisher<T>::Sink sink) { return sinks->add(std::move(sink)); });
}

}  // namespace platform::observe
