#pragma once

#include <cstdint>
#include <functional>

class QChar;
class QLineEdit;
class QString;

namespace tarsel {

// The text-change rule of every hexadecimal entry field: the character just before the caret
// (the start of the selection) is removed unless it is 0-9, A-F or a blank. Only that one
// character is looked at, so of a pasted text only the last character is tested. Nothing
// happens with the caret at the start or an empty field.
void FilterHexKeystroke(QLineEdit* edit);

// Makes edit a hexadecimal entry field: the letters the user puts in become upper case, as in an
// upper-case edit box, and every change by the user runs FilterHexKeystroke. Text the program
// sets is neither filtered nor upper-cased.
void MakeHexEntryField(QLineEdit* edit);

// Told the first character a user's change tried to put in that is no hexadecimal digit.
using HexEntryRefusal = std::function<void(QChar refused)>;

// The same, refusing visibly: a change by the user (typed, pasted or dropped alike) that puts in
// any character other than a hexadecimal digit, a blank, a tab or a line break is undone as a
// whole and reported through refused, so a typed "G" is refused the same way as a pasted one
// instead of vanishing unnoticed. Tabs and line breaks (a pasted line) separate bytes like
// blanks.
void MakeHexEntryField(QLineEdit* edit, HexEntryRefusal refused);

// The byte an entry field's text stands for, as HexTextToByte reads it (one or two digits; a
// character outside Latin-1 becomes '?', which counts 0).
std::uint8_t HexFieldToByte(const QString& text);

}  // namespace tarsel
