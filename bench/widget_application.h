#pragma once

#include <QApplication>
#include <memory>

namespace tarsel::bench {

// The pages need a widget application; the benchmark shows their windows nowhere. Returns the
// application it made (kept alive by the caller), or null when one already runs.
std::unique_ptr<QApplication> MakeWidgetApplicationIfNone();

}  // namespace tarsel::bench
