#pragma once

#include <QString>

namespace tarsel {

// Where one change by the user put text into a field: after.mid(head, after.size() - head - tail)
// is what was inserted (typed, pasted or dropped); the first head and last tail characters stood
// there before.
struct InsertedText {
    qsizetype head = 0;
    qsizetype tail = 0;

    qsizetype Size(const QString& after) const { return after.size() - head - tail; }
};

// The inserted part ends at the caret (typing and pasting leave it there) and starts where the
// old and the new text part; without that fit (a drop, say) it is what lies between the longest
// common start and end.
InsertedText FindInsertedText(const QString& before, const QString& after, qsizetype caret);

}  // namespace tarsel
