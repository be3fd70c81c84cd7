#pragma once
// Facts about the machine, read once: physical memory in gigabytes
// (bytes / 2^30) and the processor's name ("unknown" when unreadable).
#include <string>

double machineMemoryGB();
const std::string& machineProcessorName();
