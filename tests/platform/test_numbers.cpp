/*
 * Checks the platform's numeric helpers: rounding and truncating to 64-bit integers, parsing with
 * ValInt and ValFloat and their error positions, general float formatting, parsing under the
 * current separators, and checked division. Most tests run a table of cases through one function
 * and compare either the result or the exception type and its message. ScopedSeparators and
 * ScopedCLocale change separators or the C library locale only for their own scope. The last test
 * builds one transcript of results under the C locale and requires the same transcript under each
 * desktop locale.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <cmath>
#include <cstring>
#include <limits>

#include "TestSupport.h"
#include "platform/Errors.h"
#include "platform/Numbers.h"

using namespace fc;

// Exact halves go to the even integer, so 2.5 gives 2 and 3.5 gives 4, while 2.5001 goes up to 3.
// 1e15 + 0.5 is still an exact double, so the tie rule is checked far from zero as well.
TEST(Round, HalvesGoToTheEvenNeighbour)
{
    struct Case {
        double x;
        qint64 expected;
    } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2},
                 {2.4999, 2}, {2.5001, 3}, {-2.6, -3}, {1e15 + 0.5, qint64(1e15)}, {0.0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(Round(c.x), c.expected) << c.x;
}

TEST(Round, NonFiniteAndHugeRaise)
{
    EXPECT_THROW(Round(NAN), EInvalidOp);
    EXPECT_THROW(Round(INFINITY), EInvalidOp);
    // 1e19 is beyond the qint64 maximum of about 9.22e18, so it raises the same error as NaN and
    // infinity; Trunc applies the same check on the negative side.
    EXPECT_THROW(Round(1e19), EInvalidOp);
    EXPECT_THROW(Trunc(-1e19), EInvalidOp);
}

TEST(Trunc, CutsTowardZero)
{
    EXPECT_EQ(Trunc(2.9), 2);
    EXPECT_EQ(Trunc(-2.9), -2);
    EXPECT_EQ(Trunc(-0.1), 0);
}

// ValInt returns 0 on success, or else the 1-based position of the first character it cannot use.
// "12a" gives 3, and "   " gives 4, one past the end after the skipped spaces. The prefixes $, 0x
// and a bare x all mean hex, and an overflowing 19-digit number is reported at its last digit.
TEST(ValInt, StopsAtTheFirstCharacterThatDoesNotFit)
{
    struct Case {
        const char* text;
        int code;
        qint64 value;
    } cases[] = {
        {"12", 0, 12},     {"  12", 0, 12},      {"-5", 0, -5},   {"+7", 0, 7},        {"$1F", 0, 31},
        {"0x10", 0, 16},   {"x10", 0, 16},       {"-$10", 0, -16}, {"12 ", 3, 0},      {"12a", 3, 0},
        {"", 1, 0},        {"   ", 4, 0},        {"-", 2, 0},      {"$", 2, 0},        {"1.5", 2, 0},
        {"9223372036854775807", 0, 9223372036854775807LL},          {"9223372036854775808", 19, 0},
    };
    for (const Case& c : cases) {
        qint64 v = 0;
        EXPECT_EQ(ValInt(QString::fromLatin1(c.text), v), c.code) << c.text;
        // The value is compared only on success; what v holds after a failure is not checked.
        if (c.code == 0) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

// ValFloat follows the same convention. A comma is not a decimal point ("1,5" fails at 2). "12E"
// and "1e999" report one past the end (4 and 6): a missing exponent and an infinite result are
// found only after every character has been read.
TEST(ValFloat, AcceptsDotAndExponentOnly)
{
    struct Case {
        const char* text;
        int code;
        double value;
    } cases[] = {
        {"1.5", 0, 1.5}, {" -2.25", 0, -2.25}, {"1e3", 0, 1000}, {"1E-2", 0, 0.01}, {".5", 0, 0.5},
        {"5.", 0, 5},    {"12E", 4, 0},         {"1,5", 2, 0},    {"", 1, 0},        {"-", 2, 0},
        {"1.5 ", 4, 0},  {"1e999", 6, 0},
    };
    for (const Case& c : cases) {
        double v = 0;
        EXPECT_EQ(ValFloat(QString::fromLatin1(c.text), v), c.code) << c.text;
        if (c.code == 0) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
}

// Values are rounded to 15 significant digits and written fixed unless that needs more digits.
// 0.00001 stays fixed but 1E-6 does not, and the 16-digit 1234567890123456 goes scientific.
// 999999999999999.9 rounds up to 1E15. 0.1 + 0.2 prints 0.3 because 15 digits hide the binary
// error.
TEST(FloatToStrGeneral, FifteenSignificantDigitsFixedOrScientific)
{
    struct Case {
        double x;
        const char* expected;
    } cases[] = {
        {0, "0"},
        {1, "1"},
        {-1.5, "-1.5"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.333333333333333"},
        {2.0 / 3.0, "0.666666666666667"},
        {123456789012345.0, "123456789012345"},
        {1234567890123456.0, "1.23456789012346E15"},
        {1e20, "1E20"},
        {0.00001, "0.00001"},
        {0.000001, "1E-6"},
        {-1.5e-7, "-1.5E-7"},
        {27.0, "27"},
        {19.454, "19.454"},
        {0.1 + 0.2, "0.3"},
        {999999999999999.9, "1E15"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToStrGeneral(c.x, QChar('.')), QString::fromLatin1(c.expected)) << c.x;
    // The separator argument replaces the point in the output; nothing else in the result changes.
    EXPECT_EQ(FloatToStrGeneral(-12.5, QChar(',')), QStringLiteral("-12,5"));
}

TEST(StrToFloat, UsesTheCurrentDecimalSeparator)
{
    // For this scope the decimal separator is a comma and the point becomes the other separator,
    // so the parsing and FloatToStr below follow them while surrounding spaces are still skipped.
    test::ScopedSeparators sep(QChar(','), QChar('.'));
    EXPECT_DOUBLE_EQ(StrToFloat(" 12,5 "), 12.5);
    EXPECT_DOUBLE_EQ(StrToFloat("-1,5E2"), -150);
    EXPECT_EQ(FloatToStr(0.25), QStringLiteral("0,25"));
    // The error message quotes the input exactly as it was given.
    try {
        StrToFloat("12.5");
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'12.5' is not a valid floating point value"));
    }
    EXPECT_THROW(StrToFloat("1.234,5"), EConvertError); // thousands separators are not numbers
    EXPECT_THROW(StrToFloat(""), EConvertError);
    // The Def variant returns the given default instead of raising.
    EXPECT_DOUBLE_EQ(StrToFloatDef("x", 7.5), 7.5);
}

TEST(StrToInt, RangeAndErrorText)
{
    EXPECT_EQ(StrToInt(" 42"), 42);
    EXPECT_EQ(StrToInt("$FF"), 255);
    // The minimum is written as -2147483647 - 1 because the literal 2147483648 does not fit in
    // int.
    EXPECT_EQ(StrToInt("-2147483648"), -2147483647 - 1);
    // "2147483648" is out of 32-bit range, so it fails even though ValInt would read it. Every
    // failure uses the same message with the input quoted.
    for (const char* bad : {"2147483648", "12 ", "", "3A", "1.0"}) {
        try {
            StrToInt(QString::fromLatin1(bad));
            FAIL() << bad;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("'%1' is not a valid integer value").arg(QString::fromLatin1(bad)));
        }
    }
    EXPECT_EQ(StrToIntDef("x", -1), -1);
}

// Which error each kind of operand raises, and that a finite quotient
// comes back bit for bit as the hardware divides.
TEST(Divide, ErrorOfEveryKindOfOperand)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Raises records which exception the loop caught, and None means a quotient came back. A
    // nonzero value over either zero raises ZeroDivide, even inf over 0. 0/0, inf/inf and any NaN
    // operand raise InvalidOp. A finite or infinite dividend with an infinite result raises
    // Overflow, while 1/inf is a plain 0.
    enum Raises { None, ZeroDivide, InvalidOp, Overflow };
    const struct {
        double a, b;
        Raises raises;
    } cases[] = {
        {1, 4, None},          {-7.5, 3, None},          {0, 5, None},        {-0.0, 5, None},
        {1e-308, 1e10, None},  {1, 0, ZeroDivide},       {-1, 0, ZeroDivide}, {1, -0.0, ZeroDivide},
        {inf, 0, ZeroDivide},  {0, 0, InvalidOp},        {-0.0, 0, InvalidOp}, {nan, 0, InvalidOp},
        {nan, 2, InvalidOp},   {2, nan, InvalidOp},      {inf, inf, InvalidOp}, {inf, 2, Overflow},
        {1e308, 1e-308, Overflow}, {-1e308, 1e-308, Overflow}, {1, inf, None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " / " << c.b);
        Raises got = None;
        double q = 0;
        try {
            q = Divide(c.a, c.b);
        } catch (const EZeroDivide&) {
            got = ZeroDivide;
        } catch (const EInvalidOp&) {
            got = InvalidOp;
        } catch (const EOverflow&) {
            got = Overflow;
        }
        EXPECT_EQ(got, c.raises);
        if (got == None) {
            const double want = c.a / c.b;
            // The bytes are compared so that -0.0 / 5 must keep its negative sign, which == would
            // not tell apart from +0.0.
            EXPECT_EQ(std::memcmp(&q, &want, sizeof q), 0);
        }
    }
    // A finite value passes through unchanged, including the sign of zero; NaN raises InvalidOp
    // and either infinity raises Overflow.
    EXPECT_EQ(CheckFinite(-0.0), 0.0);
    EXPECT_TRUE(std::signbit(CheckFinite(-0.0)));
    EXPECT_EQ(CheckFinite(1e308), 1e308);
    EXPECT_THROW(CheckFinite(nan), EInvalidOp);
    EXPECT_THROW(CheckFinite(-inf), EOverflow);
    EXPECT_THROW(CheckFinite(inf), EOverflow);
    try {
        CheckFinite(inf);
    } catch (const EOverflow& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Floating point overflow"));
    }
}

TEST(Divide, RaisesWherePlatformRaised)
{
    EXPECT_DOUBLE_EQ(Divide(1, 4), 0.25);
    try {
        Divide(1, 0);
        FAIL();
    } catch (const EZeroDivide& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Floating point division by zero"));
    }
    try {
        Divide(0, 0);
        FAIL();
    } catch (const EInvalidOp& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid floating point operation"));
    }
    EXPECT_THROW(Divide(1e308, 1e-308), EOverflow);
    // The list error puts the index in parentheses after its text.
    EXPECT_EQ(QString::fromUtf8(EListError::IndexOutOfBounds(5).what()), QStringLiteral("List index out of bounds (5)"));
}

// What the program reads and writes as numbers under the C library locale
// of an Italian, Polish or Swiss desktop (set by the application object from
// LANG): the same as under the C locale, with the program's own separators
// the only ones that count.
TEST(NumbersUnderDesktopLocales, ReadAndWrittenAsUnderTheCLocale)
{
    // The texts cover comma and point forms, exponents that underflow or overflow, the smallest
    // subnormal, trailing garbage, lone leading or trailing separators, a grouped number and the
    // empty string.
    const char* const texts[] = {"27,0", "27.0", "-5,25", "1,5E3", "1.5e-3", "+0,1", "47,4", "1e-400", "5e-324",
                                 "1e309", "1,7976931348623157E308", "12a", ",5", "5,", "1.000,5", ""};
    const double values[] = {0.1, -27.5, 1234.5678, 1e20, 1.5e-7, 123456789012345.0, 2.0 / 3.0, -0.00001};
    // For each text and each decimal separator, outcome records TryStrToFloat's result to 17
    // significant digits and ValFloat's code. It then adds both formattings of each value and the
    // two C-number readers, all joined into one string, so any influence of the locale shows up as
    // a difference.
    auto outcome = [&] {
        QStringList out;
        for (QChar decimal : {QChar(','), QChar('.')})
            for (const char* t : texts) {
                double v = 0;
                const bool ok = TryStrToFloat(QString::fromLatin1(t), v, decimal);
                out << QStringLiteral("%1 [%2] %3").arg(QLatin1String(t), decimal, ok ? QString::number(v, 'g', 17) : "no");
                out << QStringLiteral("val %1 %2").arg(QLatin1String(t)).arg(ValFloat(QString::fromLatin1(t), v));
            }
        for (double x : values)
            out << FloatToStrGeneral(x, QChar(',')) << FloatToStrGeneral(x, QChar('.'));
        out << QString::number(ReadCNumber("2.5").value_or(-1)) << QString::number(double(ReadCNumberExtended("2.5").value_or(-1)));
        return out.join('\n');
    };
    QString underC;
    {
        fc::test::ScopedCLocale c("C");
        underC = outcome();
    }
    // These checks make sure the baseline itself honours the separators: with a comma as the
    // decimal, "27,0" reads as 27.
    EXPECT_TRUE(underC.contains("27,0 [,] 27\n")) << underC.toStdString();
    EXPECT_TRUE(underC.contains("\n1234,5678\n1234.5678\n")) << underC.toStdString();
    for (const char* name : fc::test::kDesktopLocales) {
        SCOPED_TRACE(name);
        fc::test::ScopedCLocale desktop(name);
        // GTEST_SKIP returns from the test, so the locales after a missing one go unchecked in
        // that run.
        if (!desktop.active())
            GTEST_SKIP() << "locale " << name << " is not generated on this system (./dev.sh test generates it)";
        EXPECT_EQ(outcome().toStdString(), underC.toStdString());
    }
}
