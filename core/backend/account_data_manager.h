#pragma once
// Copies of an account's SQLite database, taken with SQLite's online backup
// so that a database in use is copied consistently.
#include <filesystem>

namespace core::backend::AccountDataManager {

// Copies the source's "main" database onto the destination's (created when
// absent) in one backup step covering every page. True only when the whole
// copy completed; false when either database cannot be opened, the backup
// cannot start, or it stopped short (a busy or locked source included).
bool backupDatabase(const std::filesystem::path& source, const std::filesystem::path& destination);

}  // namespace core::backend::AccountDataManager
