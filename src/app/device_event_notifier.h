#pragma once

#include <QObject>
#include <functional>

#include "platform/event_handle.h"

namespace tarsel {

// Runs onEvent on the calling thread's event loop each time a host's event handle is signalled:
// a QSocketNotifier on a descriptor, a QWinEventNotifier on an event object. The build picks the
// file for the kind of handle the platform layer has (TARSEL_EVENT_HANDLE_KIND).
// The returned object belongs to parent; deleting it stops the watch.
QObject* WatchEventHandle(EventHandle handle, QObject* parent, std::function<void()> onEvent);

}  // namespace tarsel
