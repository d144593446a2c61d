// The main window's settings-profile buttons: both settings pages' controls to a file and back.
// Neither talks to the reader; the pages' apply-all buttons send what a load has shown.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <array>
#include <string>

#include "app/main_window_texts.h"
#include "app/tarsel_demo_dlg.h"
#include "profile/profile.h"
#include "profile/shown_on_page.h"

namespace tarsel {

namespace texts = main_window_texts;

namespace {

// Pauses a running listening worker while the profile dialogs are open, so that no swipe brings
// another tab forward beneath them, and starts it again afterwards. Unlike the command section of
// the pages, it leaves a worker stopped that the user's page had stopped (console, keyboard test):
// nothing here talks to the reader, so there is nothing to listen again for.
class WorkerPause {
  public:
    explicit WorkerPause(CTarselDemoDlg& window)
        : window_(window), wasRunning_(window.IsListenWorkerRunning()) {
        if (wasRunning_) window_.StopListenWorker();
    }
    ~WorkerPause() {
        if (wasRunning_ && window_.IsReaderOpen()) window_.StartListenWorker();
    }
    WorkerPause(const WorkerPause&) = delete;
    WorkerPause& operator=(const WorkerPause&) = delete;

  private:
    CTarselDemoDlg& window_;
    bool wasRunning_;
};

// The profile functions take file names as UTF-8 on every system (platform/file_names.h hands
// them to the system in its own form), so a name the legacy code page of Windows cannot hold is
// still the file the dialog chose.
std::string LocalPath(const QString& path) {
    return path.toStdString();
}

// The file's name as the status line shows it: cut in the middle when long, because the line's
// text sets the window's least width.
QString ShownFileName(const QString& path) {
    constexpr qsizetype kShownNameMax = 40;
    constexpr qsizetype kShownNameEnds = 19;
    const QString name = QFileInfo(path).fileName();
    if (name.size() <= kShownNameMax) return name;
    return name.left(kShownNameEnds) + u'…' + name.right(kShownNameEnds);
}

// The field at fault and what is wrong with it, in the window's language.
QString ErrorText(const ProfileError& error, UiLanguage language) {
    return QString::fromStdString(error.Text(language));
}

}  // namespace

void CTarselDemoDlg::SaveProfile() {
    WorkerPause pause(*this);
    // MSR settings first: when both pages' controls are wrong, its message is the one shown.
    Profile profile;
    for (int tab = 0; tab < kPageCount; ++tab) {
        if (!PageOfTab(tab)->CollectProfileBlock(profile)) return;
    }

    const QString suggested =
        lastProfilePath_.isEmpty()
            ? QDir::homePath() + u'/' + QString::fromLatin1(texts::kProfileSuggestedName)
            : lastProfilePath_;
    const QString path =
        dialogs_->AskSaveFileName(this, suggested, QString::fromLatin1(texts::kProfileSuffix),
                                  Pick(texts::kProfileFilter, uiLanguage_));
    if (path.isEmpty()) return;

    ProfileError error;
    if (!WriteProfileFile(LocalPath(path), profile, &error)) {
        // A field means the blocks themselves cannot be kept; no field, the file could not be
        // written. Either way the file on disk is not the pages' settings, which must be said.
        const QString text = error.field.empty() ? Pick(texts::kProfileWriteFailed, uiLanguage_)
                                                       .arg(QDir::toNativeSeparators(path),
                                                            ErrorText(error, uiLanguage_))
                                                 : Pick(texts::kProfileBlocksRefused, uiLanguage_)
                                                       .arg(ErrorText(error, uiLanguage_));
        dialogs_->ShowMessageBox(this, text, Pick(texts::kErrorCaption, uiLanguage_),
                                 MessageIcon::Error, MessageButtons::Ok);
        ShowFailure(Pick(texts::kProfileNotSaved, uiLanguage_));
        return;
    }
    lastProfilePath_ = path;
    ShowSuccess(Pick(texts::kProfileSaved, uiLanguage_).arg(ShownFileName(path)));
}

void CTarselDemoDlg::LoadProfile() {
    WorkerPause pause(*this);
    const QString startPath = lastProfilePath_.isEmpty() ? QDir::homePath() : lastProfilePath_;
    const QString path =
        dialogs_->AskOpenFileName(this, startPath, Pick(texts::kProfileFilter, uiLanguage_));
    if (path.isEmpty()) return;

    const auto refuse = [&](const QString& text) {
        dialogs_->ShowMessageBox(this, text, Pick(texts::kErrorCaption, uiLanguage_),
                                 MessageIcon::Error, MessageButtons::Ok);
        ShowFailure(Pick(texts::kProfileNotLoaded, uiLanguage_));
    };
    const QString shownPath = QDir::toNativeSeparators(path);

    const ProfileLoad load = ReadProfileFile(LocalPath(path));
    if (!load.profile) {
        const LocalizedText& message =
            load.error.field.empty() ? texts::kProfileReadFailed : texts::kProfileFieldBad;
        refuse(Pick(message, uiLanguage_).arg(shownPath, ErrorText(load.error, uiLanguage_)));
        return;
    }
    // All or nothing: both blocks are checked before any control changes, so that a profile the
    // pages cannot show leaves them as the user had them.
    if (const auto error = CheckShownOnPages(*load.profile)) {
        refuse(Pick(texts::kProfileNotShown, uiLanguage_)
                   .arg(shownPath, ErrorText(*error, uiLanguage_)));
        return;
    }
    for (int tab = 0; tab < kPageCount; ++tab) PageOfTab(tab)->ShowProfileBlock(*load.profile);
    lastProfilePath_ = path;
    ShowSuccess(Pick(texts::kProfileLoaded, uiLanguage_).arg(ShownFileName(path)));
}

}  // namespace tarsel
