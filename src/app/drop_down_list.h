#pragma once

#include <QComboBox>

namespace tarsel {

// A drop-down list of a settings page. Qt measures every item of a list twice when it lays it
// out: once for the list's size hint and once more for its least size, which for a list with no
// minimum contents length is the same measurement with the same result. A list of all numbers a
// setting takes has hundreds of items, and measuring each is a text layout: here the least size
// is taken from the size hint, measured once (and kept by Qt until the list changes).
class DropDownList : public QComboBox {
  public:
    using QComboBox::QComboBox;

    QSize minimumSizeHint() const override;
};

}  // namespace tarsel
