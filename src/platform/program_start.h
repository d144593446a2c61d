#pragma once

#include <string>
#include <vector>

// What a program's main() does first, the same way on every system.
namespace tarsel {

// The command line as UTF-8 strings. On Linux these are main()'s arguments as given. On Windows
// main()'s arguments are in the legacy code page, which cannot hold every name ("用户.json" on a
// Western system), so the line is taken again from the system in UTF-16 and converted once here.
class ProgramArguments {
  public:
    ProgramArguments(int argc, char** argv);

    int Count() const { return static_cast<int>(pointers_.size()) - 1; }
    // argv-shaped: Count() strings, then a null pointer. Valid while this object lives.
    char** Pointers() { return pointers_.data(); }

  private:
    std::vector<std::string> arguments_;
    std::vector<char*> pointers_;
};

// The standard streams set up for a program that writes UTF-8 text and exact bytes: on Windows
// standard output and input are switched to binary mode (a profile written to standard output is
// byte for byte the file -o writes, LF line ends included) and a console shows UTF-8 output; the
// console's earlier code page comes back when this object goes. Nothing to do on Linux.
class StandardStreams {
  public:
    StandardStreams();
    ~StandardStreams();
    StandardStreams(const StandardStreams&) = delete;
    StandardStreams& operator=(const StandardStreams&) = delete;

  private:
    unsigned int earlierConsoleOutputCodePage_ = 0;
};

}  // namespace tarsel
