/*
 * Shows the modal boxes with Qt widgets and turns their results into the program's own types. A
 * message box request passes through two mappings on the way in and one on the way out, so callers
 * never see Qt's button codes. Each dialog lives on the stack for one exec() call, which blocks
 * its caller while a nested event loop keeps running; the file dialogs report cancelling as a null
 * string.
 */
#include "app/dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

#include "app/about_dlg.h"

namespace tarsel {

namespace {

QMessageBox::Icon ToQtIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Information:
            return QMessageBox::Information;
        case MessageIcon::Warning:
            return QMessageBox::Warning;
        case MessageIcon::Error:
            return QMessageBox::Critical;
        case MessageIcon::Question:
            return QMessageBox::Question;
        case MessageIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons ToQtButtons(MessageButtons buttons) {
    switch (buttons) {
        case MessageButtons::OkCancel:
            return QMessageBox::Ok | QMessageBox::Cancel;
        case MessageButtons::YesNo:
            return QMessageBox::Yes | QMessageBox::No;
        case MessageButtons::Ok:
            break;
    }
    // Also catches a value outside the enum, so the box keeps a button to close it.
    return QMessageBox::Ok;
}

MessageAnswer FromQtButton(int button) {
    switch (button) {
        case QMessageBox::Cancel:
            return MessageAnswer::Cancel;
        case QMessageBox::Yes:
            return MessageAnswer::Yes;
        case QMessageBox::No:
            return MessageAnswer::No;
        // Ok lands here. Escape yields the box's escape button: Cancel for OkCancel, No for YesNo,
        // and Ok when it stands alone.
        default:
            return MessageAnswer::Ok;
    }
}

}  // namespace

MessageAnswer QtDialogs::ShowMessageBox(QWidget* owner, const QString& text, const QString& caption,
                                        MessageIcon icon, MessageButtons buttons) {
    // The reader's messages break lines with CR LF; a lone CR would show as a stray glyph.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox box(ToQtIcon(icon), caption, shown, ToQtButtons(buttons), owner);
    return FromQtButton(box.exec());
}

void QtDialogs::ShowAboutBox(QWidget* owner) {
    CAboutDlg about(owner);
    about.exec();
}

QString QtDialogs::AskSaveFileName(QWidget* owner, const QString& suggestedName,
                                   const QString& defaultSuffix, const QString& filter) {
    QFileDialog dialog(owner, QString(), suggestedName, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Accepts a name that does not exist yet, which a new file needs.
    dialog.setFileMode(QFileDialog::AnyFile);
    // With "json" as the suffix, a typed "reader" comes back as "reader.json"; a name with its own
    // suffix is left alone.
    dialog.setDefaultSuffix(defaultSuffix);
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().constFirst();
}

QString QtDialogs::AskOpenFileName(QWidget* owner, const QString& startPath,
                                   const QString& filter) {
    QFileDialog dialog(owner, QString(), startPath, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().constFirst();
}

}  // namespace tarsel
