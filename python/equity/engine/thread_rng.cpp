#include "python/equity/engine/thread_rng.h"

#include <pthread.h>
#include <sys/random.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>

namespace equity {
namespace {

// Bumped in every child after fork; a thread whose generator carries an older
// generation reseeds before its next draw.
std::atomic<std::uint64_t> forkGeneration{0};

void onForkChild() { forkGeneration.fetch_add(1, std::memory_order_relaxed); }

void registerForkHandler() {
    static std::once_flag once;
    std::call_once(once, [] { pthread_atfork(nullptr, nullptr, onForkChild); });
}

std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

std::uint64_t splitmix64(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

}  // namespace

ThreadRng& ThreadRng::current() {
    registerForkHandler();
    thread_local ThreadRng rng;
    const std::uint64_t generation = forkGeneration.load(std::memory_order_relaxed);
    if (rng.forkGeneration_ != generation) {
        rng.seed();
        rng.forkGeneration_ = generation;
    }
    return rng;
}

void ThreadRng::seed() {
    unsigned char bytes[sizeof(state_)];
    std::size_t filled = 0;
    while (filled < sizeof(bytes)) {
        const ssize_t got = getrandom(bytes + filled, sizeof(bytes) - filled, 0);
        if (got > 0) {
            filled += static_cast<std::size_t>(got);
        } else if (got < 0 && errno != EINTR) {
            break;
        }
    }
    std::memcpy(state_, bytes, sizeof(state_));
    if (filled < sizeof(bytes)) {
        // No entropy source answered: spread whatever was read with the clock
        // and this thread's address rather than run on a fixed seed.
        std::uint64_t x = static_cast<std::uint64_t>(
                              std::chrono::steady_clock::now().time_since_epoch().count()) ^
                          reinterpret_cast<std::uintptr_t>(this) ^ state_[0];
        for (auto& word : state_) word ^= splitmix64(x);
    }
    if ((state_[0] | state_[1] | state_[2] | state_[3]) == 0) state_[0] = 1;  // the one bad state
}

std::uint64_t ThreadRng::next() {
    const std::uint64_t result = rotl(state_[1] * 5, 7) * 9;
    const std::uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = rotl(state_[3], 45);
    return result;
}

std::uint64_t ThreadRng::below(std::uint64_t bound) {
    // Lemire's multiply-and-reject: exact uniformity, rarely a second draw.
    unsigned __int128 m = static_cast<unsigned __int128>(next()) * bound;
    auto low = static_cast<std::uint64_t>(m);
    if (low < bound) {
        const std::uint64_t threshold = (0 - bound) % bound;
        while (low < threshold) {
            m = static_cast<unsigned __int128>(next()) * bound;
            low = static_cast<std::uint64_t>(m);
        }
    }
    return static_cast<std::uint64_t>(m >> 64);
}

}  // namespace equity
