/*
 * Turns the field table into two texts: a JSON Schema and a Markdown list of fields. ValueText
 * words a field's values for both, with Words choosing the notation. For the schema, GroupSchema
 * descends through ProfileMembers and calls FieldSchema for the leaves, then AppendLaidOut prints
 * the finished tree. Both builders take an optional controller code: without one they build the
 * general, described schema, with one the bare variant that goes into an if/then case.
 * ProfileFieldList walks the flat table instead, and WithFieldList puts its result between two
 * marks in an existing document.
 */
#include "profile/profile_schema.h"

#include <algorithm>
#include <regex>
#include <vector>

#include "profile/json_text.h"
#include "profile/profile.h"
#include "profile/profile_fields.h"
#include "protocol/msr_commands.h"

namespace tarsel {
namespace {

using Json = OrderedJson;

// The schemas below use const, if/then and false as a schema, which drafts before draft-07 do not
// all have.
constexpr const char* kSchemaDialect = "https://json-schema.org/draft/2020-12/schema";
// Carries no anchors: JSON Schema patterns match anywhere in a text, so each user wraps this in ^
// and $.
constexpr const char* kHexDigitPairs = "[0-9A-Fa-f]{2}";

// Code in the documentation's words: `"keyboard"` in Markdown, "keyboard" (quoted) in the schema.
struct Words {
    bool markdown;
    std::string Code(const std::string& text) const { return markdown ? "`" + text + "`" : text; }
    std::string Name(const char* name) const { return Code(std::string("\"") + name + "\""); }
};

// last goes before the final name in place of the comma: with " or ", three names read as a, b or
// c, two as a or b, and a single one gets no separator.
std::string NameList(const Words& words, std::span<const NamedCode> choices, const char* last) {
    std::string list;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        if (i > 0) list += (i + 1 == choices.size()) ? last : ", ";
        list += words.Name(choices[i].name);
    }
    return list;
}

// Looks the name up by code, so the texts follow when a choice is renamed in the table. A code
// without a name gives an empty text.
const char* ChoiceName(const ProfileField& field, std::uint8_t code) {
    for (const NamedCode& choice : field.choices) {
        if (choice.code == code) return choice.name;
    }
    return "";
}

// What a field takes, in words.
std::string ValueText(const ProfileField& field, const Words& words) {
    // The kind's own clause comes first, then the condition's note, then the field's note, joined
    // by semicolons. For msr.speed, which keeps the default limits, the result is "a whole number
    // from 0 to 255".
    std::string text;
    switch (field.kind) {
        case FieldKind::SchemaRef:
            text = "a text";
            break;
        case FieldKind::Version:
            text = words.Code(std::to_string(kProfileVersion)) +
                   "; a profile of another version is refused";
            break;
        case FieldKind::Switch:
            text = words.Code("true") + " or " + words.Code("false");
            break;
        case FieldKind::Choice:
            text = NameList(words, field.choices, " or ");
            break;
        case FieldKind::Number:
            text = "a whole number from " + std::to_string(field.min) + " to " +
                   std::to_string(field.max);
            break;
        case FieldKind::Character:
            text = std::string("one character (one byte") + (field.asciiOnly ? ", ASCII" : "") +
                   "), " + words.Code("\"\"") + " for none";
            break;
        case FieldKind::EndChar:
            text = words.Name("enter") + ", " + words.Name("tab") + ", " + words.Name("none") +
                   ", or the byte as two hexadecimal digits (" + words.Name("2C") +
                   "); the reader's Enter is " + words.Name("enter") + " (the byte 58), not 0D";
            break;
        case FieldKind::HexByte:
            text = "two hexadecimal digits (" + words.Name("7F") + ")";
            break;
        case FieldKind::HexWord:
            text = "four hexadecimal digits (" + words.Name("1A2B") + ")";
            break;
        case FieldKind::Text:
            text = "a text of at most " + std::to_string(field.maxBytes) +
                   " bytes (a Chinese character in UTF-8 counts 3)";
            break;
        case FieldKind::Boundary: {
            // Both pointers are followed unchecked: a Boundary row must have a condition, and its
            // controller must be a row of the table.
            const ProfileField& way = *FindProfileField(field.condition->controller);
            text = "with " + words.Name(ChoiceName(way, FILTER_CHARACTER_RANGE)) + " " +
                   words.Code("{ \"on\": true, \"char\": \"%\" }") +
                   " (an ASCII character, in force or not); with " +
                   words.Name(ChoiceName(way, FILTER_POSITION_RANGE)) +
                   " a position from 0 to 255, 0 for none";
            break;
        }
    }
    if (field.condition) text += "; " + std::string(field.condition->note);
    // note is an empty text by default and not null, so its first character tells whether there is
    // one.
    if (*field.note) {
        // The pattern below takes quoted words without a space inside: "mode-2" gets backticks, a
        // quoted phrase of several words is left as it is.
        std::string note = field.note;
        // Names in a note are written in the same way as in the values.
        if (words.markdown) note = std::regex_replace(note, std::regex("(\"[^\" ]*\")"), "`$1`");
        text += "; " + note;
    }
    return text;
}

// --- The schema --------------------------------------------------------------------------------

Json HexText(std::size_t maxBytes) {
    // Counts bytes as pairs of digits. For maxBytes 1 the pattern accepts an empty text or two
    // digits; an odd number of digits does not match.
    const std::string pattern =
        "^(" + std::string(kHexDigitPairs) + "){0," + std::to_string(maxBytes) + "}$";
    return {{"type", "object"},
            {"properties", {{kHexKey, {{"type", "string"}, {"pattern", pattern}}}}},
            {"required", {kHexKey}},
            {"additionalProperties", false}};
}

// One byte as a text: a string of one byte is an ASCII character; any byte in hexadecimal,
// ASCII ones only where asciiOnly.
Json CharacterSchema(bool asciiOnly) {
    Json hex = HexText(1);
    // A first digit from 0 to 7 limits the byte to 00-7F: 7F matches, 80 does not. The question
    // mark still admits the empty text.
    if (asciiOnly) hex["properties"][kHexKey]["pattern"] = "^([0-7][0-9A-Fa-f])?$";
    // A value is either a string or an object, so the two branches of oneOf cannot both match. The
    // doubled backslash puts the escape into the pattern instead of a NUL character, and the
    // question mark admits the empty text, which stands for 0.
    return {{"oneOf", {{{"type", "string"}, {"pattern", "^[\\u0000-\\u007f]?$"}}, std::move(hex)}}};
}

Json PositionSchema() {
    // 0 is within the range because it stands for no boundary.
    return {{"type", "integer"}, {"minimum", 0}, {"maximum", 0xFF}};
}

// Both members are required, so a boundary that is not in force still states its character.
Json CharacterBoundarySchema(const ProfileField& field) {
    return {
        {"type", "object"},
        {"properties", {{"on", {{"type", "boolean"}}}, {"char", CharacterSchema(field.asciiOnly)}}},
        {"required", {"on", "char"}},
        {"additionalProperties", false}};
}

// code: the controller's code the schema is for; nullopt for whichever.
Json FieldSchema(const ProfileField& field, std::optional<std::uint8_t> code) {
    // Only a Boundary's schema depends on code; for the other kinds it just decides whether a
    // description is added.
    Json schema = Json::object();
    switch (field.kind) {
        case FieldKind::SchemaRef:
            schema["type"] = "string";
            break;
        case FieldKind::Version:
            schema["const"] = kProfileVersion;
            break;
        case FieldKind::Switch:
            schema["type"] = "boolean";
            break;
        case FieldKind::Choice: {
            Json names = Json::array();
            for (const NamedCode& choice : field.choices) names.push_back(choice.name);
            schema["enum"] = std::move(names);
            break;
        }
        case FieldKind::Number:
            // Assigning replaces the whole object, which is why the description is added after the
            // switch and not before it.
            schema = {{"type", "integer"}, {"minimum", field.min}, {"maximum", field.max}};
            break;
        case FieldKind::Character:
            schema = CharacterSchema(field.asciiOnly);
            break;
        case FieldKind::EndChar:
            // No name here is two hexadecimal digits long, so a text matches one branch at most.
            schema["anyOf"] = {
                {{"enum", {"enter", "tab", "none"}}},
                {{"type", "string"}, {"pattern", "^" + std::string(kHexDigitPairs) + "$"}}};
            break;
        case FieldKind::HexByte:
            schema = {{"type", "string"}, {"pattern", "^" + std::string(kHexDigitPairs) + "$"}};
            break;
        case FieldKind::HexWord:
            schema = {{"type", "string"},
                      {"pattern", "^(" + std::string(kHexDigitPairs) + "){2}$"}};
            break;
        case FieldKind::Text:
            // JSON Schema counts characters, not bytes: the byte limit is loading's to check.
            schema["oneOf"] = {{{"type", "string"}, {"maxLength", field.maxBytes}},
                               HexText(field.maxBytes)};
            break;
        case FieldKind::Boundary:
            // An empty optional compares unequal to every code, so the general schema falls
            // through to the last branch, where both forms are allowed.
            if (code == FILTER_POSITION_RANGE) {
                schema = PositionSchema();
            } else if (code == FILTER_CHARACTER_RANGE) {
                schema = CharacterBoundarySchema(field);
            } else {
                // One form is an integer and the other an object, so oneOf is never ambiguous.
                schema["oneOf"] = {PositionSchema(), CharacterBoundarySchema(field)};
            }
            break;
    }
    // The variants inside if/then cases go without: the general schema of the same field already
    // carries the description.
    if (!code) schema["description"] = ValueText(field, Words{false});
    return schema;
}

// Calls itself for each subgroup and passes code down unchanged, so that the boundaries inside a
// track learn which way the case is for.
Json GroupSchema(const std::string& path, std::optional<std::uint8_t> code) {
    Json properties = Json::object();
    Json required = Json::array();
    std::vector<const ProfileMember*> conditional;
    const std::vector<ProfileMember>& members = ProfileMembers(path);
    for (const ProfileMember& member : members) {
        // Conditional members are listed here too. additionalProperties looks only at the
        // properties beside it, so a member named just in a then part would be refused.
        properties[member.name] =
            member.field ? FieldSchema(*member.field, code) : GroupSchema(member.path, code);
        // A condition belongs to the group of its controller; below it, the members are plain.
        const FieldCondition* condition = member.Condition();
        const std::string controller = condition ? condition->controller : "";
        // The controller's own group is its path up to the last dot. For "msr.filter.way" that is
        // "msr.filter", so the tracks become conditional there; inside "msr.filter.track1" the
        // paths differ and start and end are simply required.
        if (condition && controller.substr(0, controller.rfind('.')) == path) {
            conditional.push_back(&member);
        } else if (!member.Optional()) {
            required.push_back(member.name);
        }
    }
    Json schema = {{"type", "object"},
                   {"properties", std::move(properties)},
                   {"required", std::move(required)},
                   {"additionalProperties", false}};

    // Members that stand here only with some codes of a controller beside them: for each of the
    // controller's codes, they are required with the schema for that code, or forbidden.
    Json cases = Json::array();
    // With a code the case is already chosen, so no further cases are nested inside it.
    if (!conditional.empty() && !code) {
        // The first member's condition stands for all of them, so the conditional members of one
        // group must share a single condition.
        const FieldCondition& condition = *conditional.front()->Condition();
        const ProfileField& controller = *FindProfileField(condition.controller);
        // Drops the group and its dot: "msr.filter.way" within "msr.filter" becomes "way".
        const std::string controllerName = std::string(controller.path).substr(path.size() + 1);
        for (const NamedCode& choice : controller.choices) {
            // For the filter way this is true for "char-range" and "position-range", and false for
            // "none" and "card-number".
            const bool present = std::find(condition.codes.begin(), condition.codes.end(),
                                           choice.code) != condition.codes.end();
            Json then = Json::object();
            for (const ProfileMember* member : conditional) {
                if (present) {
                    then["properties"][member->name] =
                        member->field ? FieldSchema(*member->field, choice.code)
                                      : GroupSchema(member->path, choice.code);
                    then["required"].push_back(member->name);
                } else {
                    // The schema false accepts no value, so the member may not stand there at all;
                    // leaving it out still passes.
                    then["properties"][member->name] = false;
                }
            }
            // The if part needs required as well: properties ignores a missing member, so a
            // document without the controller would otherwise meet every if and be held to
            // contradictory cases at once.
            cases.push_back({{"if",
                              {{"properties", {{controllerName, {{"const", choice.name}}}}},
                               {"required", {controllerName}}}},
                             {"then", std::move(then)}});
        }
    }
    std::string description;
    for (const ProfileRule& rule : ProfileRules()) {
        if (rule.group != path) continue;
        // Each rule of the group adds its note, including one the schema cannot check; for such a
        // rule the description is all the reader gets.
        description += (description.empty() ? "" : "; ") + std::string(rule.note);
        if (rule.kind == RuleKind::AnySwitchOn) {
            Json anyOn = Json::array();
            for (const ProfileMember& member : members) {
                if (member.field && member.field->kind == FieldKind::Switch) {
                    // This branch would also pass with the switch missing, so it relies on the
                    // switches being in the group's required list.
                    anyOn.push_back({{"properties", {{member.name, {{"const", true}}}}}});
                }
            }
            cases.push_back({{"anyOf", std::move(anyOn)}});
        }
        // A start below its end, in hexadecimal texts, is beyond what JSON Schema can say.
    }
    // allOf makes the controller's cases and the rules hold together. It is left out when empty,
    // because JSON Schema wants at least one entry in it.
    if (!cases.empty()) schema["allOf"] = std::move(cases);
    if (!description.empty() && !code) schema["description"] = description;
    return schema;
}

// --- Layout: what fits in a line of kLineWidth columns stays on one line ------------------------

constexpr std::size_t kLineWidth = 100;
constexpr std::size_t kIndent = 2;

// Writes a value on one line whatever its length; AppendLaidOut measures the result. Empty objects
// and arrays fall through to dump, so they get no inner spaces.
std::string OneLine(const Json& value) {
    if (value.is_object() && !value.empty()) {
        std::string line = "{ ";
        bool first = true;
        for (const auto& item : value.items()) {
            // The key goes through dump as a JSON text, which adds its quotes and escapes.
            line += (first ? "" : ", ") + Json(item.key()).dump() + ": " + OneLine(item.value());
            first = false;
        }
        return line + " }";
    }
    if (value.is_array() && !value.empty()) {
        std::string line = "[";
        for (std::size_t i = 0; i < value.size(); ++i) line += (i ? ", " : "") + OneLine(value[i]);
        return line + "]";
    }
    return value.dump();
}

// indent is the column where the closing bracket goes; used is what already stands on the current
// line, indentation and key included. A value that does not fit is opened, and each of its members
// is tried again on a line of its own.
void AppendLaidOut(const Json& value, std::size_t indent, std::size_t used, std::string& out) {
    const std::string line = OneLine(value);
    // +1 for a comma after it.
    if (used + line.size() + 1 <= kLineWidth || !(value.is_object() || value.is_array()) ||
        value.empty()) {
        out += line;
        return;
    }
    const std::string inner(indent + kIndent, ' ');
    out += value.is_object() ? "{\n" : "[\n";
    bool first = true;
    if (value.is_object()) {
        for (const auto& item : value.items()) {
            const std::string head = inner + Json(item.key()).dump() + ": ";
            // The comma is written before the next member and not after the current one, so none
            // is left behind the last, which JSON does not allow.
            out += (first ? "" : ",\n") + head;
            first = false;
            // head.size() counts indentation, key and colon, so a long key leaves less room for
            // its value.
            AppendLaidOut(item.value(), indent + kIndent, head.size(), out);
        }
    } else {
        for (const Json& element : value) {
            out += (first ? "" : ",\n") + inner;
            first = false;
            AppendLaidOut(element, indent + kIndent, inner.size(), out);
        }
    }
    out += "\n" + std::string(indent, ' ') + (value.is_object() ? "}" : "]");
}

}  // namespace

