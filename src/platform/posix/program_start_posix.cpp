/*
 * Keeps its own copies of the arguments and hands out a null-terminated array of pointers into
 * those copies.
 */
#include "platform/program_start.h"

namespace tarsel {

ProgramArguments::ProgramArguments(int argc, char** argv) : arguments_(argv, argv + argc) {
    for (std::string& argument : arguments_) pointers_.push_back(argument.data());
    pointers_.push_back(nullptr);
}

StandardStreams::StandardStreams() = default;
StandardStreams::~StandardStreams() = default;

}  // namespace tarsel
