#include "core/backend/account_data_manager.h"

#include <sqlite3.h>

#include <memory>

namespace core::backend::AccountDataManager {
namespace {

struct CloseDatabase {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Database = std::unique_ptr<sqlite3, CloseDatabase>;

Database open(const std::filesystem::path& file, int flags) {
    sqlite3* db = nullptr;
    const int code = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
    Database handle(db);  // closed even when the open failed
    if (code != SQLITE_OK) return nullptr;
    return handle;
}

}  // namespace

bool backupDatabase(const std::filesystem::path& source, const std::filesystem::path& destination) {
    auto from = open(source, SQLITE_OPEN_READONLY);
    if (!from) return false;
    auto to = open(destination, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!to) return false;
    sqlite3_backup* backup = sqlite3_backup_init(to.get(), "main", from.get(), "main");
    if (!backup) return false;
    // Busy and locked are not errors the destination keeps, so the copy
    // counts only when the step reached the end.
    const int step = sqlite3_backup_step(backup, -1);
    const int finish = sqlite3_backup_finish(backup);
    return step == SQLITE_DONE && finish == SQLITE_OK && sqlite3_errcode(to.get()) == SQLITE_OK;
}

}  // namespace core::backend::AccountDataManager
