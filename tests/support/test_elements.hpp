// A ladder element in one call, for tests that build networks by hand.
#pragma once

#include "core/elements.hpp"

inline TLCItem element(TConnectionType conn, TXType xtype, double value, bool locked = false) {
    return TLCItem{conn, xtype, value, locked};
}
