#pragma once
// Machine and self-test facts that the shorts, sponsor and stream self-tests
// own and the overlay reads.
#include <atomic>
#include <cstdint>
#include <optional>

namespace selftests {

// True when the machine has at most 8.5 GiB of physical memory; FC_SMALL_MAC
// "1" forces it on and "0" off. Computed once per process.
bool isSmallMac();
// The rule itself, for a memory size in bytes and the FC_SMALL_MAC value.
bool smallMachineRule(std::uint64_t physicalMemoryBytes, const char* overrideValue);

// Set while the sponsor ad-break self-test runs its pause check: the overlay
// keeps the starting-soon screen off meanwhile.
std::atomic<bool>& adBreakSelfTestHold();

}  // namespace selftests
