/*
 * Reads and writes numbers with one process-wide pair of separators, kept in a static made from
 * the system locale on first use and changed in place by the setters. Text is first checked by a
 * hand scanner, then rewritten as ASCII with a point and read by std::from_chars, so the C
 * library's locale never affects the result. ValInt and ValFloat give 1-based error positions; the
 * Try, StrTo and Def functions build on them. CLocaleScope switches only the calling thread's C
 * locale, for code that formats through printf.
 */
#include "Numbers.h"

#include <QLocale>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

#include "Errors.h"

namespace fc {

namespace {

struct Separators {
    QChar decimal;
    QChar thousands;
};

// Takes the first character of the locale's decimal point and group separator, falling back to '.'
// and ',' when the locale gives an empty string.
Separators systemSeparators()
{
    const QLocale loc = QLocale::system();
    QString d = loc.decimalPoint();
    QString g = loc.groupSeparator();
    return {d.isEmpty() ? QChar('.') : d.at(0), g.isEmpty() ? QChar(',') : g.at(0)};
}

Separators& separators()
{
    // Made on the first call to any separator function; the setters and ResetSeparatorsToSystem
    // write into this same object.
    static Separators s = systemSeparators();
    return s;
}

// Only space and tab count as blanks, so a leading newline is an offending character for ValInt
// and ValFloat.
bool isBlank(QChar c) { return c == QChar(' ') || c == QChar('\t'); }

// Gives 0 to 15, or -1 for anything else; ValInt also refuses a digit at or above its base, so 'a'
// in decimal text stops the parse.
int hexDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// Parses "[sign]digits[.digits][e[sign]digits]" from s starting at i with
// the given decimal point; returns the index after the number, or the index
// of the offending character with ok = false.
qsizetype scanFloat(const QString& s, qsizetype i, QChar decimal, bool& ok)
{
    ok = false;
    const qsizetype n = s.size();
    if (i < n && (s[i] == QChar('+') || s[i] == QChar('-')))
        ++i;
    // Counts digits on both sides of the point, so ".5" and "5." pass but "." alone fails,
    // returning 1, the index after the point.
    qsizetype digits = 0;
    while (i < n && s[i].unicode() >= '0' && s[i].unicode() <= '9') {
        ++i;
        ++digits;
    }
    if (i < n && s[i] == decimal) {
        ++i;
        while (i < n && s[i].unicode() >= '0' && s[i].unicode() <= '9') {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return i;
    if (i < n && (s[i] == QChar('e') || s[i] == QChar('E'))) {
        ++i;
        if (i < n && (s[i] == QChar('+') || s[i] == QChar('-')))
            ++i;
        qsizetype expDigits = 0;
        while (i < n && s[i].unicode() >= '0' && s[i].unicode() <= '9') {
            ++i;
            ++expDigits;
        }
        // "1e" or "1e+" fails at the index past the exponent, so ValFloat reports the length + 1.
        if (expDigits == 0)
            return i;
    }
    ok = true;
    return i;
}

// The power of ten of the first significant digit of a validated
// "digits[.digits][e[sign]digits]" text; only its sign matters.
long long decimalMagnitude(std::string_view text)
{
    // For example "123e5" gives intDigits 3, so 2 + 5 = 7, and "0.00123e2" gives two leading
    // fraction zeros, so -3 + 2 = -1.
    const char* p = text.data();
    const char* end = p + text.size();
    long long intDigits = 0;
    long long leadingFractionZeros = 0;
    bool significant = false;
    for (; p < end && *p >= '0' && *p <= '9'; ++p)
        if (significant || *p != '0') {
            significant = true;
            ++intDigits;
        }
    if (p < end && *p == '.')
        for (++p; p < end && *p >= '0' && *p <= '9'; ++p) {
            if (significant)
                continue;
            if (*p == '0')
                ++leadingFractionZeros;
            else
                significant = true;
        }
    long long exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool minus = p < end && *p == '-';
        if (p < end && (*p == '+' || *p == '-'))
            ++p;
        for (; p < end && *p >= '0' && *p <= '9'; ++p)
            exponent = qMin<long long>(exponent * 10 + (*p - '0'), 1'000'000'000'000LL);
        if (minus)
            exponent = -exponent;
    }
    // A negative result means the value is below 1, so a result_out_of_range there is an
    // underflow.
    return (intDigits > 0 ? intDigits - 1 : -(leadingFractionZeros + 1)) + exponent;
}

template <class T>
std::optional<T> readCNumber(std::string_view text)
{
    const char* first = text.data();
    const char* last = first + text.size();
    T v = 0;
    const auto [ptr, ec] = std::from_chars(first, last, v, std::chars_format::general);
    // from_chars accepts a leading '-', so signs are refused here; convertFloat strips the sign
    // before calling and applies it afterwards.
    if (ptr != last || text.empty() || *first == '-' || *first == '+')
        return std::nullopt;
    if (ec == std::errc::result_out_of_range) {
        // Too small to hold reads as zero, as the C reader gives it; too
        // large is no number.
        if (decimalMagnitude(text) >= 0)
            return std::nullopt;
        return T(0);
    }
    // "inf" and "nan", which from_chars would read, are refused here.
    if (ec != std::errc() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// Converts the already validated text [from, to) with decimal point
// `decimal` to a double.
std::optional<double> convertFloat(const QString& s, qsizetype from, qsizetype to, QChar decimal)
{
    QByteArray ascii;
    ascii.reserve(to - from);
    bool negative = false;
    if (from < to && (s[from] == QChar('+') || s[from] == QChar('-'))) {
        negative = s[from] == QChar('-');
        ++from;
    }
    // Every character other than the decimal separator is already an ASCII digit, 'e', 'E' or
    // sign, so narrowing keeps it; with a comma separator "1,5" becomes "1.5".
    for (qsizetype k = from; k < to; ++k)
        ascii.append(s[k] == decimal ? '.' : char(s[k].unicode()));
    const auto v = readCNumber<double>(std::string_view(ascii.constData(), size_t(ascii.size())));
    if (!v)
        return std::nullopt;
    return negative ? -*v : *v;
}

} // namespace

std::optional<double> ReadCNumber(std::string_view text) { return readCNumber<double>(text); }
std::optional<long double> ReadCNumberExtended(std::string_view text) { return readCNumber<long double>(text); }

QChar DecimalSeparator() { return separators().decimal; }
QChar ThousandSeparator() { return separators().thousands; }
void SetDecimalSeparator(QChar c) { separators().decimal = c; }
void SetThousandSeparator(QChar c) { separators().thousands = c; }
void ResetSeparatorsToSystem() { separators() = systemSeparators(); }

qint64 Round(double x)
{
    if (!std::isfinite(x) || std::fabs(x) >= 9.2233720368547758e18)
        throw EInvalidOp();
    double r = std::round(x); // half away from zero
    // A tie is sent to the even neighbour: 2.5 gives 2 * round(1.25) = 2, 3.5 gives 2 *
    // round(1.75) = 4 and -2.5 gives -2.
    if (std::fabs(x - std::trunc(x)) == 0.5)
        r = 2.0 * std::round(x / 2.0);
    return qint64(r);
}

qint64 Trunc(double x)
{
    if (!std::isfinite(x) || std::fabs(x) >= 9.2233720368547758e18)
        throw EInvalidOp();
    return qint64(std::trunc(x));
}

int ValInt(const QString& text, qint64& value)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QChar('+') || text[i] == QChar('-'))) {
        negative = text[i] == QChar('-');
        ++i;
    }
    int base = 10;
    if (i < n && text[i] == QChar('$')) {
        base = 16;
        ++i;
    } else if (i < n && (text[i] == QChar('x') || text[i] == QChar('X'))) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == QChar('0') && (text[i + 1] == QChar('x') || text[i + 1] == QChar('X'))) {
        base = 16;
        i += 2;
    }
    // A text that ends after the blanks, sign or prefix fails at length + 1: "$" gives 2.
    if (i >= n)
        return int(i + 1);
    quint64 acc = 0;
    // A negative number may reach one beyond qint64's maximum, so "-9223372036854775808" parses
    // and 0 - acc wraps to the minimum.
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    for (; i < n; ++i) {
        const int d = hexDigit(text[i]);
        if (d < 0 || d >= base)
            return int(i + 1);
        // Checks acc * base + d <= limit without overflowing: for positive decimal text with acc
        // 922337203685477580, d 7 passes and d 8 fails.
        if (acc > (limit - quint64(d)) / quint64(base))
            return int(i + 1);
        acc = acc * quint64(base) + quint64(d);
    }
    value = negative ? qint64(0 - acc) : qint64(acc);
    return 0;
}

