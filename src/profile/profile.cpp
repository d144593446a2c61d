/*
 * Turns a pair of parameter blocks into a JSON document and back, led by a table of fields that
 * says which byte and bits each path stands for. Reading parses the text under DuplicateKeyCheck,
 * then Loader walks the groups, fills a zeroed BlockBytes and checks the rules of each group.
 * Writing goes through DocumentJson and LaidOut, after which FormatProfile loads its own text
 * again and lets CompareBlocks look for losses. A field that decides whether others stand must be
 * stored before them, because Present looks at the bytes gathered so far.
 */
#include "profile/profile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <span>

#include "platform/file_names.h"
#include "platform/replace_file.h"
#include "profile/json_text.h"
#include "profile/profile_fields.h"

namespace tarsel {
namespace {

using Json = OrderedJson;
using Bytes = std::vector<std::uint8_t>;

// Loader::EndChar reads these names and EndCharJson writes them, so both directions agree. No name
// is two characters long, which keeps the names apart from the two-digit form.
constexpr std::array<NamedCode, 3> kEndChars = {{
    {"enter", END_CHAR_ENTER},
    {"tab", END_CHAR_TAB},
    {"none", END_CHAR_NONE},
}};

constexpr int kByteMax = 0xFF;
constexpr std::size_t kShownValueMax = 40;  // a bad value is quoted in a message up to this long

// The root has the empty path, so its members get no leading dot: "" and "msr" give "msr", then
// "msr" and "beep" give "msr.beep".
std::string Join(const std::string& path, const std::string& name) {
    return path.empty() ? name : path + "." + name;
}

std::string Quoted(const char* name) {
    return std::string("\"") + name + "\"";
}

// A value as it stood in the document, for messages.
std::string Shown(const Json& value) {
    // The replace handler writes a substitute for bytes that are not UTF-8; the default handler
    // would throw in the middle of reporting an error.
    std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    if (text.size() <= kShownValueMax) return text;
    // Cut before a character, never inside one.
    std::size_t cut = kShownValueMax;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    // If a two-byte character fills bytes 39 and 40, text[40] is its continuation byte, so cut
    // falls to 39 and the character is left out whole.
    return text.substr(0, cut) + "...";
}

// The names of the choices, quoted, for a message to list.
std::vector<std::string> ChoiceNames(std::span<const NamedCode> choices) {
    std::vector<std::string> names;
    for (const NamedCode& choice : choices) names.push_back(Quoted(choice.name));
    return names;
}

// A JSON number that is a whole number, however it is written: 7, 7.0 and 0.7e1 are all seven,
// as JSON Schema's "integer" has it, so that the schema and loading agree on every document.
// Whole numbers beyond what 64 bits hold are out of every range anyway: nullopt, as is anything
// with a fraction and anything that is no number.
std::optional<std::int64_t> WholeNumber(const Json& value) {
    // This test has to come first: is_number_integer is true for unsigned values too, and 2^63
    // read as a signed number would turn negative.
    if (value.is_number_unsigned()) {
        const std::uint64_t number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (!value.is_number_float()) return std::nullopt;
    const double number = value.get<double>();
    // 2^63 and beyond (and NaN) fail the first test; -2^63 is the lowest that fits.
    constexpr double kBeyond = 9223372036854775808.0;
    // The range must be settled before the cast, since converting a double that does not fit is
    // undefined. 7.5 is in range but truncates to 7 and is refused; 0.7e1 passes both tests.
    if (!(number < kBeyond && number >= -kBeyond) || std::trunc(number) != number)
        return std::nullopt;
    return static_cast<std::int64_t>(number);
}

// The parameter serves as an array of one byte. The leading zero is kept, so 0x0A gives "0A".
std::string HexByteText(std::uint8_t value) {
    return HexDigits(std::span<const std::uint8_t>(&value, 1));
}

// --- The table's shape -------------------------------------------------------------------------

// Both blocks as bytes: fields are read into them and written from them.
struct BlockBytes {
    // Both blocks start as zeros, so a byte that no loaded field sets, such as that of a field
    // absent under its condition, reaches the profile as 0.
    std::array<std::uint8_t, MsrParamBlock::kSize> msr{};
    std::array<std::uint8_t, IButtonParamBlock::kSize> ibutton{};

    explicit BlockBytes(const Profile& profile)
        : msr(profile.msr.ToBytes()), ibutton(profile.ibutton.ToBytes()) {}
    BlockBytes() = default;

    // The spans point into this object and must not outlive it.
    std::span<std::uint8_t> Of(FieldBlock block) {
        return block == FieldBlock::Msr ? std::span<std::uint8_t>(msr)
                                        : std::span<std::uint8_t>(ibutton);
    }
    std::span<const std::uint8_t> Of(FieldBlock block) const {
        return block == FieldBlock::Msr ? std::span<const std::uint8_t>(msr)
                                        : std::span<const std::uint8_t>(ibutton);
    }
    // The field only picks the block; the offset counts from the start of that block, not from the
    // field. Fields of several bytes reach their further bytes this way.
    std::uint8_t& At(const ProfileField& field, std::size_t offset) {
        return Of(field.block)[offset];
    }
    std::uint8_t At(const ProfileField& field, std::size_t offset) const {
        return Of(field.block)[offset];
    }
    std::uint8_t& At(const ProfileField& field) { return At(field, field.offset); }
    std::uint8_t At(const ProfileField& field) const { return At(field, field.offset); }

    Profile ToProfile() const {
        return {MsrParamBlock::FromBytes(msr), IButtonParamBlock::FromBytes(ibutton)};
    }
};

// The code a field's bits hold.
std::uint8_t CodeOf(const ProfileField& field, const BlockBytes& bytes) {
    return static_cast<std::uint8_t>(bytes.At(field) & field.mask);
}

// Whether a field stands in the document of these blocks.
bool Present(const ProfileField& field, const BlockBytes& bytes) {
    if (!field.condition) return true;
    const ProfileField* controller = FindProfileField(field.condition->controller);
    // A controller that the table does not know makes the field absent.
    if (!controller) return false;
    // During loading this is the controller's code as stored so far, so the answer holds only once
    // the controller has been read.
    const std::uint8_t code = CodeOf(*controller, bytes);
    return std::find(field.condition->codes.begin(), field.condition->codes.end(), code) !=
           field.condition->codes.end();
}

// A member stands in the document when one of its fields does.
bool Present(const ProfileMember& member, const BlockBytes& bytes) {
    return std::any_of(member.fields.begin(), member.fields.end(),
                       [&](const ProfileField* field) { return Present(*field, bytes); });
}

// --- Loading ---------------------------------------------------------------------------------

// Reads one document into both blocks, stopping at the first bad field.
class Loader {
  public:
    // Meaningful only after Document has returned false.
    const ProfileError& Error() const { return error_; }

    // The profile is assigned only on success, so a failed load leaves the caller's value as it
    // was. The gathered bytes are not reset, so each Loader serves a single document.
    bool Document(const Json& root, Profile& profile) {
        if (!root.is_object()) {
            // The message for a root of the wrong type lists the members a profile must have,
            // which the plain NotAnObject error cannot do.
            std::vector<std::string> required;
            for (const ProfileMember& member : ProfileMembers("")) {
                if (!member.Optional()) required.push_back(Quoted(member.name.c_str()));
            }
            return Fail("", ProfileErrorCode::NotAProfileObject, {Shown(root)},
                        std::move(required));
        }
        if (!Object(root, "")) return false;
        profile = bytes_.ToProfile();
        return true;
    }

  private:
    // Returns false in every case, so a check can record its error and leave in one statement. A
    // second call would overwrite the first error, so callers return at once.
    bool Fail(const std::string& path, ProfileErrorCode code, std::vector<std::string> args = {},
              std::vector<std::string> names = {}) {
        error_ = MakeProfileError(path, code, std::move(args), std::move(names));
        return false;
    }

    // The members of a group in document order: an unknown one is an error, and so is a
    // missing one. Members that decide whether others stand here are read before them.
    bool Object(const Json& value, const std::string& path) {
        if (!value.is_object()) return Fail(path, ProfileErrorCode::NotAnObject, {Shown(value)});
        const std::vector<ProfileMember>& members = ProfileMembers(path);
        // First pass: the deciding members are stored wherever they stand in the document, so a
        // controller written after the members it governs still governs them.
        for (const ProfileMember& member : members) {
            if (!member.field || !member.field->readFirst) continue;
            const auto item = value.find(member.name);
            if (item == value.end()) {
                // An object without a version is taken to be something other than a profile, and
                // is reported differently from one that lacks some other member.
                return Fail(Join(path, member.name), member.field->kind == FieldKind::Version
                                                         ? ProfileErrorCode::NotAProfile
                                                         : ProfileErrorCode::Missing);
            }
            if (!Field(*item, Join(path, member.name), *member.field)) return false;
        }
        std::vector<bool> seen(members.size(), false);
        for (const auto& item : value.items()) {
            const auto member =
                std::find_if(members.begin(), members.end(),
                             [&](const ProfileMember& m) { return item.key() == m.name; });
            const std::string itemPath = Join(path, item.key());
            if (member == members.end()) return Fail(itemPath, ProfileErrorCode::UnknownField);
            // Marked before the skip below, or members stored in the first pass would later be
            // reported as missing.
            seen[static_cast<std::size_t>(member - members.begin())] = true;
            if (member->field && member->field->readFirst) continue;
            // A member that does not apply is refused rather than skipped, so that no value in the
            // document is dropped without a word.
            if (!Present(*member, bytes_)) return FailAbsent(itemPath, *member);
            // A member without a field of its own is a group, read by this same function one level
            // down.
            const bool ok = member->field ? Field(item.value(), itemPath, *member->field)
                                          : Object(item.value(), itemPath);
            if (!ok) return false;
        }
        // Done after the walk over the document, so a misspelt name is reported as unknown rather
        // than as the right name missing. A member absent under its condition is not asked for.
        for (std::size_t i = 0; i < members.size(); ++i) {
            if (!seen[i] && !members[i].Optional() && Present(members[i], bytes_)) {
                return Fail(Join(path, members[i].name), ProfileErrorCode::Missing);
            }
        }
        // A rule looks at several stored bytes together, so it has to wait until the members of
        // the group, nested ones included, are loaded.
        for (const ProfileRule& rule : ProfileRules()) {
            if (rule.group == path && !Rule(rule)) return false;
        }
        return true;
    }

    // "the filter way \"none\" has no boundaries; remove it"
    bool FailAbsent(const std::string& path, const ProfileMember& member) {
        const FieldCondition& condition = *member.fields.front()->condition;  // absent: it has one
        const ProfileField& controller = *FindProfileField(condition.controller);
        const std::uint8_t code = CodeOf(controller, bytes_);
        // The number stands in the message only when no choice has this code; otherwise the
        // choice's name replaces it.
        std::string value = std::to_string(code);
        for (const NamedCode& choice : controller.choices) {
            if (choice.code == code) value = Quoted(choice.name);
        }
        return Fail(
            path, ProfileErrorCode::AbsentUnderCondition,
            {condition.controllerWords, value, condition.absentCause, condition.controller});
    }

    bool Rule(const ProfileRule& rule) {
        // The dot at the end keeps the group "msr.beep" from taking in a path such as
        // "msr.beeper.on".
        const std::string prefix = std::string(rule.group) + ".";
        switch (rule.kind) {
            case RuleKind::AnySwitchOn: {
                // Walks the whole table and not just the group's direct members, so switches in
                // nested groups count as well. One set bit is enough.
                for (const ProfileField& field : ProfileFields()) {
                    if (field.kind == FieldKind::Switch &&
                        std::string(field.path).rfind(prefix, 0) == 0 &&
                        (bytes_.At(field) & field.mask) != 0) {
                        return true;
                    }
                }
                return Fail(rule.field, ProfileErrorCode::NoSwitchOn, {rule.message});
            }
            case RuleKind::StartBelowEnd: {
                const ProfileField* start = FindProfileField(prefix + "start");
                const ProfileField* end = FindProfileField(prefix + "end");
                // Equal bytes fail too: with 0x30 on both sides, 0x30 < 0x30 is false. A group
                // that lacks one of the two fields has nothing to compare and passes.
                if (!start || !end || bytes_.At(*start) < bytes_.At(*end)) return true;
                return Fail(rule.field, ProfileErrorCode::StartNotBelowEnd,
                            {rule.message, HexByteText(bytes_.At(*start))});
            }
        }
        return true;
    }

    // Checks one value and stores it in the blocks. Each kind writes only after its check has
    // passed; the path serves the error messages, while the field says where the bytes go.
    bool Field(const Json& value, const std::string& path, const ProfileField& field) {
        switch (field.kind) {
            case FieldKind::SchemaRef:
                // Only the type is checked. Nothing is stored, so the text is gone once the
                // document has been loaded.
                if (!value.is_string())
                    return Fail(path, ProfileErrorCode::NotAText, {Shown(value)});
                return true;
            case FieldKind::Version:
                // An empty optional never equals the version, so a value that is no whole number
                // is refused by the same comparison, while a version written with ".0" still
                // matches.
                if (WholeNumber(value) != std::optional<std::int64_t>(kProfileVersion)) {
                    return Fail(path, ProfileErrorCode::NotAVersionRead,
                                {Shown(value), std::to_string(kProfileVersion)});
                }
                return true;
            case FieldKind::Switch: {
                bool on = false;
                if (!Bool(value, path, on)) return false;
                std::uint8_t& byte = bytes_.At(field);
                // Switches can share a byte, so only the mask's bits may change: mask 0x08 turns
                // 0x21 into 0x29 when on, and 0x29 back into 0x21 when off.
                byte = static_cast<std::uint8_t>(on ? (byte | field.mask) : (byte & ~field.mask));
                return true;
            }
            case FieldKind::Choice: {
                std::uint8_t code = 0;
                if (!Choice(value, path, field.choices, code)) return false;
                std::uint8_t& byte = bytes_.At(field);
                // Clears the field's bits, then sets the new code and leaves the neighbours alone:
                // byte 0x83, mask 0x06 and code 0x04 give 0x81 | 0x04, which is 0x85.
                byte = static_cast<std::uint8_t>((byte & ~field.mask) | (code & field.mask));
                return true;
            }
            case FieldKind::Number:
                // From here on the kinds replace whole bytes, unlike Switch and Choice, so such a
                // field cannot share its byte with another one.
                return Byte(value, path, field.min, field.max, bytes_.At(field));
            case FieldKind::Character:
                return Character(value, path, field.asciiOnly, bytes_.At(field));
            case FieldKind::EndChar:
                return EndChar(value, path, bytes_.At(field));
            case FieldKind::HexByte: {
                std::uint32_t number = 0;
                if (!HexNumber(value, path, 2, "7F", number)) return false;
                bytes_.At(field) = static_cast<std::uint8_t>(number);
                return true;
            }
            case FieldKind::HexWord: {
                std::uint32_t number = 0;
                if (!HexNumber(value, path, 4, "1A2B", number)) return false;
                // High byte first: "1A2B" puts 0x1A at the field's offset and 0x2B right after it.
                // FieldJson joins them in the same order.
                bytes_.At(field) = static_cast<std::uint8_t>(number >> 8);
                bytes_.At(field, field.offset + 1) = static_cast<std::uint8_t>(number & 0xFF);
                return true;
            }
            case FieldKind::Text: {
                Bytes text;
                if (!Text(value, path, field.maxBytes, text)) return false;
                // The length goes into the field's own byte and the characters start at
                // textOffset, so maxBytes must not exceed 255. The rest is filled with zeros: "AB"
                // with room for four gives length 2 and 41 42 00 00.
                bytes_.At(field) = static_cast<std::uint8_t>(text.size());
                for (std::size_t i = 0; i < field.maxBytes; ++i) {
                    bytes_.At(field, field.textOffset + i) = i < text.size() ? text[i] : 0;
                }
                return true;
            }
            case FieldKind::Boundary:
                return Boundary(value, path, field);
        }
        return Fail(path, ProfileErrorCode::UnknownField);
    }

    bool Bool(const Json& value, const std::string& path, bool& out) {
        if (!value.is_boolean())
            return Fail(path, ProfileErrorCode::NotTrueOrFalse, {Shown(value)});
        out = value.get<bool>();
        return true;
    }

    // The comparison is made on the 64-bit number before it is narrowed; otherwise 256 would wrap
    // to 0 and pass. The cast relies on min and max lying within 0 to 255.
    bool Byte(const Json& value, const std::string& path, int min, int max, std::uint8_t& out) {
        const std::string least = std::to_string(min);
        const std::string greatest = std::to_string(max);
        const std::optional<std::int64_t> number = WholeNumber(value);
        if (!number)
            return Fail(path, ProfileErrorCode::NotAWholeNumber, {least, greatest, Shown(value)});
        if (*number < min || *number > max) {
            return Fail(path, ProfileErrorCode::OutOfRange, {Shown(value), least, greatest});
        }
        out = static_cast<std::uint8_t>(*number);
        return true;
    }

    bool Choice(const Json& value, const std::string& path, std::span<const NamedCode> choices,
                std::uint8_t& out) {
        // Names must match exactly, letter case included. A value that is no string falls through
        // to the same error as an unknown name.
        if (value.is_string()) {
            const std::string name = value.get<std::string>();
            for (const NamedCode& choice : choices) {
                if (name == choice.name) {
                    out = choice.code;
                    return true;
                }
            }
        }
        return Fail(path, ProfileErrorCode::NotAChoice, {Shown(value)}, ChoiceNames(choices));
    }

    // A text: a JSON string (its UTF-8 bytes) or {"hex": "..."}, at most maxBytes bytes.
    bool Text(const Json& value, const std::string& path, std::size_t maxBytes, Bytes& out) {
        // Gathered in a local and moved out at the end, so a failure leaves the caller's bytes
        // untouched.
        Bytes bytes;
        if (value.is_string()) {
            const std::string text = value.get<std::string>();
            bytes.assign(text.begin(), text.end());
        } else if (value.is_object()) {
            bool seen = false;
            // Goes through the members instead of looking up the one key, so that any other key is
            // refused too.
            for (const auto& item : value.items()) {
                const std::string itemPath = Join(path, item.key());
                if (item.key() != kHexKey) return Fail(itemPath, ProfileErrorCode::UnknownField);
                std::optional<Bytes> parsed;
                if (item.value().is_string())
                    parsed = BytesFromHexDigits(item.value().get<std::string>());
                // Still empty when the item is no string or when its digits do not parse; both get
                // the same error.
                if (!parsed) {
                    return Fail(itemPath, ProfileErrorCode::NotHexPairs, {Shown(item.value())});
                }
                bytes = std::move(*parsed);
                seen = true;
            }
            // An empty object passes the loop without an error and is caught here. {"hex": ""} is
            // a different case: it is a valid empty text.
            if (!seen) return Fail(Join(path, kHexKey), ProfileErrorCode::Missing);
        } else {
            return Fail(path, ProfileErrorCode::NotATextOrHex, {Shown(value)});
        }
        // The limit counts bytes, not characters: "é" takes two bytes in UTF-8, so it fails a
        // limit of 1.
        if (bytes.size() > maxBytes) {
            return Fail(path, ProfileErrorCode::TooLong,
                        {std::to_string(bytes.size()), std::to_string(maxBytes)});
        }
        out = std::move(bytes);
        return true;
    }

    // A single character: the empty text is the byte 0.
    bool Character(const Json& value, const std::string& path, bool asciiOnly, std::uint8_t& out) {
        Bytes bytes;
        // With a limit of one byte, a plain string can give only an ASCII character. Higher bytes
        // need the hexadecimal form, such as {"hex": "E9"}.
        if (!Text(value, path, 1, bytes)) return false;
        const std::uint8_t byte = bytes.empty() ? 0 : bytes[0];
        if (asciiOnly && byte > 0x7F) {
            return Fail(path, ProfileErrorCode::NotAscii);
        }
        out = byte;
        return true;
    }

    // Exactly digitCount hexadecimal digits, as a number.
    bool HexNumber(const Json& value, const std::string& path, std::size_t digitCount,
                   const char* example, std::uint32_t& out) {
        std::optional<Bytes> bytes;
        // The length is tested first because BytesFromHexDigits takes any even number of digits,
        // even none: "1A" would otherwise pass where four digits are wanted.
        if (value.is_string() && value.get<std::string>().size() == digitCount) {
            bytes = BytesFromHexDigits(value.get<std::string>());
        }
        if (!bytes) {
            return Fail(path, ProfileErrorCode::NotHexDigits,
                        {std::to_string(digitCount), example, Shown(value)});
        }
        out = 0;
        // The first pair is the most significant: 0x1A, then 0x1A << 8 | 0x2B, which is 0x1A2B.
        for (const std::uint8_t b : *bytes) out = out << 8 | b;
        return true;
    }

    // "enter", "tab", "none", or the byte as two hexadecimal digits.
    bool EndChar(const Json& value, const std::string& path, std::uint8_t& out) {
        if (value.is_string()) {
            const std::string text = value.get<std::string>();
            for (const NamedCode& choice : kEndChars) {
                if (text == choice.name) {
                    out = choice.code;
                    return true;
                }
            }
            // Two digits parse to exactly one byte, so the first element exists. The digits of a
            // named code are accepted as well; writing turns them into the name.
            if (text.size() == 2) {
                if (const std::optional<Bytes> bytes = BytesFromHexDigits(text)) {
                    out = (*bytes)[0];
                    return true;
                }
            }
        }
        return Fail(path, ProfileErrorCode::NotAnEndChar, {Shown(value)}, ChoiceNames(kEndChars));
    }

    // Character range: {"on": true, "char": "%"}; position range: a position, 0 for none.
    bool Boundary(const Json& value, const std::string& path, const ProfileField& field) {
        std::uint8_t& out = bytes_.At(field);
        // The byte has two meanings, and the controller's code picks one, so the controller must
        // already be stored. Marking it readFirst in the table ensures that for any order of
        // members.
        const ProfileField& way = *FindProfileField(field.condition->controller);
        if (CodeOf(way, bytes_) == FILTER_POSITION_RANGE)
            return Byte(value, path, 0, kByteMax, out);
        if (!value.is_object()) return Fail(path, ProfileErrorCode::NotAnObject, {Shown(value)});
        bool on = false;
        std::uint8_t character = 0;
        bool seenOn = false;
        bool seenChar = false;
        for (const auto& item : value.items()) {
            const std::string itemPath = Join(path, item.key());
            if (item.key() == "on") {
                if (!Bool(item.value(), itemPath, on)) return false;
                seenOn = true;
            } else if (item.key() == "char") {
                if (!Character(item.value(), itemPath, field.asciiOnly, character)) return false;
                seenChar = true;
            } else {
                return Fail(itemPath, ProfileErrorCode::UnknownField);
            }
        }
        // Both keys are required even when "on" is false, because the byte stores the character of
        // a boundary that is off as well.
        if (!seenOn) return Fail(Join(path, "on"), ProfileErrorCode::Missing);
        if (!seenChar) return Fail(Join(path, "char"), ProfileErrorCode::Missing);
        // The switch and the character share one byte; FieldJson takes them apart with the same
        // FILTER_ENABLED.
        out = static_cast<std::uint8_t>(character | (on ? FILTER_ENABLED : 0));
        return true;
    }

    BlockBytes bytes_;
    ProfileError error_;
};

// JSON keeps the last of two equal keys without a word; in a hand-edited profile that hides an
// edit, so a repeated key is refused.
class DuplicateKeyCheck {
  public:
    bool operator()(int, Json::parse_event_t event, Json& parsed) {
        switch (event) {
            case Json::parse_event_t::object_start:
            case Json::parse_event_t::array_start:
                // Arrays get a frame as well, so that each end event takes off the frame its own
                // start put on.
                frames_.push_back({});
                break;
            case Json::parse_event_t::object_end:
            case Json::parse_event_t::array_end:
                if (!frames_.empty()) frames_.pop_back();
                break;
            case Json::parse_event_t::key: {
                if (frames_.empty() || !parsed.is_string()) break;
                Frame& frame = frames_.back();
                frame.current = parsed.get<std::string>();
                // insert gives false in second when the key is already in this object's set. Equal
                // keys in different objects are fine, as each object has its own frame. Only the
                // first repeat is kept.
                if (!frame.keys.insert(frame.current).second && !error) {
                    std::string path;
                    // The current keys from the outermost frame inwards spell the path: a second
                    // "beep" inside "msr" is reported as "msr.beep".
                    for (const Frame& f : frames_) path = Join(path, f.current);
                    error = MakeProfileError(path, ProfileErrorCode::AppearsTwice);
                }
                break;
            }
            case Json::parse_event_t::value:
                break;
        }
        // Returning false would make the parser discard the value. This check only watches;
        // ParseProfile looks at the error once parsing is done.
        return true;
    }

    std::optional<ProfileError> error;

  private:
    struct Frame {
        std::set<std::string> keys;
        std::string current;
    };
    std::vector<Frame> frames_;
};

// nlohmann's messages start with "[json.exception.parse_error.101] "; the rest is for people.
std::string ParseErrorText(const char* what) {
    std::string text = what;
    const std::size_t close = text.find("] ");
    // The test stops before the exception's type, so a prefix such as
    // "[json.exception.out_of_range.406] " is removed too. Text without such a prefix is returned
    // unchanged.
    if (text.rfind("[json.exception.", 0) == 0 && close != std::string::npos)
        text.erase(0, close + 2);
    return text;
}

// --- Writing ---------------------------------------------------------------------------------

Json CharacterJson(std::uint8_t byte) {
    if (byte == 0) return "";
    return BytesToJsonText(std::span<const std::uint8_t>(&byte, 1));
}

Json EndCharJson(std::uint8_t endChar) {
    for (const NamedCode& choice : kEndChars) {
        if (choice.code == endChar) return choice.name;
    }
    // EndChar reads these two digits back, so every byte value survives writing and loading, named
    // or not.
    return HexByteText(endChar);
}

// A field's value as the document writes it. A code without a name is written as the number,
// which loading then refuses with the names it takes.
Json FieldJson(const ProfileField& field, const BlockBytes& bytes) {
    switch (field.kind) {
        case FieldKind::SchemaRef:
            return nullptr;
        case FieldKind::Version:
            return kProfileVersion;
        case FieldKind::Switch:
            return (bytes.At(field) & field.mask) != 0;
        case FieldKind::Choice: {
            const std::uint8_t code = CodeOf(field, bytes);
            for (const NamedCode& choice : field.choices) {
                if (choice.code == code) return choice.name;
            }
            return code;
        }
        case FieldKind::Number:
            return bytes.At(field);
        case FieldKind::Character:
            return CharacterJson(bytes.At(field));
        case FieldKind::EndChar:
            return EndCharJson(bytes.At(field));
        case FieldKind::HexByte:
            return HexByteText(bytes.At(field));
        case FieldKind::HexWord:
            return HexByteText(bytes.At(field)) + HexByteText(bytes.At(field, field.offset + 1));
        case FieldKind::Text: {
            // The length byte may claim more than the field holds, and min keeps the span inside
            // it. A length of 200 with maxBytes 16 writes 16 bytes; loading then stores 16, and
            // FormatProfile reports the changed length byte.
            const std::size_t size = std::min<std::size_t>(bytes.At(field), field.maxBytes);
            return BytesToJsonText(bytes.Of(field.block).subspan(field.textOffset, size));
        }
        case FieldKind::Boundary: {
            const std::uint8_t byte = bytes.At(field);
            const ProfileField& way = *FindProfileField(field.condition->controller);
            if (CodeOf(way, bytes) == FILTER_POSITION_RANGE) return byte;
            Json boundary = Json::object();
            boundary["on"] = (byte & FILTER_ENABLED) != 0;
            // The switch's part of the byte is cleared, so the character reads the same whether
            // the boundary is on or off.
            boundary["char"] = CharacterJson(byte & static_cast<std::uint8_t>(~FILTER_ENABLED));
            return boundary;
        }
    }
    return nullptr;
}

// The document of both blocks, every field in table order; optional fields are left out.
Json DocumentJson(const Profile& profile) {
    const BlockBytes bytes(profile);
    Json root = Json::object();
    for (const ProfileField& field : ProfileFields()) {
        if (field.optional || !Present(field, bytes)) continue;
        // Each field starts from the root again: ordered_json keeps its members in a vector, so a
        // pointer kept from an earlier field could dangle once a member is added.
        Json* node = &root;
        const std::string path = field.path;
        std::size_t start = 0;
        for (std::size_t dot = path.find('.'); dot != std::string::npos;
             dot = path.find('.', start)) {
            // The index operator adds a group on first use, so a group without a present field
            // never appears. "msr.beep.frequency" steps into "msr", then "beep", and leaves
            // "frequency" as the last name.
            node = &(*node)[path.substr(start, dot - start)];
            start = dot + 1;
        }
        (*node)[path.substr(start)] = FieldJson(field, bytes);
    }
    return root;
}

// The document's layout: an object goes on one line when that line stays within kLineWidth
// columns, so each track, boundary and group of switches reads (and diffs) as one line.
constexpr std::size_t kLineWidth = 100;
constexpr std::size_t kIndent = 2;

std::string OneLine(const Json& value) {
    if (!value.is_object() || value.empty()) return value.dump();
    std::string line = "{ ";
    bool first = true;
    for (const auto& item : value.items()) {
        if (!first) line += ", ";
        first = false;
        // The key goes through Json to be quoted and escaped just as dump would do it.
        line += Json(item.key()).dump() + ": " + OneLine(item.value());
    }
    return line + " }";
}

// The caller has already written the key and its indentation. The indent given is that of the line
// on which the value begins, and the closing brace returns to it.
void AppendLaidOut(const Json& value, std::size_t indent, std::string& out) {
    // Such a value cannot be split, so a long text may run past the line width.
    if (!value.is_object() || value.empty()) {
        out += value.dump();
        return;
    }
    out += "{\n";
    bool first = true;
    for (const auto& item : value.items()) {
        if (!first) out += ",\n";
        first = false;
        const std::string head =
            std::string(indent + kIndent, ' ') + Json(item.key()).dump() + ": ";
        out += head;
        // Sizes are counted in bytes, so characters outside ASCII take more than one column here
        // and may split an object earlier than its visible width would.
        const std::string line = OneLine(item.value());
        // +1 for a comma after it.
        if (head.size() + line.size() + 1 <= kLineWidth) {
            out += line;
        } else {
            AppendLaidOut(item.value(), indent + kIndent, out);
        }
    }
    // Appended piece by piece: "\n" + std::string(...) trips GCC 12's -Wrestrict at -O3.
    out += '\n';
    out.append(indent, ' ');
    out += '}';
}

// The width is tested for members only, so a root that has any is always split, however short it
// is.
std::string LaidOut(const Json& root) {
    std::string text;
    AppendLaidOut(root, 0, text);
    return text + "\n";
}

// --- Block bytes by field ----------------------------------------------------------------------

// The bits of one block byte that one profile field carries. Bits no field carries are named
// after the group of the fields of their byte (or its first field, when they share only the
// block), so that a difference there is still attributed. A byte no field carries (the iButton
// block's reserved byte) is not compared: the reader is free to return anything there.
struct FieldBits {
    FieldBlock block;
    std::size_t offset;
    std::uint8_t mask;
    std::string field;
};

std::string CommonGroup(const std::vector<std::string>& paths) {
    std::string common = paths.front();
    for (const std::string& path : paths) {
        // Cuts the last name off until the path lies in the group: "msr.beep.on" against
        // "msr.beep.frequency" becomes "msr.beep", which fits. The dot test keeps "msr.beep" from
        // matching "msr.beeper".
        while (!(path.compare(0, common.size(), common) == 0 &&
                 (path.size() == common.size() || path[common.size()] == '.'))) {
            const std::size_t dot = common.rfind('.');
            common = dot == std::string::npos ? "" : common.substr(0, dot);
        }
    }
    // Sharing only the block says nothing: the byte's first field is more telling.
    return common.find('.') == std::string::npos ? paths.front() : common;
}

// Works in two steps: the table's fields first, then the bits left over in bytes that fields share
// or fill only in part. The second step needs all the fields in place to know what is left.
std::vector<FieldBits> BuildFieldBits() {
    std::vector<FieldBits> table;
    for (const ProfileField& field : ProfileFields()) {
        const auto add = [&](std::size_t offset, std::uint8_t mask) {
            table.push_back({field.block, offset, mask, field.path});
        };
        switch (field.kind) {
            case FieldKind::SchemaRef:
            case FieldKind::Version:
                break;
            case FieldKind::Switch:
            case FieldKind::Choice:
            case FieldKind::Number:
            case FieldKind::Character:
            case FieldKind::EndChar:
            case FieldKind::HexByte:
            case FieldKind::Boundary:
                add(field.offset, field.mask);
                break;
            case FieldKind::HexWord:
                add(field.offset, 0xFF);
                add(field.offset + 1, 0xFF);
                break;
            case FieldKind::Text:
                // The length byte and the whole text area carry the field's name, so a difference
                // in unused bytes after the text is attributed to the text as well.
                add(field.offset, 0xFF);
                for (std::size_t i = 0; i < field.maxBytes; ++i) add(field.textOffset + i, 0xFF);
                break;
        }
    }
    // The bits of each byte that no field carries.
    for (const FieldBlock block : {FieldBlock::Msr, FieldBlock::IButton}) {
        const std::size_t size =
            block == FieldBlock::Msr ? MsrParamBlock::kSize : IButtonParamBlock::kSize;
        for (std::size_t offset = 0; offset < size; ++offset) {
            // Collects the masks of this byte: fields with 0x01, 0x02 and 0x04 carry 0x07, which
            // leaves 0xF8 for the extra entry.
            std::uint8_t carried = 0;
            std::vector<std::string> fields;
            for (const FieldBits& bits : table) {
                if (bits.block != block || bits.offset != offset) continue;
                carried = static_cast<std::uint8_t>(carried | bits.mask);
                fields.push_back(bits.field);
            }
            if (fields.empty() || carried == 0xFF) continue;
            table.push_back(
                {block, offset, static_cast<std::uint8_t>(~carried), CommonGroup(fields)});
        }
    }
    // MSR bytes come before iButton bytes, in order of offset. The stable sort keeps the fields of
    // one byte in table order, with the leftover bits after them.
    std::stable_sort(table.begin(), table.end(), [](const FieldBits& a, const FieldBits& b) {
        return a.block != b.block ? a.block == FieldBlock::Msr : a.offset < b.offset;
    });
    return table;
}

// Built on the first call and then kept, since the build goes through all entries again for each
// byte of both blocks.
const std::vector<FieldBits>& FieldBitsTable() {
    static const std::vector<FieldBits> table = BuildFieldBits();
    return table;
}

// The value at a field path ("msr.beep.frequency") of a document; null when there is none.
const Json* FieldValue(const Json& document, const std::string& field) {
    const Json* value = &document;
    std::size_t start = 0;
    // For "msr.beep" the dots are found at 3 and, thanks to min, at the end, 8; start then becomes
    // 9 and the loop stops. A path that ends at a group gives the group's whole object.
    while (start <= field.size()) {
        const std::size_t dot = std::min(field.find('.', start), field.size());
        if (!value->is_object()) return nullptr;
        const auto next = value->find(field.substr(start, dot - start));
        if (next == value->end()) return nullptr;
        value = &*next;
        start = dot + 1;
    }
    return value;
}

}  // namespace

ProfileLoad ParseProfile(std::string_view document) {
    DuplicateKeyCheck duplicates;
    Json root;
    try {
        // The parser takes its callback by value. std::ref makes it call this very object;
        // otherwise the error would be recorded in a copy.
        root = Json::parse(document.begin(), document.end(), std::ref(duplicates));
    } catch (const Json::exception& e) {
        // The base class is caught because not every refusal is a parse_error: a number too large
        // for a double, such as 1e400, throws out_of_range.
        return {std::nullopt,
                MakeProfileError("", ProfileErrorCode::NotJson, {ParseErrorText(e.what())})};
    }
    // Has to be asked before loading: the parsed root holds only one of the repeated values, so
    // Loader could not notice.
    if (duplicates.error) return {std::nullopt, *duplicates.error};
    Loader loader;
    Profile profile;
    if (!loader.Document(root, profile)) return {std::nullopt, loader.Error()};
    return {profile, {}};
}

ProfileLoad ReadProfileFile(const std::string& path) {
    const auto fail = [&](ProfileErrorCode code, const std::string& why) {
        return ProfileLoad{std::nullopt, MakeProfileError("", code, {why})};
    };
    // Closes the file on every way out; unique_ptr does not call fclose for a null file.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(OpenFile(path, "rb"), std::fclose);
    if (!file) return fail(ProfileErrorCode::CannotOpen, std::strerror(errno));
    // One byte more than allowed, so that a file of exactly the greatest size can be told from a
    // longer one without asking for its size.
    std::string text(kProfileFileMaxBytes + 1, '\0');
    const std::size_t got = std::fread(text.data(), 1, text.size(), file.get());
    // A short count may just be the end of the file, so ferror decides whether reading failed.
    if (std::ferror(file.get())) return fail(ProfileErrorCode::CannotRead, std::strerror(errno));
    if (got > kProfileFileMaxBytes) {
        return fail(ProfileErrorCode::FileTooLong, std::to_string(kProfileFileMaxBytes));
    }
    text.resize(got);
    return ParseProfile(text);
}

ProfileDocument FormatProfile(const Profile& profile) {
    std::string text = LaidOut(DocumentJson(profile));

    // What the document says is checked by loading it back: the rules live in one place, and a
    // block that holds something the document cannot say shows up as a difference.
    const ProfileLoad back = ParseProfile(text);
    // Reached by a block whose values the loader refuses, such as a code without a name or a group
    // that breaks one of its rules.
    if (!back.profile) return {std::nullopt, back.error};
    const std::vector<BlockDifference> lost = CompareBlocks(profile, *back.profile);
    // The text loaded but gave other bytes. Nonzero bytes after the end of a text are one case:
    // the document leaves them out and loading sets them to 0.
    if (!lost.empty()) {
        // Only the first loss is reported: the MSR block's before the iButton block's, and the
        // lowest offset within a block.
        const BlockDifference& first = lost.front();
        return {std::nullopt,
                MakeProfileError(first.field, ProfileErrorCode::BlockCannotBeCarried,
                                 {first.msrBlock ? "MSR" : "iButton", HexByteText(first.expected),
                                  std::to_string(first.offset)})};
    }
    return {std::move(text), {}};
}

// The text is complete and checked before the file is touched, so a profile that cannot be
// formatted leaves the file as it is. A null error means the caller wants only the result.
bool WriteProfileFile(const std::string& path, const Profile& profile, ProfileError* error) {
    const ProfileDocument document = FormatProfile(profile);
    const auto fail = [&](ProfileError why) {
        if (error) *error = std::move(why);
        return false;
    };
    if (!document.text) return fail(document.error);
    // Beside the old file and renamed over it: a failed write never costs the earlier profile.
    std::string why;
    if (!ReplaceFileContents(path, *document.text, &why)) return fail({"", why});
    return true;
}

std::string FieldValueText(const Profile& profile, const ProfileField& field) {
    const Json* value = FieldValue(DocumentJson(profile), field.path);
    return value ? value->dump(-1, ' ', false, Json::error_handler_t::replace) : std::string();
}

// Works on bytes first and builds the documents only when something differs; in FormatProfile
// equal blocks are the normal case.
std::vector<BlockDifference> CompareBlocks(const Profile& expected, const Profile& actual) {
    const BlockBytes want(expected);
    const BlockBytes have(actual);
    std::vector<BlockDifference> differences;
    for (const FieldBits& entry : FieldBitsTable()) {
        const std::uint8_t wantByte = want.Of(entry.block)[entry.offset];
        const std::uint8_t haveByte = have.Of(entry.block)[entry.offset];
        // XOR leaves the differing bits and the mask keeps this entry's own: 0x29 against 0x21 is
        // a difference for mask 0x08 but not for 0x01, so a neighbour in the same byte is not
        // blamed.
        if (((wantByte ^ haveByte) & entry.mask) == 0) continue;
        // One difference per field: a text differing in five bytes is one field that differs.
        const bool known =
            std::any_of(differences.begin(), differences.end(),
                        [&](const BlockDifference& d) { return d.field == entry.field; });
        if (!known) {
            // Keeps the whole bytes, not just the field's bits, and the offset of the first one
            // that differs. The two empty texts are filled in below.
            differences.push_back({entry.field,
                                   entry.block == FieldBlock::Msr,
                                   entry.offset,
                                   wantByte,
                                   haveByte,
                                   {},
                                   {}});
        }
    }
    if (differences.empty()) return differences;

    // FieldValue returns pointers into these documents, so they must live as long as the loop
    // below.
    const Json expectedDocument = DocumentJson(expected);
    const Json actualDocument = DocumentJson(actual);
    for (BlockDifference& d : differences) {
        const Json* wantValue = FieldValue(expectedDocument, d.field);
        const Json* haveValue = FieldValue(actualDocument, d.field);
        // Bits no field carries, and a field that stands on one side only, have no value of
        // their own in the document: the byte is given in the document's form for bytes
        // without a name, {"hex": "80"}.
        const bool valuesDiffer = !(wantValue && haveValue && *wantValue == *haveValue);
        // When both documents show the same value, as for texts that differ only after their end,
        // repeating it would tell nothing; the bytes are shown instead, 0x00 against 0x41 as
        // {"hex":"00"} and {"hex":"41"}.
        const auto shown = [valuesDiffer](const Json* value, std::uint8_t byte) {
            if (value && valuesDiffer)
                return value->dump(-1, ' ', false, Json::error_handler_t::replace);
            return Json{{kHexKey, HexByteText(byte)}}.dump();
        };
        d.expectedValue = shown(wantValue, d.expected);
        d.actualValue = shown(haveValue, d.actual);
    }
    return differences;
}

}  // namespace tarsel
