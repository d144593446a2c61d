#include "pages/setting_binding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "app/controls.h"
#include "app/hex_entry.h"
#include "protocol/msr_commands.h"

namespace tarsel {

namespace {

// The byte each end character item stands for (the self-defined one has none of its own).
constexpr std::array<std::uint8_t, 4> kEndCharOfItem = {END_CHAR_ENTER, END_CHAR_TAB, 0,
                                                        END_CHAR_NONE};

// The codes a choice list offers, in the order of its items.
std::vector<std::uint8_t> ItemCodes(const ProfileField& field) {
    std::vector<std::uint8_t> codes;
    for (const NamedCode& choice : field.choices) {
        if (choice.onPage) codes.push_back(choice.code);
    }
    return codes;
}

void SetBits(const ProfileField& field, std::uint8_t& byte, std::uint8_t code) {
    byte = static_cast<std::uint8_t>((byte & ~field.mask) | (code & field.mask));
}

// A list's item for the field's value; -1 (no selection) for a value without an item.
int ItemOf(const ProfileField& field, std::uint8_t byte) {
    const auto code = static_cast<std::uint8_t>(byte & field.mask);
    switch (field.kind) {
        case FieldKind::Switch:
            return code == field.mask ? 1 : 0;
        case FieldKind::Number:
            return code >= field.min && code <= field.max ? code - field.min : -1;
        default: {
            const std::vector<std::uint8_t> codes = ItemCodes(field);
            const auto item = std::find(codes.begin(), codes.end(), code);
            return item == codes.end() ? -1 : static_cast<int>(item - codes.begin());
        }
    }
}

// The value of a list's selected item under the field's mask; nullopt without a selection.
std::optional<std::uint8_t> CodeOfItem(const ProfileField& field, int item) {
    if (field.kind == FieldKind::Switch) return item > 0 ? field.mask : std::uint8_t{0};
    if (item < 0) return std::nullopt;
    if (field.kind == FieldKind::Number) return static_cast<std::uint8_t>(field.min + item);
    const std::vector<std::uint8_t> codes = ItemCodes(field);
    if (static_cast<std::size_t>(item) >= codes.size()) return std::nullopt;
    return codes[static_cast<std::size_t>(item)];
}

// The label that names a control, if it has one.
QLabel* BuddyLabel(const QWidget* page, const QWidget* control) {
    for (QLabel* label : page->findChildren<QLabel*>()) {
        if (label->buddy() == control) return label;
    }
    return nullptr;
}

// A number list holds every number its setting takes, often hundreds: added in one go.
void FillWithNumbers(QComboBox* list, int first, int last) {
    QStringList numbers;
    numbers.reserve(last - first + 1);
    for (int number = first; number <= last; ++number) numbers << QString::number(number);
    list->addItems(numbers);
}

}  // namespace

QString ByteAsText(std::uint8_t byte) {
    return byte == 0 ? QString() : QString(QChar::fromLatin1(static_cast<char>(byte)));
}

std::uint8_t FirstCharacterByte(const QString& text) {
    if (text.isEmpty()) return 0;
    const QChar first = text.at(0);
    if (first.unicode() <= 0xFF) return static_cast<std::uint8_t>(first.unicode());
    return static_cast<std::uint8_t>(QString(first).toUtf8().at(0));
}

bool ControlFits(ControlKind kind, const QWidget* control) {
    switch (kind) {
        case ControlKind::CheckBox:
            return qobject_cast<const QCheckBox*>(control) != nullptr;
        case ControlKind::List:
        case ControlKind::EndCharList:
            return qobject_cast<const QComboBox*>(control) != nullptr;
        case ControlKind::CharacterEdit:
        case ControlKind::HexEdit:
        case ControlKind::TextEdit:
        case ControlKind::BoundaryEdit:
            return qobject_cast<const QLineEdit*>(control) != nullptr;
        case ControlKind::None:
            break;
    }
    return false;
}

BlockBinder::BlockBinder(QWidget* page, FieldBlock block, BindingStyle style, BindingHooks hooks)
    : page_(page), style_(style), hooks_(std::move(hooks)) {
    for (const ProfileField& field : ProfileFields()) {
        if (field.block != block || field.control == ControlKind::None) continue;
        Bound bound{&field, FindControl(page, QString::fromLatin1(field.controlId)), nullptr};
        if (field.userControlId != nullptr) {
            bound.userEdit =
                FindControlAs<QLineEdit>(page, QString::fromLatin1(field.userControlId));
        }
        // A field the page does not place stays unbound, which the description's test reports.
        const bool needsUserEdit = field.control == ControlKind::EndCharList;
        if (!ControlFits(field.control, bound.control) ||
            (needsUserEdit && bound.userEdit == nullptr)) {
            continue;
        }
        auto* list = qobject_cast<QComboBox*>(bound.control);
        if (field.kind == FieldKind::Number && list != nullptr && list->count() == 0) {
            FillWithNumbers(list, field.min, field.max);
        }
        bound_.push_back(bound);
    }
}

QWidget* BlockBinder::Control(const ProfileField& field) const {
    for (const Bound& bound : bound_) {
        if (bound.field == &field) return bound.control;
    }
    return nullptr;
}

void BlockBinder::Show(std::span<const std::uint8_t> bytes, std::size_t first,
                       std::size_t end) const {
    for (const Bound& bound : bound_) {
        if (bound.field->offset < first || bound.field->offset >= end) continue;
        ShowField(bound, bytes);
        if (hooks_.shown) hooks_.shown(*bound.field, bytes);
    }
}

BindingOutcome BlockBinder::Collect(std::span<std::uint8_t> bytes, std::size_t first,
                                    std::size_t end) const {
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(first),
              bytes.begin() + static_cast<std::ptrdiff_t>(end), std::uint8_t{0});
    BindingOutcome outcome;
    for (const Bound& bound : bound_) {
        if (bound.field->offset < first || bound.field->offset >= end) continue;
        const BindingCheck check = CollectField(bound, bytes);
        if (check != BindingCheck::Complete && outcome.check == BindingCheck::Complete) {
            outcome = {check, bound.field};
        }
    }
    return outcome;
}

