#include "profile/profile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <span>

#include "platform/replace_file.h"
#include "profile/json_text.h"

namespace tarsel {
namespace {

using Json = OrderedJson;
using Bytes = std::vector<std::uint8_t>;

// The document's field names, each written once.
namespace key {
constexpr const char* kVersion = "version";
constexpr const char* kMsr = "msr";
constexpr const char* kIButton = "ibutton";
constexpr const char* kInterface = "interface";
constexpr const char* kDataFormat = "dataFormat";
constexpr const char* kReadMode = "readMode";
constexpr const char* kTracks = "tracks";
constexpr std::array<const char*, 3> kTrack = {"track1", "track2", "track3"};
constexpr const char* kOutput = "output";
constexpr const char* kStartSentinel = "startSentinel";
constexpr const char* kEndSentinel = "endSentinel";
constexpr const char* kEndChar = "endChar";
constexpr const char* kBeep = "beep";
constexpr const char* kOnGoodRead = "onGoodRead";
constexpr const char* kOnBadRead = "onBadRead";
constexpr const char* kFrequency = "frequency";
constexpr const char* kSpeed = "speed";
constexpr const char* kDecode = "decode";
constexpr const char* kIso = "iso";
constexpr const char* kAamva = "aamva";
constexpr const char* kCadmv = "cadmv";
constexpr const char* kRaw = "raw";
constexpr const char* kJis2 = "jis2";
constexpr const char* kFilter = "filter";
constexpr const char* kWay = "way";
constexpr const char* kStart = "start";
constexpr const char* kEnd = "end";
constexpr const char* kOn = "on";
constexpr const char* kChar = "char";
constexpr const char* kDeviceId = "deviceId";
constexpr const char* kNumberFormat = "numberFormat";
constexpr const char* kFamilyCode = "familyCode";
constexpr const char* kCrc = "crc";
constexpr const char* kWithdraw = "withdraw";
constexpr const char* kPrefix = "prefix";
constexpr const char* kSuffix = "suffix";
}  // namespace key

// A setting whose codes have names in the document.
struct NamedCode {
    const char* name;
    std::uint8_t code;
};

constexpr std::array<NamedCode, 4> kMsrInterfaces = {{
    {"keyboard", INTERFACE_HID_KEYBOARD},
    {"hid-custom", INTERFACE_HID_CUSTOM},
    // The reader takes two more codes that the settings page does not offer; they pass through.
    {"mode-2", 2},
    {"mode-3", 3},
}};
constexpr std::array<NamedCode, 2> kDataFormats = {{{"ascii", 0}, {"binary", 1}}};
constexpr std::array<NamedCode, 2> kReadModes = {{{"auto", 0}, {"command", 1}}};
constexpr std::array<NamedCode, 4> kFilterWays = {{
    {"none", FILTER_NONE},
    {"card-number", FILTER_CARD_NUMBER},
    {"char-range", FILTER_CHARACTER_RANGE},
    {"position-range", FILTER_POSITION_RANGE},
}};
constexpr std::array<NamedCode, 3> kEndChars = {{
    {"enter", END_CHAR_ENTER},
    {"tab", END_CHAR_TAB},
    {"none", END_CHAR_NONE},
}};
constexpr std::array<NamedCode, 2> kIButtonInterfaces = {{{"keyboard", 0}, {"hid-custom", 1}}};
constexpr std::array<NamedCode, 2> kNumberFormats = {{{"hex", 0}, {"decimal", 1}}};

constexpr int kByteMax = 0xFF;
constexpr std::size_t kDeviceIdDigits = 4;
constexpr std::size_t kShownValueMax = 40;  // a bad value is quoted in a message up to this long

std::string Join(const std::string& path, const std::string& name) {
    return path.empty() ? name : path + "." + name;
}

std::string Quoted(const char* name) {
    return std::string("\"") + name + "\"";
}

// A value as it stood in the document, for messages.
std::string Shown(const Json& value) {
    std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    if (text.size() <= kShownValueMax) return text;
    // Cut before a character, never inside one.
    std::size_t cut = kShownValueMax;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut) + "...";
}

template <std::size_t N>
std::string ChoiceList(const std::array<NamedCode, N>& choices) {
    std::string list;
    for (std::size_t i = 0; i < N; ++i) {
        if (i > 0) list += (i + 1 == N) ? " or " : ", ";
        list += Quoted(choices[i].name);
    }
    return list;
}

template <std::size_t N>
Json CodeName(const std::array<NamedCode, N>& choices, std::uint8_t code) {
    for (const NamedCode& choice : choices) {
        if (choice.code == code) return choice.name;
    }
    // No name: the number itself, which loading then refuses with the names it takes.
    return code;
}

std::string HexByteText(std::uint8_t value) {
    return HexDigits(std::span<const std::uint8_t>(&value, 1));
}

// --- Loading ---------------------------------------------------------------------------------

// Reads one document into a profile, stopping at the first bad field.
class Loader {
  public:
    using Read = std::function<bool(const Json& value, const std::string& path)>;
    struct Field {
        const char* name;
        Read read;
    };