int ValFloat(const QString& text, double& value)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && isBlank(text[i]))
        ++i;
    const qsizetype start = i;
    bool ok = false;
    // Always uses '.', whatever the separators are set to.
    const qsizetype end = scanFloat(text, i, QChar('.'), ok);
    if (!ok)
        return int(end + 1);
    // Trailing text, including trailing blanks, fails at the index after the number.
    if (end < n)
        return int(end + 1);
    const auto v = convertFloat(text, start, end, QChar('.'));
    // A value too large to hold fails at the position after the whole number.
    if (!v)
        return int(end + 1);
    value = *v;
    return 0;
}

QString FloatToStrGeneral(double x, QChar decimal)
{
    if (std::isnan(x))
        return QStringLiteral("NAN");
    if (std::isinf(x))
        return x > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Also catches -0.0, which compares equal to 0.0 and is therefore written as "0".
    if (x == 0.0)
        return QStringLiteral("0");
    char buf[64];
    // to_chars writes as printf's "%.14e" in the C locale, whatever the
    // process's locale: [-]d.dddddddddddddde[+-]xx
    const auto written = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 14);
    QString s = QString::fromLatin1(buf, written.ptr - buf);
    const bool negative = s.startsWith('-');
    if (negative)
        s.remove(0, 1);
    const qsizetype ePos = s.indexOf('e');
    const int exponent = s.mid(ePos + 1).toInt();
    // With 1234.5 the text is "1.23450000000000e+03": the digits trim to "12345" and the exponent
    // is 3, giving "1234" and "5", so the result is "1234.5".
    QString digits = s.left(ePos);
    digits.remove('.');
    while (digits.size() > 1 && digits.endsWith('0'))
        digits.chop(1);

    QString out;
    if (exponent >= -5 && exponent < 15) {
        if (exponent >= 0) {
            QString intPart = digits.left(exponent + 1);
            // Pads when there are fewer significant digits than integer digits: 1200 has digits
            // "12" and exponent 3, so it becomes "1200".
            while (intPart.size() < exponent + 1)
                intPart.append('0');
            const QString frac = digits.mid(exponent + 1);
            out = frac.isEmpty() ? intPart : intPart + decimal + frac;
        } else {
            // 0.0001 has exponent -4, so it is written as "0", the separator, three zeros, then
            // "1".
            out = QStringLiteral("0") + decimal + QString(-exponent - 1, QChar('0')) + digits;
        }
    } else {
        // 1e20 gives "1E20" and 1.5e-7 gives "1.5E-7".
        out = digits.left(1);
        if (digits.size() > 1)
            out += decimal + digits.mid(1);
        out += QChar('E') + QString::number(exponent);
    }
    return negative ? QChar('-') + out : out;
}

