// Feeds arbitrary bytes to the design file reader: it may reject them with an AppError, but
// must never crash, hang, read out of bounds or hand back a malformed design.
#include "core/design_file.hpp"
#include "core/text_file.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const TDesign d = ParseDesignLines(SplitTextLines(bytes));
        for (const TLCItem& e : d.network)
            if (e.conn > ctParallel || e.xtype > xtCapacitor)
                std::abort();
        // What was read must write back and read again to the same design.
        const TDesign again = ParseDesignLines(DesignFileLines(d.network, d.points));
        if (again.network.size() != d.network.size() || again.points.size() != d.points.size())
            std::abort();
    } catch (const AppError&) {
    }
    return 0;
}
