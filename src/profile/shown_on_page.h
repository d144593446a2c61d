#pragma once

#include <optional>

#include "profile/profile.h"
#include "profile/profile_fields.h"

// What the settings pages can show of a profile, worked out from the field table alone: a page
// shows every field of its block in one control and collects it back unchanged, except where the
// table says otherwise (a choice the page's list has no item for, a number outside the list's
// items) and where a kind of field is shown in a narrower form than the block can hold (a filter
// boundary that is off, a text cut at its first zero byte, bits no field carries).
namespace tarsel {

// The block of profile as its page would show it and send it back; the other block unchanged.
Profile AsShownOnPage(const Profile& profile, FieldBlock block);

// Why the page of block cannot show that block of profile exactly, that is, why an apply-all
// after showing it would send something else; nullopt when it can.
std::optional<ProfileError> CheckShownOnPage(const Profile& profile, FieldBlock block);

// CheckShownOnPage for both blocks, the MSR block first.
std::optional<ProfileError> CheckShownOnPages(const Profile& profile);

}  // namespace tarsel
