// The program number format: display patterns, text-to-number conversions and the general
// real-number text of the files. All of it uses "." as the decimal point whatever the locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Formats with a display pattern "#0" followed optionally by "." and one or more "0"s
// ("#0.0", "#0"): at least one integer digit, exactly that many decimals, rounded half away
// from zero, no thousands separator. A value that rounds to zero is shown without a sign.
std::string FormatFloat(std::string_view pattern, double value);

// Text to a real number: fixed or scientific notation, "." as decimal point, optional sign,
// surrounding spaces allowed. Throws ConvertError "'%s' is not a valid floating point value".
double StrToFloat(std::string_view text);

// Text to a 32-bit integer: decimal digits with an optional sign. Throws ConvertError
// "'%s' is not a valid integer value".
std::int32_t StrToInt(std::string_view text);

// General real-number text: 15 significant digits, trailing zeros dropped, fixed notation
// from 0.0001 up to below 1e15, otherwise scientific with "E" (50, 4.7E-12, 1.5E20). Every
// text it gives reads back with StrToFloat: the few values whose rounding would leave the
// double range (above 1.79769313486231E308 in magnitude) are cut to 15 digits instead.
std::string FloatToStr(double value);
