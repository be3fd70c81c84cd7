#pragma once

namespace platform::dispatch {

// Quality of service of a queue. Kept as the label the code was written
// against; the worker pool does not rank threads by it.
enum class QoS { userInteractive, userInitiated, defaultQoS, utility, background, unspecified };

}  // namespace platform::dispatch
