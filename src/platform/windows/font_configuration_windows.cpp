#include "platform/font_configuration.h"

namespace tarsel {

// Windows keeps its fonts in the system and Qt asks it for them: there is no configuration to
// read ahead.
FontConfigurationPreload::FontConfigurationPreload() = default;

}  // namespace tarsel
