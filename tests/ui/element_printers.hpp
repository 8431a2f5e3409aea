// Readable failure messages for the network elements and match points the GUI tests compare.
#pragma once

#include "core/model/elements.hpp"

#include <ostream>

inline void PrintTo(const TLCItem& e, std::ostream* os) {
    *os << (e.conn == ctParallel ? "parallel " : "series ")
        << (e.xtype == xtCapacitor ? "C " : "L ") << e.value << (e.locked ? " locked" : "");
}

inline void PrintTo(const TMatchPoint& p, std::ostream* os) {
    *os << p.freq << " Hz " << p.z.Re << (p.z.Im < 0 ? "" : "+") << p.z.Im << 'j';
}
