// The libFuzzer entry of every target: TARSEL_FUZZ_CHECK names the check it runs.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const tarsel::fuzz::Verdict verdict = tarsel::fuzz::TARSEL_FUZZ_CHECK({data, size});
    if (!verdict.Ok()) {
        std::fprintf(stderr, "check failed: %s\n", verdict.Failure().c_str());
        std::abort();
    }
    return 0;
}
