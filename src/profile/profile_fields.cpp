/*
 * Holds the constant table that says, for each profile field, its path, its kind, which bytes and
 * bits of a settings block carry it and which control of a settings page shows it, with a second
 * table of rules that span several fields. Callers walk the rows, look one up by its dotted path,
 * or ask for the members of a group. The groups have no rows of their own: they are worked out
 * from the dots in the paths on the first call of ProfileMembers and then kept. Members point into
 * the table, which lives as long as the program, and follow its row order.
 */
#include "profile/profile_fields.h"

#include <algorithm>
#include <array>
#include <map>
#include <string_view>

#include "protocol/ibutton_commands.h"
#include "protocol/msr_commands.h"

namespace tarsel {
namespace {

// A code is the value under its row's mask. The row for msr.interface shares its byte with the
// data format and the read mode, and INTERFACE_MODE_MASK keeps the three apart.
constexpr std::array<NamedCode, 4> kMsrInterfaces = {{
    {"keyboard", INTERFACE_HID_KEYBOARD},
    {"hid-custom", INTERFACE_HID_CUSTOM},
    // The reader takes two more codes that the settings page does not offer; they pass through.
    {"mode-2", 2, false},
    {"mode-3", 3, false},
}};
// The second code is the bit itself as it stands in the byte, not 1: the row's mask is the same
// constant, so masking the byte gives one of these two codes directly. The other two-way choices
// are built alike.
constexpr std::array<NamedCode, 2> kDataFormats = {{{"ascii", 0}, {"binary", INTERFACE_BINARY}}};
constexpr std::array<NamedCode, 2> kReadModes = {
    {{"auto", 0}, {"command", INTERFACE_COMMAND_READ}}};
// The last two codes are repeated in kRangeWays, which decides when boundaries belong in the
// document. A new way that works with boundaries has to be entered in both lists.
constexpr std::array<NamedCode, 4> kFilterWays = {{
    {"none", FILTER_NONE},
    {"card-number", FILTER_CARD_NUMBER},
    {"char-range", FILTER_CHARACTER_RANGE},
    {"position-range", FILTER_POSITION_RANGE},
}};
// These codes and those of kNumberFormats are separate bits of one byte, at I::kModeOffset, so
// setting one field must leave the other's bit as it is.
constexpr std::array<NamedCode, 2> kIButtonInterfaces = {
    {{"keyboard", 0}, {"hid-custom", IBTN_MODE_HID_CUSTOM}}};
constexpr std::array<NamedCode, 2> kNumberFormats = {{{"hex", 0}, {"decimal", IBTN_MODE_DECIMAL}}};

constexpr std::array<std::uint8_t, 2> kRangeWays = {FILTER_CHARACTER_RANGE, FILTER_POSITION_RANGE};
// The boundary rows all refer to this one object by address, and ProfileMember::Condition compares
// addresses. A second object with the same words would count as a different condition. The path in
// it has to be that of the row for the filter way, which is marked to be read first.
constexpr FieldCondition kWithRangeWay = {"msr.filter.way", kRangeWays, "the filter way",
                                          "only with the two range ways",
                                          "has no boundaries; remove it"};

using M = MsrParamBlock;
// Short names for the table's rows. Boundary and Text are spelled out instead in the one helper
// function that sets each.
constexpr FieldKind kSchemaRef = FieldKind::SchemaRef;
constexpr FieldKind kVersion = FieldKind::Version;
constexpr FieldKind kSwitch = FieldKind::Switch;
constexpr FieldKind kChoice = FieldKind::Choice;
constexpr FieldKind kNumber = FieldKind::Number;
constexpr FieldKind kCharacter = FieldKind::Character;
constexpr FieldKind kEndChar = FieldKind::EndChar;
constexpr FieldKind kHexByte = FieldKind::HexByte;
constexpr FieldKind kHexWord = FieldKind::HexWord;
using I = IButtonParamBlock;
constexpr FieldBlock kMsr = FieldBlock::Msr;
constexpr FieldBlock kIButton = FieldBlock::IButton;

constexpr ControlKind kCheckBox = ControlKind::CheckBox;
constexpr ControlKind kList = ControlKind::List;
constexpr ControlKind kHexEdit = ControlKind::HexEdit;

// A field of the MSR tracks group: its own control, captioned by its track's row.
constexpr ProfileField Track(const char* path, FieldKind kind, std::size_t offset,
                             std::uint8_t mask, const char* controlId, const char* captionKey) {
    // The control follows from the kind: a switch gets a check box, and whatever else is passed
    // gets a character edit. Switches pass one bit of the shared track mask byte, while sentinels
    // pass 0xFF and take a whole byte each.
    return {.path = path,
            .kind = kind,
            .block = kMsr,
            .offset = offset,
            .mask = mask,
            .control = kind == kSwitch ? kCheckBox : ControlKind::CharacterEdit,
            .controlId = controlId,
            .captionKey = captionKey};
}

// One end of a track's range, a single byte. The six lie in a row from kFilterBytesOffset, start
// before end: track n starts at 2 * (n - 1), so track 2 has +2 and +3.
constexpr ProfileField Boundary(const char* path, std::size_t offset, const char* controlId,
                                const char* captionKey) {
    return {.path = path,
            .kind = FieldKind::Boundary,
            .block = kMsr,
            .offset = offset,
            .asciiOnly = true,
            .condition = &kWithRangeWay,
            .control = ControlKind::BoundaryEdit,
            .controlId = controlId,
            .captionKey = captionKey};
}

// A text takes two places in the block: offset is that of its length byte and textOffset that of
// its first character. Code that reads a Text row through offset alone gets the count, not the
// text.
constexpr ProfileField IButtonText(const char* path, std::size_t lengthOffset,
                                   std::size_t textOffset, const char* controlId,
                                   const char* captionKey) {
    return {.path = path,
            .kind = FieldKind::Text,
            .block = kIButton,
            .offset = lengthOffset,
            .textOffset = textOffset,
            .maxBytes = kIButtonTextMax,
            .control = ControlKind::TextEdit,
            .controlId = controlId,
            .captionKey = captionKey};
}

// In document order. One row per field, so that the table reads as one. The control IDs are the
// settings pages' (com_dlg_controls.h, ibtn_dlg.cpp); tests/pages/setting_description_test.cpp
// finds each on its page.
// clang-format off
constexpr std::array kFields = std::to_array<ProfileField>({
    {.path = "$schema", .kind = kSchemaRef, .optional = true,
     .note = "optional, and ignored when loading: where editors find the schema of this document "
             "(docs/profile.schema.json)"},
    // The version goes first, so that a newer document is refused as such and not for fields
    // this program does not know yet.
    {.path = "version", .kind = kVersion, .readFirst = true},

    {.path = "msr.interface", .kind = kChoice, .block = kMsr, .offset = M::kInterfaceByteOffset,
     .mask = INTERFACE_MODE_MASK, .choices = kMsrInterfaces,
     .note = "\"mode-2\" and \"mode-3\" are codes the reader takes but the settings page "
             "does not offer",
     .control = kList, .controlId = "1006", .captionKey = "1031"},
    {.path = "msr.dataFormat", .kind = kChoice, .block = kMsr, .offset = M::kInterfaceByteOffset,
     .mask = INTERFACE_BINARY, .choices = kDataFormats,
     .control = kList, .controlId = "1007", .captionKey = "1032"},
    {.path = "msr.readMode", .kind = kChoice, .block = kMsr, .offset = M::kInterfaceByteOffset,
     .mask = INTERFACE_COMMAND_READ, .choices = kReadModes,
     .control = kList, .controlId = "1014", .captionKey = "1033"},
    Track("msr.tracks.track1.output", kSwitch, M::kTrackMaskOffset, TRACK_OUT_1, "1015", "1015"),
    Track("msr.tracks.track1.startSentinel", kCharacter, M::kT1StartSentinelOffset, 0xFF, "1008",
          "1034"),
    Track("msr.tracks.track1.endSentinel", kCharacter, M::kT1EndSentinelOffset, 0xFF, "1009",
          "1034"),
    Track("msr.tracks.track2.output", kSwitch, M::kTrackMaskOffset, TRACK_OUT_2, "1016", "1016"),
    Track("msr.tracks.track2.startSentinel", kCharacter, M::kT2StartSentinelOffset, 0xFF, "1010",
          "1035"),
    Track("msr.tracks.track2.endSentinel", kCharacter, M::kT2EndSentinelOffset, 0xFF, "1011",
          "1035"),
    Track("msr.tracks.track3.output", kSwitch, M::kTrackMaskOffset, TRACK_OUT_3, "1017", "1017"),
    Track("msr.tracks.track3.startSentinel", kCharacter, M::kT3StartSentinelOffset, 0xFF, "1012",
          "1036"),
    Track("msr.tracks.track3.endSentinel", kCharacter, M::kT3EndSentinelOffset, 0xFF, "1013",
          "1036"),
    {.path = "msr.endChar", .kind = kEndChar, .block = kMsr, .offset = M::kEndCharOffset,
     .control = ControlKind::EndCharList, .controlId = "1018", .userControlId = "1019",
     .captionKey = "1039"},
    {.path = "msr.beep.onGoodRead", .kind = kSwitch, .block = kMsr, .offset = M::kBeepFlagsOffset,
     .mask = BEEP_ON_GOOD, .control = kCheckBox, .controlId = "1051", .captionKey = "1051"},
    {.path = "msr.beep.onBadRead", .kind = kSwitch, .block = kMsr, .offset = M::kBeepFlagsOffset,
     .mask = BEEP_ON_BAD, .control = kCheckBox, .controlId = "1052", .captionKey = "1052"},
    {.path = "msr.beep.frequency", .kind = kNumber, .block = kMsr,
     .offset = M::kBeepFrequencyOffset,
     .min = BEEP_FREQUENCY_MIN, .control = kList, .controlId = "1144", .captionKey = "1154"},
    {.path = "msr.speed", .kind = kNumber, .block = kMsr, .offset = M::kSpeedIndexOffset,
     .control = kList, .controlId = "1024", .captionKey = "1044"},
    {.path = "msr.decode.iso", .kind = kSwitch, .block = kMsr, .offset = M::kDecodeMaskOffset,
     .mask = DECODE_ISO, .control = kCheckBox, .controlId = "1150", .captionKey = "1150"},
    {.path = "msr.decode.aamva", .kind = kSwitch, .block = kMsr, .offset = M::kDecodeMaskOffset,
     .mask = DECODE_AAMVA, .control = kCheckBox, .controlId = "1146", .captionKey = "1146"},
    {.path = "msr.decode.cadmv", .kind = kSwitch, .block = kMsr, .offset = M::kDecodeMaskOffset,
     .mask = DECODE_CADMV, .control = kCheckBox, .controlId = "1151", .captionKey = "1151"},
    {.path = "msr.decode.raw", .kind = kSwitch, .block = kMsr, .offset = M::kDecodeMaskOffset,
     .mask = DECODE_RAW, .control = kCheckBox, .controlId = "1152", .captionKey = "1152"},
    {.path = "msr.decode.jis2", .kind = kSwitch, .block = kMsr, .offset = M::kDecodeMaskOffset,
     .mask = DECODE_JIS2, .control = kCheckBox, .controlId = "1153", .captionKey = "1153"},
    // The way decides whether the boundaries stand in the document, so it is read before them.
    {.path = "msr.filter.way", .kind = kChoice, .block = kMsr, .offset = M::kFilterModeOffset,
     .choices = kFilterWays, .readFirst = true,
     .control = kList, .controlId = "1058", .captionKey = "1063"},
    Boundary("msr.filter.track1.start", M::kFilterBytesOffset + 0, "1060", "1066"),
    Boundary("msr.filter.track1.end", M::kFilterBytesOffset + 1, "1062", "1067"),
    Boundary("msr.filter.track2.start", M::kFilterBytesOffset + 2, "1061", "1070"),
    Boundary("msr.filter.track2.end", M::kFilterBytesOffset + 3, "1072", "1073"),
    Boundary("msr.filter.track3.start", M::kFilterBytesOffset + 4, "1075", "1079"),
    Boundary("msr.filter.track3.end", M::kFilterBytesOffset + 5, "1081", "1082"),
    {.path = "msr.deviceId", .kind = kHexWord, .block = kMsr, .offset = M::kDeviceIdOffset,
     .control = kHexEdit, .controlId = "1148", .captionKey = "1025"},

    // The iButton page's lists carry no caption of their own: their accessible names are keyed
    // by the list's ID.
    {.path = "ibutton.interface", .kind = kChoice, .block = kIButton, .offset = I::kModeOffset,
     .mask = IBTN_MODE_HID_CUSTOM, .choices = kIButtonInterfaces,
     .control = kList, .controlId = "1175", .captionKey = "1175"},
    {.path = "ibutton.numberFormat", .kind = kChoice, .block = kIButton, .offset = I::kModeOffset,
     .mask = IBTN_MODE_DECIMAL, .choices = kNumberFormats, .note = "\"decimal\": ten digits",
     .control = kList, .controlId = "1176", .captionKey = "1176"},
    {.path = "ibutton.beep", .kind = kSwitch, .block = kIButton, .offset = I::kEnableOffset,
     .mask = IBTN_ENABLE_BEEP, .control = kList, .controlId = "1179", .captionKey = "1179"},
    {.path = "ibutton.familyCode", .kind = kSwitch, .block = kIButton, .offset = I::kEnableOffset,
     .mask = IBTN_ENABLE_FAMILY_CODE, .control = kList, .controlId = "1177", .captionKey = "1177"},
    {.path = "ibutton.crc", .kind = kSwitch, .block = kIButton, .offset = I::kEnableOffset,
     .mask = IBTN_ENABLE_CRC, .control = kList, .controlId = "1178", .captionKey = "1178"},
    {.path = "ibutton.endChar", .kind = kEndChar, .block = kIButton, .offset = I::kEndCharOffset,
     .control = ControlKind::EndCharList, .controlId = "1180", .userControlId = "1163",
     .captionKey = "1185"},
    // The reserved byte between them carries nothing: it is sent as 0 and not compared.
    {.path = "ibutton.filter.start", .kind = kHexByte, .block = kIButton,
     .offset = I::kFilterStartOffset, .control = kHexEdit, .controlId = "1168",
     .captionKey = "1189"},
    {.path = "ibutton.filter.end", .kind = kHexByte, .block = kIButton,
     .offset = I::kFilterEndOffset, .control = kHexEdit, .controlId = "1169",
     .captionKey = "1190"},
    IButtonText("ibutton.withdraw", I::kWithdrawLengthOffset, I::kWithdrawTextOffset, "1164",
                "1188"),
    IButtonText("ibutton.prefix", I::kPrefixLengthOffset, I::kPrefixTextOffset, "1160", "1191"),
    IButtonText("ibutton.suffix", I::kSuffixLengthOffset, I::kSuffixTextOffset, "1161", "1192"),
});
// clang-format on

constexpr std::array kRules = std::to_array<ProfileRule>({
    // The settings page never sends an empty mask: a reader without a decode mode reads no card.
    {"msr.decode", RuleKind::AnySwitchOn, "msr.decode", "at least one decode mode must be true",
     "at least one must be true"},
    // The iButton page sends only a start below the end.
    {"ibutton.filter", RuleKind::StartBelowEnd, "ibutton.filter.end",
     "must be greater than the start", "the start below the end"},
});

}  // namespace

// Gives words to put into a sentence, as string literals that nobody has to free. The switch has
// no default, so that a compiler can warn when a new block is not handled; None and a value
// outside the enumeration both reach the last return.
const char* PageOfBlock(FieldBlock block) {
    switch (block) {
        case FieldBlock::Msr:
            return "the MSR settings page";
        case FieldBlock::IButton:
            return "the iButton page";
        case FieldBlock::None:
            break;
    }
    return "no page";
}

// A view of the table itself, not a copy, so it and pointers to its rows stay valid while the
// program runs. The order is that of the document, not the order of reading: rows marked readFirst
// have to be taken before the others.
std::span<const ProfileField> ProfileFields() {
    return kFields;
}

std::span<const ProfileRule> ProfileRules() {
    return kRules;
}

// Compares whole paths, case included, row by row. A group such as "msr.beep" has no row and gives
// nullptr, as an unknown path does, so the result has to be checked before use.
const ProfileField* FindProfileField(std::string_view path) {
    for (const ProfileField& field : kFields) {
        if (field.path == path) return &field;
    }
    return nullptr;
}

// A group may be left out only if each field below it may; one required field makes the whole
// group required.
bool ProfileMember::Optional() const {
    return std::all_of(fields.begin(), fields.end(),
                       [](const ProfileField* f) { return f->optional; });
}

// The condition under which the whole member stands or falls. For "msr.filter.track1" both
// boundaries share kWithRangeWay, so that is returned. For "msr.filter" the first field is the
// way, which has no condition, while the boundaries have one, so the result is nullptr. Needs at
// least one field, because front() on an empty vector is undefined; MembersOf sees to that.
const FieldCondition* ProfileMember::Condition() const {
    const FieldCondition* condition = fields.front()->condition;
    const bool shared = std::all_of(fields.begin(), fields.end(), [&](const ProfileField* f) {
        return f->condition == condition;
    });
    // A null result means either that no field has a condition or that they differ; a caller that
    // needs to know which has to look at the fields.
    return shared ? condition : nullptr;
}

namespace {

// Finds the direct members of a group by cutting each path after the group. With group "msr", the
// path "msr.beep.frequency" leaves "beep.frequency" and gives the member "beep"; with group
// "msr.beep" it leaves "frequency", a field.
std::vector<ProfileMember> MembersOf(const std::string& group) {
    std::vector<ProfileMember> members;
    // The dot at the end keeps a group from matching a longer name that merely begins the same
    // way. The top level has an empty prefix, which every path matches.
    const std::string prefix = group.empty() ? "" : group + ".";
    for (const ProfileField& field : kFields) {
        const std::string_view path = field.path;
        if (path.substr(0, prefix.size()) != prefix) continue;
        const std::string_view rest = path.substr(prefix.size());
        const std::size_t dot = rest.find('.');
        // Without a dot, the position is npos and substr takes the whole rest.
        const std::string name(rest.substr(0, dot));
        // Rows of one group are gathered under one member even if they are not neighbours in the
        // table; its place is that of its first row.
        auto member = std::find_if(members.begin(), members.end(),
                                   [&](const ProfileMember& m) { return m.name == name; });
        if (member == members.end()) {
            // The iterator is taken from insert because growing the vector can invalidate the old
            // one.
            member = members.insert(members.end(), ProfileMember{name, prefix + name, nullptr, {}});
        }
        // Set only when the path ends at this name, so a null field marks a group.
        if (dot == std::string_view::npos) member->field = &field;
        // Rows from deeper levels are collected too: "tracks" within "msr" holds all nine track
        // fields.
        member->fields.push_back(&field);
    }
    return members;
}

// Every group's members, worked out once.
std::map<std::string, std::vector<ProfileMember>> AllMembers() {
    std::map<std::string, std::vector<ProfileMember>> all;
    all[""] = MembersOf("");
    for (const ProfileField& field : kFields) {
        const std::string path = field.path;
        // Each dot ends the name of one enclosing group: "msr.tracks.track1.output" yields "msr",
        // "msr.tracks" and "msr.tracks.track1". The full path of a field never becomes a key.
        for (std::size_t dot = path.find('.'); dot != std::string::npos;
             dot = path.find('.', dot + 1)) {
            const std::string group = path.substr(0, dot);
            if (!all.contains(group)) all[group] = MembersOf(group);
        }
    }
    return all;
}

}  // namespace

// The map is built on the first call, which the language makes safe between threads, and is not
// changed afterwards, so the returned reference stays valid. The empty string asks for the top
// level.
const std::vector<ProfileMember>& ProfileMembers(const std::string& group) {
    static const std::map<std::string, std::vector<ProfileMember>> all = AllMembers();
    // Static, so that a reference to it can be returned for a path that is not a group, be it
    // unknown or that of a field.
    static const std::vector<ProfileMember> none;
    const auto members = all.find(group);
    return members == all.end() ? none : members->second;
}

}  // namespace tarsel
