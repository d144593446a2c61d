#include "profile/shown_on_page.h"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

namespace tarsel {
namespace {

std::vector<std::uint8_t> BytesOf(const Profile& profile, FieldBlock block) {
    if (block == FieldBlock::Msr) {
        const auto bytes = profile.msr.ToBytes();
        return {bytes.begin(), bytes.end()};
    }
    const auto bytes = profile.ibutton.ToBytes();
    return {bytes.begin(), bytes.end()};
}

void PutBytes(Profile& profile, FieldBlock block, const std::vector<std::uint8_t>& bytes) {
    if (block == FieldBlock::Msr) {
        profile.msr = MsrParamBlock::FromBytes(bytes);
    } else {
        profile.ibutton = IButtonParamBlock::FromBytes(bytes);
    }
}

// The code a field holds: the byte's value under its mask, as its choices name it.
std::uint8_t CodeOf(const ProfileField& field, std::span<const std::uint8_t> bytes) {
    return static_cast<std::uint8_t>(bytes[field.offset] & field.mask);
}

// Whether the page's list has an item for a choice or number field's value.
bool PageHasItem(const ProfileField& field, std::span<const std::uint8_t> bytes) {
    const std::uint8_t code = CodeOf(field, bytes);
    switch (field.kind) {
        case FieldKind::Choice:
            return std::any_of(field.choices.begin(), field.choices.end(),
                               [&](const NamedCode& c) { return c.code == code && c.onPage; });
        case FieldKind::Number:
            return code >= field.min && code <= field.max;
        default:
            return true;
    }
}

// Whether a field belongs to the document group ("msr.decode").
bool InGroup(const ProfileField& field, const std::string& group) {
    const std::string path = field.path;
    return path.size() > group.size() && path.compare(0, group.size(), group) == 0 &&
           path[group.size()] == '.';
}

// A page that refuses to collect a block breaking this rule (it sends no block without a decode
// mode); the other rules are checked by their page's buttons, not by collecting.
bool PageRefuses(const ProfileRule& rule, FieldBlock block, std::span<const std::uint8_t> bytes) {
    if (rule.kind != RuleKind::AnySwitchOn) return false;
    bool ofBlock = false;
    for (const ProfileField& field : ProfileFields()) {
        if (field.block != block || !InGroup(field, rule.group)) continue;
        ofBlock = true;
        if (field.kind == FieldKind::Switch && CodeOf(field, bytes) != 0) return false;
    }
    return ofBlock;
}

}  // namespace

Profile AsShownOnPage(const Profile& profile, FieldBlock block) {
    const std::vector<std::uint8_t> before = BytesOf(profile, block);
    // Bits no field carries: the page has no control that holds them.
    std::vector<std::uint8_t> carried(before.size(), 0);
    for (const ProfileField& field : ProfileFields()) {
        if (field.block != block) continue;
        switch (field.kind) {
            case FieldKind::HexWord:
                carried[field.offset] = carried[field.offset + 1] = 0xFF;
                break;
            case FieldKind::Text:
                carried[field.offset] = 0xFF;
                std::fill_n(carried.begin() + static_cast<std::ptrdiff_t>(field.textOffset),
                            field.maxBytes, std::uint8_t{0xFF});
                break;
            default:
                carried[field.offset] |= field.mask;
                break;
        }
    }
    std::vector<std::uint8_t> shown = before;
    for (std::size_t offset = 0; offset < shown.size(); ++offset) shown[offset] &= carried[offset];

    for (const ProfileField& field : ProfileFields()) {
        if (field.block != block) continue;
        if (field.kind == FieldKind::Boundary) {
            // Only the two range ways open the boundaries. In character range a boundary shows
            // only while it is on and holds a character, in position range only when it is not 0.
            const ProfileField& way = *FindProfileField(field.condition->controller);
            const std::uint8_t wayCode = CodeOf(way, before);
            std::uint8_t& byte = shown[field.offset];
            if (wayCode == FILTER_CHARACTER_RANGE) {
                if ((byte & FILTER_ENABLED) == 0 || (byte & ~FILTER_ENABLED) == 0) byte = 0;
            } else if (wayCode != FILTER_POSITION_RANGE) {
                byte = 0;
            }
        } else if (field.kind == FieldKind::Text) {
            // A text field shows its bytes up to the first zero, and sends what it shows.
            std::size_t length = 0;
            while (length < field.maxBytes && before[field.textOffset + length] != 0) ++length;
            shown[field.offset] = static_cast<std::uint8_t>(length);
        }
    }
    Profile result = profile;
    PutBytes(result, block, shown);
    return result;
}

std::optional<ProfileError> CheckShownOnPage(const Profile& profile, FieldBlock block) {
    const bool msr = block == FieldBlock::Msr;
    const std::vector<std::uint8_t> bytes = BytesOf(profile, block);
    for (const ProfileField& field : ProfileFields()) {
        if (field.block == block && !PageHasItem(field, bytes)) {
            return MakeProfileError(field.path, msr ? ProfileErrorCode::NoMsrPageItem
                                                    : ProfileErrorCode::NoIButtonPageItem);
        }
    }
    for (const ProfileRule& rule : ProfileRules()) {
        if (PageRefuses(rule, block, bytes)) {
            const std::string group = rule.group;
            return MakeProfileError(group.substr(0, group.find('.')),
                                    msr ? ProfileErrorCode::MsrPageCannotShow
                                        : ProfileErrorCode::IButtonPageCannotShow);
        }
    }
    const std::vector<BlockDifference> differences =
        CompareBlocks(profile, AsShownOnPage(profile, block));
    if (differences.empty()) return std::nullopt;
    const BlockDifference& first = differences.front();
    return MakeProfileError(
        first.field,
        msr ? ProfileErrorCode::NotShownOnMsrPage : ProfileErrorCode::NotShownOnIButtonPage,
        {first.expectedValue, first.actualValue});
}

std::optional<ProfileError> CheckShownOnPages(const Profile& profile) {
    for (const FieldBlock block : {FieldBlock::Msr, FieldBlock::IButton}) {
        if (auto error = CheckShownOnPage(profile, block)) return error;
    }
    return std::nullopt;
}

}  // namespace tarsel
