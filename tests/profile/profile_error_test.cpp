// A refused profile is said in the interface's languages: the English that tarselctl prints, and
// Simplified Chinese for the main window. Field paths, values and the profile's own names stay as
// the document has them.
#include <gmock/gmock.h>

#include <string>

#include "profile/profile.h"

namespace tarsel {
namespace {

// The two factory blocks as a profile document.
constexpr const char* kDocument = R"({
  "version": 1,
  "msr": {
    "interface": "keyboard", "dataFormat": "ascii", "readMode": "auto",
    "tracks": {
      "track1": { "output": true, "startSentinel": "%", "endSentinel": "?" },
      "track2": { "output": true, "startSentinel": ";", "endSentinel": "?" },
      "track3": { "output": true, "startSentinel": "+", "endSentinel": "?" }
    },
    "endChar": "enter",
    "beep": { "onGoodRead": true, "onBadRead": true, "frequency": 100 },
    "speed": 0,
    "decode": { "iso": true, "aamva": true, "cadmv": true, "raw": true, "jis2": true },
    "filter": { "way": "none" },
    "deviceId": "1A2B"
  },
  "ibutton": {
    "interface": "keyboard", "numberFormat": "hex", "beep": true, "familyCode": true, "crc": true,
    "endChar": "enter", "filter": { "start": "00", "end": "FF" },
    "withdraw": "", "prefix": "", "suffix": ""
  }
}
)";

// Builds one variant of kDocument by swapping the first occurrence of a piece of its text. The
// match is exact, so spaces, line breaks and indentation in the searched text must be those of
// kDocument; reformatting the document means changing the rows that quote it. Each call starts
// from a fresh copy, so edits never add up.
std::string Edited(const std::string& from, const std::string& to) {
    std::string document = kDocument;
    const std::size_t at = document.find(from);
    // A fatal ASSERT cannot be used in a function that returns a value, so a failed search is only
    // recorded here, along with the text that was sought.
    EXPECT_NE(at, std::string::npos) << from;
    // Without this check, replace() would throw std::out_of_range for npos. The document then goes
    // back unedited and the caller's row fails too, since kDocument itself parses.
    if (at != std::string::npos) document.replace(at, from.size(), to);
    return document;
}

