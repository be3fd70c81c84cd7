#include "selftests/shorts_sponsor_stream/small_machine.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace selftests {

bool smallMachineRule(std::uint64_t physicalMemoryBytes, const char* overrideValue) {
    if (overrideValue) {
        std::string_view value(overrideValue);
        if (value == "1") return true;
        if (value == "0") return false;
    }
    constexpr double limit = 8.5 * 1024.0 * 1024.0 * 1024.0;
    return static_cast<double>(physicalMemoryBytes) <= limit;
}

bool isSmallMac() {
    static const bool small = [] {
        long pages = sysconf(_SC_PHYS_PAGES);
        long pageSize = sysconf(_SC_PAGE_SIZE);
        std::uint64_t bytes = (pages > 0 && pageSize > 0) ? std::uint64_t(pages) * std::uint64_t(pageSize) : 0;
        return smallMachineRule(bytes, std::getenv("FC_SMALL_MAC"));
    }();
    return small;
}

std::atomic<bool>& adBreakSelfTestHold() {
    static std::atomic<bool> hold{false};
    return hold;
}

}  // namespace selftests
