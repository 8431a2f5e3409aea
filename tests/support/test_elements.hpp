// A ladder element or a match point in one call, for tests that build designs by hand.
#pragma once

#include "core/model/elements.hpp"

inline TLCItem element(TConnectionType conn, TXType xtype, double value, bool locked = false) {
    return TLCItem{conn, xtype, value, locked};
}

inline TMatchPoint point(std::int32_t freq, double re, double im) {
    TMatchPoint p;
    p.freq = freq;
    p.z = {re, im};
    return p;
}
