#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// A text the reader holds (the iButton withdraw text, prefix and suffix), between its bytes and
// the text a field shows. The tool sends texts in the system's code page, which is UTF-8 here;
// a reader set up from a Chinese-language Windows system holds GB18030 (GBK) bytes instead.
// Nothing here knows of a widget.
namespace tarsel {

enum class ReaderTextEncoding {
    SystemCodePage,  // UTF-8
    Gb18030,
    Bytes,  // text in neither: shown escaped, sent only as the bytes it was
};

// The encoding's name as the window shows it beside a field: "UTF-8", "GB18030"; empty for Bytes.
QString EncodingName(ReaderTextEncoding encoding);

// How a reader's bytes are shown.
struct ShownReaderText {
    ReaderTextEncoding encoding = ReaderTextEncoding::SystemCodePage;
    // The decoded text; for Bytes, the bytes escaped.
    QString text;
};

// The bytes decoded in the system's code page when they are valid there (the rule the profile
// uses for a text string), else in GB18030 when they are valid there and encode back to exactly
// these bytes, else escaped: a printable ASCII character as itself, a backslash as "\\", every
// other byte as "\xHH" (upper-case digits).
ShownReaderText DecodeReaderText(const QByteArray& bytes);

// The escaped form of DecodeReaderText.
QString EscapedBytes(const QByteArray& bytes);

// The bytes of text in an encoding that holds text (SystemCodePage or Gb18030); empty for Bytes.
QByteArray EncodeReaderText(QStringView text, ReaderTextEncoding encoding);

// How many characters (UTF-16 units, a surrogate pair never split) from the start of text fit in
// maxBytes bytes of the encoding, whole characters only.
qsizetype FittingLength(QStringView text, ReaderTextEncoding encoding, qsizetype maxBytes);

// The bytes of the longest start of text that fits in maxBytes, cut between characters.
QByteArray EncodeReaderTextWithin(QStringView text, ReaderTextEncoding encoding,
                                  qsizetype maxBytes);

// The text without the halves of surrogate pairs that stand alone, which no encoding holds.
QString WithoutLoneSurrogates(QStringView text);

// True when this build can decode and encode GB18030 (Qt with ICU); without it such a text
// counts as bytes.
bool CanUseGb18030();

}  // namespace tarsel
