#pragma once
// Named notifications posted to whoever observes the name.
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/dispatch/dispatch_queue.h"
#include "platform/observe/cancellable.h"
#include "platform/observe/publisher.h"

namespace platform::observe {

struct Notification {
    std::string name;
    const void* object = nullptr;  // the sender, when it matters to observers
    std::map<std::string, std::any> userInfo;
};

class NotificationCenter {
public:
    NotificationCenter();
    ~NotificationCenter();
    static NotificationCenter& defaultCenter();

    // Observes a name. Without a queue the observer runs on the poster's
    // thread before post() returns; with one, asynchronously there.
    Cancellable addObserver(const std::string& name, std::optional<dispatch::DispatchQueue> queue,
                            std::function<void(const Notification&)> observer);
    void post(Notification notification);
    void post(const std::string& name, const void* object = nullptr, std::map<std::string, std::any> userInfo = {});
    Publisher<Notification> publisher(const std::string& name);

private:
    struct Registry;
    std::shared_ptr<Registry> registry_;
};

}  // namespace platform::observe
