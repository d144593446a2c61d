#pragma once

#include <string>
#include <string_view>

namespace tarsel::fuzz {

// What a check found: empty when every property held, otherwise the first one that did not.
// The fuzzers abort on a failure so libFuzzer keeps the input; the seed replay test reports it.
class Verdict {
  public:
    void Require(bool holds, std::string_view property) {
        if (!holds && failure_.empty()) failure_ = property;
    }
    bool Ok() const { return failure_.empty(); }
    const std::string& Failure() const { return failure_; }

  private:
    std::string failure_;
};

}  // namespace tarsel::fuzz
