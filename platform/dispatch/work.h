#pragma once
// A move-only `void()` callable: work items may own what they capture
// (unique_ptrs, promises), which std::function cannot hold.
#include <memory>
#include <type_traits>
#include <utility>

namespace platform::dispatch {

class Work {
public:
    Work() = default;
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, Work> &&
                                                std::is_invocable_r_v<void, std::decay_t<F>&>>>
    Work(F&& f) : impl_(std::make_unique<Model<std::decay_t<F>>>(std::forward<F>(f))) {}

    Work(Work&&) noexcept = default;
    Work& operator=(Work&&) noexcept = default;

    explicit operator bool() const { return impl_ != nullptr; }
    void operator()() { impl_->call(); }

private:
    struct Concept {
        virtual ~Concept() = default;
        virtual void call() = 0;
    };
    template <class F>
    struct Model final : Concept {
        explicit Model(F&& f) : fn(std::move(f)) {}
        explicit Model(const F& f) : fn(f) {}
        void call() override { fn(); }
        F fn;
    };
    std::unique_ptr<Concept> impl_;
};

}  // namespace platform::dispatch
