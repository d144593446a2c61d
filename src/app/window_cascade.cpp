#include "app/window_cascade.h"

#include <QDir>
#include <QEvent>
#include <QLockFile>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <optional>
#include <vector>

#include "platform/system.h"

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

// Runs an action once, queued, after the first event of the watched object that the given test
// accepts: queued, so that what the event starts (a frame being painted, a window being shown)
// goes out first.
class FirstEventWatch : public QObject {
  public:
    FirstEventWatch(QObject* watched, std::function<bool(QObject*, QEvent*)> accepts,
                    std::function<void()> action)
        : QObject(watched), accepts_(std::move(accepts)), action_(std::move(action)) {
        watched->installEventFilter(this);
    }

    void RunSoon() {
        parent()->removeEventFilter(this);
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
        if (accepts_(watched, event)) RunSoon();
        return false;
    }

  private:
    std::function<bool(QObject*, QEvent*)> accepts_;
    std::function<void()> action_;
};

// The cascade's frame for one instance, without regard to the instances before it.
QRect SteppedOnce(const QRect& available, const QRect& frame, const QSize& least, int instance) {
    QRect placed = frame;
    const bool stepsDown = frame.height() + kCascadeStep <= available.height();
    const bool stepsAcross = frame.width() + kCascadeStep <= available.width();
    if (instance > 0 && !stepsDown && !stepsAcross) {
        const int lower = available.height() - kCascadeStep;
        const int narrower = available.width() - kCascadeStep;
        if (lower >= least.height()) {
            placed.setHeight(lower);
        } else if (narrower >= least.width()) {
            placed.setWidth(narrower);
        }
    }
    placed.moveTopLeft(CascadedTopLeft(available, placed, instance));
    return placed;
}

// The frame moved by whole steps across and down from its corner and cut off where the area
// ends; nullopt where that leaves it smaller than least.
std::optional<QRect> SteppedBy(const QRect& available, const QRect& frame, const QSize& least,
                               int across, int down) {
    QRect placed(frame.topLeft() + QPoint(across, down) * kCascadeStep, frame.size());
    placed.setRight(std::min(placed.right(), available.right()));
    placed.setBottom(std::min(placed.bottom(), available.bottom()));
    if (placed.width() < least.width() || placed.height() < least.height()) return std::nullopt;
    return placed;
}

}  // namespace

QPoint CascadedTopLeft(const QRect& available, const QRect& frame, int instance) {
    return {
        CascadedStart(frame.left(), frame.width(), available.left(), available.width(), instance),
        CascadedStart(frame.top(), frame.height(), available.top(), available.height(), instance)};
}

QRect KeptOnScreen(const QRect& frame, const QRect& available, const QSize& least) {
    QRect kept = frame;
    kept.setSize(frame.size().boundedTo(available.size()).expandedTo(least));
    // A frame larger than the area keeps its top left corner (and title bar) on the screen.
    kept.moveLeft(
        std::max(available.left(),
                 std::min(kept.left(), available.left() + available.width() - kept.width())));
    kept.moveTop(
        std::max(available.top(),
                 std::min(kept.top(), available.top() + available.height() - kept.height())));
    return kept;
}

QRect CascadedFrame(const QRect& available, const QRect& frame, const QSize& least, int instance) {
    std::vector<QPoint> taken;
    QRect placed = frame;
    for (int earlier = 0; earlier <= instance; ++earlier) {
        placed = SteppedOnce(available, frame, least, earlier);
        const auto isTaken = [&taken](const QPoint& corner) {
            return std::find(taken.begin(), taken.end(), corner) != taken.end();
        };
        // Where the cascade comes back to the corner of an instance before (the area has room
        // for a step down but not two, say), the nearest corner still free, a step or more down
        // or across (across first), with the frame cut to the area as far as least allows.
        const int mostSteps = std::max(available.width(), available.height()) / kCascadeStep;
        for (int steps = 1; isTaken(placed.topLeft()) && steps <= 2 * mostSteps; ++steps) {
            for (int across = std::min(steps, mostSteps); across >= 0; --across) {
                const auto candidate = SteppedBy(available, frame, least, across, steps - across);
                if (candidate && !isTaken(candidate->topLeft())) {
                    placed = *candidate;
                    break;
                }
            }
        }
        taken.push_back(placed.topLeft());
    }
    return placed;
}

QSize FrameExtra(const QWidget& window) {
    return window.frameGeometry().size() - window.geometry().size();
}

QSize LeastFrameSize(const QWidget& window) {
    return window.minimumSize().expandedTo(window.minimumSizeHint()) + FrameExtra(window);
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
    // Not Qt's runtime location: without XDG_RUNTIME_DIR that warns on every start, and its
    // fallback is not checked as closely.
    const auto runtime = UserRuntimeDirectory();
    if (!runtime) return QString();
    return QDir(QString::fromStdU16String(runtime->u16string()))
        .filePath(QStringLiteral("tarsel-demo"));
}

void AfterFirstExpose(QWidget& window, std::function<void()> action) {
    window.winId();  // creates the native window, whose expose is watched
    auto* watch = new FirstEventWatch(
        window.windowHandle(),
        [](QObject* watched, QEvent* event) {
            return event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed();
        },
        std::move(action));
    if (window.windowHandle()->isExposed()) watch->RunSoon();
}

void AfterFirstFrame(QWidget& window, std::function<void()> action) {
    new FirstEventWatch(
        &window, [](QObject*, QEvent* event) { return event->type() == QEvent::Paint; },
        std::move(action));
}

void CascadeWhenShown(QWidget& window, int instance) {
    AfterFirstExpose(window, [target = QPointer<QWidget>(&window), instance] {
        if (target.isNull() || target->screen() == nullptr) return;
        const QRect available = target->screen()->availableGeometry();
        const QSize least = LeastFrameSize(*target);
        const QRect placed = CascadedFrame(
            available, KeptOnScreen(target->frameGeometry(), available, least), least, instance);
        if (placed == target->frameGeometry()) return;
        // move() places a window by its frame's corner, resize() sets the size inside the frame.
        target->resize(placed.size() - FrameExtra(*target));
        target->move(placed.topLeft());
    });
}

}  // namespace tarsel
