#pragma once
// Text form of the numeric edits' values: formatting, cleaning and reading,
// with the process-wide decimal and thousands separators (platform/Numbers.h).
// Values are long double, the widest type the edits hold.

#include <QString>
#include <optional>

namespace fc {

enum class TNumberFormat { Standard, Thousands, Scientific, Engineering };

// The edit's text for V with Decimals (-1: as many as needed, at most 15
// significant digits; 0..14: exactly that many) in the given form. Rounds
// half away from zero on the shortest decimal form of V, so 1.005 at two
// decimals is 1.01. NaN raises EInvalidOp, an infinity EOverflow.
QString FormatNumber(long double v, int decimals, TNumberFormat format);

// FormatNumber(RoundSignificant(v, digits), decimals, format), in one step.
QString FormatNumberSignificant(long double v, int digits, int decimals, TNumberFormat format);

// A number as the user typed or pasted it, as plain text (an optional
// "-", digits, the decimal separator, an exponent), or none when it cannot
// be told. The desktop's own rules first: its decimal separator, and its
// thousands separator only between groups of three digits ("3.500" is 3500
// and "1.936,27" is 1936,27 with a decimal comma). Otherwise a single point
// or comma that cannot group thousands (not exactly three digits after it;
// nothing, a leading 0 or more than three digits before it) is the decimal
// point ("450.5", "0.850"). Anything else is none: "3.500" where neither
// point nor comma groups thousands, "1.2.3". The exponent is left to the
// reading of the plain text.
std::optional<QString> ReadNumberText(const QString& s);

// Whether c stands for the desktop's thousands separator: that character,
// or what a keyboard types for it (a plain space for a no-break one, a
// straight apostrophe for a typographic one).
bool IsGroupSeparator(QChar c);

// The edit's text as a plain number, ReadNumberText's; "" becomes "0" and
// "-" becomes "-0", and a text that cannot be told is returned as it is,
// so that reading it raises the conversion error that quotes it.
QString CleanText(const QString& s);

// A text the edit grouped itself, without its thousands separators.
QString DropGroupSeparators(const QString& s);

// A number written with the current decimal separator: blanks around it,
// an optional sign, digits with at most one separator, an optional
// exponent. Anything else, and a magnitude beyond the range of long double,
// raises EConvertError "'%s' is not a valid floating point value"; a value
// too small for the type reads as 0.
long double StrToExtended(const QString& text);

// The value of an edit's text: StrToExtended(CleanText(text)).
long double TextToExtended(const QString& text);

} // namespace fc

namespace fc {
// v rounded to the given number of significant decimal digits (half away
// from zero on its shortest decimal form), so that sums such as 0.9 + 0.1
// compare as the texts they are shown as.
long double RoundSignificant(long double v, int digits);
// v rounded to the given number of decimals (negative: tens, hundreds...),
// half away from zero on its shortest decimal form.
long double RoundDecimals(long double v, int decimals);
} // namespace fc
