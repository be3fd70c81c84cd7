#include "platform/observe/notification_center.h"

#include <mutex>
#include <vector>

namespace platform::observe {

struct NotificationCenter::Registry {
    std::mutex mutex;  // guards byName
    std::map<std::string, std::shared_ptr<detail::SinkList<Notification>>> byName;

    std::shared_ptr<detail::SinkList<Notification>> listFor(const std::string& name) {
        std::lock_guard lock(mutex);
        auto& list = byName[name];
        if (!list) list = std::make_shared<detail::SinkList<Notification>>();
        return list;
    }
};

NotificationCenter::NotificationCenter() : registry_(std::make_shared<Registry>()) {}
NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter() {
    static auto* center = new NotificationCenter();  // lives for the whole process
    return *center;
}

Cancellable NotificationCenter::addObserver(const std::string& name, std::optional<dispatch::DispatchQueue> queue,
                                            std::function<void(const Notification&)> observer) {
    auto pub = publisher(name);
    if (queue) pub = pub.receiveOn(*queue);
    return pub.sink(std::move(observer));
}

void NotificationCenter::post(Notification notification) {
    std::shared_ptr<detail::SinkList<Notification>> list;
    {
        std::lock_guard lock(registry_->mutex);
        auto found = registry_->byName.find(notification.name);
        if (found == registry_->byName.end()) return;
        list = found->second;
    }
    list->send(notification);
}

void NotificationCenter::post(const std::string& name, const void* object, std::map<std::string, std::any> userInfo) {
    post(Notification{name, object, std::move(userInfo)});
}

Publisher<Notification> NotificationCenter::publisher(const std::string& name) {
    auto list = registry_->listFor(name);
    return Publisher<Notification>([list](Publisher<Notification>::Sink sink) { return list->add(std::move(sink)); });
}

}  // namespace platform::observe
