#pragma once

// The Win32 HID headers, in one place. hidsdi.h and hidpi.h are C headers without C++ guards.
#include <windows.h>

#include <setupapi.h>

extern "C" {
#include <hidsdi.h>
#include <hidpi.h>
}

#include <string>

#include "platform/hid_host.h"

namespace tarsel::windows_hid {

std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& wide);

// The usage of a collection that Windows keeps for its own input: keyboards, keypads and mice
// (and pointers) on the generic desktop page.
bool IsHeldBySystem(USAGE usagePage, USAGE usage);

// Why CreateFile refused a HID interface. A sharing violation is another program (or another
// open of this one) holding the reader for itself: OpenError::InUse.
OpenError OpenErrorOf(DWORD error);

}  // namespace tarsel::windows_hid