    const ProfileError& Error() const { return error_; }

    bool Fail(const std::string& path, std::string message) {
        error_ = ProfileError{path, std::move(message)};
        return false;
    }

    // The fields of an object in document order; an unknown field is an error, and so is a
    // missing one.
    bool Object(const Json& value, const std::string& path, const std::vector<Field>& fields) {
        if (!value.is_object()) return Fail(path, "must be an object {...}, not " + Shown(value));
        std::vector<bool> seen(fields.size(), false);
        for (const auto& item : value.items()) {
            const auto field = std::find_if(fields.begin(), fields.end(),
                                            [&](const Field& f) { return item.key() == f.name; });
            const std::string itemPath = Join(path, item.key());
            if (field == fields.end()) return Fail(itemPath, "unknown field");
            seen[static_cast<std::size_t>(field - fields.begin())] = true;
            if (!field->read(item.value(), itemPath)) return false;
        }
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (!seen[i]) return Fail(Join(path, fields[i].name), "missing");
        }
        return true;
    }

    bool Bool(const Json& value, const std::string& path, bool& out) {
        if (!value.is_boolean()) return Fail(path, "must be true or false, not " + Shown(value));
        out = value.get<bool>();
        return true;
    }

    // A bit of a settings byte, as true or false.
    bool Bit(const Json& value, const std::string& path, std::uint8_t& byte, std::uint8_t bit) {
        bool on = false;
        if (!Bool(value, path, on)) return false;
        byte = static_cast<std::uint8_t>(on ? (byte | bit) : (byte & ~bit));
        return true;
    }

    bool Integer(const Json& value, const std::string& path, int min, int max, int& out) {
        const std::string range = std::to_string(min) + " to " + std::to_string(max);
        if (!value.is_number_integer()) {
            return Fail(path, "must be a whole number from " + range + ", not " + Shown(value));
        }
        // Positive numbers come as unsigned, negative ones as signed.
        const bool fits = value.is_number_unsigned()
                              ? value.get<std::uint64_t>() >= static_cast<std::uint64_t>(std::max(min, 0)) &&
                                    value.get<std::uint64_t>() <= static_cast<std::uint64_t>(max)
                              : value.get<std::int64_t>() >= min && value.get<std::int64_t>() <= max;
        if (!fits) return Fail(path, Shown(value) + " is out of range (" + range + ")");
        out = static_cast<int>(value.get<std::int64_t>());
        return true;
    }

    bool Byte(const Json& value, const std::string& path, int min, std::uint8_t& out) {
        int number = 0;
        if (!Integer(value, path, min, kByteMax, number)) return false;
        out = static_cast<std::uint8_t>(number);
        return true;
    }

    template <std::size_t N>
    bool Choice(const Json& value, const std::string& path,
                const std::array<NamedCode, N>& choices, std::uint8_t& out) {
        if (value.is_string()) {
            const std::string name = value.get<std::string>();
            for (const NamedCode& choice : choices) {
                if (name == choice.name) {
                    out = choice.code;
                    return true;
                }
            }
        }
        return Fail(path, "must be " + ChoiceList(choices) + ", not " + Shown(value));
    }

    // A text: a JSON string (its UTF-8 bytes) or {"hex": "..."}, at most maxBytes bytes.
    bool Text(const Json& value, const std::string& path, std::size_t maxBytes, Bytes& out) {
        Bytes bytes;
        if (value.is_string()) {
            const std::string text = value.get<std::string>();
            bytes.assign(text.begin(), text.end());
        } else if (value.is_object()) {
            const bool ok = Object(value, path, {{kHexKey, [&](const Json& hex, const std::string& p) {
                std::optional<Bytes> parsed;
                if (hex.is_string()) parsed = BytesFromHexDigits(hex.get<std::string>());
                if (!parsed) {
                    return Fail(p, "must be pairs of hexadecimal digits, such as \"C4E3\", not " +
                                       Shown(hex));
                }
                bytes = std::move(*parsed);
                return true;
            }}});
            if (!ok) return false;
        } else {
            return Fail(path, "must be a text (a string, or {\"hex\": \"...\"} for bytes that are "
                              "not UTF-8), not " + Shown(value));
        }
        if (bytes.size() > maxBytes) {
            return Fail(path, "is " + std::to_string(bytes.size()) + " bytes long, at most " +
                                  std::to_string(maxBytes));
        }
        out = std::move(bytes);
        return true;
    }

    // A single character: the empty text is the byte 0.
    bool Character(const Json& value, const std::string& path, std::uint8_t& out) {
        Bytes bytes;
        if (!Text(value, path, 1, bytes)) return false;
        out = bytes.empty() ? 0 : bytes[0];
        return true;
    }

