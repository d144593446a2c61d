#include "app/drop_down_list.h"

namespace tarsel {

QSize DropDownList::minimumSizeHint() const {
    // With a minimum contents length Qt's least size is measured differently (from that length).
    if (minimumContentsLength() != 0) return QComboBox::minimumSizeHint();
    return sizeHint();
}

}  // namespace tarsel
