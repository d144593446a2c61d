#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>
#include <string>

#include "language/ui_language.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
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
// as a keyboard — the keystrokes it types into the application's text field that has the focus.
class SimPanel : public QWidget {
    Q_OBJECT

  public:
    SimPanel(std::shared_ptr<SimHidHost> host, std::string path, QWidget* parent = nullptr);
    ~SimPanel() override;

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

    // The application window that a keyboard-mode reader types into: into its text field that
    // has (or last had) the focus there, whatever was clicked in this window meanwhile. Without
    // one nothing is typed.
    void TypeInto(QWidget* window);

    // Captions and messages in this language (English at start).
    void ApplyLanguage(UiLanguage language);
    UiLanguage GetLanguage() const { return language_; }

  public slots:
    void RefreshSettings();

  private:
    // What an outcome message is about, so that it can be replaced when that changes.
    enum class Subject { None, Swipe, IButton };
    // States of a subject: where a swipe goes, where an iButton number goes.
    static constexpr int kMsrKeyboard = 0;
    static constexpr int kMsrApplication = 1;
    static constexpr int kMsrWaits = 2;
    static constexpr int kMsrArmed = 3;
    static constexpr int kIButtonKeyboard = 0;
    static constexpr int kIButtonApplication = 1;

    void BuildControls();
    QString Caption(const LocalizedText& text) const;
    void OnPluggedToggled(bool plugged);
    bool SaysUnplugged();
    void OnSwipe();
    void OnTouch();
    void OnRemove();
    // Shows an outcome; count fills its %1. Kept, so that a language switch shows it again, with
    // the state of its subject, so that it is replaced once that state changes.
    void Report(const LocalizedText& outcome, std::size_t count = 0,
                Subject subject = Subject::None);
    void ShowOutcome();
    void ClearOutcome();
    int StateOf(Subject subject) const;
    void ReplaceOutcomeThatNoLongerHolds();
    // Types text as key presses into the typing window's focus widget (Qt keeps it per window,
    // so a click here or a list's pop-up leaves it alone), as a keyboard would. False (nothing
    // typed) when that focus is not in a text field: there the keystrokes, Enter above all,
    // would act on a button or list the user never aimed at.
    bool TypeIntoFocusedField(const std::string& text);
    // The focus moved to now: once it is in a text field of the typing window, a message that
    // nothing could be typed no longer holds.
    void OnFocusChanged(QWidget* now);

    std::shared_ptr<SimHidHost> host_;
    std::string path_;
    std::shared_ptr<VirtualReader> reader_;
    UiLanguage language_ = UiLanguage::English;
    const LocalizedText* lastOutcome_ = nullptr;
    std::size_t lastCount_ = 0;
    Subject lastSubject_ = Subject::None;
    int lastState_ = 0;

    QGroupBox* deviceGroup_ = nullptr;
    QGroupBox* cardGroup_ = nullptr;
    QGroupBox* ibuttonGroup_ = nullptr;
    std::array<QLabel*, 3> trackLabels_{};
    QPushButton* swipe_ = nullptr;
    QPushButton* touch_ = nullptr;
    QPushButton* remove_ = nullptr;
    QLabel* romIdLabel_ = nullptr;
    QLabel* holdsLabel_ = nullptr;
    QCheckBox* plugged_ = nullptr;
    QComboBox* reportLength_ = nullptr;
    QCheckBox* silent_ = nullptr;
    QCheckBox* refuse_ = nullptr;
    std::array<QLineEdit*, 3> trackData_{};
    std::array<QComboBox*, 3> trackStatus_{};
    QLineEdit* romId_ = nullptr;
    QPlainTextEdit* settings_ = nullptr;
    QLabel* outcome_ = nullptr;
    QPointer<QWidget> typingWindow_;
    QMetaObject::Connection focusWatch_;
};

}  // namespace tarsel::sim
