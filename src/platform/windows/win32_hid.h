#pragma once

// The Win32 HID headers, in one place. hidsdi.h and hidpi.h are C headers without C++ guards.
#include <windows.h>

#include <setupapi.h>

extern "C" {
#include <hidsdi.h>
#include <hidpi.h>
}

#include <string>

namespace tarsel::windows_hid {

std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& wide);

// The usage of a collection that Windows keeps for its own input: keyboards, keypads and mice
// (and pointers) on the generic desktop page.
bool IsHeldBySystem(USAGE usagePage, USAGE usage);

}  // namespace tarsel::windows_hid
