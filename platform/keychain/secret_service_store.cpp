// The Secret Service through libsecret's simple password calls. The library
// is loaded at run time (as browsers do), so a desktop without it, or a
// session without a Secret Service, falls back to the file store.
#include <dlfcn.h>

#include <atomic>
#include <condition_variable>
#include <thread>

#include "platform/keychain/secret_store.h"

namespace platform::keychain {
namespace {

// The stable C ABI of libsecret-1 and GLib that the calls below need.
struct GErrorAbi {
    unsigned domain;
    int code;
    char* message;
};
struct SchemaAttributeAbi {
    const char* name;
    int type;  // SECRET_SCHEMA_ATTRIBUTE_STRING = 0
};
struct SchemaAbi {
    const char* name;
    int flags;  // SECRET_SCHEMA_NONE = 0
    SchemaAttributeAbi attributes[32];
    int reserved;
    void* reserved1[7];
};

// The schema and the text its name points at, kept together: a probe that
// outlives its wait still reads both.
struct Schema {
    std::string name;
    SchemaAbi abi{};
};

struct Libsecret {
    char* (*lookup)(const SchemaAbi*, void*, GErrorAbi**, ...);
    int (*store)(const SchemaAbi*, const char*, const char*, const char*, void*, GErrorAbi**, ...);
    int (*clear)(const SchemaAbi*, void*, GErrorAbi**, ...);
    void (*passwordFree)(char*);
    void (*errorFree)(GErrorAbi*);
};

const Libsecret* libsecret() {
    static const Libsecret* library = []() -> const Libsecret* {
        void* handle = ::dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!handle) return nullptr;
        static Libsecret l{};
        l.lookup = reinterpret_cast<decltype(l.lookup)>(::dlsym(handle, "secret_password_lookup_sync"));
        l.store = reinterpret_cast<decltype(l.store)>(::dlsym(handle, "secret_password_store_sync"));
        l.clear = reinterpret_cast<decltype(l.clear)>(::dlsym(handle, "secret_password_clear_sync"));
        l.passwordFree = reinterpret_cast<decltype(l.passwordFree)>(::dlsym(handle, "secret_password_free"));
        l.errorFree = reinterpret_cast<decltype(l.errorFree)>(::dlsym(handle, "g_error_free"));
        if (!l.lookup || !l.store || !l.clear || !l.passwordFree || !l.errorFree) return nullptr;
        return &l;
    }();
    return library;
}

class SecretServiceStore final : public SecretStore {
public:
    SecretServiceStore(const std::string& service, std::chrono::milliseconds probeTimeout)
        : service_(service), schema_(std::make_shared<Schema>()) {
        schema_->name = service;
        schema_->abi.name = schema_->name.c_str();
        schema_->abi.attributes[0] = {"service", 0};
        schema_->abi.attributes[1] = {"account", 0};
        available_ = probe(probeTimeout);
    }

    ReadResult read(const std::string& name) override {
        if (!available_) return {statusUnavailable, std::nullopt};
        GErrorAbi* error = nullptr;
        char* value = lib()->lookup(&schema_->abi, nullptr, &error, "service", service_.c_str(), "account",
                                    name.c_str(), nullptr);
        if (error) {
            lib()->errorFree(error);
            return {statusFailed, std::nullopt};
        }
        if (!value) return {statusItemNotFound, std::nullopt};
        std::string text(value);
        lib()->passwordFree(value);
        return {statusOk, text};
    }

    int update(const std::string& name, const std::string& value) override {
        auto existing = read(name);
        if (existing.status != statusOk) return existing.status;
        return write(name, value);
    }

    int add(const std::string& name, const std::string& value) override {
        if (!available_) return statusUnavailable;
        return write(name, value);
    }

    int remove(const std::string& name) override {
        if (!available_) return statusUnavailable;
        GErrorAbi* error = nullptr;
        int removed = lib()->clear(&schema_->abi, nullptr, &error, "service", service_.c_str(), "account",
                                   name.c_str(), nullptr);
        if (error) {
            lib()->errorFree(error);
            return statusFailed;
        }
        return removed ? statusOk : statusItemNotFound;
    }

private:
    static const Libsecret* lib() { return libsecret(); }

    int write(const std::string& name, const std::string& value) {
        GErrorAbi* error = nullptr;
        const std::string label = service_ + " " + name;
        int stored = lib()->store(&schema_->abi, nullptr /* default collection */, label.c_str(), value.c_str(),
                                  nullptr, &error, "service", service_.c_str(), "account", name.c_str(), nullptr);
        if (error) {
            lib()->errorFree(error);
            return statusFailed;
        }
        return stored ? statusOk : statusFailed;
    }

    // One lookup on a thread of its own: a session without a Secret Service
    // can leave D-Bus waiting far longer than start-up may.
    bool probe(std::chrono::milliseconds timeout) {
        if (!lib()) return false;
        struct Probe {
            std::mutex mutex;  // guards done, answered
            std::condition_variable cv;
            bool done = false;
            bool answered = false;
        };
        auto state = std::make_shared<Probe>();
        auto schema = schema_;
        auto service = service_;
        std::thread([state, schema, service] {
            GErrorAbi* error = nullptr;
            char* value = lib()->lookup(&schema->abi, nullptr, &error, "service", service.c_str(), "account",
                                        "feltcast.probe", nullptr);
            bool answered = error == nullptr;
            if (error) lib()->errorFree(error);
            if (value) lib()->passwordFree(value);
            std::lock_guard lock(state->mutex);
            state->done = true;
            state->answered = answered;
            state->cv.notify_all();
        }).detach();  // a hung probe may outlive the wait; it owns its state
        std::unique_lock lock(state->mutex);
        state->cv.wait_for(lock, timeout, [&] { return state->done; });
        return state->done && state->answered;
    }

    std::string service_;
    std::shared_ptr<Schema> schema_;  // shared with a probe that may outlive a wait
    bool available_ = false;
};

}  // namespace

std::unique_ptr<SecretStore> makeSecretServiceStore(const std::string& service, std::chrono::milliseconds probeTimeout) {
    return std::make_unique<SecretServiceStore>(service, probeTimeout);
}

}  // namespace platform::keychain