    // Exactly digitCount hexadecimal digits, as a number.
    bool HexNumber(const Json& value, const std::string& path, std::size_t digitCount,
                   const char* example, std::uint32_t& out) {
        std::optional<Bytes> bytes;
        if (value.is_string() && value.get<std::string>().size() == digitCount) {
            bytes = BytesFromHexDigits(value.get<std::string>());
        }
        if (!bytes) {
            return Fail(path, "must be " + std::to_string(digitCount) +
                                  " hexadecimal digits, such as \"" + example + "\", not " +
                                  Shown(value));
        }
        out = 0;
        for (const std::uint8_t b : *bytes) out = out << 8 | b;
        return true;
    }

    bool HexByte(const Json& value, const std::string& path, std::uint8_t& out) {
        std::uint32_t number = 0;
        if (!HexNumber(value, path, 2, "7F", number)) return false;
        out = static_cast<std::uint8_t>(number);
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
            if (text.size() == 2) {
                if (const std::optional<Bytes> bytes = BytesFromHexDigits(text)) {
                    out = (*bytes)[0];
                    return true;
                }
            }
        }
        return Fail(path, "must be " + ChoiceList(kEndChars) +
                              " or two hexadecimal digits, such as \"0D\", not " + Shown(value));
    }

    bool Document(const Json& root, Profile& profile) {
        if (!root.is_object()) {
            return Fail("", "a profile is a JSON object with \"version\", \"msr\" and "
                            "\"ibutton\", not " + Shown(root));
        }
        // The version goes first, so that a newer document is refused as such and not for
        // fields this program does not know yet.
        const auto version = root.find(key::kVersion);
        if (version == root.end()) return Fail(key::kVersion, "missing: this is not a settings profile");
        if (!version->is_number_unsigned() ||
            version->get<std::uint64_t>() != static_cast<std::uint64_t>(kProfileVersion)) {
            return Fail(key::kVersion, Shown(*version) +
                                           " is not a profile version this program reads (it reads " +
                                           std::to_string(kProfileVersion) + ")");
        }
        return Object(root, "",
                      {{key::kVersion, [](const Json&, const std::string&) { return true; }},
                       {key::kMsr, [&](const Json& v, const std::string& p) { return Msr(v, p, profile.msr); }},
                       {key::kIButton,
                        [&](const Json& v, const std::string& p) { return IButton(v, p, profile.ibutton); }}});
    }

  private:
    bool Msr(const Json& value, const std::string& path, MsrParamBlock& block) {
        std::uint8_t mode = 0;
        std::uint8_t binary = 0;
        std::uint8_t commandRead = 0;
        std::array<std::uint8_t*, 6> sentinels = {&block.t1StartSentinel, &block.t1EndSentinel,
                                                  &block.t2StartSentinel, &block.t2EndSentinel,
                                                  &block.t3StartSentinel, &block.t3EndSentinel};
        const auto track = [&](std::size_t t) {
            return [&, t](const Json& v, const std::string& p) {
                return Object(v, p, {{key::kOutput,
                                      [&, t](const Json& b, const std::string& bp) {
                                          return Bit(b, bp, block.trackMask,
                                                     static_cast<std::uint8_t>(TRACK_OUT_1 << t));
                                      }},
                                     {key::kStartSentinel,
                                      [&, t](const Json& c, const std::string& cp) {
                                          return Character(c, cp, *sentinels[2 * t]);
                                      }},
                                     {key::kEndSentinel, [&, t](const Json& c, const std::string& cp) {
                                          return Character(c, cp, *sentinels[2 * t + 1]);
                                      }}});
            };
        };
        const auto bit = [this](std::uint8_t& byte, std::uint8_t mask) {
            return [this, target = &byte, mask](const Json& v, const std::string& p) {
                return Bit(v, p, *target, mask);
            };
        };
        std::uint32_t deviceId = 0;
        const bool ok = Object(
            value, path,
            {{key::kInterface,
              [&](const Json& v, const std::string& p) { return Choice(v, p, kMsrInterfaces, mode); }},
             {key::kDataFormat,
              [&](const Json& v, const std::string& p) { return Choice(v, p, kDataFormats, binary); }},
             {key::kReadMode,
              [&](const Json& v, const std::string& p) { return Choice(v, p, kReadModes, commandRead); }},
             {key::kTracks,
              [&](const Json& v, const std::string& p) {
                  return Object(v, p, {{key::kTrack[0], track(0)}, {key::kTrack[1], track(1)},
                                       {key::kTrack[2], track(2)}});
              }},
             {key::kEndChar, [&](const Json& v, const std::string& p) { return EndChar(v, p, block.endChar); }},
             {key::kBeep,
              [&](const Json& v, const std::string& p) {
                  return Object(v, p, {{key::kOnGoodRead, bit(block.beepFlags, BEEP_ON_GOOD)},
                                       {key::kOnBadRead, bit(block.beepFlags, BEEP_ON_BAD)},
                                       {key::kFrequency, [&](const Json& f, const std::string& fp) {
                                            return Byte(f, fp, BEEP_FREQUENCY_MIN, block.beepFrequency);
                                        }}});
              }},
             {key::kSpeed, [&](const Json& v, const std::string& p) { return Byte(v, p, 0, block.speedIndex); }},
             {key::kDecode,
              [&](const Json& v, const std::string& p) {
                  if (!Object(v, p, {{key::kIso, bit(block.decodeMask, DECODE_ISO)},
                                     {key::kAamva, bit(block.decodeMask, DECODE_AAMVA)},
                                     {key::kCadmv, bit(block.decodeMask, DECODE_CADMV)},
                                     {key::kRaw, bit(block.decodeMask, DECODE_RAW)},
                                     {key::kJis2, bit(block.decodeMask, DECODE_JIS2)}})) {
                      return false;
                  }
                  // The settings page never sends an empty mask: a reader without a decode mode
                  // reads no card.
                  if (block.decodeMask == 0) return Fail(p, "at least one decode mode must be true");
                  return true;
              }},
             {key::kFilter, [&](const Json& v, const std::string& p) { return MsrFilter(v, p, block); }},
             {key::kDeviceId, [&](const Json& v, const std::string& p) {
                  return HexNumber(v, p, kDeviceIdDigits, "1A2B", deviceId);
              }}});
        if (!ok) return false;
        block.interfaceByte = static_cast<std::uint8_t>(
            mode | (binary ? INTERFACE_BINARY : 0) | (commandRead ? INTERFACE_COMMAND_READ : 0));
        block.deviceId = static_cast<std::uint16_t>(deviceId);
        return true;
    }

    bool MsrFilter(const Json& value, const std::string& path, MsrParamBlock& block) {
        if (!value.is_object()) return Fail(path, "must be an object {...}, not " + Shown(value));
        const auto way = value.find(key::kWay);
        if (way == value.end()) return Fail(Join(path, key::kWay), "missing");
        if (!Choice(*way, Join(path, key::kWay), kFilterWays, block.filterMode)) return false;
        block.filterBytes = {};

        std::vector<Field> fields = {{key::kWay, [](const Json&, const std::string&) { return true; }}};
        const bool ranged = block.filterMode == FILTER_CHARACTER_RANGE ||
                            block.filterMode == FILTER_POSITION_RANGE;
        for (std::size_t t = 0; t < key::kTrack.size(); ++t) {
            fields.push_back({key::kTrack[t], [&, t, ranged](const Json& v, const std::string& p) {
                if (!ranged) {
                    return Fail(p, "the filter way " + Shown(*way) + " has no boundaries; remove it");
                }
                const auto boundary = [&, t](std::size_t end) {
                    return [&, t, end](const Json& b, const std::string& bp) {
                        return Boundary(b, bp, block.filterMode, block.filterBytes[2 * t + end]);
                    };
                };
                return Object(v, p, {{key::kStart, boundary(0)}, {key::kEnd, boundary(1)}});
            }});
        }
        if (ranged) return Object(value, path, fields);
        // Without boundaries only the way may stand here.
        for (const auto& item : value.items()) {
            if (item.key() == key::kWay) continue;
            const auto field = std::find_if(fields.begin(), fields.end(),
                                            [&](const Field& f) { return item.key() == f.name; });
            if (field == fields.end()) return Fail(Join(path, item.key()), "unknown field");
            return field->read(item.value(), Join(path, item.key()));
        }
        return true;
    }

    // Character range: {"on": true, "char": "%"}; position range: a position, 0 for none.
    bool Boundary(const Json& value, const std::string& path, std::uint8_t way, std::uint8_t& out) {
        if (way == FILTER_POSITION_RANGE) return Byte(value, path, 0, out);
        bool on = false;
        std::uint8_t character = 0;
        const bool ok = Object(
            value, path,
            {{key::kOn, [&](const Json& v, const std::string& p) { return Bool(v, p, on); }},
             {key::kChar, [&](const Json& v, const std::string& p) {
                  if (!Character(v, p, character)) return false;
                  if (character & FILTER_ENABLED) {
                      return Fail(p, "must be an ASCII character (\"on\" is the boundary's top bit)");
                  }
                  return true;
              }}});
        if (!ok) return false;
        out = static_cast<std::uint8_t>(character | (on ? FILTER_ENABLED : 0));
        return true;
    }

    bool IButton(const Json& value, const std::string& path, IButtonParamBlock& block) {
        std::uint8_t hidCustom = 0;
        std::uint8_t decimal = 0;
        const auto bit = [this, &block](std::uint8_t mask) {
            return [this, &block, mask](const Json& v, const std::string& p) {
                return Bit(v, p, block.ibtnEnableByte, mask);
            };
        };
        const auto text = [this](std::uint8_t& length, std::array<std::uint8_t, kIButtonTextMax>& field) {
            return [this, length = &length, field = &field](const Json& v, const std::string& p) {
                Bytes bytes;
                if (!Text(v, p, kIButtonTextMax, bytes)) return false;
                *length = static_cast<std::uint8_t>(bytes.size());
                *field = {};
                std::copy(bytes.begin(), bytes.end(), field->begin());
                return true;
            };
        };
        const bool ok = Object(
            value, path,
            {{key::kInterface,
              [&](const Json& v, const std::string& p) { return Choice(v, p, kIButtonInterfaces, hidCustom); }},
             {key::kNumberFormat,
              [&](const Json& v, const std::string& p) { return Choice(v, p, kNumberFormats, decimal); }},
             {key::kBeep, bit(IBTN_ENABLE_BEEP)},
             {key::kFamilyCode, bit(IBTN_ENABLE_FAMILY_CODE)},
             {key::kCrc, bit(IBTN_ENABLE_CRC)},
             {key::kEndChar, [&](const Json& v, const std::string& p) { return EndChar(v, p, block.endChar); }},
             {key::kFilter,
              [&](const Json& v, const std::string& p) {
                  if (!Object(v, p, {{key::kStart, [&](const Json& s, const std::string& sp) {
                                          return HexByte(s, sp, block.filterStart);
                                      }},
                                     {key::kEnd, [&](const Json& e, const std::string& ep) {
                                          return HexByte(e, ep, block.filterEnd);
                                      }}})) {
                      return false;
                  }
                  // The iButton page sends only a start below the end.
                  if (block.filterStart >= block.filterEnd) {
                      return Fail(Join(p, key::kEnd), "must be greater than the start (" +
                                                          HexByteText(block.filterStart) + ")");
                  }
                  return true;
              }},
             {key::kWithdraw, text(block.withdrawLength, block.withdrawText)},
             {key::kPrefix, text(block.prefixLength, block.prefixText)},
             {key::kSuffix, text(block.suffixLength, block.suffixText)}});
        if (!ok) return false;
        block.ibtnModeByte = static_cast<std::uint8_t>((hidCustom ? IBTN_MODE_HID_CUSTOM : 0) |
                                                       (decimal ? IBTN_MODE_DECIMAL : 0));
        block.reserved = 0;
        return true;
    }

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
                if (!frame.keys.insert(frame.current).second && !error) {
                    std::string path;
                    for (const Frame& f : frames_) path = Join(path, f.current);
                    error = ProfileError{path, "appears twice"};
                }
                break;
            }
            case Json::parse_event_t::value:
                break;
        }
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
    if (text.rfind("[json.exception.", 0) == 0 && close != std::string::npos) text.erase(0, close + 2);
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
    return HexByteText(endChar);
}

