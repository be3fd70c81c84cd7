#pragma once
// The source end of a stream: values sent to a Subject reach every current
// subscriber on the sender's thread, in subscription order.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/observe/cancellable.h"

namespace platform::observe {

template <class T>
class Publisher;

namespace detail {

template <class T>
class SinkList : public std::enable_shared_from_this<SinkList<T>> {
public:
    using Sink = std::function<void(const T&)>;

    Cancellable add(Sink sink) {
        auto entry = std::make_shared<Entry>(std::move(sink));
        {
            std::lock_guard lock(mutex_);
            entries_.push_back(entry);
        }
        return Cancellable([weakList = this->weak_from_this(), weakEntry = std::weak_ptr<Entry>(entry)] {
            auto entry = weakEntry.lock();
            if (!entry) return;
            entry->active.store(false);
            if (auto list = weakList.lock()) list->remove(entry.get());
        });
    }

    void send(const T& value) {
        std::vector<std::shared_ptr<Entry>> current;
        {
            std::lock_guard lock(mutex_);
            current = entries_;
        }
        for (auto& entry : current)
            if (entry->active.load()) entry->sink(value);
    }

private:
    struct Entry {
        explicit Entry(Sink s) : sink(std::move(s)) {}
        Sink sink;
        std::atomic<bool> active{true};
    };
    void remove(const Entry* entry) {
        std::lock_guard lock(mutex_);
        std::erase_if(entries_, [entry](const auto& e) { return e.get() == entry; });
    }

    std::mutex mutex_;  // guards entries_
    std::vector<std::shared_ptr<Entry>> entries_;
};

}  // namespace detail

template <class T>
class Subject {
public:
    Subject() : sinks_(std::make_shared<detail::SinkList<T>>()) {}
    void send(const T& value) const { sinks_->send(value); }
    Publisher<T> publisher() const;

private:
    std::shared_ptr<detail::SinkList<T>> sinks_;
};

}  // namespace platform::observe
