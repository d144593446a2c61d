#pragma once

#include <type_traits>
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
//
// A worker that misses its stop may still be reading (a long frame outlasts the stop's wait);
// then no command may read beside it: the section reports that (an error box, then the status
// line) and Refused() is true, so nothing is sent.
class CommandInterlock {
  public:
    explicit CommandInterlock(CTarselDemoDlg& mainWindow);
    ~CommandInterlock();
    CommandInterlock(const CommandInterlock&) = delete;
    CommandInterlock& operator=(const CommandInterlock&) = delete;

    bool Refused() const { return refused_; }

  private:
    CTarselDemoDlg& mainWindow_;
    bool refused_ = false;
};

// The same protocol around one page operation, which does not run at all when the section is
// refused. The operation reports its own outcome and returns nothing: a result handed out of here
// could only be reported after the worker has restarted, and every box belongs to the stopped
// section.
template <typename Operation>
void RunWithWorkerStopped(CTarselDemoDlg& mainWindow, Operation&& operation) {
    static_assert(std::is_void_v<std::invoke_result_t<Operation>>,
                  "report the outcome inside the operation; it returns nothing");
    CommandInterlock interlock(mainWindow);
    if (interlock.Refused()) return;
    std::forward<Operation>(operation)();
}

}  // namespace tarsel
