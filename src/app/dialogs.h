#pragma once

#include <QString>

class QWidget;

namespace tarsel {

enum class MessageIcon { None, Information, Warning, Error, Question };
enum class MessageButtons { Ok, OkCancel, YesNo };
enum class MessageAnswer { Ok, Cancel, Yes, No };

// Every modal box the tool shows goes through this one interface, owned by the main window, so
// that tests can record what was shown (and when) and answer it.
class Dialogs {
  public:
    virtual ~Dialogs() = default;

    // A modal message box; returns the button the user chose.
    virtual MessageAnswer ShowMessageBox(QWidget* owner, const QString& text,
                                         const QString& caption, MessageIcon icon,
                                         MessageButtons buttons) = 0;

    // The About box with the version text.
    virtual void ShowAboutBox(QWidget* owner) = 0;

    // A save-file dialog that suggests suggestedName, appends defaultSuffix when the user types
    // none, offers filter (Qt's "Text (*.txt)" form) and asks before overwriting. Returns the
    // chosen path, or an empty text when the user cancelled.
    virtual QString AskSaveFileName(QWidget* owner, const QString& suggestedName,
                                    const QString& defaultSuffix, const QString& filter) = 0;

    // An open-file dialog for one existing file, starting in the folder of (or at) startPath and
    // offering filter. Returns the chosen path, or an empty text when the user cancelled.
    virtual QString AskOpenFileName(QWidget* owner, const QString& startPath,
                                    const QString& filter) = 0;
};

// The real boxes: QMessageBox, CAboutDlg and QFileDialog.
class QtDialogs final : public Dialogs {
  public:
    MessageAnswer ShowMessageBox(QWidget* owner, const QString& text, const QString& caption,
                                 MessageIcon icon, MessageButtons buttons) override;
    void ShowAboutBox(QWidget* owner) override;
    QString AskSaveFileName(QWidget* owner, const QString& suggestedName,
                            const QString& defaultSuffix, const QString& filter) override;
    QString AskOpenFileName(QWidget* owner, const QString& startPath,
                            const QString& filter) override;
};

}  // namespace tarsel
