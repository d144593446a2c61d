/*
 * Supplies the parts that messages are built from: a fixed word for each cause, the cause that
 * stands for a failed open, and text made fit for one line. The two mappings are switches with a
 * fallback behind them. OneLineText walks its input one UTF-8 sequence at a time and either copies
 * the sequence or writes an escape for it, relying on Utf8Sequence to tell valid bytes from broken
 * ones.
 */
#include "cli/messages.h"

#include <cstdint>
#include <cstdio>

namespace tarsel::cli {

// The words go out as "cause" in the JSON output, so changing one changes what scripts read. With
// no default in the switch, a compiler that checks enumerators can point at a cause that has no
// word yet.
const char* CauseWord(Cause cause) {
    switch (cause) {
        case Cause::Usage:
            return "usage";
        case Cause::BadProfile:
            return "bad-profile";
        case Cause::NoReader:
            return "no-reader";
        case Cause::SeveralReaders:
            return "several-readers";
        case Cause::NoSuchReader:
            return "no-such-reader";
        case Cause::SharedSerial:
            return "shared-serial";
        case Cause::NotAReader:
            return "not-a-reader";
        case Cause::InUse:
            return "in-use";
        case Cause::PermissionDenied:
            return "permission-denied";
        case Cause::Unplugged:
            return "unplugged";
        case Cause::CannotOpen:
            return "cannot-open";
        case Cause::NoAnswer:
            return "no-answer";
        case Cause::Refused:
            return "refused";
        case Cause::NotVerified:
            return "not-verified";
        case Cause::Interrupted:
            return "interrupted";
        case Cause::OutputFailed:
            return "output-failed";
    }
    return "failed";
}

Cause OpenErrorCause(OpenError error) {
    switch (error) {
        case OpenError::AccessDenied:
            return Cause::PermissionDenied;
        case OpenError::NotFound:
            return Cause::Unplugged;
        case OpenError::HeldBySystem:
            return Cause::NotAReader;
        case OpenError::InUse:
            return Cause::InUse;
        // None ends up as CannotOpen too, so this is to be asked only after an open has failed.
        case OpenError::None:
        case OpenError::Other:
            break;
    }
    return Cause::CannotOpen;
}

namespace {

// The length of the UTF-8 sequence at text[at] and its code point; 0 when the bytes there are
// not one (a stray continuation byte, a cut or overlong sequence, a surrogate, beyond U+10FFFF).
std::size_t Utf8Sequence(std::string_view text, std::size_t at, std::uint32_t& codePoint) {
    // The cast matters where char is signed: byte 0xC3 would be negative there and pass as ASCII.
    // The caller must keep at below text.size(), as byte(0) is read unchecked.
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[at + i]); };
    const std::uint8_t lead = byte(0);
    std::size_t length = 0;
    std::uint32_t minimum = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        codePoint = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        codePoint = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        codePoint = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    // Must come before the loop, which would otherwise read past the end of a cut sequence.
    if (at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        codePoint = (codePoint << 6) | (byte(i) & 0x3F);
    }
    // The minimum catches overlong forms: C0 AF decodes to 0x2F, below the 0x80 that two bytes are
    // for.
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

}  // namespace

std::string OneLineText(std::string_view text) {
    std::string line;
    line.reserve(text.size());
    char escape[8];
    for (std::size_t at = 0; at < text.size();) {
        std::uint32_t codePoint = 0;
        const std::size_t length = Utf8Sequence(text, at, codePoint);
        if (length == 0) {
            std::snprintf(escape, sizeof escape, "\\x%02X",
                          static_cast<unsigned>(static_cast<std::uint8_t>(text[at])));
            line += escape;
            // Only the one bad byte is skipped, so C3 41 gives \xC3 and then a plain A.
            ++at;
            continue;
        }
        // These three come before the general control test, which would also match them and write
        // \x0A for a newline.
        if (codePoint == '\n') {
            line += "\\n";
        } else if (codePoint == '\r') {
            line += "\\r";
        } else if (codePoint == '\t') {
            line += "\\t";
        } else if (codePoint < 0x20 || codePoint == 0x7F) {
            std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(codePoint));
            line += escape;
        } else if (codePoint >= 0x80 && codePoint <= 0x9F) {
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(codePoint));
            line += escape;
        } else {
            line.append(text.substr(at, length));
        }
        at += length;
    }
    return line;
}

}  // namespace tarsel::cli
