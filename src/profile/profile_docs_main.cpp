// tarsel-profile-docs: writes what the table of profile fields says into the documentation, the
// JSON Schema (profile.schema.json) and the field list of tarselctl.md, so that neither is kept
// by hand. Run after changing the table:  tarsel-profile-docs docs
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include "profile/profile_schema.h"

namespace {

std::optional<std::string> ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Through a file beside it and a rename, so that a failed write leaves the old file whole.
bool WriteAll(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".new";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << text;
        file.flush();
        if (!file) return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: tarsel-profile-docs DOCS_DIR (the folder of profile.schema.json and "
                     "tarselctl.md)\n";
        return 2;
    }
    const std::string docs = argv[1];
    const std::string guide = docs + "/tarselctl.md";
    const std::optional<std::string> text = ReadAll(guide);
    if (!text) {
        std::cerr << "tarsel-profile-docs: " << guide << ": cannot be read\n";
        return 1;
    }
    const std::optional<std::string> updated = tarsel::WithFieldList(*text);
    if (!updated) {
        std::cerr << "tarsel-profile-docs: " << guide
                  << ": the lines around the field list are missing\n";
        return 1;
    }
    for (const auto& [path, content] :
         {std::pair{docs + "/profile.schema.json", tarsel::ProfileJsonSchema()},
          std::pair{guide, *updated}}) {
        if (!WriteAll(path, content)) {
            std::cerr << "tarsel-profile-docs: " << path << ": cannot be written\n";
            return 1;
        }
    }
    return 0;
}
