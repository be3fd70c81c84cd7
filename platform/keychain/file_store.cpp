#include <nlohmann/json.hpp>

#include "platform/files/atomic_write.h"
#include "platform/keychain/secret_store.h"

namespace platform::keychain {
namespace {

constexpr std::size_t kMaxFileBytes = 1024 * 1024;

class FileStore final : public SecretStore {
public:
    explicit FileStore(std::filesystem::path file) : file_(std::move(file)) {}

    ReadResult read(const std::string& name) override {
        std::lock_guard lock(mutex_);
        auto items = load();
        auto found = items.find(name);
        if (found == items.end() || !found->is_string()) return {};
        return {statusOk, found->get<std::string>()};
    }

    int update(const std::string& name, const std::string& value) override {
        std::lock_guard lock(mutex_);
        auto items = load();
        if (!items.contains(name)) return statusItemNotFound;
        items[name] = value;
        return save(items);
    }

    int add(const std::string& name, const std::string& value) override {
        std::lock_guard lock(mutex_);
        auto items = load();
        items[name] = value;
        return save(items);
    }

    int remove(const std::string& name) override {
        std::lock_guard lock(mutex_);
        auto items = load();
        if (!items.contains(name)) return statusItemNotFound;
        items.erase(name);
        return save(items);
    }

private:
    nlohmann::json load() const {
        auto bytes = files::readFile(file_, kMaxFileBytes);
        if (!bytes) return nlohmann::json::object();
        auto parsed = nlohmann::json::parse(*bytes, nullptr, false);
        return parsed.is_object() ? parsed : nlohmann::json::object();
    }

    int save(const nlohmann::json& items) const {
        std::error_code error;
        std::filesystem::create_directories(file_.parent_path(), error);
        // Values are secrets: dump with replacement so stray bytes never throw.
        auto text = items.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
        return files::writeAtomically(file_, text, 0600) ? statusOk : statusFailed;
    }

    std::filesystem::path file_;
    std::mutex mutex_;  // serialises read-modify-write of the file
};

}  // namespace

std::unique_ptr<SecretStore> makeFileStore(std::filesystem::path file) {
    return std::make_unique<FileStore>(std::move(file));
}

}  // namespace platform::keychain
