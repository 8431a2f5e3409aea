#include "errors.hpp"

namespace {
const char* faultMessage(FpFault fault) {
    switch (fault) {
    case FpFault::DivideByZero:
        return "Floating point division by zero";
    case FpFault::InvalidOperation:
        return "Invalid floating point operation";
    case FpFault::Overflow:
        break;
    }
    return "Floating point overflow";
}
} // namespace

FloatingPointError::FloatingPointError(FpFault fault)
    : AppError(faultMessage(fault)), m_fault(fault) {}

void ThrowFp(FpFault fault) {
    throw FloatingPointError(fault);
}
