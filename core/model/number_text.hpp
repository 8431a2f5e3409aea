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

// A value as people type it for a part: a number in StrToFloat's form, then optionally an SI
// prefix (p n u µ m k M G; "u" and "µ" both micro) and optionally the unit letter `unit`
// ('F', 'H'), spaces allowed between them ("1.2u", "220p", "4.7 nF", "2H"). With a prefix or
// the unit letter the number counts in the base unit; a plain number is multiplied by
// plainScale, the unit the user was asked for (1e-12 for pF). Anything else, a result beyond
// the double range, and a number other than zero so small that it would come out as zero
// ("1e-320p"), throw StrToFloat's ConvertError naming the whole text.
double StrToPrefixedFloat(std::string_view text, char unit, double plainScale);

// Text to a 32-bit integer: decimal digits with an optional sign. Throws ConvertError
// "'%s' is not a valid integer value".
std::int32_t StrToInt(std::string_view text);

// General real-number text: 15 significant digits, trailing zeros dropped, fixed notation
// from 0.0001 up to below 1e15, otherwise scientific with "E" (50, 4.7E-12, 1.5E20). Every
// text it gives reads back with StrToFloat: the few values whose rounding would leave the
// double range (above 1.79769313486231E308 in magnitude) are cut to 15 digits instead.
std::string FloatToStr(double value);

// FloatToStr's text with `digits` significant digits (at most 17), rounded on the value's whole
// decimal expansion: the slow route FloatToStr takes only where its short route cannot decide,
// kept as the reference it must agree with byte for byte.
std::string FloatToStrThroughAllDigits(double value, int digits = 15);

// As FloatToStr, with as many more digits (up to 17) as reading the text back with StrToFloat
// needs to give exactly `value`: for numbers a file must keep to the last bit.
std::string FloatToStrExact(double value);
