#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "language/ui_language.h"

// Why a profile was refused, as a code with its values, so that it can be said in any of the
// interface's languages; tarselctl says it in English.
namespace tarsel {

// One per kind of message; the texts are in profile_error.cpp. Other: a message that has only
// its English words (a system's or a library's).
enum class ProfileErrorCode : std::uint8_t {
    Other,
    NotJson,            // %1: the JSON parser's own words
    NotAProfileObject,  // %L: the required members; %1: the value
    NotAnObject,        // %1: the value
    NotAProfile,        // the version is missing
    Missing,
    UnknownField,
    AppearsTwice,
    AbsentUnderCondition,  // %1 the controller in words, %2 its value, %3 why, %4 its path
    NoSwitchOn,            // %1: the rule's words
    StartNotBelowEnd,      // %1: the rule's words, %2: the start
    NotAText,              // %1: the value
    NotAVersionRead,       // %1: the value, %2: the version read
    NotTrueOrFalse,        // %1: the value
    NotAWholeNumber,       // %1 least, %2 greatest, %3 the value
    OutOfRange,            // %1 the value, %2 least, %3 greatest
    NotAChoice,            // %L the choices, %1 the value
    NotHexPairs,           // %1: the value
    NotATextOrHex,         // %1: the value
    TooLong,               // %1 its length, %2 the most
    NotAscii,
    NotHexDigits,          // %1 how many, %2 an example, %3 the value
    NotAnEndChar,          // %L the names, %1 the value
    CannotOpen,            // %1: the system's words
    CannotRead,            // %1: the system's words
    FileTooLong,           // %1: the most bytes
    BlockCannotBeCarried,  // %1 "MSR" or "iButton", %2 the byte in hex, %3 its offset
    NoMsrPageItem,
    NoIButtonPageItem,
    MsrPageCannotShow,
    IButtonPageCannotShow,
    NotShownOnMsrPage,      // %1 the value, %2 what would be sent
    NotShownOnIButtonPage,  // %1 the value, %2 what would be sent
};

// What is wrong, and where: field is the path of the field at fault ("msr.beep.frequency"),
// empty when the document as a whole is (not JSON, say).
struct ProfileError {
    std::string field;
    std::string message;  // in English, as tarselctl says it
    ProfileErrorCode code = ProfileErrorCode::Other;
    std::vector<std::string> args{};   // the values the message names: %1, %2, …
    std::vector<std::string> names{};  // the names a message offers as a list (%L)

    // "msr.beep.frequency: 99 is out of range (100 to 255)"; just the message without a field.
    std::string Text() const;
    // The same in a language of the interface.
    std::string Text(UiLanguage language) const;
};

// An error of that kind, its English message made from its values.
ProfileError MakeProfileError(std::string field, ProfileErrorCode code,
                              std::vector<std::string> args = {},
                              std::vector<std::string> names = {});

// The message alone, in that language; an Other error's message is its English one.
std::string ProfileErrorMessage(const ProfileError& error, UiLanguage language);

}  // namespace tarsel