std::string ProfileJsonSchema() {
    Json schema = {
        {"$schema", kSchemaDialect},
        {"title", "tarsel-demo settings profile"},
        {"description",
         "Both settings blocks of a USB magnetic-stripe and iButton reader, as tarselctl and "
         "tarsel-demo read and write them. Loading checks a little more than this schema: a "
         "text's length in bytes, and the iButton filter's start below its end."}};
    // update overwrites keys of the same name. The description above survives because no rule
    // belongs to the root group, so GroupSchema returns none for it.
    schema.update(GroupSchema("", std::nullopt));
    std::string text;
    AppendLaidOut(schema, 0, 0, text);
    return text + "\n";
}

std::string ProfileFieldList() {
    const Words words{true};
    std::vector<std::pair<std::string, std::string>> rows;
    // The first row under a name wins: track1's output becomes "msr.tracks.trackN.output", and the
    // rows of tracks 2 and 3 are then dropped. Only names are compared, so a track with other
    // values would vanish unnoticed.
    const auto add = [&](std::string path, std::string values) {
        // The three tracks take the same values: one row for them.
        path = std::regex_replace(path, std::regex("track[0-9]"), "trackN");
        const bool known = std::any_of(rows.begin(), rows.end(),
                                       [&](const auto& row) { return row.first == path; });
        if (!known) rows.emplace_back(std::move(path), std::move(values));
    };
    for (const ProfileField& field : ProfileFields()) {
        add(field.path, ValueText(field, words));
        // A group's rules follow its last field.
        for (const ProfileRule& rule : ProfileRules()) {
            // The dot limits the match to fields below the group.
            const std::string group = std::string(rule.group) + ".";
            const std::string path = field.path;
            if (path.compare(0, group.size(), group) != 0) continue;
            const auto later =
                std::find_if(&field + 1, ProfileFields().data() + ProfileFields().size(),
                             [&](const ProfileField& f) {
                                 return std::string(f.path).compare(0, group.size(), group) == 0;
                             });
            // No later row of the group means this is its last: the row for "msr.decode" comes
            // right after "msr.decode.jis2".
            if (later == ProfileFields().data() + ProfileFields().size())
                add(rule.group, rule.note);
        }
    }
    std::string table = "| field | values |\n|---|---|\n";
    for (const auto& [path, values] : rows)
        table += "| " + words.Code(path) + " | " + values + " |\n";
    return table;
}

// Returns the document with the text between the two marks replaced by a fresh list, or nullopt
// when a mark is missing or no end mark follows the start.
std::optional<std::string> WithFieldList(const std::string& document) {
    // The newline is part of the search text, so a mark followed by anything else on its line, a
    // carriage return included, is not found.
    const std::string start = std::string(kFieldListStart) + "\n";
    const std::string end = std::string(kFieldListEnd) + "\n";
    const std::size_t from = document.find(start);
    if (from == std::string::npos) return std::nullopt;
    // Searching from behind the start mark skips an end mark that stands earlier in the document.
    const std::size_t to = document.find(end, from + start.size());
    if (to == std::string::npos) return std::nullopt;
    // Both marks are kept, so the result can be passed in again later.
    return document.substr(0, from + start.size()) + ProfileFieldList() + document.substr(to);
}

}  // namespace tarsel
