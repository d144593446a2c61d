#pragma once

#include <QApplication>

#include "app/page.h"

namespace tarsel {

// The application: it holds no data of its own and runs the main window as a modal dialog.
class CTarselDemoApp : public QApplication {
    Q_OBJECT

  public:
    CTarselDemoApp(int& argc, char** argv);

    // Runs the main window until it is closed; returns the process exit code.
    int Run(const PageFactory& makePages);
};

}  // namespace tarsel
