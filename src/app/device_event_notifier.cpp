/*
 * Ties a signalled handle to a callback through Qt's event loop, with the notifier class fixed at
 * compile time.
 */
#include "app/device_event_notifier.h"

#if defined(_WIN32)
#include <QWinEventNotifier>
#else
#include <QSocketNotifier>
#endif

namespace tarsel {

QObject* WatchEventHandle(EventHandle handle, QObject* parent, std::function<void()> onEvent) {
#if defined(_WIN32)
    auto* notifier = new QWinEventNotifier(handle, parent);
    // parent doubles as the connection's context object, so it must not be null, and its
    // destruction also ends the calls.
    QObject::connect(notifier, &QWinEventNotifier::activated, parent,
                     [onEvent = std::move(onEvent)] { onEvent(); });
#else
    auto* notifier = new QSocketNotifier(handle, QSocketNotifier::Read, parent);
    QObject::connect(notifier, &QSocketNotifier::activated, parent,
                     [onEvent = std::move(onEvent)] { onEvent(); });
#endif
    return notifier;
}

}  // namespace tarsel
