#pragma once
// Whether this run of the application is a self-test, screenshot, snapshot,
// stress or probe harness rather than a show: such runs skip prompts,
// speech, uploads, probes and the real outputs.
#include <span>
#include <string_view>

namespace core {

// The environment variables that make a run a self-test run, in order.
std::span<const std::string_view> selfTestVariables();
// The command-line arguments that make a run a camera-probe run.
std::span<const std::string_view> ptzProbeArguments();

// True when a self-test variable is set to a non-empty value (the value
// itself does not matter). Reads the environment on every call.
bool selfTestVariableSet();
// True when one of the arguments is a probe argument (exact match).
bool hasProbeArgument(std::span<const std::string_view> arguments);
// selfTestVariableSet(), or a probe argument on the command line.
bool isSelfTestRun();

}  // namespace core

using core::isSelfTestRun;
