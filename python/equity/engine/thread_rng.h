#pragma once
// The per-thread random generator of the sampler: xoshiro256**, seeded from
// the operating system's entropy the first time a thread uses it, and seeded
// again in a child process after fork so parent and child never share a
// stream.
#include <cstdint>

namespace equity {

class ThreadRng {
public:
    // This thread's generator (reseeded first if the process forked since).
    static ThreadRng& current();

    std::uint64_t next();
    // Uniform in [0, bound), bound > 0, without modulo bias.
    std::uint64_t below(std::uint64_t bound);

private:
    ThreadRng() = default;
    void seed();

    std::uint64_t state_[4]{};
    std::uint64_t forkGeneration_ = ~std::uint64_t{0};
};

}  // namespace equity