Json MsrJson(const MsrParamBlock& block) {
    Json msr = Json::object();
    msr[key::kInterface] = CodeName(kMsrInterfaces, block.interfaceByte & INTERFACE_MODE_MASK);
    msr[key::kDataFormat] = CodeName(kDataFormats, (block.interfaceByte & INTERFACE_BINARY) ? 1 : 0);
    msr[key::kReadMode] = CodeName(kReadModes, (block.interfaceByte & INTERFACE_COMMAND_READ) ? 1 : 0);

    const std::array<std::uint8_t, 6> sentinels = {block.t1StartSentinel, block.t1EndSentinel,
                                                   block.t2StartSentinel, block.t2EndSentinel,
                                                   block.t3StartSentinel, block.t3EndSentinel};
    Json tracks = Json::object();
    for (std::size_t t = 0; t < key::kTrack.size(); ++t) {
        Json track = Json::object();
        track[key::kOutput] = (block.trackMask & (TRACK_OUT_1 << t)) != 0;
        track[key::kStartSentinel] = CharacterJson(sentinels[2 * t]);
        track[key::kEndSentinel] = CharacterJson(sentinels[2 * t + 1]);
        tracks[key::kTrack[t]] = std::move(track);
    }
    msr[key::kTracks] = std::move(tracks);
    msr[key::kEndChar] = EndCharJson(block.endChar);

    Json beep = Json::object();
    beep[key::kOnGoodRead] = (block.beepFlags & BEEP_ON_GOOD) != 0;
    beep[key::kOnBadRead] = (block.beepFlags & BEEP_ON_BAD) != 0;
    beep[key::kFrequency] = block.beepFrequency;
    msr[key::kBeep] = std::move(beep);
    msr[key::kSpeed] = block.speedIndex;

    Json decode = Json::object();
    decode[key::kIso] = (block.decodeMask & DECODE_ISO) != 0;
    decode[key::kAamva] = (block.decodeMask & DECODE_AAMVA) != 0;
    decode[key::kCadmv] = (block.decodeMask & DECODE_CADMV) != 0;
    decode[key::kRaw] = (block.decodeMask & DECODE_RAW) != 0;
    decode[key::kJis2] = (block.decodeMask & DECODE_JIS2) != 0;
    msr[key::kDecode] = std::move(decode);

    Json filter = Json::object();
    filter[key::kWay] = CodeName(kFilterWays, block.filterMode);
    if (block.filterMode == FILTER_CHARACTER_RANGE || block.filterMode == FILTER_POSITION_RANGE) {
        for (std::size_t t = 0; t < key::kTrack.size(); ++t) {
            Json track = Json::object();
            for (std::size_t end = 0; end < 2; ++end) {
                const std::uint8_t byte = block.filterBytes[2 * t + end];
                Json boundary;
                if (block.filterMode == FILTER_POSITION_RANGE) {
                    boundary = byte;
                } else {
                    boundary = Json::object();
                    boundary[key::kOn] = (byte & FILTER_ENABLED) != 0;
                    boundary[key::kChar] = CharacterJson(byte & static_cast<std::uint8_t>(~FILTER_ENABLED));
                }
                track[end == 0 ? key::kStart : key::kEnd] = std::move(boundary);
            }
            filter[key::kTrack[t]] = std::move(track);
        }
    }
    msr[key::kFilter] = std::move(filter);

    const std::array<std::uint8_t, 2> id = {static_cast<std::uint8_t>(block.deviceId >> 8),
                                            static_cast<std::uint8_t>(block.deviceId & 0xFF)};
    msr[key::kDeviceId] = HexDigits(id);
    return msr;
}

