#include "app/window_cascade.h"

#include <QDir>
#include <QEvent>
#include <QLockFile>
#include <QPointer>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>
#include <QWindow>

namespace tarsel {
namespace {

// More instances than anyone runs at once; beyond it, instances share the last number.
constexpr int kMostInstances = 32;

// One axis of the cascade: start, the frame's extent on it, and the area's.
int CascadedStart(int start, int extent, int areaStart, int areaExtent, int instance) {
    int position = start;
    for (int step = 0; step < instance; ++step) {
        const int next = position + kCascadeStep;
        position = (next + extent <= areaStart + areaExtent) ? next : areaStart;
    }
    return position;
}

class ExposeWatch : public QObject {
  public:
    ExposeWatch(QWindow* window, std::function<void()> action)
        : QObject(window), action_(std::move(action)) {
        window->installEventFilter(this);
    }

    void RunSoon() {
        QMetaObject::invokeMethod(
            this,
            [this] {
                action_();
                deleteLater();
            },
            Qt::QueuedConnection);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            RunSoon();
        }
        return false;
    }

  private:
    std::function<void()> action_;
};

}  // namespace

QPoint CascadedTopLeft(const QRect& available, const QRect& frame, int instance) {
    return {
        CascadedStart(frame.left(), frame.width(), available.left(), available.width(), instance),
        CascadedStart(frame.top(), frame.height(), available.top(), available.height(), instance)};
}

InstanceNumber::InstanceNumber(const QString& directory) {
    if (directory.isEmpty() || !QDir().mkpath(directory)) return;
    for (int number = 0; number < kMostInstances; ++number) {
        auto lock = std::make_unique<QLockFile>(
            QDir(directory).filePath(QStringLiteral("instance-%1.lock").arg(number)));
        // Held for the program's whole life: only a holder that has ended makes it stale.
        lock->setStaleLockTime(0);
        if (lock->tryLock(0)) {
            number_ = number;
            lock_ = std::move(lock);
            return;
        }
        if (lock->error() != QLockFile::LockFailedError) return;  // the directory is not usable
    }
    number_ = kMostInstances - 1;
}

InstanceNumber::~InstanceNumber() = default;

QString InstanceNumber::DefaultDirectory() {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QString() : QDir(runtime).filePath(QStringLiteral("tarsel-demo"));
}

void AfterFirstExpose(QWidget& window, std::function<void()> action) {
    window.winId();  // creates the native window, whose expose is watched
    auto* watch = new ExposeWatch(window.windowHandle(), std::move(action));
    if (window.windowHandle()->isExposed()) {
        window.windowHandle()->removeEventFilter(watch);
        watch->RunSoon();
    }
}

void CascadeWhenShown(QWidget& window, int instance) {
    if (instance <= 0) return;
    AfterFirstExpose(window, [target = QPointer<QWidget>(&window), instance] {
        if (target.isNull() || target->screen() == nullptr) return;
        // move() places a window by its frame's corner.
        target->move(CascadedTopLeft(target->screen()->availableGeometry(), target->frameGeometry(),
                                     instance));
    });
}

}  // namespace tarsel
