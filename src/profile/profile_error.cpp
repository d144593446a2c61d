/*
 * Turns an error code with its arguments and names into a sentence in the language asked for. One
 * table holds the wording of both languages side by side, and the values go in only when a message
 * is built, so an error made once can be shown later in either language. MakeProfileError stores
 * the English sentence at once, while Text with a language builds it again from the code, args and
 * names. Callers that add a code therefore need a table row whose placeholders match the order of
 * the args they pass.
 */
#include "profile/profile_error.h"

#include <array>
#include <cstddef>
#include <utility>

namespace tarsel {

namespace {

// How a message joins its list of names (%L): "a", "b" or "c" / "a", "b" and "c".
enum class NameJoin { Or, And };

// One row of the message table. Both languages draw on the same args by number, so each may
// reorder them or leave some out: for AbsentUnderCondition the Chinese text uses %4 and %2, the
// English one %1, %2 and %3.
struct ErrorText {
    ProfileErrorCode code;
    LocalizedText text;
    // Matters only where the text contains %L; a row that leaves it out lists its names as
    // alternatives.
    NameJoin join = NameJoin::Or;
};

using C = ProfileErrorCode;

// Every message in every language of the interface. Field paths, JSON values and the names a
// profile uses ("keyboard", "enter") are the document's own and stay as they are.
constexpr auto kErrorTexts = std::to_array<ErrorText>({
    {C::Other, {"%1", "%1"}},
    {C::NotJson, {"不是 JSON 文档：%1", "not a JSON document: %1"}},
    {C::NotAProfileObject,
     {"配置文件是含有 %L 的 JSON 对象，而不是 %1", "a profile is a JSON object with %L, not %1"},
     NameJoin::And},
    {C::NotAnObject, {"必须是对象 {...}，而不是 %1", "must be an object {...}, not %1"}},
    {C::NotAProfile, {"缺少此项：这不是参数配置文件", "missing: this is not a settings profile"}},
    {C::Missing, {"缺少此项", "missing"}},
    {C::UnknownField, {"未知字段", "unknown field"}},
    {C::AppearsTwice, {"出现了两次", "appears twice"}},
    {C::AbsentUnderCondition, {"%4 为 %2 时不能有此项，请删除", "%1 %2 %3"}},
    {C::NoSwitchOn, {"至少要有一项为 true", "%1"}},
    {C::StartNotBelowEnd, {"必须大于起始值（%2）", "%1 (%2)"}},
    {C::NotAText, {"必须是文本，而不是 %1", "must be a text, not %1"}},
    {C::NotAVersionRead,
     {"%1 不是本程序能读取的配置版本（本程序读取版本 %2）",
      "%1 is not a profile version this program reads (it reads %2)"}},
    {C::NotTrueOrFalse, {"必须是 true 或 false，而不是 %1", "must be true or false, not %1"}},
    {C::NotAWholeNumber,
     {"必须是 %1 到 %2 之间的整数，而不是 %3", "must be a whole number from %1 to %2, not %3"}},
    {C::OutOfRange, {"%1 超出范围（%2 到 %3）", "%1 is out of range (%2 to %3)"}},
    {C::NotAChoice, {"必须是 %L，而不是 %1", "must be %L, not %1"}},
    {C::NotHexPairs,
     {"必须是成对的十六进制数字，例如 \"C4E3\"，而不是 %1",
      "must be pairs of hexadecimal digits, such as \"C4E3\", not %1"}},
    {C::NotATextOrHex,
     {"必须是文本（字符串；不是 UTF-8 的字节写作 {\"hex\": \"...\"}），而不是 %1",
      "must be a text (a string, or {\"hex\": \"...\"} for bytes that are not UTF-8), not %1"}},
    {C::TooLong, {"长 %1 字节，最多 %2 字节", "is %1 bytes long, at most %2"}},
    {C::NotAscii,
     {"必须是 ASCII 字符（\"on\" 是边界的最高位）",
      "must be an ASCII character (\"on\" is the boundary's top bit)"}},
    {C::NotHexDigits,
     {"必须是 %1 位十六进制数字，例如 \"%2\"，而不是 %3",
      "must be %1 hexadecimal digits, such as \"%2\", not %3"}},
    {C::NotAnEndChar,
     {"必须是 %L 或两位十六进制数字（例如 \"2C\"），而不是 %1",
      "must be %L or two hexadecimal digits, such as \"2C\", not %1"}},
    {C::CannotOpen, {"无法打开：%1", "cannot be opened: %1"}},
    {C::CannotRead, {"无法读取：%1", "cannot be read: %1"}},
    {C::FileTooLong,
     {"比任何配置文件都长（超过 %1 字节）", "is longer than any profile (more than %1 bytes)"}},
    {C::BlockCannotBeCarried,
     {"%1 设置块第 %3 字节为 0x%2，配置文件无法保存该值",
      "the %1 block holds 0x%2 at byte %3, which a profile cannot carry"}},
    {C::NoMsrPageItem,
     {"MSR 参数设置页没有与此值对应的选项", "the MSR settings page has no item for this value"}},
    {C::NoIButtonPageItem,
     {"iButton 参数设置页没有与此值对应的选项", "the iButton page has no item for this value"}},
    {C::MsrPageCannotShow,
     {"MSR 参数设置页无法显示这些设置", "the MSR settings page cannot show these settings"}},
    {C::IButtonPageCannotShow,
     {"iButton 参数设置页无法显示这些设置", "the iButton page cannot show these settings"}},
    {C::NotShownOnMsrPage,
     {"%1 无法在 MSR 参数设置页上显示（将会发送为 %2）",
      "%1 cannot be shown on the MSR settings page (it would be sent as %2)"}},
    {C::NotShownOnIButtonPage,
     {"%1 无法在 iButton 参数设置页上显示（将会发送为 %2）",
      "%1 cannot be shown on the iButton page (it would be sent as %2)"}},
});

// Between the names of a list, and before its last one.
constexpr LocalizedText kListComma = {"、", ", "};
// The spaces belong to the joining words, since NameList puts nothing else between two names.
constexpr LocalizedText kListLastOr = {" 或 ", " or "};
constexpr LocalizedText kListLastAnd = {" 和 ", " and "};

const ErrorText& TextOf(ProfileErrorCode code) {
    for (const ErrorText& entry : kErrorTexts) {
        if (entry.code == code) return entry;
    }
    // A code without a row gets the first row, whose text is just %1, so the row for Other has to
    // stay at the front.
    return kErrorTexts.front();
}

// No names give an empty text and a single name stands alone.
std::string NameList(const std::vector<std::string>& names, NameJoin join, UiLanguage language) {
    const LocalizedText& last = join == NameJoin::Or ? kListLastOr : kListLastAnd;
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The separator goes before a name, so the last name is the one that takes the joining
        // word: three names give "a, b or c", two give "a or b".
        if (i > 0) list += (i + 1 == names.size()) ? last.In(language) : kListComma.In(language);
        list += names[i];
    }
    return list;
}

// The format with %1 to %9 and %L put in; what is put in is not looked at again.
std::string Fill(const std::string& format, const std::vector<std::string>& args,
                 const std::string& names) {
    std::string out;
    for (std::size_t i = 0; i < format.size(); ++i) {
        // The zero character stands in after the end, so a % in last place matches no placeholder
        // and is copied as it is.
        const char next = i + 1 < format.size() ? format[i + 1] : '\0';
        if (format[i] == '%' && next == 'L') {
            out += names;
            ++i;
        } else if (format[i] == '%' && next >= '1' && next <= '9') {
            // One digit only: %1 is args[0], and "%12" would be the first argument followed by a
            // 2.
            const auto index = static_cast<std::size_t>(next - '1');
            // A number beyond the args puts in nothing, and the placeholder still disappears from
            // the message.
            if (index < args.size()) out += args[index];
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

}  // namespace

std::string ProfileError::Text() const {
    // An error without a field, such as one about the file itself, has no path to put before the
    // colon.
    return field.empty() ? message : field + ": " + message;
}

std::string ProfileError::Text(UiLanguage language) const {
    const std::string said = ProfileErrorMessage(*this, language);
    return field.empty() ? said : field + ": " + said;
}

std::string ProfileErrorMessage(const ProfileError& error, UiLanguage language) {
    // Other has no wording of its own to translate, so its stored message is returned unchanged in
    // every language.
    if (error.code == ProfileErrorCode::Other) return error.message;
    const ErrorText& entry = TextOf(error.code);
    // For OutOfRange with args "300", "0" and "255" the English result is "300 is out of range (0
    // to 255)".
    return Fill(entry.text.In(language), error.args, NameList(error.names, entry.join, language));
}

ProfileError MakeProfileError(std::string field, ProfileErrorCode code,
                              std::vector<std::string> args, std::vector<std::string> names) {
    ProfileError error{std::move(field), "", code, std::move(args), std::move(names)};
    // Comes after the error is filled, because the message is made from its code, args and names;
    // the parameters themselves have been moved from by now.
    error.message = ProfileErrorMessage(error, UiLanguage::English);
    return error;
}

}  // namespace tarsel
