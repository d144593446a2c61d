#pragma once

// The udev rule that gives the user at the machine access to the readers where the system
// controls access that way (HidAccessControl::UdevRule): the file the package installs
// (packaging/CMakeLists.txt reads its name and folder from here) and the commands that make
// udev apply it to readers already plugged in, as the package does when it is installed.
namespace tarsel {

inline constexpr char kUdevRuleName[] = "70-tarsel-demo.rules";
inline constexpr char kUdevRuleDirectory[] = "/usr/lib/udev/rules.d";
inline constexpr char kUdevRuleApplyCommand[] =
    "sudo udevadm control --reload && sudo udevadm trigger --subsystem-match=hidraw";

}  // namespace tarsel
