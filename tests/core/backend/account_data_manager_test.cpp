// Copying an account's database with SQLite's online backup.
#include <gtest/gtest.h>

#include "core/backend/account_data_manager.h"

#include <sqlite3.h>

#include <fstream>

#include "tests/platform/temp_dir.h"

namespace core::backend {
namespace {
namespace fs = std::filesystem;

struct Db {
    explicit Db(const fs::path& file) { sqlite3_open(file.c_str(), &handle); }
    ~Db() { sqlite3_close(handle); }
    int exec(const std::string& sql) { return sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr); }
    std::string text(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        std::string value;
        if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
        return value;
    }
    sqlite3* handle = nullptr;
};

TEST(AccountDataManager, CopiesEveryPageOntoANewOrExistingDestination) {
    TempDir dir;
    {
        Db source(dir / "kbx.sqlite3");
        ASSERT_EQ(source.exec("CREATE TABLE players(name TEXT); INSERT INTO players VALUES('Ada'),('Bo');"), SQLITE_OK);
        Db old(dir / "existing.sqlite3");
        ASSERT_EQ(old.exec("CREATE TABLE stale(x); INSERT INTO stale VALUES(1);"), SQLITE_OK);
    }
    for (const char* destination : {"new.sqlite3", "existing.sqlite3"}) {
        SCOPED_TRACE(destination);
        ASSERT_TRUE(AccountDataManager::backupDatabase(dir / "kbx.sqlite3", dir / destination));
        Db copy(dir / destination);
        EXPECT_EQ(copy.text("SELECT group_concat(name) FROM players"), "Ada,Bo");
        EXPECT_EQ(copy.text("SELECT count(*) FROM sqlite_master WHERE name='stale'"), "0");
    }
}

TEST(AccountDataManager, FailsWhenEitherSideCannotBeOpenedOrTheSourceIsNotADatabase) {
    TempDir dir;
    std::ofstream(dir / "text.sqlite3") << "this is not a database, just some text that is long enough";
    { Db(dir / "good.sqlite3").exec("CREATE TABLE t(x)"); }
    EXPECT_FALSE(AccountDataManager::backupDatabase(dir / "missing.sqlite3", dir / "out.sqlite3"));
    EXPECT_FALSE(fs::exists(dir / "out.sqlite3")) << "nothing is created for a missing source";
    EXPECT_FALSE(AccountDataManager::backupDatabase(dir / "text.sqlite3", dir / "out2.sqlite3"));
    EXPECT_FALSE(AccountDataManager::backupDatabase(dir / "good.sqlite3", dir / "no-folder" / "out.sqlite3"));
}

TEST(AccountDataManager, ASourceLockedByAWriterIsNotReportedAsCopied) {
    TempDir dir;
    Db writer(dir / "kbx.sqlite3");
    ASSERT_EQ(writer.exec("CREATE TABLE t(x); INSERT INTO t VALUES(1);"), SQLITE_OK);
    ASSERT_EQ(writer.exec("BEGIN EXCLUSIVE; INSERT INTO t VALUES(2);"), SQLITE_OK);
    EXPECT_FALSE(AccountDataManager::backupDatabase(dir / "kbx.sqlite3", dir / "copy.sqlite3"));
    ASSERT_EQ(writer.exec("COMMIT"), SQLITE_OK);
    EXPECT_TRUE(AccountDataManager::backupDatabase(dir / "kbx.sqlite3", dir / "copy.sqlite3"));
    EXPECT_EQ(Db(dir / "copy.sqlite3").text("SELECT count(*) FROM t"), "2");
}

}  // namespace
}  // namespace core::backend
