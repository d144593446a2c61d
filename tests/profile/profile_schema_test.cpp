// The JSON Schema and the documentation's field list against the table of fields they are made
// from, and every profile this program writes against the shipped schema (python3-jsonschema).
#include "profile/profile_schema.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "profile/profile.h"
#include "profile/profile_fields.h"
#include "support/scripted_port.h"

namespace tarsel {
namespace {

using Bytes = std::vector<std::uint8_t>;
using ::testing::HasSubstr;

const std::string kDocs = DOCS_DIR;
// kDocs has to stand above this line: within one source file such strings are built in the order
// of their definitions, and this one is made from it.
const std::string kSchemaFile = kDocs + "/profile.schema.json";

// The blocks a freshly started pair of settings pages sends with apply-all.
const Bytes kMsrFactory = {0x00, 0x25, 0x3F, 0x3B, 0x3F, 0x2B, 0x3F, 0x07, 0x58, 0x03, 0x00,
                           0x1F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1A, 0x2B, 0x64};
// Builds the block anew on each call, so a caller may overwrite bytes of what it gets without
// touching what the next call returns. The zeros after the head leave the three texts empty.
Bytes IButtonFactory() {
    // Sized first and then filled: GCC 12 at -O3 takes the growth of a shorter vector for a
    // write past its end (-Warray-bounds) and stops the release build.
    const std::uint8_t head[] = {0x00, 0x07, 0x58, 0x00, 0x00, 0xFF, 0x00};
    Bytes block(IButtonParamBlock::kSize, 0x00);
    std::copy(std::begin(head), std::end(head), block.begin());
    return block;
}

// Gives the bytes of a file as they are, because the tests compare whole files. A file that cannot
// be opened gives an empty string and no failure here; it shows up in what the caller then expects
// of the text.
std::string ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

constexpr const char* kRegenerate =
    "the table of fields changed: run tarsel-profile-docs docs (from the build "
    "tree, e.g. build/asan/src/profile/tarsel-profile-docs docs) and commit";

TEST(ProfileDocs, SchemaFileIsWhatTheTableSays) {
    // The strings are compared first and just the result is handed to EXPECT_TRUE: a difference
    // then prints the advice above and not two whole schemas, as EXPECT_EQ would.
    EXPECT_TRUE(ReadAll(kSchemaFile) == ProfileJsonSchema()) << kRegenerate;
}

// WithFieldList gives back the whole guide with its field list made afresh from the table. A guide
// that comes back unchanged therefore had an up-to-date list, and the text outside the list plays
// no part in the result.
TEST(ProfileDocs, GuideFieldListIsWhatTheTableSays) {
    const std::string guide = ReadAll(kDocs + "/tarselctl.md");
    const std::optional<std::string> made = WithFieldList(guide);
    ASSERT_TRUE(made) << "docs/tarselctl.md has lost the lines around its field list";
    EXPECT_TRUE(*made == guide) << kRegenerate;
    // Every field has its row, under its own name or with trackN for the three tracks.
    for (const ProfileField& field : ProfileFields()) {
        // Fields that differ just in their track share one row: msr.tracks.track1.endSentinel
        // becomes msr.tracks.trackN.endSentinel, as do those of tracks 2 and 3. The pattern wants
        // a digit after the word, so the group name "tracks" stays as it is.
        const std::string path = std::regex_replace(field.path, std::regex("track[0-9]"), "trackN");
        EXPECT_THAT(guide, HasSubstr("| `" + path + "` | ")) << field.path;
    }
}

// Runs the validator over files; the verdict line of each, by file.
std::map<std::string, std::string> Validate(const test::TempDir& dir,
                                            const std::vector<std::string>& files) {
    const std::string report = dir.Path() + "/validation.txt";
    // The command is interpreter, script, schema, then the files, each in single quotes so that a
    // path with spaces stays one argument. The file names given here must therefore have no single
    // quote in them.
    std::string command =
        std::string("'") + PYTHON3 + "' '" + VALIDATE_PROFILES + "' '" + kSchemaFile + "'";
    for (const std::string& file : files) command += " '" + file + "'";
    command += " > '" + report + "' 2>&1";
    // std::system gives a wait status and not the exit code, which is why it is taken apart with
    // WIFEXITED and WEXITSTATUS below.
    const int status = std::system(command.c_str());
    std::map<std::string, std::string> verdicts;
    std::istringstream lines(ReadAll(report));
    for (std::string line; std::getline(lines, line);) {
        // A line such as "/tmp/x/0.json: valid" is cut at its first colon and space into the file
        // and the verdict "valid". Lines without that pair of characters are passed over, and a
        // later line for the same file replaces the earlier one.
        const std::size_t colon = line.find(": ");
        if (colon != std::string::npos) verdicts[line.substr(0, colon)] = line.substr(colon + 2);
    }
    // 0 all valid, 1 one is not; anything else is the validator's own failure.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1) << ReadAll(report);
    return verdicts;
}

// Blocks far from the factory settings: a few bytes of each at random (seeded, so that a failure
// repeats), of which those a profile can carry are written.
TEST(ProfileSchema, EveryWrittenProfileValidates) {
    // The iButton texts: length byte, first byte.
    const std::vector<std::pair<std::size_t, std::size_t>> kTexts = {{6, 7}, {22, 24}, {23, 39}};
    test::TempDir dir;
    std::vector<std::string> files;
    std::mt19937 random(24);
    std::uniform_int_distribution<int> byte(0, 0xFF);
    std::uniform_int_distribution<int> small(0, 3);
    std::size_t withHex = 0;
    std::size_t withRange = 0;
    // Blocks that no profile can carry are thrown away, so the loop has up to 2000 tries to
    // collect 100 documents; the count of files further down tells if it ran out of them.
    for (int i = 0; i < 2000 && files.size() < 100; ++i) {
        Bytes msr = kMsrFactory;
        Bytes ibutton = IButtonFactory();
        for (int change = small(random); change >= 0; --change) {
            // Small values hit the codes with names (ways, interfaces), others the raw bytes.
            const auto value =
                static_cast<std::uint8_t>(small(random) == 0 ? byte(random) : small(random));
            if (small(random) < 2) {
                msr[static_cast<std::size_t>(byte(random)) % msr.size()] = value;
            } else if (small(random) < 2) {
                // The remainder by 6 keeps to offsets 0 to 5. Offset 6 is a text length, and
                // lengths are changed together with their bytes in the branch below.
                ibutton[static_cast<std::size_t>(byte(random)) % 6] = value;
            } else {
                // A text of random bytes: UTF-8 or not.
                const auto& [length, first] =
                    kTexts[static_cast<std::size_t>(small(random)) % kTexts.size()];
                // 0 to 15 bytes, as many as a text has room for: the last text begins at 39, so 15
                // bytes end at offset 53, the block's last. If the same text is drawn again with a
                // shorter length, bytes can stay behind after its end, and such a block gives no
                // document.
                ibutton[length] = static_cast<std::uint8_t>(byte(random) % 16);
                for (std::size_t k = 0; k < ibutton[length]; ++k) {
                    // About three bytes in four are letters, 0x41 + k giving "ABC" and so on; the
                    // others may be any byte, which can break the UTF-8 and bring out the hex
                    // form.
                    ibutton[first + k] =
                        static_cast<std::uint8_t>(small(random) == 0 ? byte(random) : 0x41 + k);
                }
            }
        }
        const ProfileDocument document =
            FormatProfile({MsrParamBlock::FromBytes(msr), IButtonParamBlock::FromBytes(ibutton)});
        if (!document.text) continue;
        // Counts documents and not places: the comparison adds 0 or 1. With the next line and the
        // expectations after the loop it proves that the sample holds the rarer forms, so that the
        // schema was tried on them.
        withHex += document.text->find("\"hex\"") != std::string::npos;
        withRange += document.text->find("-range\"") != std::string::npos;
        files.push_back(dir.Path() + "/" + std::to_string(files.size()) + ".json");
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete before the validator is started.
        std::ofstream(files.back(), std::ios::binary) << *document.text;
    }
    // And the file as saved.
    files.push_back(dir.Path() + "/saved.json");
    ProfileError error;
    ASSERT_TRUE(WriteProfileFile(
        files.back(),
        {MsrParamBlock::FromBytes(kMsrFactory), IButtonParamBlock::FromBytes(IButtonFactory())},
        &error))
        << error.Text();
    ASSERT_EQ(files.size(), 101U);
    EXPECT_GT(withHex, 0U);
    EXPECT_GT(withRange, 0U);

    const std::map<std::string, std::string> verdicts = Validate(dir, files);
    for (const std::string& file : files) {
        const auto verdict = verdicts.find(file);
        // A file without a verdict is a failure of its own, and the test must stop before
        // verdict->second is read from the end of the map.
        ASSERT_NE(verdict, verdicts.end()) << file;
        EXPECT_EQ(verdict->second, "valid") << ReadAll(file);
    }
}

// The factory document with one piece of text replaced, as a hand edit would.
std::string FactoryEdited(const std::string& from, const std::string& to) {
    std::string document = *FormatProfile({MsrParamBlock::FromBytes(kMsrFactory),
                                           IButtonParamBlock::FromBytes(IButtonFactory())})
                                .text;
    // Just the first match is changed. A text found in both halves, such as "endChar": "enter",
    // means the MSR one unless the caller adds what follows it. An empty search text matches at 0
    // and, with an empty replacement, leaves the document as it was.
    const std::size_t at = document.find(from);
    // ASSERT_NE cannot stand in a function that returns a value, so a text that is not found is
    // noted here and the unedited document goes on to the caller.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) document.replace(at, from.size(), to);
    return document;
}

// The name also becomes the file name of the document, so two cases must not share one.
struct SchemaCase {
    const char* name;
    const char* from;
    const char* to;
    bool valid;  // what both the schema and loading say
};

// The schema says what loading says, for documents of each kind of field.
TEST(ProfileSchema, TakesWhatLoadingTakes) {
    // Several cases sit next to a limit: 2.56e2 is 256, one above the largest byte;
    // 18446744073709551616 is 2^64, one more than an unsigned 64-bit number holds; 1e400 is beyond
    // a double; and the long prefix is 16 bytes, where 15 fit.
    const std::vector<SchemaCase> cases = {
        {"Factory", "", "", true},
        {"SchemaKey", R"("version": 1,)",
         R"("$schema": "../docs/profile.schema.json", "version": 1,)", true},
        {"SchemaKeyNumber", R"("version": 1,)", R"("$schema": 7, "version": 1,)", false},
        {"NewerVersion", R"("version": 1)", R"("version": 2)", false},
        {"UnknownField", R"("speed": 0,)", R"("speed": 0, "volume": 3,)", false},
        {"MissingField", R"("speed": 0,)", "", false},
        {"SpeedTooLarge", R"("speed": 0)", R"("speed": 256)", false},
        // Whole numbers however JSON writes them; a fraction is none.
        {"SpeedWithPoint", R"("speed": 0)", R"("speed": 7.0)", true},
        {"SpeedNegativeZero", R"("speed": 0)", R"("speed": -0.0)", true},
        {"SpeedFraction", R"("speed": 0)", R"("speed": 0.5)", false},
        {"SpeedHuge", R"("speed": 0)", R"("speed": 1e400)", false},
        {"SpeedHugeInteger", R"("speed": 0)", R"("speed": 18446744073709551616)", false},
        {"FrequencyExponent", R"("frequency": 100)", R"("frequency": 1e2)", true},
        {"FrequencyExponentOutOfRange", R"("frequency": 100)", R"("frequency": 2.56e2)", false},
        {"VersionWithPoint", R"("version": 1)", R"("version": 1.0)", true},
        {"VersionFraction", R"("version": 1)", R"("version": 1.5)", false},
        {"FrequencyBelow100", R"("frequency": 100)", R"("frequency": 99)", false},
        {"UnknownChoice", R"("readMode": "auto")", R"("readMode": "manual")", false},
        {"SentinelInHex", R"("startSentinel": "%")", R"("startSentinel": { "hex": "A7" })", true},
        {"TwoCharacterSentinel", R"("startSentinel": "%")", R"("startSentinel": "%%")", false},
        {"NonAsciiSentinel", R"("startSentinel": "%")", "\"startSentinel\": \"\xC3\xA9\"", false},
        {"EndCharHex", R"("endChar": "enter",
    "beep")",
         R"("endChar": "0d",
    "beep")",
         true},
        {"EndCharOneDigit", R"("endChar": "enter",
    "beep")",
         R"("endChar": "D",
    "beep")",
         false},
        {"NoDecodeMode",
         R"({ "iso": true, "aamva": true, "cadmv": true, "raw": true, "jis2": true })",
         R"({ "iso": false, "aamva": false, "cadmv": false, "raw": false, "jis2": false })", false},
        {"OneDecodeMode",
         R"({ "iso": true, "aamva": true, "cadmv": true, "raw": true, "jis2": true })",
         R"({ "iso": false, "aamva": false, "cadmv": false, "raw": false, "jis2": true })", true},
        {"BoundariesWithoutRange", R"({ "way": "none" })",
         R"({ "way": "none", "track1": { "start": 1, "end": 2 } })", false},
        {"RangeWithoutBoundaries", R"({ "way": "none" })", R"({ "way": "position-range" })", false},
        {"PositionRange", R"({ "way": "none" })",
         R"({ "way": "position-range", "track1": { "start": 1, "end": 2 }, "track2": { "start": 0, "end": 0 },
              "track3": { "start": 0, "end": 255 } })",
         true},
        {"PositionRangeWithCharacters", R"({ "way": "none" })",
         R"({ "way": "position-range", "track1": { "start": { "on": true, "char": "%" }, "end": 2 },
              "track2": { "start": 0, "end": 0 }, "track3": { "start": 0, "end": 0 } })",
         false},
        {"CharacterRange", R"({ "way": "none" })",
         R"({ "way": "char-range", "track1": { "start": { "on": true, "char": "%" }, "end": { "on": false, "char": "" } },
              "track2": { "start": { "on": false, "char": "" }, "end": { "on": true, "char": { "hex": "3F" } } },
              "track3": { "start": { "on": false, "char": "" }, "end": { "on": false, "char": "" } } })",
         true},
        {"CharacterRangeNotAscii", R"({ "way": "none" })",
         R"({ "way": "char-range", "track1": { "start": { "on": true, "char": { "hex": "A5" } }, "end": { "on": false, "char": "" } },
              "track2": { "start": { "on": false, "char": "" }, "end": { "on": true, "char": "?" } },
              "track3": { "start": { "on": false, "char": "" }, "end": { "on": false, "char": "" } } })",
         false},
        {"DeviceIdThreeDigits", R"("1A2B")", R"("1A2")", false},
        {"IButtonFilterHex", R"("start": "00", "end": "FF")", R"("start": "0g", "end": "FF")",
         false},
        {"TextInHex", R"("withdraw": "")", R"("withdraw": { "hex": "C4E3BAC3" })", true},
        {"TextTooLong", R"("prefix": "")", R"("prefix": "0123456789ABCDEF")", false},
        {"TextHexTooLong", R"("prefix": "")",
         R"("prefix": { "hex": "000102030405060708090A0B0C0D0E0F" })", false},
        {"TextHexExtraField", R"("withdraw": "")", R"("withdraw": { "hex": "C4", "utf8": false })",
         false},
    };
    test::TempDir dir;
    std::vector<std::string> files;
    for (const SchemaCase& c : cases) {
        const std::string document = *c.from ? FactoryEdited(c.from, c.to) : FactoryEdited("", "");
        EXPECT_EQ(ParseProfile(document).profile.has_value(), c.valid)
            << c.name << ": " << ParseProfile(document).error.Text();
        files.push_back(dir.Path() + "/" + c.name + ".json");
        std::ofstream(files.back(), std::ios::binary) << document;
    }
    const std::map<std::string, std::string> verdicts = Validate(dir, files);
    // files was filled in the order of cases, so one index serves both.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto verdict = verdicts.find(files[i]);
        ASSERT_NE(verdict, verdicts.end()) << cases[i].name;
        // Any verdict but "valid" counts as a refusal, whatever its wording. With the expectation
        // on ParseProfile in the first loop, both sides are held to the same flag and so to each
        // other.
        EXPECT_EQ(verdict->second == "valid", cases[i].valid)
            << cases[i].name << ": " << verdict->second;
    }
}