void BlockBinder::ShowField(const Bound& bound, std::span<const std::uint8_t> bytes) const {
    const ProfileField& field = *bound.field;
    const std::uint8_t byte = bytes[field.offset];
    switch (field.control) {
        case ControlKind::CheckBox:
            CheckQuietly(qobject_cast<QCheckBox*>(bound.control),
                         (byte & field.mask) == field.mask);
            break;
        case ControlKind::List:
            SelectQuietly(qobject_cast<QComboBox*>(bound.control), ItemOf(field, byte));
            break;
        case ControlKind::CharacterEdit:
            // Shown as the reader holds it, printable or not.
            qobject_cast<QLineEdit*>(bound.control)->setText(ByteAsText(byte));
            break;
        case ControlKind::EndCharList:
            ShowEndChar(bound, byte);
            break;
        case ControlKind::HexEdit:
            ShowHex(bound, bytes);
            break;
        case ControlKind::TextEdit:
            if (hooks_.showText)
                hooks_.showText(field, qobject_cast<QLineEdit*>(bound.control), bytes);
            break;
        case ControlKind::BoundaryEdit:
            if (hooks_.showBoundary) {
                hooks_.showBoundary(field, qobject_cast<QLineEdit*>(bound.control), bytes);
            }
            break;
        case ControlKind::None:
            break;
    }
}

