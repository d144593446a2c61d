#pragma once

#include <QString>

#include "language/ui_language.h"
#include "sim/virtual_reader.h"

// What the Virtual reader window says the virtual reader holds: each settings block as its bytes
// and, line by line, its values, read through the blocks' description (profile/profile_fields.h).
// The firmware model keeps its own byte tables; only this window reads the blocks through the
// description, so that the two are still compared by the tests rather than shared.
namespace tarsel::sim {

QString DescribeMsr(const MsrSettings& msr, UiLanguage language);
QString DescribeIButton(const IButtonSettings& ibutton, UiLanguage language);

}  // namespace tarsel::sim