Json TextJson(std::uint8_t length, const std::array<std::uint8_t, kIButtonTextMax>& field) {
    const std::size_t size = std::min<std::size_t>(length, field.size());
    return BytesToJsonText(std::span<const std::uint8_t>(field.data(), size));
}

Json IButtonJson(const IButtonParamBlock& block) {
    Json ibutton = Json::object();
    ibutton[key::kInterface] = CodeName(kIButtonInterfaces, block.ibtnModeByte & IBTN_MODE_HID_CUSTOM);
    ibutton[key::kNumberFormat] = CodeName(kNumberFormats, (block.ibtnModeByte & IBTN_MODE_DECIMAL) ? 1 : 0);
    ibutton[key::kBeep] = (block.ibtnEnableByte & IBTN_ENABLE_BEEP) != 0;
    ibutton[key::kFamilyCode] = (block.ibtnEnableByte & IBTN_ENABLE_FAMILY_CODE) != 0;
    ibutton[key::kCrc] = (block.ibtnEnableByte & IBTN_ENABLE_CRC) != 0;
    ibutton[key::kEndChar] = EndCharJson(block.endChar);
    Json filter = Json::object();
    filter[key::kStart] = HexByteText(block.filterStart);
    filter[key::kEnd] = HexByteText(block.filterEnd);
    ibutton[key::kFilter] = std::move(filter);
    ibutton[key::kWithdraw] = TextJson(block.withdrawLength, block.withdrawText);
    ibutton[key::kPrefix] = TextJson(block.prefixLength, block.prefixText);
    ibutton[key::kSuffix] = TextJson(block.suffixLength, block.suffixText);
    return ibutton;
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
        line += Json(item.key()).dump() + ": " + OneLine(item.value());
    }
    return line + " }";
}

