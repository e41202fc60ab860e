// Numbers are read as the desktop writes them, whichever road they come by:
// typed on the main keyboard, with the keypad's decimal key, or pasted, in
// every kind of field the program has, under four desktops. A text that
// cannot be told is refused with a message naming the field; no value
// changes its magnitude unseen.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTest>
#include <QWidget>
#include <optional>

#include "EditTestSupport.h"
#include "TestSupport.h"
#include "components/Lang.h"
#include "components/OvNumEdit.h"
#include "components/OvSuperSpin.h"
#include "platform/Beep.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"

using edittest::sendKey;
using fc::TNumberFormat;

namespace {

// A desktop as the program meets it: the C library's locale and the
// program's separators, taken from that locale as the program takes them
// from the system's at start.
class Desktop {
public:
    explicit Desktop(const char* name)
        : clocale_(name),
          locale_(QString::fromLatin1(name).section(QChar('.'), 0, 0)),
          separators_(locale_.decimalPoint().at(0), locale_.groupSeparator().at(0))
    {
    }
    QChar decimal() const { return locale_.decimalPoint().at(0); }

private:
    fc::test::ScopedCLocale clocale_;
    QLocale locale_;
    fc::test::ScopedSeparators separators_;
};

const char* const kDesktops[] = {"C.UTF-8", "it_IT.UTF-8", "pl_PL.UTF-8", "de_CH.UTF-8"};

enum Kind { Whole = 1, OneDecimal = 2, ThreeDecimals = 4, Grouped = 8, EveryKind = 15 };
enum Road { Typed, Keypad, Pasted };

const char* kindName(Kind k)
{
    switch (k) {
    case Whole: return "whole number";
    case OneDecimal: return "one decimal";
    case ThreeDecimals: return "three decimals";
    case Grouped: return "thousands grouped";
    default: return "?";
    }
}

const char* roadName(Road r) { return r == Typed ? "typed" : r == Keypad ? "keypad" : "pasted"; }

void setUpKind(TOvNumEdit* e, Kind k)
{
    switch (k) {
    case Whole: // a required capacity or flow
        e->SetMaxLength(6);
        e->SetDecimals(0);
        break;
    case OneDecimal: // a temperature, a pressure drop
        e->SetDecimals(1);
        break;
    case ThreeDecimals: // the price multiplier
        e->SetDecimals(3);
        break;
    case Grouped:
        e->SetNumberFormat(TNumberFormat::Thousands);
        break;
    default:
        break;
    }
}

// A shown, active window: the field with its label on a grid row, as the
// main window lays them out, and a second field to move the focus to.
template <class Edit>
struct LabelledForm {
    QWidget window;
    QLabel* label;
    Edit* edit;
    QLineEdit* other;

    LabelledForm()
    {
        auto* grid = new QGridLayout(&window);
        label = new QLabel(QStringLiteral("Required capacity"), &window);
        edit = new Edit(&window);
        other = new QLineEdit(&window);
        grid->addWidget(label, 0, 0);
        grid->addWidget(edit, 0, 1);
        grid->addWidget(new QLabel(QStringLiteral("W"), &window), 0, 2);
        grid->addWidget(other, 1, 1);
        window.show();
        window.activateWindow();
        waitFor([&] { return QApplication::activeWindow() == &window; });
        // The field is entered by the test, as Tab enters it.
        other->setFocus(Qt::OtherFocusReason);
    }

