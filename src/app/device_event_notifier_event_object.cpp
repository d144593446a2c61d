// WatchEventHandle where an EventHandle is a Windows event object, signalled while events are
// pending.
#include <QWinEventNotifier>

#include "app/device_event_notifier.h"

namespace tarsel {

QObject* WatchEventHandle(EventHandle handle, QObject* parent, std::function<void()> onEvent) {
    auto* notifier = new QWinEventNotifier(handle, parent);
    QObject::connect(notifier, &QWinEventNotifier::activated, parent,
                     [onEvent = std::move(onEvent)] { onEvent(); });
    return notifier;
}

}  // namespace tarsel
