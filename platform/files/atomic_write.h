#pragma once
// Replaces a file's contents all at once: the bytes go to a new file beside
// it (created exclusively, never following links), are flushed to disk and
// renamed over the old name, so a reader or a crash sees the old contents or
// the new ones, never a mix. A failure leaves the old file untouched.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace platform::files {

Result<void, std::string> writeAtomically(const std::filesystem::path& file, std::string_view bytes,
                                          mode_t mode = 0600);

// Reads a whole regular file of at most maxBytes, without following a link
// in the last component. The error says what went wrong.
Result<std::string, std::string> readFile(const std::filesystem::path& file, std::size_t maxBytes);

}  // namespace platform::files
