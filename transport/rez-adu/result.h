#pragma once
// Failures as values: the transport library uses the project's one Result
// type (a header only; the library links nothing of the platform layer).
#include "platform/result.h"

namespace rez_adu {

using platform::Err;
using platform::Result;

}  // namespace rez_adu
