// The Secret Service through libsecret's simple password calls. Whether a
// Secret Service answers is probed once; a session without one falls back to
// the file store.
#include <libsecret/secret.h>

#include <atomic>
#include <condition_variable>
#include <thread>

#include "platform/keychain/secret_store.h"

namespace platform::keychain {
namespace {

// The schema and the text its name points at, kept together: a probe that
// outlives its wait still reads both.
struct Schema {
    std::string name;
    SecretSchema abi{};
};

class SecretServiceStore final : public SecretStore {
public:
    SecretServiceStore(const std::string& service, std::chrono::milliseconds probeTimeout)
        : service_(service), schema_(std::make_shared<Schema>()) {
        schema_->name = service;
        schema_->abi.name = schema_->name.c_str();
        schema_->abi.flags = SECRET_SCHEMA_NONE;
        schema_->abi.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        schema_->abi.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        available_ = probe(probeTimeout);
    }

    ReadResult read(const std::string& name) override {
        if (!available_) return {statusUnavailable, std::nullopt};
        GError* error = nullptr;
        char* value = secret_password_lookup_sync(&schema_->abi, nullptr, &error, "service", service_.c_str(), "account",
                                    name.c_str(), nullptr);
        if (error) {
            g_error_free(error);
            return {statusFailed, std::nullopt};
        }
        if (!value) return {statusItemNotFound, std::nullopt};
        std::string text(value);
        secret_password_free(value);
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
        GError* error = nullptr;
        int removed = secret_password_clear_sync(&schema_->abi, nullptr, &error, "service", service_.c_str(), "account",
                                   name.c_str(), nullptr);
        if (error) {
            g_error_free(error);
            return statusFailed;
        }
        return removed ? statusOk : statusItemNotFound;
    }

private:
    int write(const std::string& name, const std::string& value) {
        GError* error = nullptr;
        const std::string label = service_ + " " + name;
        int stored = secret_password_store_sync(&schema_->abi, nullptr /* default collection */, label.c_str(), value.c_str(),
                                  nullptr, &error, "service", service_.c_str(), "account", name.c_str(), nullptr);
        if (error) {
            g_error_free(error);
            return statusFailed;
        }
        return stored ? statusOk : statusFailed;
    }

    // One lookup on a thread of its own: a session without a Secret Service
    // can leave D-Bus waiting far longer than start-up may.
    bool probe(std::chrono::milliseconds timeout) {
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
            GError* error = nullptr;
            char* value = secret_password_lookup_sync(&schema->abi, nullptr, &error, "service", service.c_str(), "account",
                                        "feltcast.probe", nullptr);
            bool answered = error == nullptr;
            if (error) g_error_free(error);
            if (value) secret_password_free(value);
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
