#pragma once

#include <utility>

namespace tarsel {

class CTarselDemoDlg;

// The command protocol every page operation that talks to the reader follows: the listening
// worker is stopped first (when a reader is open), the commands run and their outcome is
// reported, message boxes included, and the worker is started again (when a reader is open) on
// every way out of the scope, early returns and validation failures included.
//
//     CommandInterlock interlock(*MainWindow());
//     if (!valid) { MainWindow()->GetDialogs().ShowMessageBox(...); return; }
//     ... send, report ...
class CommandInterlock {
  public:
    explicit CommandInterlock(CTarselDemoDlg& mainWindow);
    ~CommandInterlock();
    CommandInterlock(const CommandInterlock&) = delete;
    CommandInterlock& operator=(const CommandInterlock&) = delete;

  private:
    CTarselDemoDlg& mainWindow_;
};

// The same protocol around one callable; returns what it returns.
template <typename Operation>
decltype(auto) RunWithWorkerStopped(CTarselDemoDlg& mainWindow, Operation&& operation) {
    CommandInterlock interlock(mainWindow);
    return std::forward<Operation>(operation)();
}

}  // namespace tarsel