void AppendLaidOut(const Json& value, std::size_t indent, std::string& out) {
    if (!value.is_object() || value.empty()) {
        out += value.dump();
        return;
    }
    out += "{\n";
    bool first = true;
    for (const auto& item : value.items()) {
        if (!first) out += ",\n";
        first = false;
        const std::string head = std::string(indent + kIndent, ' ') + Json(item.key()).dump() + ": ";
        out += head;
        const std::string line = OneLine(item.value());
        // +1 for a comma after it.
        if (head.size() + line.size() + 1 <= kLineWidth) {
            out += line;
        } else {
            AppendLaidOut(item.value(), indent + kIndent, out);
        }
    }
    out += "\n" + std::string(indent, ' ') + "}";
}

std::string LaidOut(const Json& root) {
    std::string text;
    AppendLaidOut(root, 0, text);
    return text + "\n";
}

// --- Block bytes by field ----------------------------------------------------------------------

// The bits of one block byte that one profile field carries. Bits no field carries are named
// after the field of their byte, so that a difference there is still attributed.
struct FieldBits {
    bool msrBlock;
    std::size_t offset;
    std::uint8_t mask;
    std::string field;
};

std::vector<FieldBits> BuildFieldTable() {
    std::vector<FieldBits> table;
    const auto msr = [&](std::size_t offset, std::uint8_t mask, const std::string& field) {
        table.push_back({true, offset, mask, "msr." + field});
    };
    const auto ibutton = [&](std::size_t offset, std::uint8_t mask, const std::string& field) {
        table.push_back({false, offset, mask, "ibutton." + field});
    };
    using M = MsrParamBlock;
    msr(M::kInterfaceByteOffset, INTERFACE_MODE_MASK, key::kInterface);
    msr(M::kInterfaceByteOffset, INTERFACE_BINARY, key::kDataFormat);
    msr(M::kInterfaceByteOffset, INTERFACE_COMMAND_READ, key::kReadMode);
    msr(M::kInterfaceByteOffset,
        static_cast<std::uint8_t>(~(INTERFACE_MODE_MASK | INTERFACE_BINARY | INTERFACE_COMMAND_READ)),
        key::kInterface);
    for (std::size_t t = 0; t < 3; ++t) {
        const std::string track = std::string(key::kTracks) + "." + key::kTrack[t] + ".";
        msr(M::kT1StartSentinelOffset + 2 * t, 0xFF, track + key::kStartSentinel);
        msr(M::kT1EndSentinelOffset + 2 * t, 0xFF, track + key::kEndSentinel);
        msr(M::kTrackMaskOffset, static_cast<std::uint8_t>(TRACK_OUT_1 << t), track + key::kOutput);
    }
    msr(M::kTrackMaskOffset, static_cast<std::uint8_t>(~(TRACK_OUT_1 | TRACK_OUT_2 | TRACK_OUT_3)),
        key::kTracks);
    msr(M::kEndCharOffset, 0xFF, key::kEndChar);
    const std::string beep = std::string(key::kBeep) + ".";
    msr(M::kBeepFlagsOffset, BEEP_ON_GOOD, beep + key::kOnGoodRead);
    msr(M::kBeepFlagsOffset, BEEP_ON_BAD, beep + key::kOnBadRead);
    msr(M::kBeepFlagsOffset, static_cast<std::uint8_t>(~(BEEP_ON_GOOD | BEEP_ON_BAD)), key::kBeep);
    msr(M::kSpeedIndexOffset, 0xFF, key::kSpeed);
    const std::string decode = std::string(key::kDecode) + ".";
    msr(M::kDecodeMaskOffset, DECODE_ISO, decode + key::kIso);
    msr(M::kDecodeMaskOffset, DECODE_AAMVA, decode + key::kAamva);
    msr(M::kDecodeMaskOffset, DECODE_CADMV, decode + key::kCadmv);
    msr(M::kDecodeMaskOffset, DECODE_RAW, decode + key::kRaw);
    msr(M::kDecodeMaskOffset, DECODE_JIS2, decode + key::kJis2);
    msr(M::kDecodeMaskOffset,
        static_cast<std::uint8_t>(~(DECODE_ISO | DECODE_AAMVA | DECODE_CADMV | DECODE_RAW | DECODE_JIS2)),
        key::kDecode);
    const std::string filter = std::string(key::kFilter) + ".";
    msr(M::kFilterModeOffset, 0xFF, filter + key::kWay);
    for (std::size_t i = 0; i < kFilterByteCount; ++i) {
        msr(M::kFilterBytesOffset + i, 0xFF,
            filter + key::kTrack[i / 2] + "." + (i % 2 == 0 ? key::kStart : key::kEnd));
    }
    msr(M::kDeviceIdOffset, 0xFF, key::kDeviceId);
    msr(M::kDeviceIdOffset + 1, 0xFF, key::kDeviceId);
    msr(M::kBeepFrequencyOffset, 0xFF, beep + key::kFrequency);

    using I = IButtonParamBlock;
    ibutton(I::kModeOffset, IBTN_MODE_HID_CUSTOM, key::kInterface);
    ibutton(I::kModeOffset, IBTN_MODE_DECIMAL, key::kNumberFormat);
    ibutton(I::kModeOffset, static_cast<std::uint8_t>(~(IBTN_MODE_HID_CUSTOM | IBTN_MODE_DECIMAL)),
            key::kInterface);
    ibutton(I::kEnableOffset, IBTN_ENABLE_BEEP, key::kBeep);
    ibutton(I::kEnableOffset, IBTN_ENABLE_FAMILY_CODE, key::kFamilyCode);
    ibutton(I::kEnableOffset, IBTN_ENABLE_CRC, key::kCrc);
    ibutton(I::kEnableOffset,
            static_cast<std::uint8_t>(~(IBTN_ENABLE_BEEP | IBTN_ENABLE_FAMILY_CODE | IBTN_ENABLE_CRC)),
            key::kBeep);
    ibutton(I::kEndCharOffset, 0xFF, key::kEndChar);
    // The reserved byte carries nothing and is not compared.
    ibutton(I::kFilterStartOffset, 0xFF, std::string(key::kFilter) + "." + key::kStart);
    ibutton(I::kFilterEndOffset, 0xFF, std::string(key::kFilter) + "." + key::kEnd);
    const auto text = [&](std::size_t lengthOffset, std::size_t textOffset, const char* field) {
        ibutton(lengthOffset, 0xFF, field);
        for (std::size_t i = 0; i < kIButtonTextMax; ++i) ibutton(textOffset + i, 0xFF, field);
    };
    text(I::kWithdrawLengthOffset, I::kWithdrawTextOffset, key::kWithdraw);
    text(I::kPrefixLengthOffset, I::kPrefixTextOffset, key::kPrefix);
    text(I::kSuffixLengthOffset, I::kSuffixTextOffset, key::kSuffix);
    std::stable_sort(table.begin(), table.end(), [](const FieldBits& a, const FieldBits& b) {
        return a.msrBlock != b.msrBlock ? a.msrBlock : a.offset < b.offset;
    });
    return table;
}

