// Feeds arbitrary bytes to the reader of typed part values ("4.7n", "220pF"): it may refuse
// them with a ConvertError naming the whole text, but must never crash or hand back a value
// that is not finite. A plain number reads as the plain reader gives it, times the asked unit.
#include "core/model/errors.hpp"
#include "core/model/number_text.hpp"
#include "fuzz_check.hpp"

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto& [unit, scale] : {std::pair{'F', 1e-12}, std::pair{'H', 1e-9}}) {
        double value = 0;
        try {
            value = StrToPrefixedFloat(text, unit, scale);
        } catch (const ConvertError& e) {
            check(std::string(e.what()) ==
                  "'" + std::string(text) + "' is not a valid floating point value");
            continue;
        }
        check(std::isfinite(value));
        try {
            check(value == StrToFloat(text) * scale);
        } catch (const ConvertError&) {
            // Not a plain number: a prefix or the unit letter made it one.
        }
    }
    return 0;
}
