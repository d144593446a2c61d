#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "profile/profile_error.h"
#include "protocol/ibutton_commands.h"
#include "protocol/msr_commands.h"

// Settings profiles: both settings blocks of a reader as one small JSON document with every field
// by name, so that a configuration can be kept, shared, reviewed in a diff and applied to many
// readers. Loading checks every field and names the first bad one; nothing unknown is ignored.
//
// The fields, their values and the bits each carries are those of the table in profile_fields.h:
// loading, writing, comparing, the JSON Schema and the documentation are all made from it.
// Texts (sentinels, characters, withdraw/prefix/suffix) are JSON strings when their bytes are
// UTF-8, otherwise {"hex": "C4E3"}, so that every byte reaches the reader exactly as it was kept.
namespace tarsel {

// The one document version this program writes and reads.
inline constexpr int kProfileVersion = 1;

// Both settings blocks of one reader. The iButton block's reserved byte is always 0 in a profile,
// as it is in every apply-all frame.
struct Profile {
    MsrParamBlock msr;
    IButtonParamBlock ibutton;

    friend bool operator==(const Profile&, const Profile&) = default;
};

// A profile, or the first error found.
struct ProfileLoad {
    std::optional<Profile> profile;
    ProfileError error;
};

// A document's text, or why the blocks cannot be written as one.
struct ProfileDocument {
    std::optional<std::string> text;
    ProfileError error;
};

// Profile files are small; anything longer is refused unread rather than read without end.
inline constexpr std::size_t kProfileFileMaxBytes = 64 * 1024;

ProfileLoad ParseProfile(std::string_view document);
// A file that cannot be read gives an error without a field ("cannot be opened: …"); the caller
// names the file, as it does for the document's own errors.
ProfileLoad ReadProfileFile(const std::string& path);

// The document for both blocks, ending in a line feed. A block holding something a profile does
// not carry (a reserved bit set, a frequency code below 100, no decode mode, bytes after a text's
// length) is refused with the field it concerns, so a saved profile always loads back to exactly
// the blocks it was made from.
ProfileDocument FormatProfile(const Profile& profile);
// FormatProfile, written to path. False, with error set when given, on either kind of failure;
// a file error has no field, and the caller names the file.
bool WriteProfileFile(const std::string& path, const Profile& profile, ProfileError* error);

// One field whose bytes differ between what a reader was given and what it holds.
struct BlockDifference {
    std::string field;       // the profile field, e.g. "msr.beep.frequency"
    bool msrBlock = true;    // false: the iButton block
    std::size_t offset = 0;  // byte offset inside its block (the first that differs)
    std::uint8_t expected = 0;
    std::uint8_t actual = 0;
    // The field's value as a profile document writes it ("true", "\"keyboard\"", "200"), or the
    // byte ("0x1F") where the document holds no value for it.
    std::string expectedValue;
    std::string actualValue;
};

struct ProfileField;

// The value of field in profile as a profile document writes it ("true", "\"keyboard\"", "200");
// empty for a field the document leaves out there (a boundary without its way).
std::string FieldValueText(const Profile& profile, const ProfileField& field);

// Byte-for-byte comparison of both blocks, named by field, in block order. The iButton block's
// reserved byte is not compared: the reader is free to return anything there.
std::vector<BlockDifference> CompareBlocks(const Profile& expected, const Profile& actual);

}  // namespace tarsel
