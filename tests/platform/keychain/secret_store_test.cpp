// The keychain's two stores: the private file, and the Secret Service when
// none answers.
#include <gtest/gtest.h>

#include "platform/keychain/secret_store.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <fstream>

#include "tests/platform/temp_dir.h"

namespace platform::keychain {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

mode_t modeOf(const fs::path& file) {
    struct stat info {};
    ::stat(file.c_str(), &info);
    return info.st_mode & 07777;
}

ino_t inodeOf(const fs::path& file) {
    struct stat info {};
    ::stat(file.c_str(), &info);
    return info.st_ino;
}

TEST(FileSecretStore, KeepsItemsByNameWithTheKeychainsStatuses) {
    TempDir dir;
    auto store = makeFileStore(dir / "support" / "keychain.json");
    EXPECT_EQ(store->read("sub").status, statusItemNotFound);
    EXPECT_EQ(store->update("sub", "a"), statusItemNotFound);
    EXPECT_EQ(store->remove("sub"), statusItemNotFound);
    ASSERT_EQ(store->add("sub", "a"), statusOk);
    ASSERT_EQ(store->add("email", "e@x"), statusOk);
    EXPECT_EQ(store->update("sub", "b"), statusOk);
    EXPECT_EQ(store->read("sub").value, "b");
    EXPECT_EQ(store->remove("sub"), statusOk);
    EXPECT_EQ(store->read("sub").status, statusItemNotFound);
    EXPECT_EQ(store->read("email").value, "e@x");
    // A second store on the same file sees what the first wrote.
    EXPECT_EQ(makeFileStore(dir / "support" / "keychain.json")->read("email").value, "e@x");
}

TEST(FileSecretStore, TheFileIsOwnerOnlyAndReplacedWhole) {
    TempDir dir;
    const fs::path file = dir / "keychain.json";
    std::ofstream(file) << "{}";
    ::chmod(file.c_str(), 0644);  // a file left readable by others
    const ino_t before = inodeOf(file);
    auto store = makeFileStore(file);
    ASSERT_EQ(store->add("sub", "secret"), statusOk);
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_NE(inodeOf(file), before) << "written in place instead of renamed into place";
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 1u) << "a temporary file was left behind";
}

TEST(FileSecretStore, ACorruptOrForeignFileFindsNothing) {
    TempDir dir;
    const fs::path file = dir / "keychain.json";
    for (const char* text : {"not json", "[\"sub\"]", "{\"sub\": 5}", ""}) {
        std::ofstream(file, std::ios::trunc) << text;
        auto found = makeFileStore(file)->read("sub");
        EXPECT_EQ(found.status, statusItemNotFound) << text;
        EXPECT_FALSE(found.value) << text;
    }
}

TEST(SecretServiceStore, IsUnavailableWhenNoServiceAnswersWithinTheProbeTime) {
    // A session bus address whose socket accepts and then never speaks: the
    // probe must give up on its own time-out.
    TempDir dir;
    const fs::path socketPath = dir / "bus";
    int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socketPath.string()).c_str(), 1);

    auto store = makeSecretServiceStore("com.feltcast.test", 200ms);
    EXPECT_EQ(store->read("sub").status, statusUnavailable);
    EXPECT_EQ(store->add("sub", "a"), statusUnavailable);
    EXPECT_EQ(store->update("sub", "a"), statusUnavailable);
    EXPECT_EQ(store->remove("sub"), statusUnavailable);
    ::close(listener);
}

TEST(SecretServiceStore, IsUnavailableWithoutAnySessionBus) {
    TempDir dir;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (dir / "none").string()).c_str(), 1);
    auto store = makeSecretServiceStore("com.feltcast.test", 5s);
    EXPECT_EQ(store->read("sub").status, statusUnavailable);
    EXPECT_EQ(store->add("sub", "a"), statusUnavailable);
}

}  // namespace
}  // namespace platform::keychain