    // Until done, within five seconds of the event loop's turns.
    template <class F>
    static bool waitFor(F done)
    {
        return QTest::qWaitFor(done, 5000);
    }
};

// Enters the text by the road into the field, entered as Tab enters it (the
// whole value selected): the keypad road sends every point and comma from
// the keypad.
void enter(TOvNumEdit* e, Road road, const QString& text)
{
    if (e->hasFocus())
        e->selectAll();
    else
        e->setFocus(Qt::TabFocusReason);
    if (road == Pasted) {
        QGuiApplication::clipboard()->setText(text);
        sendKey(e, Qt::Key_V, QString(QChar(22)), Qt::ControlModifier);
        return;
    }
    for (QChar c : text) {
        const bool separator = c == QChar('.') || c == QChar(',');
        const Qt::KeyboardModifiers mods = road == Keypad && separator ? Qt::KeypadModifier : Qt::NoModifier;
        sendKey(e, edittest::keyCodeOf(c), QString(c), mods);
    }
}

// What the field holds once it is left: a value, or the text refused.
struct Reading {
    const char* input;
    std::optional<long double> value; // none: refused
    int kinds = EveryKind;            // the field kinds that take the case
};

// Typed on the main keyboard or pasted: the desktop's own rules first,
// then a lone point or comma that cannot group thousands is the decimal
// point, else the text is refused.
struct DesktopCases {
    const char* desktop;
    std::vector<Reading> typedOrPasted;
    std::vector<Reading> pastedOnly;
};

constexpr int kNotOneDecimal = EveryKind & ~OneDecimal; // more decimals than the field types

const DesktopCases kCases[] = {
    {"C.UTF-8",
     {{"3,500", 3500},
      {"1,200", 1200},
      {"18,5", 18.5L},
      {"450,5", 450.5L},
      {"0,850", 0.85L},
      {"18.5", 18.5L},
      {"3.5", 3.5L},
      {"123,456", 123456},
      {"1,936.27", 1936.27L, kNotOneDecimal},
      {"1,2,3", std::nullopt},
      {"1.5,3", std::nullopt},
      {"12,34,567", std::nullopt}},
     {}},
    {"it_IT.UTF-8",
     {{"3.500", 3500},
      {"1.500", 1500},
      {"1.200", 1200},
      {"1.936,27", 1936.27L, kNotOneDecimal},
      {"450.5", 450.5L},
      {"18.5", 18.5L},
      {"0.850", 0.85L},
      {"0.85", 0.85L},
      {"18,5", 18.5L},
      {"123.456", 123456},
      {"1.2.3", std::nullopt},
      {"12.34,5", std::nullopt}},
     {}},
    {"pl_PL.UTF-8",
     {{"3 500", 3500},
      {"18.5", 18.5L},
      {"450.5", 450.5L},
      {"0.850", 0.85L},
      {"18,5", 18.5L},
      {"1234.5", 1234.5L},
      {"3.500", std::nullopt},
      {"1.936,27", std::nullopt},
      {"3 50", std::nullopt}},
     {{"3\u00a0500", 3500}, {"1\u00a0936,2", 1936.2L}}},
    {"de_CH.UTF-8",
     {{"3'500", 3500},
      {"18,5", 18.5L},
      {"0,850", 0.85L},
      {"18.5", 18.5L},
      {"1'936.27", 1936.27L, kNotOneDecimal},
      {"3,500", std::nullopt},
      {"1,2,3", std::nullopt}},
     {{"3\u2019500", 3500}}},
};

// The keypad's decimal key is the decimal separator on every desktop.
const Reading kKeypadCases[] = {
    {"18.5", 18.5L}, {"450,5", 450.5L}, {"3.500", 3.5L, kNotOneDecimal}, {"0,85", 0.85L, kNotOneDecimal},
};

class NumEditReading : public ::testing::Test {
protected:
    fc::ScopedBeepCounter beeps;
    ScopedScriptedDialogs dialogs;

