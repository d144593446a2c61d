/*
 * Locates an edit by comparing the text on both sides of it, trying the caret position first.
 */
#include "app/inserted_text.h"

#include <algorithm>

namespace tarsel {

InsertedText FindInsertedText(const QString& before, const QString& after, qsizetype caret) {
    qsizetype tail = after.size() - caret;
    if (tail < 0 || tail > before.size() || !before.endsWith(after.right(tail))) {
        tail = 0;
        const qsizetype shorter = std::min(before.size(), after.size());
        while (tail < shorter &&
               before.at(before.size() - 1 - tail) == after.at(after.size() - 1 - tail)) {
            ++tail;
        }
    }
    // Keeps head and tail from overlapping: "AA" to "AAA" with caret 1 has tail 2, so head stays 0
    // and one character counts as inserted.
    const qsizetype headLimit = std::min(before.size(), after.size()) - tail;
    qsizetype head = 0;
    while (head < headLimit && before.at(head) == after.at(head)) ++head;
    return {head, tail};
}

}  // namespace tarsel
