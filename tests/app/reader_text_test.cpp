// A reader's text between its bytes and what a field shows: which encoding each byte string is
// taken in, the escaped form of bytes that are no text, and cuts that never split a character.
#include "app/reader_text.h"

#include <gmock/gmock.h>

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <initializer_list>

namespace tarsel {
namespace {

QByteArray B(std::initializer_list<unsigned char> bytes) {
    QByteArray out;
    for (const unsigned char byte : bytes) out.append(static_cast<char>(byte));
    return out;
}

// A byte order mark at the start is kept: QString::fromUtf8 would drop it.
QString U(const char* text) {
    return QStringDecoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom)
        .decode(QByteArrayView(text));
}

TEST(ReaderText, ThisBuildDecodesGb18030) {
    // Without it every text a Chinese system set would show as bytes only.
    EXPECT_TRUE(CanUseGb18030());
}

TEST(ReaderText, TakesTheSystemCodePageFirstThenGb18030ElseShowsTheBytesEscaped) {
    struct Case {
        const char* name;
        QByteArray bytes;
        ReaderTextEncoding encoding;
        const char* shown;
    };
    const Case cases[] = {
        {"empty", B({}), ReaderTextEncoding::SystemCodePage, ""},
        {"ascii", B({0x23, 0x0D, 0x0A}), ReaderTextEncoding::SystemCodePage, "#\r\n"},
        {"utf8", B({0xE8, 0xAF, 0xBB, 0xE5, 0x8D, 0xA1}), ReaderTextEncoding::SystemCodePage,
         "读卡"},
        {"gbk", B({0xB6, 0xC1, 0xBF, 0xA8}), ReaderTextEncoding::Gb18030, "读卡"},
        // A byte order mark is a character of the text, kept so the text gives its bytes back.
        {"utf8ByteOrderMark", B({0xEF, 0xBB, 0xBF, 0x41}), ReaderTextEncoding::SystemCodePage,
         "\xEF\xBB\xBF"
         "A"},
        {"gbkWithAscii", B({0x41, 0xD6, 0xD0, 0xCE, 0xC4}), ReaderTextEncoding::Gb18030, "A中文"},
        {"gbEuro", B({0x80}), ReaderTextEncoding::Bytes, "\\x80"},
        {"gb18030FourBytes", B({0x94, 0x39, 0xFC, 0x36}), ReaderTextEncoding::Gb18030,
         "\U0001F600"},
        {"gb18030TwoByteEuro", B({0xA2, 0xE3}), ReaderTextEncoding::Gb18030, "€"},
        {"allFF", B({0xFF, 0xFF, 0xFF}), ReaderTextEncoding::Bytes, "\\xFF\\xFF\\xFF"},
        {"halfACharacter", B({0xB6, 0xC1, 0xBF}), ReaderTextEncoding::Bytes, "\\xB6\\xC1\\xBF"},
        {"badTrailByte", B({0xB6, 0x20}), ReaderTextEncoding::Bytes, "\\xB6 "},
        {"latin1", B({0xE9, 0x74, 0xE9}), ReaderTextEncoding::Bytes, "\\xE9t\\xE9"},
        {"backslashAndControls", B({0x5C, 0x1B, 0x7F, 0xFE}), ReaderTextEncoding::Bytes,
         "\\\\\\x1B\\x7F\\xFE"},
        // UTF-8 that is not well formed (an overlong "/") is no UTF-8 text, but GB18030.
        {"overlongUtf8", B({0xC0, 0xAF}), ReaderTextEncoding::Gb18030, "蜡"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ShownReaderText shown = DecodeReaderText(c.bytes);
        EXPECT_EQ(shown.encoding, c.encoding);
        EXPECT_EQ(shown.text, U(c.shown));
        if (c.encoding != ReaderTextEncoding::Bytes) {
            EXPECT_EQ(EncodeReaderText(shown.text, c.encoding), c.bytes);
        }
    }
}

TEST(ReaderText, EncodingNamesAreThoseShownBesideTheField) {
    EXPECT_EQ(EncodingName(ReaderTextEncoding::SystemCodePage), "UTF-8");
    EXPECT_EQ(EncodingName(ReaderTextEncoding::Gb18030), "GB18030");
    EXPECT_EQ(EncodingName(ReaderTextEncoding::Bytes), "");
    EXPECT_EQ(EncodeReaderText(U("x"), ReaderTextEncoding::Bytes), QByteArray());
}

TEST(ReaderText, ACutWithinALimitNeverSplitsACharacter) {
    struct Case {
        const char* name;
        const char* text;
        ReaderTextEncoding encoding;
        qsizetype maxBytes;
        QByteArray bytes;
        qsizetype length;  // UTF-16 units kept
    };
    const Case cases[] = {
        {"utf8Fits", "读卡", ReaderTextEncoding::SystemCodePage, 6,
         B({0xE8, 0xAF, 0xBB, 0xE5, 0x8D, 0xA1}), 2},
        {"utf8OneShort", "读卡", ReaderTextEncoding::SystemCodePage, 5, B({0xE8, 0xAF, 0xBB}), 1},
        {"gbFits", "读卡x", ReaderTextEncoding::Gb18030, 5, B({0xB6, 0xC1, 0xBF, 0xA8, 0x78}), 3},
        {"gbOneShort", "读卡", ReaderTextEncoding::Gb18030, 3, B({0xB6, 0xC1}), 1},
        {"gbFourByteCharacter", "a\U0001F600", ReaderTextEncoding::Gb18030, 4, B({0x61}), 1},
        {"utf8SurrogatePair", "a\U0001F600", ReaderTextEncoding::SystemCodePage, 4, B({0x61}), 1},
        {"utf8SurrogatePairFits", "a\U0001F600", ReaderTextEncoding::SystemCodePage, 5,
         B({0x61, 0xF0, 0x9F, 0x98, 0x80}), 3},
        {"nothingFits", "读", ReaderTextEncoding::Gb18030, 1, B({}), 0},
        {"zeroLimit", "x", ReaderTextEncoding::SystemCodePage, 0, B({}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EncodeReaderTextWithin(U(c.text), c.encoding, c.maxBytes), c.bytes);
        EXPECT_EQ(FittingLength(U(c.text), c.encoding, c.maxBytes), c.length);
    }
}

TEST(ReaderText, HalvesOfSurrogatePairsStandingAloneAreLeftOut) {
    const QChar high(0xD83D);
    const QChar low(0xDE00);
    struct Case {
        const char* name;
        QString text;
        QString kept;
    };
    const Case cases[] = {
        {"none", U("a读\U0001F600"), U("a读\U0001F600")},
        {"highAlone", QString(high) + u'a', U("a")},
        {"lowAlone", QString(u'a') + low, U("a")},
        {"twoHighsThenALow", QString(high) + high + low, U("\U0001F600")},
        {"lowThenHigh", QString(low) + high, U("")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WithoutLoneSurrogates(c.text), c.kept);
    }
}

}  // namespace
}  // namespace tarsel