TEST(ProfileParse, SchemaKeyIsTakenAndNothingElseAboutIt) {
    const std::string plain = FactoryEdited("", "");
    const ProfileLoad withSchema = ParseProfile(
        FactoryEdited(R"("version": 1,)",
                      R"("$schema": "https://example.org/profile.schema.json", "version": 1,)"));
    ASSERT_TRUE(withSchema.profile) << withSchema.error.Text();
    // The key leaves no trace in what is loaded: with it or without it, the profile must be the
    // same.
    EXPECT_EQ(*withSchema.profile, *ParseProfile(plain).profile);

    struct Bad {
        const char* from;
        const char* to;
        const char* field;
        const char* inMessage;
    };
    for (const Bad& c :
         {Bad{R"("version": 1,)", R"("$schema": null, "version": 1,)", "$schema", "must be a text"},
          Bad{R"("version": 1,)", R"("$schema": "a", "$schema": "b", "version": 1,)", "$schema",
              "twice"},
          // Only the document as a whole names its schema.
          Bad{R"("speed": 0,)", R"("speed": 0, "$schema": "x",)", "msr.$schema",
              "unknown field"}}) {
        const ProfileLoad load = ParseProfile(FactoryEdited(c.from, c.to));
        EXPECT_FALSE(load.profile) << c.to;
        // The field is the path from the top of the document, so the key inside "msr" is reported
        // as msr.$schema and not confused with the one allowed at the top.
        EXPECT_EQ(load.error.field, c.field) << load.error.Text();
        EXPECT_THAT(load.error.message, HasSubstr(c.inMessage));
    }
}

}  // namespace
}  // namespace tarsel