const std::vector<FieldBits>& FieldTable() {
    static const std::vector<FieldBits> table = BuildFieldTable();
    return table;
}

// The value at a field path ("msr.beep.frequency") of a document; null when there is none.
const Json* FieldValue(const Json& document, const std::string& field) {
    const Json* value = &document;
    std::size_t start = 0;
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

std::string ProfileError::Text() const {
    return field.empty() ? message : field + ": " + message;
}

ProfileLoad ParseProfile(std::string_view document) {
    DuplicateKeyCheck duplicates;
    Json root;
    try {
        root = Json::parse(document.begin(), document.end(), std::ref(duplicates));
    } catch (const Json::exception& e) {
        return {std::nullopt, ProfileError{"", "not a JSON document: " + ParseErrorText(e.what())}};
    }
    if (duplicates.error) return {std::nullopt, *duplicates.error};
    Loader loader;
    Profile profile;
    if (!loader.Document(root, profile)) return {std::nullopt, loader.Error()};
    return {profile, {}};
}

ProfileLoad ReadProfileFile(const std::string& path) {
    const auto fail = [&](const std::string& why) {
        return ProfileLoad{std::nullopt, ProfileError{"", why}};
    };
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) return fail(std::string("cannot be opened: ") + std::strerror(errno));
    std::string text(kProfileFileMaxBytes + 1, '\0');
    const std::size_t got = std::fread(text.data(), 1, text.size(), file.get());
    if (std::ferror(file.get())) return fail(std::string("cannot be read: ") + std::strerror(errno));
    if (got > kProfileFileMaxBytes) {
        return fail("is longer than any profile (more than " + std::to_string(kProfileFileMaxBytes) +
                    " bytes)");
    }
    text.resize(got);
    return ParseProfile(text);
}

