#include "platform/defaults/user_defaults.h"

#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <mutex>
#include <nlohmann/json.hpp>

#include "platform/diagnostics/diagnostics.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/files/atomic_write.h"
#include "platform/paths/paths.h"

namespace platform {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr std::size_t kMaxFileBytes = 16 * 1024 * 1024;
constexpr int kMaxDepth = 64;

struct CorruptFile {};

DefaultsValue fromJson(const json& j, int depth) {
    if (depth > kMaxDepth) throw CorruptFile{};
    switch (j.type()) {
        case json::value_t::string: return DefaultsValue(j.get<std::string>());
        case json::value_t::boolean: return DefaultsValue(j.get<bool>());
        case json::value_t::number_integer: return DefaultsValue(j.get<std::int64_t>());
        case json::value_t::number_unsigned: {
            const auto value = j.get<std::uint64_t>();
            if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) throw CorruptFile{};
            return DefaultsValue(static_cast<std::int64_t>(value));
        }
        case json::value_t::number_float: return DefaultsValue(j.get<double>());
        case json::value_t::array: {
            DefaultsValue::List list;
            for (const auto& item : j) list.push_back(fromJson(item, depth + 1));
            return DefaultsValue(std::move(list));
        }
        case json::value_t::object: {
            DefaultsValue::Dictionary dictionary;
            for (const auto& [key, item] : j.items()) dictionary.emplace(key, fromJson(item, depth + 1));
            return DefaultsValue(std::move(dictionary));
        }
        default: throw CorruptFile{};  // null and binary are not defaults values
    }
}

json toJson(const DefaultsValue& value) {
    if (auto* text = value.text()) return *text;
    if (auto* flag = value.boolean()) return *flag;
    if (auto* number = value.integer()) return *number;
    if (auto* number = value.floating()) return std::isfinite(*number) ? json(*number) : json(0.0);
    if (auto* list = value.list()) {
        json array = json::array();
        for (const auto& item : *list) array.push_back(toJson(item));
        return array;
    }
    json object = json::object();
    for (const auto& [key, item] : *value.dictionary()) object[key] = toJson(item);
    return object;
}

std::optional<double> parseNumber(const std::string& text) {
    double value = 0;
    const auto* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

}  // namespace

struct UserDefaults::Store {
    explicit Store(fs::path f) : file(std::move(f)), queue("com.feltcast.defaults", dispatch::QoS::utility) {}

    const fs::path file;
    dispatch::DispatchQueue queue;
    mutable std::mutex mutex;  // guards everything below
    DefaultsValue::Dictionary values;
    bool dirty = false;
    bool saveQueued = false;
    bool persistenceOff = false;  // the unreadable file could not be moved aside
    bool failureReported = false;

    void load() {
        std::error_code error;
        if (!fs::exists(file, error)) return;
        auto contents = files::readFile(file, kMaxFileBytes);
        if (contents.ok()) {
            try {
                const json document = json::parse(contents.value());
                if (!document.is_object()) throw CorruptFile{};
                auto loaded = fromJson(document, 0);
                values = *loaded.dictionary();
                return;
            } catch (const json::exception&) {
            } catch (const CorruptFile&) {
            }
        }
        moveAside(contents.ok() ? "it is not a valid defaults file" : contents.error());
    }

    void moveAside(const std::string& reason) {
        const auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
        fs::path aside = file;
        aside += ".corrupt-" + std::to_string(stamp);
        std::error_code error;
        fs::rename(file, aside, error);
        if (error) {
            // Keep the file as it is and write nothing over it.
            persistenceOff = true;
            reportDiagnostic(DiagnosticLevel::warning,
                             "defaults: cannot read " + file.string() + " (" + reason +
                                 ") nor move it aside (" + error.message() +
                                 "); starting empty, changes will not be saved");
            return;
        }
        reportDiagnostic(DiagnosticLevel::warning, "defaults: cannot read " + file.string() + " (" + reason +
                                                       "); moved it to " + aside.string() + " and started empty");
    }

