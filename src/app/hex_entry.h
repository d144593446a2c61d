#pragma once

#include <cstdint>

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

// The byte an entry field's text stands for, as HexTextToByte reads it (one or two digits; a
// character outside Latin-1 becomes '?', which counts 0).
std::uint8_t HexFieldToByte(const QString& text);

}  // namespace tarsel