ProfileDocument FormatProfile(const Profile& profile) {
    Json root = Json::object();
    root[key::kVersion] = kProfileVersion;
    root[key::kMsr] = MsrJson(profile.msr);
    root[key::kIButton] = IButtonJson(profile.ibutton);
    std::string text = LaidOut(root);

    // What the document says is checked by loading it back: the rules live in one place, and a
    // block that holds something the document cannot say shows up as a difference.
    const ProfileLoad back = ParseProfile(text);
    if (!back.profile) return {std::nullopt, back.error};
    const std::vector<BlockDifference> lost = CompareBlocks(profile, *back.profile);
    if (!lost.empty()) {
        const BlockDifference& first = lost.front();
        char detail[96];
        std::snprintf(detail, sizeof detail, "the %s block holds 0x%02X at byte %zu, which a profile cannot carry",
                      first.msrBlock ? "MSR" : "iButton", first.expected, first.offset);
        return {std::nullopt, ProfileError{first.field, detail}};
    }
    return {std::move(text), {}};
}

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

std::vector<BlockDifference> CompareBlocks(const Profile& expected, const Profile& actual) {
    const auto msrExpected = expected.msr.ToBytes();
    const auto msrActual = actual.msr.ToBytes();
    const auto ibtnExpected = expected.ibutton.ToBytes();
    const auto ibtnActual = actual.ibutton.ToBytes();
    std::vector<BlockDifference> differences;
    for (const FieldBits& entry : FieldTable()) {
        const std::uint8_t want = entry.msrBlock ? msrExpected[entry.offset] : ibtnExpected[entry.offset];
        const std::uint8_t have = entry.msrBlock ? msrActual[entry.offset] : ibtnActual[entry.offset];
        if (((want ^ have) & entry.mask) == 0) continue;
        // One difference per field: a text differing in five bytes is one field that differs.
        const bool known = std::any_of(differences.begin(), differences.end(),
                                       [&](const BlockDifference& d) { return d.field == entry.field; });
        if (!known) differences.push_back({entry.field, entry.msrBlock, entry.offset, want, have, {}, {}});
    }
    if (differences.empty()) return differences;

    const Json expectedDocument = {{key::kMsr, MsrJson(expected.msr)}, {key::kIButton, IButtonJson(expected.ibutton)}};
    const Json actualDocument = {{key::kMsr, MsrJson(actual.msr)}, {key::kIButton, IButtonJson(actual.ibutton)}};
    for (BlockDifference& d : differences) {
        const Json* want = FieldValue(expectedDocument, d.field);
        const Json* have = FieldValue(actualDocument, d.field);
        // Bits no field carries have no value of their own: the bytes say it.
        if (want && have && *want != *have) {
            d.expectedValue = want->dump(-1, ' ', false, Json::error_handler_t::replace);
            d.actualValue = have->dump(-1, ' ', false, Json::error_handler_t::replace);
        } else {
            d.expectedValue = "0x" + HexByteText(d.expected);
            d.actualValue = "0x" + HexByteText(d.actual);
        }
    }
    return differences;
}

}  // namespace tarsel
