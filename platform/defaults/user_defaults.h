#pragma once
// The user defaults: a typed key-value store, persisted atomically as JSON.
// Reads never touch the disk; writes are saved shortly after on a queue of
// the store's own (synchronize() saves at once). A file that is not valid
// JSON is moved aside, reported, and the store starts empty.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/defaults/defaults_value.h"
#include "platform/result.h"

namespace platform {

class UserDefaults {
public:
    // The process's store: "defaults.json" in $XDG_CONFIG_HOME/Feltcast.
    static UserDefaults& standard();

    explicit UserDefaults(std::filesystem::path file);
    ~UserDefaults();  // saves what is pending
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    std::optional<DefaultsValue> object(const std::string& key) const;
    bool contains(const std::string& key) const;
    std::vector<std::string> keys() const;

    // Typed reads, converting the way the original platform does: numbers
    // and numeric text read as numbers, numbers and "true"/"yes"/"1" as
    // booleans. Absent or unconvertible gives none.
    std::optional<std::string> string(const std::string& key) const;
    std::optional<std::int64_t> integer(const std::string& key) const;
    std::optional<double> number(const std::string& key) const;
    std::optional<bool> boolean(const std::string& key) const;
    std::optional<DefaultsValue::List> list(const std::string& key) const;
    std::optional<DefaultsValue::Dictionary> dictionary(const std::string& key) const;

    void set(const std::string& key, DefaultsValue value);
    void remove(const std::string& key);

    // Saves now; the error says why the file could not be written.
    Result<void, std::string> synchronize();

    const std::filesystem::path& file() const;

private:
    struct Store;
    std::shared_ptr<Store> store_;
};

}  // namespace platform
