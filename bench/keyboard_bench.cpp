#include "keyboard_bench.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/controls.h"
#include "app/tarsel_demo_dlg.h"
#include "pages/main_window_pages.h"
#include "widget_application.h"

namespace tarsel::bench {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRateSwipes = 40;
constexpr int kCloseSwipes = 21;
// Far beyond the pause; a swipe not counted by then is reported as lost.
constexpr std::chrono::milliseconds kCloseLimit{2000};

// The longest tracks of an ISO card (76, 37 and 104 data characters), typed with the default
// sentinels and the Enter a reader adds after the swipe.
struct Swipe {
    std::array<std::string, 3> tracks;
    std::string typed;
};

Swipe MakeSwipe(int number) {
    Swipe swipe;
    const std::string digits = std::to_string(1000 + number);
    swipe.tracks[0] = "B" + std::string(51, '4') + "^DOE/JOHN^" + digits;
    swipe.tracks[0] += std::string(76 - swipe.tracks[0].size(), '0');
    swipe.tracks[1] = std::string(19, '4') + "=" + digits + std::string(13, '1');
    swipe.tracks[2] = digits + std::string(100, '9');
    swipe.typed = "%" + swipe.tracks[0] + "?;" + swipe.tracks[1] + "?+" + swipe.tracks[2] + "?\r";
    return swipe;
}

void PrintMedian(const char* format, std::vector<double> values) {
    if (values.empty()) {
        std::printf(format, 0.0);
        return;
    }
    std::sort(values.begin(), values.end());
    std::printf(format, values[values.size() / 2]);
}

class KeyboardPage {
  public:
    KeyboardPage() : window_(CreateMainWindowPages) {
        window_.show();
        window_.TabControl()->setCurrentIndex(kTabKeyboardTest);
        QCoreApplication::processEvents();
        page_ = window_.KeyboardTestPage();
        capture_ = FindControl(page_, QStringLiteral("1206"));
    }

    bool Ready() const { return capture_ != nullptr && window_.focusWidget() == capture_; }

    // One key press and release per character into the field with the focus, with a pass of
    // the event loop after each, as keys arrive from the window system one at a time.
    void TypeKey(char c) {
        QWidget* target = window_.focusWidget();
        const int key = c == '\r' ? Qt::Key_Return : Qt::Key_unknown;
        const QString text(QChar::fromLatin1(c));
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(target, &release);
        QCoreApplication::processEvents();
    }

    QString Text(const char* id) const {
        return ControlText(FindControl(page_, QString::fromLatin1(id)));
    }

    int SwipeCount() const { return Text("1253").toInt(); }

    // Runs the event loop until the page counts swipe number `count`; false after kCloseLimit.
    bool WaitForSwipeCount(int count) {
        const QString expected = QString::number(count);
        const auto limit = Clock::now() + kCloseLimit;
        QTimer wake;
        wake.start(kCloseLimit);
        while (Text("1253") != expected) {
            if (Clock::now() > limit) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
        return true;
    }

    // Every character of every track arrived where it belongs.
    bool Collected(const Swipe& swipe) const {
        const char* fields[] = {"1207", "1208", "1209"};
        const char* lengths[] = {"1231", "1249", "1251"};
        for (std::size_t t = 0; t < 3; ++t) {
            const QString track = QString::fromStdString(swipe.tracks[t]);
            if (Text(fields[t]) != track) return false;
            if (Text(lengths[t]) != QString::number(track.size())) return false;
        }
        return true;
    }

  private:
    CTarselDemoDlg window_;
    QWidget* page_ = nullptr;
    QWidget* capture_ = nullptr;
};

void MeasureKeyRate(KeyboardPage& page, int* swipesCounted) {
    // Each swipe is typed back to back; its rate counts only when every one of its characters
    // was collected. The median keeps a moment when the machine was busy elsewhere from
    // deciding the figure.
    //
    // Each key is handed to the page and fully processed before the next one is sent, so no key
    // can be lost here: the figure is how many keys a second the page processes, not a rate at
    // which a reader could type without losing any.
    std::vector<double> rates;
    int lost = 0;
    for (int n = 1; n <= kRateSwipes; ++n) {
        const Swipe swipe = MakeSwipe(n);
        const auto start = Clock::now();
        for (const char c : swipe.typed) page.TypeKey(c);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (!page.WaitForSwipeCount(++*swipesCounted) || !page.Collected(swipe)) {
            ++lost;
            *swipesCounted = page.SwipeCount();
            continue;
        }
        rates.push_back(static_cast<double>(swipe.typed.size()) / seconds);
    }
    PrintMedian("keyboard_keys_processed_per_s: %.0f\n", rates);
    if (lost != 0) std::printf("keyboard_swipes_lost: %d of %d\n", lost, kRateSwipes);
}

void MeasureClose(KeyboardPage& page, int* swipesCounted) {
    std::vector<double> closes;
    int lost = 0;
    for (int n = 1; n <= kCloseSwipes; ++n) {
        const Swipe swipe = MakeSwipe(n);
        const std::string_view typed = swipe.typed;
        for (const char c : typed.substr(0, typed.size() - 1)) page.TypeKey(c);
        // The pause runs from the moment the reader's last key arrives.
        const auto lastKey = Clock::now();
        page.TypeKey(typed.back());
        if (!page.WaitForSwipeCount(++*swipesCounted) || !page.Collected(swipe)) {
            ++lost;
            *swipesCounted = page.SwipeCount();
            continue;
        }
        closes.push_back(std::chrono::duration<double, std::milli>(Clock::now() - lastKey).count());
    }
    PrintMedian("keyboard_close_ms: %.2f\n", closes);
    if (lost != 0) std::printf("keyboard_swipes_lost: %d of %d\n", lost, kCloseSwipes);
}

}  // namespace

void PrintKeyboardFigures() {
    const std::unique_ptr<QApplication> ownApplication = MakeWidgetApplicationIfNone();
    {
        KeyboardPage page;
        if (!page.Ready()) {
            std::fprintf(stderr, "the keyboard-mode test page did not take the focus\n");
            return;
        }
        int swipesCounted = 0;
        MeasureKeyRate(page, &swipesCounted);
        std::fflush(stdout);
        MeasureClose(page, &swipesCounted);
    }
}

}  // namespace tarsel::bench
