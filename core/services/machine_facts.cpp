#include "core/services/machine_facts.h"

#include <unistd.h>

#include <fstream>

double machineMemoryGB() {
    static const double gb = [] {
        const long pages = ::sysconf(_SC_PHYS_PAGES);
        const long size = ::sysconf(_SC_PAGE_SIZE);
        if (pages <= 0 || size <= 0) return 0.0;
        return static_cast<double>(pages) * static_cast<double>(size) / (1024.0 * 1024.0 * 1024.0);
    }();
    return gb;
}

const std::string& machineProcessorName() {
    static const std::string name = [] {
        std::ifstream in("/proc/cpuinfo");
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("model name", 0) != 0) continue;
            const auto colon = line.find(':');
            if (colon == std::string::npos) break;
            auto value = line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(" \t"));
            if (!value.empty()) return value;
        }
        return std::string("unknown");
    }();
    return name;
}
