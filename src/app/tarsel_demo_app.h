#pragma once

#include <QApplication>
#include <functional>

#include "app/page.h"

namespace tarsel {

class CTarselDemoDlg;

// The application: it holds no data of its own and runs the main window until it is closed.
class CTarselDemoApp : public QApplication {
    Q_OBJECT

  public:
    CTarselDemoApp(int& argc, char** argv);

    // "tarsel-demo"; the version with the firmware-side version text in brackets.
    static QString Name();
    static QString Version();

    // Runs the main window until it is closed; returns the process exit code. besideMainWindow,
    // when given, runs once the main window is shown, to open windows that work next to it.
    int Run(const PageFactory& makePages,
            const std::function<void(CTarselDemoDlg& mainWindow)>& besideMainWindow = {});
};

}  // namespace tarsel
