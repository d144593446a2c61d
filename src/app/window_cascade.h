#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>

class QLockFile;
class QWidget;

namespace tarsel {

// How far each further instance of the program is moved: about one title bar down and across.
inline constexpr int kCascadeStep = 32;

// Where a window (or a group of windows, as their bounding frame) of the given instance of the
// program goes, when the first instance's stands at frame: instance 0 stays at frame's corner;
// each further instance one step further down and to the right. On an axis where the next step
// would push the frame past the available area, the cascade starts again at the area's edge, so
// the window stays whole on the screen (unless it is larger than the area) and, as far as the
// area allows, away from the corners of the instances before it.
QPoint CascadedTopLeft(const QRect& available, const QRect& frame, int instance);

// The frame moved into the available area as far as it goes, and no larger than the area (but
// never smaller than least): its title bar is on the screen, whatever the window system did
// with the position it was asked for.
QRect KeptOnScreen(const QRect& frame, const QRect& available, const QSize& least);

// The frame (corner and size) of the given instance of a frame kept on the screen: the corner
// CascadedTopLeft gives; but a further instance of a frame so large that no step fits on either
// axis (a window that fills a laptop screen) is first made one step lower, or else narrower, as
// far as least allows, so that it still stands visibly apart from the one before it. Where that
// corner is one an instance before it has (the area has room for one step down but not two,
// say), the nearest free corner a whole number of steps down or across from frame's, the frame
// cut to the area as far as least allows; only where none is left do two instances share one.
QRect CascadedFrame(const QRect& available, const QRect& frame, const QSize& least, int instance);

// The number of this instance among the program's instances running for the user: the lowest
// number no other running instance holds, held until the object is destroyed. Numbers are lock
// files in directory (one per number); a number whose process has ended is free again. Where the
// directory cannot be used, every instance is number 0, which leaves its windows where they open.
class InstanceNumber {
  public:
    explicit InstanceNumber(const QString& directory);
    ~InstanceNumber();
    InstanceNumber(const InstanceNumber&) = delete;
    InstanceNumber& operator=(const InstanceNumber&) = delete;

    int Number() const { return number_; }

    // The directory for the program's instance numbers: in the user's runtime directory (private
    // to the user, emptied at logout; see UserRuntimeDirectory).
    static QString DefaultDirectory();

  private:
    int number_ = 0;
    std::unique_ptr<QLockFile> lock_;
};

// Runs action once, after window is first exposed (at once, queued, when it already is): only then
// does a window have its real size (show() grows it to what its layout needs) and, under a window
// manager, its frame.
void AfterFirstExpose(QWidget& window, std::function<void()> action);

// Runs action once, queued after window's first paint: for work that the first frame does not
// need, so that the window is not shown later for it.
void AfterFirstFrame(QWidget& window, std::function<void()> action);

// Once a shown top-level window is on the screen (with its frame): keeps its frame on the
// screen (KeptOnScreen) and moves it to its place in the cascade of instances (CascadedFrame).
void CascadeWhenShown(QWidget& window, int instance);

// What the window manager's frame adds to a top-level window's size, and the least frame size
// the window can be made.
QSize FrameExtra(const QWidget& window);
QSize LeastFrameSize(const QWidget& window);

}  // namespace tarsel
