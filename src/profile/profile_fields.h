#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The one description of a profile document's fields: their names, what JSON value each takes,
// and which bits of which settings block each carries. Loading, writing, comparing, the JSON
// Schema (docs/profile.schema.json) and the field list of docs/tarselctl.md are all made from
// this table, so that none of them can drift from the others.
namespace tarsel {

// A setting whose codes have names in the document. The code is the byte's value under the
// field's mask, as it stands in the block.
struct NamedCode {
    const char* name;
    std::uint8_t code;
    bool onPage = true;  // the settings page's list has an item for it
};

enum class FieldKind {
    SchemaRef,  // "$schema": any text, for editors; loading ignores it
    Version,    // the document's version, kProfileVersion
    Switch,     // true or false: the bits of mask all set, or all clear
    Choice,     // one of choices, by name
    Number,     // a whole number from min to max: the byte
    Character,  // one byte as a text: "" is 0
    EndChar,    // "enter", "tab", "none", or the byte as two hexadecimal digits
    HexByte,    // the byte as two hexadecimal digits
    HexWord,    // two bytes, high first, as four hexadecimal digits
    Text,       // up to maxBytes bytes: the length byte at offset, the bytes at textOffset
    Boundary,   // a filter boundary: {"on", "char"} for a character range, a position for a
                // position range (the way is the field's condition's controller)
};

enum class FieldBlock { None, Msr, IButton };

// The kind of control a settings page shows a field in. The page binds the control named by the
// field's control ID in the way its kind says, so a field of one of these kinds needs no code of
// its own on the page.
enum class ControlKind {
    None,           // not shown on a page
    CheckBox,       // Switch: checked while the bits are set
    List,           // Switch: item 1 while set; Choice: the choices on the page, in order;
                    // Number: the numbers min to max
    CharacterEdit,  // Character: one character, empty for 0
    EndCharList,    // EndChar: Enter, Tab, self-defined, null; the user control holds the
                    // self-defined byte as two hexadecimal digits
    HexEdit,        // HexByte, HexWord: hexadecimal digits
    TextEdit,       // Text
    BoundaryEdit,   // Boundary: a character or a position, as the filter way says
};

// The settings page that shows a block, as messages name it: "the MSR settings page".
const char* PageOfBlock(FieldBlock block);

// A field that stands in the document only while another field (its controller, in the same
// object) holds one of codes.
struct FieldCondition {
    const char* controller;               // path of the controlling field: "msr.filter.way"
    std::span<const std::uint8_t> codes;  // the controller's codes that bring the field in
    const char* controllerWords;          // the controller in words: "the filter way"
    const char* note;                     // for people: "only with the two range ways"
    const char* absentCause;              // loading, when it stands there without them
};

struct ProfileField {
    const char* path;  // "msr.beep.frequency": the groups, then the field's name
    FieldKind kind;
    FieldBlock block = FieldBlock::None;
    std::size_t offset = 0;  // the byte in its block (Text: the length byte; HexWord: the high one)
    std::uint8_t mask = 0xFF;  // Switch and Choice: the bits of the byte the field carries
    std::span<const NamedCode> choices = {};  // Choice
    int min = 0;                              // Number: also the page's first item
    int max = 0xFF;                           // Number: also the page's last item
    std::size_t textOffset = 0;               // Text
    std::size_t maxBytes = 0;                 // Text
    bool asciiOnly = false;                   // Character, Boundary: only 0x00-0x7F
    bool optional = false;                    // may be left out of a document
    bool readFirst = false;                   // read before the other fields of its object
    const FieldCondition* condition = nullptr;
    const char* note = "";  // what people need to know beyond the kind, for the docs and schema
    // How its page shows it: the kind of control, the control's ID (its object name), for an
    // EndCharList the ID of the edit for a self-defined character, and the caption key: the ID
    // of the control whose caption names the field on the page (a label, a group, or the control
    // itself), which is also its key in the page's table of captions or accessible names.
    ControlKind control = ControlKind::None;
    const char* controlId = nullptr;
    const char* userControlId = nullptr;
    const char* captionKey = nullptr;
};

// Rules over several fields of one group, checked once the group has been read.
enum class RuleKind {
    AnySwitchOn,    // at least one of the group's switches is true
    StartBelowEnd,  // the group's "start" is below its "end" (HexByte fields)
};

struct ProfileRule {
    const char* group;  // "msr.decode"
    RuleKind kind;
    const char* field;    // the field a broken rule is reported at
    const char* message;  // loading's words when it is broken
    const char* note;     // for people, in the docs and the schema
};

// Every field, in the order a document lists them.
std::span<const ProfileField> ProfileFields();
std::span<const ProfileRule> ProfileRules();

// The field at path; nullptr when there is none.
const ProfileField* FindProfileField(std::string_view path);

// A member of a group of the document: a field, or a group of fields.
struct ProfileMember {
    std::string name;                         // "beep"
    std::string path;                         // "msr.beep"
    const ProfileField* field = nullptr;      // when the member is a field
    std::vector<const ProfileField*> fields;  // the member's fields: itself, or all below it

    bool Optional() const;
    // The condition its fields stand under, when they all stand under one.
    const FieldCondition* Condition() const;
};

// The members of a group ("msr.beep"; "" for the document itself) in document order; none for
// what is no group.
const std::vector<ProfileMember>& ProfileMembers(const std::string& group);

}  // namespace tarsel