    Result<void, std::string> save() {
        std::string bytes;
        {
            std::lock_guard lock(mutex);
            saveQueued = false;
            if (!dirty || persistenceOff) return {};
            bytes = toJson(DefaultsValue(values)).dump(2);
            dirty = false;
        }
        std::error_code error;
        fs::create_directories(file.parent_path(), error);
        auto written = files::writeAtomically(file, bytes);
        std::lock_guard lock(mutex);
        if (!written.ok()) {
            dirty = true;  // the next change or synchronize tries again
            if (!failureReported) {
                failureReported = true;
                reportDiagnostic(DiagnosticLevel::warning, "defaults: " + written.error() + "; keeping changes in memory");
            }
            return written;
        }
        failureReported = false;
        return {};
    }

    void changed(std::unique_lock<std::mutex>& lock) {
        dirty = true;
        if (saveQueued) return;
        saveQueued = true;
        lock.unlock();
        queue.async([weak = std::weak_ptr<Store>(self)] {
            if (auto store = weak.lock()) (void)store->save();
        });
    }

    std::weak_ptr<Store> self;
};

UserDefaults& UserDefaults::standard() {
    static auto* defaults = new UserDefaults(paths::preferences() / "Feltcast" / "defaults.json");
    return *defaults;
}

UserDefaults::UserDefaults(fs::path file) : store_(std::make_shared<Store>(std::move(file))) {
    store_->self = store_;
    store_->load();
}

UserDefaults::~UserDefaults() { (void)synchronize(); }

const fs::path& UserDefaults::file() const { return store_->file; }

std::optional<DefaultsValue> UserDefaults::object(const std::string& key) const {
    std::lock_guard lock(store_->mutex);
    auto found = store_->values.find(key);
    if (found == store_->values.end()) return std::nullopt;
    return found->second;
}

bool UserDefaults::contains(const std::string& key) const { return object(key).has_value(); }

std::vector<std::string> UserDefaults::keys() const {
    std::lock_guard lock(store_->mutex);
    std::vector<std::string> all;
    for (const auto& [key, value] : store_->values) all.push_back(key);
    return all;
}

std::optional<std::string> UserDefaults::string(const std::string& key) const {
    auto value = object(key);
    if (!value) return std::nullopt;
    if (auto* text = value->text()) return *text;
    if (auto* number = value->integer()) return std::to_string(*number);
    return std::nullopt;
}

std::optional<double> UserDefaults::number(const std::string& key) const {
    auto value = object(key);
    if (!value) return std::nullopt;
    if (auto* number = value->floating()) return *number;
    if (auto* number = value->integer()) return static_cast<double>(*number);
    if (auto* flag = value->boolean()) return *flag ? 1.0 : 0.0;
    if (auto* text = value->text()) return parseNumber(*text);
    return std::nullopt;
}

std::optional<std::int64_t> UserDefaults::integer(const std::string& key) const {
    if (auto value = object(key); value && value->integer()) return *value->integer();
    auto number = this->number(key);
    if (!number || !std::isfinite(*number) || std::fabs(*number) >= 9.2e18) return std::nullopt;
    return static_cast<std::int64_t>(std::trunc(*number));
}

std::optional<bool> UserDefaults::boolean(const std::string& key) const {
    auto value = object(key);
    if (!value) return std::nullopt;
    if (auto* flag = value->boolean()) return *flag;
    if (auto* text = value->text()) {
        std::string lower;
        for (char c : *text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower == "true" || lower == "yes") return true;
        if (lower == "false" || lower == "no") return false;
    }
    auto number = this->number(key);
    if (!number) return std::nullopt;
    return *number != 0;
}

std::optional<DefaultsValue::List> UserDefaults::list(const std::string& key) const {
    auto value = object(key);
    if (!value || !value->list()) return std::nullopt;
    return *value->list();
}

std::optional<DefaultsValue::Dictionary> UserDefaults::dictionary(const std::string& key) const {
    auto value = object(key);
    if (!value || !value->dictionary()) return std::nullopt;
    return *value->dictionary();
}

void UserDefaults::set(const std::string& key, DefaultsValue value) {
    std::unique_lock lock(store_->mutex);
    auto found = store_->values.find(key);
    if (found != store_->values.end() && found->second == value) return;
    store_->values[key] = std::move(value);
    store_->changed(lock);
}

void UserDefaults::remove(const std::string& key) {
    std::unique_lock lock(store_->mutex);
    if (store_->values.erase(key) == 0) return;
    store_->changed(lock);
}

Result<void, std::string> UserDefaults::synchronize() {
    auto store = store_;
    return store->queue.syncResult([store] { return store->save(); });
}

}  // namespace platform
