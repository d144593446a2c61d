#include <string>
#include <string_view>

#include "checks.h"
#include "profile/profile.h"

namespace tarsel::fuzz {

// The input is a profile document. A document that loads gives blocks a profile can carry, so
// they format to a document that loads back to the same blocks, and that document is the one
// those blocks always give. A document that does not load says why.
Verdict CheckProfile(Input input) {
    Verdict verdict;
    const std::string_view document(reinterpret_cast<const char*>(input.data()), input.size());
    const ProfileLoad load = ParseProfile(document);
    if (!load.profile) {
        verdict.Require(!load.error.message.empty(), "a refused document says why");
        return verdict;
    }
    const ProfileDocument formatted = FormatProfile(*load.profile);
    verdict.Require(formatted.text.has_value(), "blocks loaded from a document can be saved");
    if (!verdict.Ok()) return verdict;
    const ProfileLoad again = ParseProfile(*formatted.text);
    verdict.Require(again.profile.has_value() && *again.profile == *load.profile,
                    "a saved profile loads back to the same blocks");
    if (!verdict.Ok()) return verdict;
    const ProfileDocument reformatted = FormatProfile(*again.profile);
    verdict.Require(reformatted.text == formatted.text, "the same blocks give the same document");
    return verdict;
}

}  // namespace tarsel::fuzz
