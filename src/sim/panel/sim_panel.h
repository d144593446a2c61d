#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tarsel::sim {

class SimHidHost;
class VirtualReader;

// The "Virtual reader" window: plays the part of the person at the reader. It drives the
// firmware model of one virtual interface and nothing else: plug and unplug, report size, a card
// swipe, an iButton touch and removal, a silent or refusing reader, and — while the reader works
// as a keyboard — the keystrokes it types into whatever field of the application has the focus.
class SimPanel : public QWidget {
    Q_OBJECT

public:
    SimPanel(std::shared_ptr<SimHidHost> host, std::string path, QWidget* parent = nullptr);

    // Object names of the controls, for tests and accessibility tools.
    static constexpr const char* kPlugged = "plugged";
    static constexpr const char* kReportLength = "reportLength";
    static constexpr const char* kSilent = "silent";
    static constexpr const char* kRefuse = "refuse";
    static constexpr const char* kSwipe = "swipe";
    static constexpr const char* kTouch = "touch";
    static constexpr const char* kRemove = "remove";
    static constexpr const char* kRomId = "romId";
    static constexpr const char* kSettings = "settings";
    static constexpr const char* kOutcome = "outcome";
    static QString TrackDataName(int track) { return QStringLiteral("track%1").arg(track + 1); }
    static QString TrackStatusName(int track) { return QStringLiteral("status%1").arg(track + 1); }

public slots:
    void RefreshSettings();

private:
    void BuildControls();
    void OnPluggedToggled(bool plugged);
    void OnSwipe();
    void OnTouch();
    void OnRemove();
    void Report(const QString& outcome);
    // Types text as key presses into the widget that last had the focus outside this window.
    void TypeIntoFocusedField(const std::string& text);
    void RememberFocus(QWidget* now);

    std::shared_ptr<SimHidHost> host_;
    std::string path_;
    std::shared_ptr<VirtualReader> reader_;

    QCheckBox* plugged_ = nullptr;
    QComboBox* reportLength_ = nullptr;
    QCheckBox* silent_ = nullptr;
    QCheckBox* refuse_ = nullptr;
    std::array<QLineEdit*, 3> trackData_{};
    std::array<QComboBox*, 3> trackStatus_{};
    QLineEdit* romId_ = nullptr;
    QPlainTextEdit* settings_ = nullptr;
    QLabel* outcome_ = nullptr;
    QPointer<QWidget> typingTarget_;
};

}  // namespace tarsel::sim
