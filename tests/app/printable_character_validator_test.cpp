// The rule of the one-character fields whose character the reader takes as one byte: nothing or
// one printable ASCII character.
#include "app/printable_character_validator.h"

#include <gtest/gtest.h>

#include <QString>

namespace tarsel::test {
namespace {

TEST(PrintableCharacterValidatorTest, TakesNothingOrOnePrintableAsciiCharacter) {
    struct Case {
        QString text;
        QValidator::State expected;
    };
    const Case cases[] = {
        {QString(), QValidator::Acceptable},
        {QStringLiteral(" "), QValidator::Acceptable},  // 0x20, the first printable
        {QStringLiteral("~"), QValidator::Acceptable},  // 0x7E, the last
        {QStringLiteral("%"), QValidator::Acceptable},
        {QStringLiteral("Q"), QValidator::Acceptable},
        {QStringLiteral("\x1f"), QValidator::Invalid},  // below the range
        {QStringLiteral("\x7f"), QValidator::Invalid},  // DEL, above it
        {QStringLiteral("\t"), QValidator::Invalid},
        {QString(QChar(0x00E9)), QValidator::Invalid},                 // é, Latin-1 but not ASCII
        {QString(QChar(0x4E2D)), QValidator::Invalid},                 // 中
        {QString::fromUtf8("\xF0\x9F\x98\x80"), QValidator::Invalid},  // a surrogate pair
        {QStringLiteral("ab"), QValidator::Invalid},  // two characters, however printable
        {QStringLiteral("~x"), QValidator::Invalid},
    };
    const PrintableCharacterValidator validator;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QString text = c.text;
        int position = static_cast<int>(text.size());
        EXPECT_EQ(validator.validate(text, position), c.expected);
        EXPECT_EQ(text, c.text);  // the text is never changed, only judged
    }
}

}  // namespace
}  // namespace tarsel::test