QString FloatToStr(double x) { return FloatToStrGeneral(x, DecimalSeparator()); }

QString IntToStr(qint64 x) { return QString::number(x); }

bool TryStrToInt(const QString& text, int& value)
{
    qint64 v = 0;
    if (ValInt(text, v) != 0)
        return false;
    // The text is parsed in 64 bits first, so "3000000000" is refused here rather than wrapping.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return false;
    value = int(v);
    return true;
}

int StrToInt(const QString& text)
{
    int v = 0;
    if (!TryStrToInt(text, v))
        throw EConvertError::NotInteger(text);
    return v;
}

int StrToIntDef(const QString& text, int def)
{
    int v = 0;
    return TryStrToInt(text, v) ? v : def;
}

bool TryStrToFloat(const QString& text, double& value, QChar decimal)
{
    // trimmed() removes any whitespace, not only blanks; thousands separators are not accepted.
    const QString t = text.trimmed();
    bool ok = false;
    const qsizetype end = scanFloat(t, 0, decimal, ok);
    if (!ok || end != t.size())
        return false;
    const auto v = convertFloat(t, 0, end, decimal);
    if (!v)
        return false;
    value = *v;
    return true;
}

bool TryStrToFloat(const QString& text, double& value) { return TryStrToFloat(text, value, DecimalSeparator()); }

double StrToFloat(const QString& text, QChar decimal)
{
    double v = 0;
    if (!TryStrToFloat(text, v, decimal))
        throw EConvertError::NotFloat(text);
    return v;
}

double StrToFloat(const QString& text) { return StrToFloat(text, DecimalSeparator()); }

double StrToFloatDef(const QString& text, double def)
{
    double v = 0;
    return TryStrToFloat(text, v) ? v : def;
}

QString ShortDateFormat()
{
    QString f = QLocale::system().dateFormat(QLocale::ShortFormat);
    // "dd/MM/yy" becomes "dd/MM/yyyy"; a format that already has "yyyy" is left unchanged.
    if (!f.contains(QLatin1String("yyyy")))
        f.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return f;
}

CLocaleScope::CLocaleScope()
{
    // The "C" locale object is made once and kept for the whole run.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    // uselocale returns the thread's previous locale. If the "C" locale could not be made, nothing
    // is switched and previous_ stays null, so the destructor restores nothing.
    previous_ = c ? uselocale(c) : locale_t(nullptr);
}

CLocaleScope::~CLocaleScope()
{
    if (previous_)
        uselocale(previous_);
}

} // namespace fc