// Each row makes one edit to a document known to load, so the message can be put down to that
// edit. Both languages are compared in full, punctuation included.
TEST(ProfileErrorText, EveryKindOfRefusalIsSaidInEnglishAndInChinese) {
    // If the unedited document were refused, the rows below could report its fault instead of
    // their own, so the test stops here and prints the reason.
    ASSERT_TRUE(ParseProfile(kDocument).profile) << ParseProfile(kDocument).error.Text();
    struct Case {
        const char* name;
        std::string document;
        const char* english;
        const char* chinese;
    };
    // The edits leave well-formed JSON, so the refusal concerns the content: dropping "speed"
    // takes its comma along, and the repeated "speed" has 0 and 5, both in range, leaving only the
    // repetition to refuse. Values sit close to the limits where they can: -1 is just below 0, and
    // the prefix 0123456789ABCDEF has 16 bytes against 15 allowed. All documents are built before
    // the loop starts, so a failed edit is reported without a row name.
    const Case cases[] = {
        {"out of range", Edited(R"("speed": 0)", R"("speed": -1)"),
         "msr.speed: -1 is out of range (0 to 255)", "msr.speed: -1 超出范围（0 到 255）"},
        {"not a whole number", Edited(R"("speed": 0)", R"("speed": "0")"),
         "msr.speed: must be a whole number from 0 to 255, not \"0\"",
         "msr.speed: 必须是 0 到 255 之间的整数，而不是 \"0\""},
        {"two choices", Edited(R"("numberFormat": "hex")", R"("numberFormat": "octal")"),
         "ibutton.numberFormat: must be \"hex\" or \"decimal\", not \"octal\"",
         "ibutton.numberFormat: 必须是 \"hex\" 或 \"decimal\"，而不是 \"octal\""},
        {"three names and hex digits",
         Edited(R"("endChar": "enter",
    "beep")",
                R"("endChar": "D",
    "beep")"),
         "msr.endChar: must be \"enter\", \"tab\" or \"none\" or two hexadecimal digits, such as "
         "\"2C\", not \"D\"",
         "msr.endChar: 必须是 \"enter\"、\"tab\" 或 \"none\" 或两位十六进制数字（例如 \"2C\"），"
         "而不是 \"D\""},
        {"unknown field", Edited(R"("frequency": 100 })", R"("frequency": 100, "volume": 3 })"),
         "msr.beep.volume: unknown field", "msr.beep.volume: 未知字段"},
        {"missing", Edited(R"("speed": 0,)", ""), "msr.speed: missing", "msr.speed: 缺少此项"},
        {"twice", Edited(R"("speed": 0,)", R"("speed": 0, "speed": 5,)"),
         "msr.speed: appears twice", "msr.speed: 出现了两次"},
        {"not a profile", Edited(R"("version": 1,)", ""),
         "version: missing: this is not a settings profile",
         "version: 缺少此项：这不是参数配置文件"},
        {"field without its condition",
         Edited(R"({ "way": "none" })", R"({ "way": "none", "track1": { "start": 1 } })"),
         "msr.filter.track1: the filter way \"none\" has no boundaries; remove it",
         "msr.filter.track1: msr.filter.way 为 \"none\" 时不能有此项，请删除"},
        {"no switch on",
         Edited(R"({ "iso": true, "aamva": true, "cadmv": true, "raw": true, "jis2": true })",
                R"({ "iso": false, "aamva": false, "cadmv": false, "raw": false, "jis2": false })"),
         "msr.decode: at least one decode mode must be true", "msr.decode: 至少要有一项为 true"},
        {"start not below end",
         Edited(R"({ "start": "00", "end": "FF" })", R"({ "start": "7F", "end": "10" })"),
         "ibutton.filter.end: must be greater than the start (7F)",
         "ibutton.filter.end: 必须大于起始值（7F）"},
        {"text too long", Edited(R"("prefix": "")", R"("prefix": "0123456789ABCDEF")"),
         "ibutton.prefix: is 16 bytes long, at most 15",
         "ibutton.prefix: 长 16 字节，最多 15 字节"},
        {"hex digits", Edited(R"("1A2B")", R"("1A2")"),
         "msr.deviceId: must be 4 hexadecimal digits, such as \"1A2B\", not \"1A2\"",
         "msr.deviceId: 必须是 4 位十六进制数字，例如 \"1A2B\"，而不是 \"1A2\""},
        // A value that looks like a placeholder is shown as it stands.
        {"value with a percent sign", Edited(R"("speed": 0)", R"("speed": "%1 %L")"),
         "msr.speed: must be a whole number from 0 to 255, not \"%1 %L\"",
         "msr.speed: 必须是 0 到 255 之间的整数，而不是 \"%1 %L\""},
        {"no object", "[]",
         "a profile is a JSON object with \"version\", \"msr\" and \"ibutton\", not []",
         "配置文件是含有 \"version\"、\"msr\" 和 \"ibutton\" 的 JSON 对象，而不是 []"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProfileLoad load = ParseProfile(c.document);
        // The error is only worth comparing once the profile is refused. A row that parses ends
        // the whole test, and later rows do not run.
        ASSERT_FALSE(load.profile);
        EXPECT_EQ(load.error.Text(), c.english);
        // Text() with no argument must give the same words as asking for English.
        EXPECT_EQ(load.error.Text(UiLanguage::English), c.english);
        EXPECT_EQ(load.error.Text(UiLanguage::Chinese), c.chinese);
    }
}

// The error is built by hand rather than by the parser, and its message must come back unchanged
// when Chinese is asked for.
TEST(ProfileErrorText, AMessageWithoutACodeIsTheSameInEveryLanguage) {
    const ProfileError error{"", "no standard input to read"};
    EXPECT_EQ(error.Text(UiLanguage::Chinese), "no standard input to read");
    EXPECT_EQ(error.Text(), "no standard input to read");
}

// Only the leading words are translated; the system's own reason stays in English. The message
// does not include the path, so whoever shows it has to name the file.
TEST(ProfileErrorText, AFileThatIsNotThereIsSaidInChinese) {
    const ProfileLoad load = ReadProfileFile("/nonexistent/tarsel-profile.json");
    ASSERT_FALSE(load.profile);
    EXPECT_EQ(load.error.Text(), "cannot be opened: No such file or directory");
    EXPECT_EQ(load.error.Text(UiLanguage::Chinese), "无法打开：No such file or directory");
}

}  // namespace
}  // namespace tarsel
