#pragma once
// Small text secrets stored by name under one service: the keychain of the
// original platform. Two stores serve it here: the desktop's Secret Service
// through libsecret, when one answers, and a file readable by its owner only.
// Statuses keep the original platform's numbers so that log lines read alike.
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace platform::keychain {

enum Status : int {
    statusOk = 0,
    statusItemNotFound = -25300,
    statusUnavailable = -34018,  // the store cannot be used in this run
    statusFailed = -1,
};

struct ReadResult {
    int status = statusItemNotFound;
    std::optional<std::string> value;  // bytes as stored (may not be UTF-8)
};

class SecretStore {
public:
    virtual ~SecretStore() = default;
    virtual ReadResult read(const std::string& name) = 0;
    // Replaces an existing item; statusItemNotFound when there is none.
    virtual int update(const std::string& name, const std::string& value) = 0;
    // Adds an item that does not exist yet.
    virtual int add(const std::string& name, const std::string& value) = 0;
    virtual int remove(const std::string& name) = 0;
};

// The Secret Service (GNOME Keyring, KWallet) through libsecret. Whether one answers is probed once, off the calling thread, with
// a short time-out; until then and without one, every call gives
// statusUnavailable.
std::unique_ptr<SecretStore> makeSecretServiceStore(const std::string& service,
                                                    std::chrono::milliseconds probeTimeout = std::chrono::milliseconds(1500));

// A JSON file of name → value, created 0600 and replaced atomically on every
// change. Reads of a file that is missing or not JSON find nothing.
std::unique_ptr<SecretStore> makeFileStore(std::filesystem::path file);

}  // namespace platform::keychain
