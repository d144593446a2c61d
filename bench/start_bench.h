#pragma once

namespace tarsel::bench {

// The option that makes tarsel-bench show the bare window the start figures compare against.
inline constexpr char kBareWindowOption[] = "--bare-window";

// Shows the bare window: a dialog with a tab control of five empty tabs, the main window's
// default size. Returns the application's exit status.
int RunBareWindow(int argc, char** argv);

// Time until the first frame is shown and peak memory of whole tarsel-demo processes (without
// and with --simulate) over the same for the bare window, each started as a process.
void PrintStartFigures(const char* benchProgram);

}  // namespace tarsel::bench
