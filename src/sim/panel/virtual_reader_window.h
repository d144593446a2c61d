#pragma once

#include <memory>
#include <string>

#include "sim/panel/sim_panel.h"

namespace tarsel {
class CTarselDemoDlg;
}

namespace tarsel::sim {

// Opens the Virtual reader window for the virtual interface at path next to the main window
// (already shown). It is placed once it is on the screen with its real size, as
// PlaceBesideMainWindow says, and its captions follow the main window's language.
std::unique_ptr<SimPanel> OpenVirtualReaderWindow(CTarselDemoDlg& mainWindow,
                                                  std::shared_ptr<SimHidHost> host,
                                                  std::string path);

}  // namespace tarsel::sim
