// A Qt generic plugin that the start benchmark loads into each program it starts
// (QT_QPA_GENERIC_PLUGINS): the program itself is not changed for the measurement. It reports on
// the descriptor named by TARSEL_START_PROBE_FD, as "shown <ns>" (the steady clock when every
// window shown at start has painted its first frame and that frame has gone out) and then
// "peak_rss_kb <kB>" (the process's peak resident size once it has run a while after that), and
// then ends the program the ordinary way.
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QGenericPlugin>
#include <QSet>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// How long the program runs on after its first frame before its peak size is read: work that
// a program puts off until it is shown counts against it too.
constexpr std::chrono::milliseconds kSettleTime{300};

// The process's peak resident set in kB (VmHWM), or -1.
long PeakResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

class StartProbe : public QObject {
  public:
    explicit StartProbe(int fd) : fd_(fd) {
        QCoreApplication::instance()->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !reported_ && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow()) {
                painted_.insert(widget);
                if (AllShownWindowsPainted()) {
                    reported_ = true;
                    // Queued: the painted frame is flushed to the window before this runs.
                    QMetaObject::invokeMethod(this, &StartProbe::ReportShown, Qt::QueuedConnection);
                }
            }
        }
        return false;
    }

  private:
    bool AllShownWindowsPainted() const {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!window->isVisible()) continue;
            const Qt::WindowType type = window->windowType();
            if (type == Qt::Popup || type == Qt::ToolTip) continue;
            if (!painted_.contains(window)) return false;
        }
        return true;
    }

    void ReportShown() {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        Write("shown " +
              std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()) +
              "\n");
        QTimer::singleShot(kSettleTime, this, [this] {
            Write("peak_rss_kb " + std::to_string(PeakResidentKb()) + "\n");
            QCoreApplication::quit();
        });
    }

    void Write(const std::string& text) const {
        const char* data = text.data();
        std::size_t left = text.size();
        while (left > 0) {
            const ssize_t written = ::write(fd_, data, left);
            if (written <= 0) return;
            data += written;
            left -= static_cast<std::size_t>(written);
        }
    }

    int fd_;
    QSet<QWidget*> painted_;
    bool reported_ = false;
};

}  // namespace

class StartProbePlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "start_probe_plugin.json")

  public:
    QObject* create(const QString& key, const QString&) override {
        if (key.compare(QLatin1String("tarselstartprobe"), Qt::CaseInsensitive) != 0) {
            return nullptr;
        }
        bool ok = false;
        const int fd = qEnvironmentVariableIntValue("TARSEL_START_PROBE_FD", &ok);
        if (!ok || QCoreApplication::instance() == nullptr) return nullptr;
        return new StartProbe(fd);
    }
};

#include "start_probe_plugin.moc"
