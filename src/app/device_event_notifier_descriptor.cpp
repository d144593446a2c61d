// WatchEventHandle where an EventHandle is a file descriptor, readable while events are pending.
#include <QSocketNotifier>

#include "app/device_event_notifier.h"

namespace tarsel {

QObject* WatchEventHandle(EventHandle handle, QObject* parent, std::function<void()> onEvent) {
    auto* notifier = new QSocketNotifier(handle, QSocketNotifier::Read, parent);
    QObject::connect(notifier, &QSocketNotifier::activated, parent,
                     [onEvent = std::move(onEvent)] { onEvent(); });
    return notifier;
}

}  // namespace tarsel
