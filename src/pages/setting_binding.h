#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "profile/profile_fields.h"

class QLineEdit;
class QWidget;

// One way for both settings pages to bind their controls to the description of a settings block
// (profile/profile_fields.h): each field of the block is shown in, and collected from, the control
// its row names, in the way its kind of control says. A page places the controls under their IDs;
// what it adds beyond that are the few hooks below, for the forms that depend on its own state.
namespace tarsel {

// An end character list's items, on both pages: the byte each stands for; the self-defined item
// takes the byte from its edit, as two hexadecimal digits.
enum EndCharItem : int {
    kEndCharEnterItem = 0,
    kEndCharTabItem = 1,
    kEndCharUserItem = 2,
    kEndCharNullItem = 3
};
inline constexpr int kUserEndCharDigits = 2;

// A reader byte shown as text: one Latin-1 character, and nothing for 0 (the byte ends a
// zero-terminated text).
QString ByteAsText(std::uint8_t byte);

// The byte a field's first character stands for, 0 for an empty field. A character the reader
// showed (Latin-1) goes back as the same byte; anything wider as the first byte of its UTF-8 form.
std::uint8_t FirstCharacterByte(const QString& text);

// Whether a control is of the kind that can show a field in the way its description says; a
// field whose control does not fit stays unbound.
bool ControlFits(ControlKind kind, const QWidget* control);

// What a control says about the value it would put into the block.
enum class BindingCheck {
    Complete,
    NoSelection,          // a list without a selection: nothing written
    EndCharNotTwoDigits,  // the self-defined end character is not two digits (its byte written)
    HexLength,            // a two-byte hexadecimal field holds neither 0, 2 nor 4 digits
    BoundaryInvalid,      // a filter boundary that cannot go out as typed
};

struct BindingOutcome {
    BindingCheck check = BindingCheck::Complete;
    const ProfileField* field = nullptr;  // the first field whose check failed
};

// Where the two pages show the same kind of field differently.
struct BindingStyle {
    bool upperCaseHex = true;
    // The self-defined end character's edit (and its label) is hidden and emptied when a block
    // shows another end character; otherwise it keeps what it showed.
    bool endCharEditHiddenUnlessSelfDefined = true;
};

// A page's own forms: a text field (which may stand for the bytes read into it), a filter
// boundary (arranged by the filter way), and what a page does once a field has been shown.
struct BindingHooks {
    std::function<void(const ProfileField&, QLineEdit*, std::span<const std::uint8_t>)> showText;
    std::function<void(const ProfileField&, const QLineEdit*, std::span<std::uint8_t>)> collectText;
    std::function<void(const ProfileField&, QLineEdit*, std::span<const std::uint8_t>)>
        showBoundary;
    // False when the boundary's text cannot go out as typed.
    std::function<bool(const ProfileField&, const QLineEdit*, std::span<std::uint8_t>)>
        collectBoundary;
    std::function<void(const ProfileField&, std::span<const std::uint8_t>)> shown;
};

class BlockBinder {
  public:
    // Binds every field of block to the control of page that has its control ID. A number
    // list still empty gets its items, min to max.
    BlockBinder(QWidget* page, FieldBlock block, BindingStyle style, BindingHooks hooks);

    // Shows the fields whose byte lies in [first, end), in the description's order, without
    // running a handler.
    void Show(std::span<const std::uint8_t> bytes, std::size_t first, std::size_t end) const;
    // Puts those fields' values into bytes, whose [first, end) is cleared first, and tells the
    // first check that failed. Every field is collected, also after one has failed.
    BindingOutcome Collect(std::span<std::uint8_t> bytes, std::size_t first, std::size_t end) const;

    // The control that shows field; null for a field of another block.
    QWidget* Control(const ProfileField& field) const;

  private:
    struct Bound {
        const ProfileField* field;
        QWidget* control;
        QLineEdit* userEdit;  // EndCharList: the self-defined character
    };

    void ShowField(const Bound& bound, std::span<const std::uint8_t> bytes) const;
    BindingCheck CollectField(const Bound& bound, std::span<std::uint8_t> bytes) const;
    void ShowEndChar(const Bound& bound, std::uint8_t byte) const;
    BindingCheck CollectEndChar(const Bound& bound, std::uint8_t& byte) const;
    void ShowHex(const Bound& bound, std::span<const std::uint8_t> bytes) const;
    BindingCheck CollectHex(const Bound& bound, std::span<std::uint8_t> bytes) const;
    QString HexText(unsigned value, int digits) const;

    QWidget* page_;
    BindingStyle style_;
    BindingHooks hooks_;
    std::vector<Bound> bound_;
};

}  // namespace tarsel
