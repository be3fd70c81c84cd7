#include "platform/defaults/user_defaults.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include <fstream>
#include <sstream>

#include "platform/diagnostics/diagnostics.h"
#include "tests/platform/temp_dir.h"

using platform::DefaultsValue;
using platform::UserDefaults;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> reports;
void collect(platform::DiagnosticLevel, std::string_view message) { reports.emplace_back(message); }

std::string slurp(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class UserDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        reports.clear();
        platform::setDiagnosticSink(collect);
    }
    void TearDown() override { platform::setDiagnosticSink(nullptr); }
    TempDir dir;
    fs::path file = dir / "Feltcast/defaults.json";
};

}  // namespace

TEST_F(UserDefaultsTest, EveryKindOfValueSurvivesAReopen) {
    const DefaultsValue::Dictionary camera{{"zoom", 2.5}, {"name", "Table"}, {"slots", DefaultsValue::List{1, 2}}};
    {
        UserDefaults defaults(file);
        defaults.set("text", "hello");
        defaults.set("count", 7);
        defaults.set("ratio", 0.25);
        defaults.set("on", true);
        defaults.set("list", DefaultsValue::List{"a", 1, false});
        defaults.set("camera", camera);
        defaults.set("gone", "soon");
        defaults.remove("gone");
        ASSERT_TRUE(defaults.synchronize().ok());
    }
    UserDefaults reopened(file);
    EXPECT_EQ(reopened.string("text"), "hello");
    EXPECT_EQ(reopened.integer("count"), 7);
    EXPECT_EQ(reopened.number("ratio"), 0.25);
    EXPECT_EQ(reopened.boolean("on"), true);
    EXPECT_EQ(reopened.list("list"), (DefaultsValue::List{"a", 1, false}));
    EXPECT_EQ(reopened.dictionary("camera"), camera);
    EXPECT_FALSE(reopened.contains("gone"));
    EXPECT_TRUE(reports.empty());
}

TEST_F(UserDefaultsTest, WritesAreSavedWithoutAnExplicitSynchronize) {
    { UserDefaults(file).set("k", 1); }  // the destructor saves what is pending
    EXPECT_EQ(UserDefaults(file).integer("k"), 1);
}

TEST_F(UserDefaultsTest, TypedReadsConvertLikeThePlatform) {
    UserDefaults defaults(file);
    defaults.set("double", 3.9);
    defaults.set("numericText", "12.5");
    defaults.set("yes", "YES");
    defaults.set("word", "banana");
    defaults.set("flag", true);
    EXPECT_EQ(defaults.integer("double"), 3);
    EXPECT_EQ(defaults.number("numericText"), 12.5);
    EXPECT_EQ(defaults.integer("flag"), 1);
    EXPECT_EQ(defaults.boolean("yes"), true);
    EXPECT_EQ(defaults.boolean("double"), true);
    EXPECT_EQ(defaults.boolean("word"), std::nullopt);
    EXPECT_EQ(defaults.integer("word"), std::nullopt);
    EXPECT_EQ(defaults.integer("missing"), std::nullopt);
    EXPECT_EQ(defaults.list("word"), std::nullopt);
}

TEST_F(UserDefaultsTest, AnUnreadableFileIsMovedAsideReportedAndTheStoreStartsEmpty) {
    const std::string cases[] = {"{not json", "[1,2]", std::string(100, '[') + std::string(100, ']'),
                                 R"({"a": null})"};
    for (const auto& bytes : cases) {
        SCOPED_TRACE(bytes.substr(0, 20));
        reports.clear();
        fs::remove_all(file.parent_path());
        fs::create_directories(file.parent_path());
        std::ofstream(file) << bytes;
        UserDefaults defaults(file);
        EXPECT_TRUE(defaults.keys().empty());
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_NE(reports[0].find("moved it to"), std::string::npos);

        std::vector<fs::path> aside;
        for (auto& entry : fs::directory_iterator(file.parent_path()))
            if (entry.path().filename().string().find(".corrupt-") != std::string::npos) aside.push_back(entry.path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(slurp(aside[0]), bytes);  // nothing of the old file is lost

        defaults.set("fresh", 1);
        ASSERT_TRUE(defaults.synchronize().ok());
        EXPECT_EQ(UserDefaults(file).integer("fresh"), 1);
    }
}

// A full disk, as far as this process is concerned (and even for root): no
// file may grow past one byte.
class FullDisk {
public:
    FullDisk() {
        signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit tiny = saved_;
        tiny.rlim_cur = 1;
        setrlimit(RLIMIT_FSIZE, &tiny);
    }
    ~FullDisk() { setrlimit(RLIMIT_FSIZE, &saved_); }

private:
    rlimit saved_{};
};

TEST_F(UserDefaultsTest, AFailedSaveKeepsTheOldFileAndTheChangesAndIsReportedOnce) {
    {
        UserDefaults defaults(file);
        defaults.set("kept", "old");
        ASSERT_TRUE(defaults.synchronize().ok());
    }
    UserDefaults defaults(file);
    auto full = std::make_unique<FullDisk>();
    defaults.set("kept", "new");
    EXPECT_FALSE(defaults.synchronize().ok());
    defaults.set("other", 2);
    EXPECT_FALSE(defaults.synchronize().ok());
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(defaults.string("kept"), "new");
    EXPECT_NE(slurp(file).find("old"), std::string::npos);

    full.reset();
    EXPECT_TRUE(defaults.synchronize().ok());
    EXPECT_EQ(UserDefaults(file).integer("other"), 2);
}
