#pragma once
// Combining streams: the latest of two, and following whichever inner stream
// came last.
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/observe/publisher.h"

namespace platform::observe {

// Emits the pair of latest values whenever either side emits, once both have.
template <class A, class B>
Publisher<std::pair<A, B>> combineLatest(Publisher<A> a, Publisher<B> b) {
    using Pair = std::pair<A, B>;
    return Publisher<Pair>([a, b](std::function<void(const Pair&)> sink) {
        struct State {
            std::mutex mutex;  // guards first and second
            std::optional<A> first;
            std::optional<B> second;
        };
        auto state = std::make_shared<State>();
        auto shared = std::make_shared<std::function<void(const Pair&)>>(std::move(sink));
        auto ca = std::make_shared<Cancellable>(a.sink([state, shared](const A& value) {
            std::optional<Pair> out;
            {
                std::lock_guard lock(state->mutex);
                state->first = value;
                if (state->second) out.emplace(*state->first, *state->second);
            }
            if (out) (*shared)(*out);
        }));
        auto cb = std::make_shared<Cancellable>(b.sink([state, shared](const B& value) {
            std::optional<Pair> out;
            {
                std::lock_guard lock(state->mutex);
                state->second = value;
                if (state->first) out.emplace(*state->first, *state->second);
            }
            if (out) (*shared)(*out);
        }));
        return Cancellable([ca, cb] {
            ca->cancel();
            cb->cancel();
        });
    });
}

// Follows the newest inner publisher: values of an earlier inner one stop.
template <class T>
Publisher<T> switchToLatest(Publisher<Publisher<T>> outer) {
    return Publisher<T>([outer](std::function<void(const T&)> sink) {
        struct State {
            std::mutex mutex;  // guards current and generation
            Cancellable current;
            std::uint64_t generation = 0;
            bool live = true;
        };
        auto state = std::make_shared<State>();
        auto shared = std::make_shared<std::function<void(const T&)>>(std::move(sink));
        auto outerSub = std::make_shared<Cancellable>(outer.sink([state, shared](const Publisher<T>& inner) {
            Cancellable previous;
            std::uint64_t generation;
            {
                std::lock_guard lock(state->mutex);
                if (!state->live) return;
                previous = std::move(state->current);
                generation = ++state->generation;
            }
            previous.cancel();
            Cancellable next = inner.sink([state, shared, generation](const T& value) {
                {
                    std::lock_guard lock(state->mutex);
                    if (!state->live || generation != state->generation) return;
                }
                (*shared)(value);
            });
            std::lock_guard lock(state->mutex);
            if (state->live && generation == state->generation) state->current = std::move(next);
        }));
        return Cancellable([state, outerSub] {
            outerSub->cancel();
            Cancellable current;
            {
                std::lock_guard lock(state->mutex);
                state->live = false;
                current = std::move(state->current);
            }
        });
    });
}

}  // namespace platform::observe
