#include "sim/panel/settings_description.h"

#include <QStringList>
#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <string_view>

#include "profile/profile.h"
#include "profile/profile_fields.h"
#include "sim/panel/sim_panel_texts.h"

namespace tarsel::sim {
namespace {

QString Pick(const LocalizedText& text, UiLanguage language) {
    return QString::fromUtf8(text.In(language));
}

QString Hex(std::span<const std::uint8_t> bytes) {
    QString text;
    for (const std::uint8_t byte : bytes)
        text += QStringLiteral("%1 ").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
    return text.trimmed();
}

QString Printable(std::span<const std::uint8_t> bytes, std::size_t length) {
    QString text;
    for (std::size_t i = 0; i < std::min(length, bytes.size()); ++i) {
        const char c = static_cast<char>(bytes[i]);
        text += (c >= 0x20 && c < 0x7F) ? QChar(c) : QChar('.');
    }
    return text;
}

// End characters by the names the main window's lists give them.
constexpr std::uint8_t kEndCharNone = 0x00;
constexpr std::uint8_t kEndCharEnter = 0x58;  // HID usage of Keypad Enter
constexpr std::uint8_t kEndCharTab = 0x2B;    // HID usage of Tab

QString EndCharName(std::uint8_t endChar) {
    switch (endChar) {
        case kEndCharNone:
            return QStringLiteral("null");
        case kEndCharEnter:
            return QStringLiteral("Enter");
        case kEndCharTab:
            return QStringLiteral("Tab");
        default:
            return QStringLiteral("0x") +
                   QStringLiteral("%1").arg(endChar, 2, 16, QLatin1Char('0')).toUpper();
    }
}

// How a value stands in a line of the description.
enum class Form {
    Word,        // a choice by the window's word for it
    Characters,  // the group's characters: one blank within a subgroup, two between subgroups
    ByteHex,     // the whole byte the field is in, as two hexadecimal digits
    Number,      // the field's byte in decimal
    EndChar,     // the end character by the name the main window's lists give it
    WordHex,     // two bytes as four hexadecimal digits
    Text,        // the text's printable characters, as many as its length byte says
};

struct Slot {
    const char* path;  // a field, or for Characters a group
    Form form;
};

struct Line {
    const LocalizedText* text;
    std::array<Slot, 6> parts;
    std::size_t count;
};

// The window's words for choices, by field and choice name.
struct ChoiceWord {
    const char* path;
    const char* choice;
    const LocalizedText* word;
};
constexpr std::array<ChoiceWord, 12> kChoiceWords = {{
    {"msr.interface", "keyboard", &panel_texts::kHidKeyboard},
    {"msr.interface", "hid-custom", &panel_texts::kHidCustom},
    {"msr.interface", "mode-2", &panel_texts::kMode2},
    {"msr.interface", "mode-3", &panel_texts::kMode3},
    {"msr.dataFormat", "ascii", &panel_texts::kAscii},
    {"msr.dataFormat", "binary", &panel_texts::kBinary},
    {"msr.readMode", "auto", &panel_texts::kAutomatic},
    {"msr.readMode", "command", &panel_texts::kCommand},
    {"ibutton.interface", "keyboard", &panel_texts::kKeyboard},
    {"ibutton.interface", "hid-custom", &panel_texts::kHidCustom},
    {"ibutton.numberFormat", "hex", &panel_texts::kHex},
    {"ibutton.numberFormat", "decimal", &panel_texts::kDecimal},
}};

constexpr std::array<Line, 3> kMsrLines = {{
    {&panel_texts::kMsrInterface,
     {{{"msr.interface", Form::Word},
       {"msr.dataFormat", Form::Word},
       {"msr.readMode", Form::Word}}},
     3},
    {&panel_texts::kMsrSentinels,
     {{{"msr.tracks", Form::Characters},
       {"msr.tracks.track1.output", Form::ByteHex},
       {"msr.endChar", Form::EndChar}}},
     3},
    {&panel_texts::kMsrBeep,
     {{{"msr.beep.onGoodRead", Form::ByteHex},
       {"msr.beep.frequency", Form::Number},
       {"msr.speed", Form::Number},
       {"msr.decode.iso", Form::ByteHex},
       {"msr.filter.way", Form::Number},
       {"msr.deviceId", Form::WordHex}}},
     6},
}};
constexpr std::array<Line, 2> kIButtonLines = {{
    {&panel_texts::kIButtonMode,
     {{{"ibutton.interface", Form::Word},
       {"ibutton.numberFormat", Form::Word},
       {"ibutton.beep", Form::ByteHex},
       {"ibutton.endChar", Form::EndChar},
       {"ibutton.filter.start", Form::ByteHex},
       {"ibutton.filter.end", Form::ByteHex}}},
     6},
    {&panel_texts::kIButtonTexts,
     {{{"ibutton.withdraw", Form::Text},
       {"ibutton.prefix", Form::Text},
       {"ibutton.suffix", Form::Text}}},
     3},
}};

QString ByteHex(std::uint8_t byte) {
    return QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0'));
}

QString ChoiceWordOf(const ProfileField& field, std::span<const std::uint8_t> bytes,
                     UiLanguage language) {
    const auto code = static_cast<std::uint8_t>(bytes[field.offset] & field.mask);
    for (const NamedCode& choice : field.choices) {
        if (choice.code != code) continue;
        for (const ChoiceWord& word : kChoiceWords) {
            if (std::string_view(word.path) == field.path &&
                std::string_view(word.choice) == choice.name) {
                return Pick(*word.word, language);
            }
        }
    }
    return QString::number(code);
}

// A group's characters, each as the character of its byte.
QString Characters(const std::string& group, std::span<const std::uint8_t> bytes) {
    QStringList subgroups;
    for (const ProfileMember& member : ProfileMembers(group)) {
        QStringList characters;
        for (const ProfileField* field : member.fields) {
            if (field->kind == FieldKind::Character) characters << QChar(bytes[field->offset]);
        }
        if (!characters.isEmpty()) subgroups << characters.join(u' ');
    }
    return subgroups.join(QStringLiteral("  "));
}

QString SlotValue(const Slot& slot, std::span<const std::uint8_t> bytes, UiLanguage language) {
    if (slot.form == Form::Characters) return Characters(slot.path, bytes);
    const ProfileField& field = *FindProfileField(slot.path);
    const std::uint8_t byte = bytes[field.offset];
    switch (slot.form) {
        case Form::Word:
            return ChoiceWordOf(field, bytes, language);
        case Form::ByteHex:
            return ByteHex(byte);
        case Form::Number:
            return QString::number(byte);
        case Form::EndChar:
            return EndCharName(byte);
        case Form::WordHex:
            return (ByteHex(byte) + ByteHex(bytes[field.offset + 1])).toUpper();
        case Form::Text:
            return Printable(bytes.subspan(field.textOffset, field.maxBytes), byte);
        case Form::Characters:
            break;
    }
    return QString();
}

// The text with %1, %2, ... replaced in one pass, so that a value can hold a '%' of its own.
QString Fill(const QString& text, const QStringList& values) {
    QString filled;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype slot = i + 1 < text.size() ? text.at(i + 1).digitValue() - 1 : -1;
        if (text.at(i) == u'%' && slot >= 0 && slot < values.size()) {
            filled += values.at(slot);
            ++i;
        } else {
            filled += text.at(i);
        }
    }
    return filled;
}

// Settings the window leaves out on purpose, by the start of their names: it names the filter way
// only, not its boundaries.
constexpr std::array<std::string_view, 1> kLeftOut = {"msr.filter.track"};

// Whether a line shows the field (or leaves it out on purpose): by name, as part of its whole
// byte, or as one of a group's characters.
bool Shown(const ProfileField& field, std::span<const Line> lines) {
    const std::string_view path = field.path;
    for (const std::string_view start : kLeftOut) {
        if (path.substr(0, start.size()) == start) return true;
    }
    for (const Line& line : lines) {
        for (std::size_t i = 0; i < line.count; ++i) {
            const Slot& slot = line.parts[i];
            const std::string_view group = slot.path;
            if (path == group) return true;
            if (slot.form == Form::ByteHex && FindProfileField(slot.path)->offset == field.offset) {
                return true;
            }
            if (slot.form == Form::Characters && field.kind == FieldKind::Character &&
                path.substr(0, group.size() + 1) == std::string(group) + '.') {
                return true;
            }
        }
    }
    return false;
}

// A setting none of the lines shows, by its name and value in a profile document.
QString OtherSettings(FieldBlock block, const Bytes& bytes, std::span<const Line> lines,
                      UiLanguage language) {
    Profile profile;
    if (block == FieldBlock::Msr) {
        profile.msr = MsrParamBlock::FromBytes(bytes);
    } else {
        profile.ibutton = IButtonParamBlock::FromBytes(bytes);
    }
    QString text;
    for (const ProfileField& field : ProfileFields()) {
        if (field.block != block || Shown(field, lines)) continue;
        const QString value = QString::fromStdString(FieldValueText(profile, field));
        if (value.isEmpty()) continue;
        text += Fill(Pick(panel_texts::kOtherSetting, language),
                     {QString::fromLatin1(field.path), value}) +
                u'\n';
    }
    return text;
}

QString DescribeBlock(const LocalizedText& heading, FieldBlock block, const Bytes& bytes,
                      std::span<const Line> lines, UiLanguage language) {
    QString text = Pick(heading, language).arg(Hex(bytes)) + u'\n';
    for (const Line& line : lines) {
        QStringList values;
        for (std::size_t i = 0; i < line.count; ++i) {
            values << SlotValue(line.parts[i], bytes, language);
        }
        text += Fill(Pick(*line.text, language), values) + u'\n';
    }
    return text + OtherSettings(block, bytes, lines, language);
}

}  // namespace

QString DescribeMsr(const MsrSettings& msr, UiLanguage language) {
    return DescribeBlock(panel_texts::kMsrBlock, FieldBlock::Msr, msr.ToBlock(), kMsrLines,
                         language);
}

QString DescribeIButton(const IButtonSettings& ibutton, UiLanguage language) {
    return DescribeBlock(panel_texts::kIButtonBlock, FieldBlock::IButton, ibutton.ToBlock(),
                         kIButtonLines, language);
}

}  // namespace tarsel::sim