BindingCheck BlockBinder::CollectField(const Bound& bound, std::span<std::uint8_t> bytes) const {
    const ProfileField& field = *bound.field;
    std::uint8_t& byte = bytes[field.offset];
    switch (field.control) {
        case ControlKind::CheckBox:
            if (qobject_cast<const QCheckBox*>(bound.control)->isChecked()) byte |= field.mask;
            break;
        case ControlKind::List: {
            const auto code =
                CodeOfItem(field, qobject_cast<const QComboBox*>(bound.control)->currentIndex());
            if (!code) return BindingCheck::NoSelection;
            SetBits(field, byte, *code);
            break;
        }
        case ControlKind::CharacterEdit:
            byte = FirstCharacterByte(qobject_cast<const QLineEdit*>(bound.control)->text());
            break;
        case ControlKind::EndCharList:
            return CollectEndChar(bound, byte);
        case ControlKind::HexEdit:
            return CollectHex(bound, bytes);
        case ControlKind::TextEdit:
            if (hooks_.collectText) {
                hooks_.collectText(field, qobject_cast<const QLineEdit*>(bound.control), bytes);
            }
            break;
        case ControlKind::BoundaryEdit:
            if (hooks_.collectBoundary &&
                !hooks_.collectBoundary(field, qobject_cast<const QLineEdit*>(bound.control),
                                        bytes)) {
                return BindingCheck::BoundaryInvalid;
            }
            break;
        case ControlKind::None:
            break;
    }
    return BindingCheck::Complete;
}

void BlockBinder::ShowEndChar(const Bound& bound, std::uint8_t byte) const {
    auto* list = qobject_cast<QComboBox*>(bound.control);
    // Any byte that is not one of the fixed items is a self-defined end character.
    int item = kEndCharUserItem;
    for (int i = 0; i < static_cast<int>(kEndCharOfItem.size()); ++i) {
        if (i != kEndCharUserItem && kEndCharOfItem[static_cast<std::size_t>(i)] == byte) item = i;
    }
    SelectQuietly(list, item);
    QLabel* label = BuddyLabel(page_, bound.userEdit);
    const bool selfDefined = item == kEndCharUserItem;
    if (selfDefined || style_.endCharEditHiddenUnlessSelfDefined) {
        if (label != nullptr) label->setVisible(selfDefined);
        bound.userEdit->setVisible(selfDefined);
        bound.userEdit->setText(selfDefined ? HexText(byte, 2) : QString());
    }
}

BindingCheck BlockBinder::CollectEndChar(const Bound& bound, std::uint8_t& byte) const {
    const int item = qobject_cast<const QComboBox*>(bound.control)->currentIndex();
    if (item < 0) return BindingCheck::NoSelection;
    if (item != kEndCharUserItem) {
        byte = static_cast<std::size_t>(item) < kEndCharOfItem.size()
                   ? kEndCharOfItem[static_cast<std::size_t>(item)]
                   : END_CHAR_NONE;
        return BindingCheck::Complete;
    }
    const QString text = bound.userEdit->text();
    byte = HexFieldToByte(text);
    return text.size() == kUserEndCharDigits ? BindingCheck::Complete
                                             : BindingCheck::EndCharNotTwoDigits;
}

QString BlockBinder::HexText(unsigned value, int digits) const {
    const QString text = QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0'));
    return style_.upperCaseHex ? text.toUpper() : text;
}

void BlockBinder::ShowHex(const Bound& bound, std::span<const std::uint8_t> bytes) const {
    const ProfileField& field = *bound.field;
    const bool word = field.kind == FieldKind::HexWord;
    const unsigned value =
        word ? (bytes[field.offset] << 8 | bytes[field.offset + 1]) : bytes[field.offset];
    qobject_cast<QLineEdit*>(bound.control)->setText(HexText(value, word ? 4 : 2));
}

BindingCheck BlockBinder::CollectHex(const Bound& bound, std::span<std::uint8_t> bytes) const {
    const ProfileField& field = *bound.field;
    const QString text = qobject_cast<const QLineEdit*>(bound.control)->text();
    if (field.kind == FieldKind::HexByte) {
        bytes[field.offset] = HexFieldToByte(text);
        return BindingCheck::Complete;
    }
    // One or three digits have no reading as a byte or two; two are the low byte.
    if (text.size() == 2) {
        bytes[field.offset + 1] = HexFieldToByte(text);
    } else if (text.size() == 4) {
        bytes[field.offset] = HexFieldToByte(text.left(2));
        bytes[field.offset + 1] = HexFieldToByte(text.mid(2));
    } else if (!text.isEmpty()) {
        return BindingCheck::HexLength;
    }
    return BindingCheck::Complete;
}

}  // namespace tarsel
