#pragma once
// The process-wide record of recent hand starts, which the stinger choice
// reads to ration the bomb-pot supernova. One lock; one read or write at a time.
#include <mutex>
#include <optional>

struct StingerPacing {
    struct Record {
        std::optional<double> lastHandStart;
        bool lastHandWasBombPot = false;
        std::optional<double> lastSupernova;
        double supernovaStart = 0;
        bool notSupernova = false;
    };

    static StingerPacing& shared();
    Record read() const;
    // The transition just started (in a landscape surface).
    void noteTransition(bool supernova, double now);
    // A hand went live (in a landscape surface).
    void noteHandStart(double now, bool bombPot, bool supernova);

private:
    mutable std::mutex lock_;  // guards record_
    Record record_;
};
