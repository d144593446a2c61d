#pragma once

#include <deque>
#include <functional>
#include <vector>

#include "app/dialogs.h"
#include "app/tarsel_demo_dlg.h"

namespace tarsel::test {

// A Dialogs that shows nothing: it records every box (with whether the listening worker was
// running at that moment) and answers from a script.
class RecordingDialogs final : public Dialogs {
  public:
    enum class Kind { MessageBox, AboutBox, SaveFile, OpenFile };

    struct Call {
        Kind kind = Kind::MessageBox;
        QString text;
        QString caption;
        MessageIcon icon = MessageIcon::None;
        MessageButtons buttons = MessageButtons::Ok;
        bool workerRunning = false;
    };

    // The window whose worker state is recorded with each call.
    void Watch(const CTarselDemoDlg* window) { window_ = window; }
    // Runs while a box is "open", before it is answered.
    void WhileOpen(std::function<void()> action) { whileOpen_ = std::move(action); }
    void QueueAnswer(MessageAnswer answer) { answers_.push_back(answer); }
    void QueueSavePath(QString path) { savePaths_.push_back(std::move(path)); }
    void QueueOpenPath(QString path) { openPaths_.push_back(std::move(path)); }

    const std::vector<Call>& Calls() const { return calls_; }
    // The default suffix and the filter of each save-file dialog, in order.
    struct SaveOptions {
        QString suffix;
        QString filter;
    };
    const std::vector<SaveOptions>& SaveDialogOptions() const { return saveOptions_; }
    // The filter of each open-file dialog, in order.
    const std::vector<QString>& OpenDialogFilters() const { return openFilters_; }
    // Every box belongs to a command section, where the worker is stopped.
    bool AnyShownWhileWorkerRunning() const {
        for (const Call& call : calls_) {
            if (call.workerRunning) return true;
        }
        return false;
    }

    MessageAnswer ShowMessageBox(QWidget* /*owner*/, const QString& text, const QString& caption,
                                 MessageIcon icon, MessageButtons buttons) override {
        Record({Kind::MessageBox, text, caption, icon, buttons, false});
        if (answers_.empty()) return MessageAnswer::Ok;
        const MessageAnswer answer = answers_.front();
        answers_.pop_front();
        return answer;
    }

    void ShowAboutBox(QWidget* /*owner*/) override {
        Record({Kind::AboutBox, {}, {}, {}, {}, false});
    }

    QString AskSaveFileName(QWidget* /*owner*/, const QString& suggestedName, const QString& suffix,
                            const QString& filter) override {
        saveOptions_.push_back({suffix, filter});
        Record({Kind::SaveFile, suggestedName, {}, {}, {}, false});
        if (savePaths_.empty()) return QString();
        QString path = savePaths_.front();
        savePaths_.pop_front();
        return path;
    }

    // Records the start path as the call's text.
    QString AskOpenFileName(QWidget* /*owner*/, const QString& startPath,
                            const QString& filter) override {
        openFilters_.push_back(filter);
        Record({Kind::OpenFile, startPath, {}, {}, {}, false});
        if (openPaths_.empty()) return QString();
        QString path = openPaths_.front();
        openPaths_.pop_front();
        return path;
    }

  private:
    void Record(Call call) {
        call.workerRunning = window_ != nullptr && window_->IsListenWorkerRunning();
        calls_.push_back(std::move(call));
        if (whileOpen_) whileOpen_();
    }

    const CTarselDemoDlg* window_ = nullptr;
    std::function<void()> whileOpen_;
    std::deque<MessageAnswer> answers_;
    std::deque<QString> savePaths_;
    std::deque<QString> openPaths_;
    std::vector<Call> calls_;
    std::vector<SaveOptions> saveOptions_;
    std::vector<QString> openFilters_;
};

}  // namespace tarsel::test