    // Enters one case into a fresh field of the kind and leaves the field.
    void check(const char* desktop, Kind kind, Road road, const Reading& c)
    {
        SCOPED_TRACE(QStringLiteral("%1, %2 field, %3 \"%4\"")
                         .arg(QLatin1String(desktop), QLatin1String(kindName(kind)), QLatin1String(roadName(road)),
                              QString::fromUtf8(c.input))
                         .toStdString());
        LabelledForm<TOvNumEdit> form;
        ASSERT_EQ(QApplication::activeWindow(), &form.window);
        TOvNumEdit* e = form.edit;
        setUpKind(e, kind);
        e->SetValue(27);
        int exits = 0;
        e->OnExit = [&](TOvNumEdit*) { ++exits; };
        dialogs.clear();

        enter(e, road, QString::fromUtf8(c.input));
        const QString typed = e->Text();
        form.other->setFocus(Qt::TabFocusReason);

        if (c.value) {
            EXPECT_EQ(e->Text(), e->FormatNumber(*c.value));
            EXPECT_EQ(exits, 1);
            EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('|').toStdString();
            return;
        }
        // Refused: a message that names the field and quotes the text; the
        // text stays as typed, the focus comes back, the exit is not run.
        ASSERT_EQ(dialogs.messages().size(), 1);
        const QString message = dialogs.messages().front();
        EXPECT_TRUE(message.contains(QStringLiteral("Required capacity"))) << message.toStdString();
        EXPECT_TRUE(message.contains(QChar('"') + typed + QChar('"'))) << message.toStdString();
        EXPECT_TRUE(LabelledForm<TOvNumEdit>::waitFor([&] { return e->hasFocus(); }));
        EXPECT_EQ(e->Text(), typed);
        EXPECT_EQ(exits, 0);
        EXPECT_THROW(e->Value(), EConvertError);
    }
};

TEST_F(NumEditReading, TypedKeypadAndPastedInEveryFieldUnderEveryDesktop)
{
    for (const DesktopCases& d : kCases) {
        Desktop desktop(d.desktop);
        for (Kind kind : {Whole, OneDecimal, ThreeDecimals, Grouped}) {
            for (const Reading& c : d.typedOrPasted) {
                if (!(c.kinds & kind))
                    continue;
                check(d.desktop, kind, Typed, c);
                check(d.desktop, kind, Pasted, c);
            }
            for (const Reading& c : d.pastedOnly)
                if (c.kinds & kind)
                    check(d.desktop, kind, Pasted, c);
            for (const Reading& c : kKeypadCases)
                if (c.kinds & kind)
                    check(d.desktop, kind, Keypad, c);
        }
    }
}

// The decimal separator typed over a selected value replaces it as a digit
// does: "0," and then the digits, on every road, under every desktop.
TEST_F(NumEditReading, TheDecimalSeparatorReplacesASelectedValue)
{
    struct Field {
        const char* name;
        int decimals;
        long double min, max, shown;
    };
    const Field fields[] = {
        {"price multiplier", 3, 0, 1, 1}, {"discount", -1, 0, 100, 10}, {"temperature", 1, -20, 50, 18.5L}};
    for (const char* name : kDesktops) {
        Desktop desktop(name);
        const QChar dec = desktop.decimal();
        const QChar other = dec == QChar(',') ? QChar('.') : QChar(',');
        for (const Field& f : fields) {
            for (Road road : {Typed, Keypad, Pasted}) {
                for (QChar sep : {dec, other}) {
                    SCOPED_TRACE(QStringLiteral("%1, %2, %3 '%4'")
                                     .arg(QLatin1String(name), QLatin1String(f.name), QLatin1String(roadName(road)))
                                     .arg(sep)
                                     .toStdString());
                    LabelledForm<TOvNumEdit> form;
                    TOvNumEdit* e = form.edit;
                    e->SetDecimals(f.decimals);
                    e->SetMaxValue(f.max);
                    e->SetMinValue(f.min);
                    e->SetValue(f.shown);
                    dialogs.clear();
                    enter(e, road, QString(sep) + QStringLiteral("25"));
                    form.other->setFocus(Qt::TabFocusReason);
                    EXPECT_TRUE(dialogs.messages().isEmpty());
                    // One decimal takes the 2 and refuses the 5 as typing
                    // "0,25" there does; a point that stands for the
                    // decimal one is read when the field is left.
                    const bool oneDecimalTyped = f.decimals == 1 && (sep == dec || road == Keypad);
                    const long double expected = oneDecimalTyped ? 0.2L : 0.25L;
                    EXPECT_EQ(e->Text(), e->FormatNumber(expected));
                }
            }
        }
    }
}

// The spin edit takes the same reader.
TEST_F(NumEditReading, TheSpinEditReadsTheSameWay)
{
    struct SpinCase {
        const char* desktop;
        const char* input;
        std::optional<long double> value;
    };
    const SpinCase cases[] = {
        {"it_IT.UTF-8", "3.500", 3500}, {"it_IT.UTF-8", "450.5", 450.5L}, {"C.UTF-8", "18,5", 18.5L},
        {"C.UTF-8", "1,200", 1200},     {"pl_PL.UTF-8", "3.500", std::nullopt},
    };
    for (const SpinCase& c : cases) {
        Desktop desktop(c.desktop);
        for (Road road : {Typed, Pasted}) {
            SCOPED_TRACE(QStringLiteral("%1 %2 \"%3\"")
                             .arg(QLatin1String(c.desktop), QLatin1String(roadName(road)), QLatin1String(c.input))
                             .toStdString());
            LabelledForm<TOvSuperSpin> form;
            TOvSuperSpin* s = form.edit;
            s->SetDecimals(1);
            dialogs.clear();
            enter(s, road, QLatin1String(c.input));
            const QString typed = s->Text();
            form.other->setFocus(Qt::TabFocusReason);
            if (c.value) {
                EXPECT_EQ(s->Text(), s->FormatNumber(*c.value));
                EXPECT_TRUE(dialogs.messages().isEmpty());
            } else {
                ASSERT_EQ(dialogs.messages().size(), 1);
                EXPECT_TRUE(dialogs.messages().front().contains(QChar('"') + typed + QChar('"')));
                EXPECT_TRUE(LabelledForm<TOvSuperSpin>::waitFor([&] { return s->hasFocus(); }));
            }
        }
    }
}

// A window that takes the field being typed without moving the focus (a
// tab clicked) meets the same refusal: the exception carries the message,
// the field keeps its text and the focus.
TEST_F(NumEditReading, CommitExitRefusesWhatLeavingRefuses)
{
    Desktop desktop("pl_PL.UTF-8");
    LabelledForm<TOvNumEdit> form;
    TOvNumEdit* e = form.edit;
    e->SetMaxLength(6);
    e->SetDecimals(0);
    int exits = 0;
    e->OnExit = [&](TOvNumEdit*) { ++exits; };
    enter(e, Typed, QStringLiteral("3.500"));
    const QString message = fc::test::MessageOf([&] { e->CommitExit(); });
    EXPECT_TRUE(message.contains(QStringLiteral("Required capacity"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("\"3.500\""))) << message.toStdString();
    EXPECT_TRUE(e->hasFocus());
    EXPECT_EQ(e->Text(), QStringLiteral("3.500"));
    EXPECT_EQ(exits, 0);

    // Once it reads, the exit runs as leaving would.
    e->selectAll();
    enter(e, Typed, QStringLiteral("3 500"));
    e->CommitExit();
    EXPECT_EQ(e->Text(), QStringLiteral("3500"));
    EXPECT_EQ(exits, 1);
}

// The message speaks the window's language: its language component words
// it from the program's language file.
TEST_F(NumEditReading, TheMessageSpeaksTheWindowsLanguage)
{
    Desktop desktop("pl_PL.UTF-8");
    LabelledForm<TOvNumEdit> form;
    auto* language = new TLanguage(&form.window);
    language->SetLanguageFile(fc::test::testDataDir() + QStringLiteral("../../data/English.lng"));
    enter(form.edit, Typed, QStringLiteral("3.500"));
    form.other->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Required capacity: \"3.500\" is not a valid number")});

    // Without a language file the program's own text stands.
    dialogs.clear();
    delete language;
    form.edit->setFocus(Qt::TabFocusReason);
    form.other->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(dialogs.messages(),
              QStringList{QString::fromUtf8("Required capacity: \"3.500\" non è un numero valido")});
}

} // namespace
