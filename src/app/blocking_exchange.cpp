#include "app/blocking_exchange.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>

namespace tarsel {

namespace {

int openScopes = 0;

bool IsUserInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::ContextMenu:
            return true;
        default:
            return false;
    }
}

// Swallows user input for as long as it is installed on the application.
class InputSwallower final : public QObject {
  public:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        return IsUserInput(event->type());
    }
};

// Delivers what the window system queued while the thread was blocked, and drops the input among
// it. Timers and socket notifiers wait for the normal event loop, so no other action (a device
// notification's connect, say) runs from inside the caller's command.
void DropQueuedInput() {
    InputSwallower swallower;
    QCoreApplication::instance()->installEventFilter(&swallower);
    const auto flags = QEventLoop::ExcludeSocketNotifiers | QEventLoop::X11ExcludeTimers;
    QCoreApplication::processEvents(flags);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(flags);
    QCoreApplication::instance()->removeEventFilter(&swallower);
}

}  // namespace

BlockingExchangeScope::BlockingExchangeScope() {
    if (openScopes++ > 0) return;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
}

BlockingExchangeScope::~BlockingExchangeScope() {
    if (--openScopes > 0) return;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return;
    DropQueuedInput();
    QGuiApplication::restoreOverrideCursor();
}

bool BlockingExchangeScope::IsActive() {
    return openScopes > 0;
}

}  // namespace tarsel
