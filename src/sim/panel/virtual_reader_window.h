#pragma once

#include <memory>
#include <string>

#include "sim/panel/sim_panel.h"

namespace tarsel {
class CTarselDemoDlg;
}

namespace tarsel::sim {

// Object name of the main window's button that shows the Virtual reader window again.
inline constexpr char kShowVirtualReaderButton[] = "showVirtualReader";

// Opens the Virtual reader window for the virtual interface at path next to the main window
// (already shown). It is placed once it is on the screen with its real size, as
// PlaceBesideMainWindow says, both windows then moved together to the place of this instance of
// the program in the cascade of instances (CascadedTopLeft; instance 0 stays). It appears without
// taking the focus: the main window stays the active one, so that Enter presses its default
// button. Its captions follow the main window's language. Closing it only hides it; the main window
// gets a button (Alt+V) that shows it again, for as long as the Virtual reader window exists.
std::unique_ptr<SimPanel> OpenVirtualReaderWindow(CTarselDemoDlg& mainWindow,
                                                  std::shared_ptr<SimHidHost> host,
                                                  std::string path, int instance = 0);

}  // namespace tarsel::sim
