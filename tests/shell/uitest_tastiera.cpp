// The main window driven as a user drives it: key presses into the focused
// field, Tab between fields, mouse clicks on tabs, buttons and fields. What
// the keys can leave in a field is checked as the run will read it.
#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>

#include "ShellFixture.h"
#include "components/OvNumEdit.h"
#include "engine/Psicrometria.h"
#include "platform/Numbers.h"
#include "platform/RadioGroup.h"
#include "ui_TDodedaVO.h" // read by the layout generator, which does not look into ShellFixture.h

using namespace fc::test;

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

class Tastiera : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        sep = std::make_unique<ScopedSeparators>('.', ',');
        standardFolder();
    }
    void fresh()
    {
        reopenShown();
        window->OnRisultatiPronti = [this](int) { ++reports; };
        reports = 0;
    }
    QWidget* focused() const { return QApplication::focusWidget(); }
    QString focusName() const { return focused() ? focused()->objectName() : QString(); }
    // Characters typed into whichever control has the focus.
    void keys(const QString& text)
    {
        for (QChar c : text) {
            ASSERT_NE(focused(), nullptr);
            QTest::keyClick(focused(), c.toLatin1());
        }
    }
    void key(Qt::Key k)
    {
        ASSERT_NE(focused(), nullptr);
        QTest::keyClick(focused(), k);
        QCoreApplication::processEvents();
    }
    // A click on the page's tab.
    void clickTab(QWidget* page)
    {
        TPageControl* pc = f().ControllaPagine;
        QTabBar* bar = pc->tabBar();
        const int i = pc->IndexOfPage(page);
        ASSERT_GE(i, 0);
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(i).center());
        QCoreApplication::processEvents();
    }
    void click(QWidget* w)
    {
        // A radio button takes clicks on its circle and caption only.
        const QPoint at = qobject_cast<QRadioButton*>(w) ? QPoint(6, w->height() / 2) : w->rect().center();
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at);
        QCoreApplication::processEvents();
    }
    // A family picked with the arrow keys in the focused list.
    void family(const QString& name)
    {
        TComboBox* box = f().ListaFamiglie;
        click(box); // the list drops down
        key(Qt::Key_Escape);
        box->setFocus(Qt::MouseFocusReason);
        key(Qt::Key_Home);
        for (int i = 0; i < box->Count() && box->Text() != name; ++i)
            key(Qt::Key_Down);
        ASSERT_EQ(box->Text(), name);
    }
    // The field selected whole by a click into it, then the text typed.
    void typeInto(TOvNumEdit* e, const QString& text)
    {
        click(e);
        ASSERT_EQ(focused(), e);
        keys(text);
    }
    // Calcola as a user reaches it: a click on its tab, then on the button
    // when the page is shown.
    void calcola()
    {
        clickTab(f().Calcola);
        if (pageName() == QLatin1String("Calcola"))
            click(f().BitBtnCalc);
    }

    std::unique_ptr<ScopedSeparators> sep;
    int reports = 0;
};

} // namespace

// The cooling water's minima follow the fluid at once: a glycol given and
// then undone by a family without fluid choice leaves plain water, which may
// not enter at -5 degC, as in a fresh window.
TEST_F(Tastiera, AFamilyChangeAfterAGlycolLeavesTheLimitsOfWater)
{
    for (bool viaFamiglia : {true, false}) {
        SCOPED_TRACE(viaFamiglia ? "glycol undone by a family change" : "plain water throughout");
        fresh();
        if (viaFamiglia) {
            clickTab(f().Parametri);
            click(f().Fluido->Button(1));
            ASSERT_EQ(focusName(), "Glicoperc");
            keys("20");
            clickTab(f().Operazioni);
            ASSERT_EQ(pageName(), "Operazioni") << dialogs.messages().join('|').toStdString();
            family("RICAMBIO");
            family("VENTO");
            ASSERT_EQ(f().Fluido->ItemIndex(), 0);
        }
        // Straight from the first page to the cooling one.
        clickTab(f().Condizionamento);
        ASSERT_EQ(pageName(), "Condizionamento") << dialogs.messages().join('|').toStdString();
        typeInto(f().TempIngAcquaFreddo, "-5");
        key(Qt::Key_Tab); // the outlet follows: 0
        EXPECT_EQ(f().TempIngAcquaFreddo->text(), "-5.0");
        dialogs.clear();
        calcola();
        EXPECT_EQ(reports, 0);
        EXPECT_TRUE(dialogs.messages().contains("Errore Temperatura Ingresso Acqua"))
            << dialogs.messages().join('|').toStdString();
        EXPECT_EQ(Limiti[5].Min, 0);
        EXPECT_EQ(Limiti[6].Min, 0);
    }
    // With the glycol kept, the same water is rated.
    fresh();
    clickTab(f().Parametri);
    click(f().Fluido->Button(1));
    keys("20");
    clickTab(f().Condizionamento);
    typeInto(f().TempIngAcquaFreddo, "-5");
    key(Qt::Key_Tab);
    dialogs.clear();
    calcola();
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('|').toStdString();
    EXPECT_EQ(reports, 1);
}

// A glycol share beyond every table is told as such on every road off the
// page, and nothing is converted from it first.
TEST_F(Tastiera, AGlycolBeyondItsTableIsToldNotConverted)
{
    for (const char* text : {"9E99", "1E19", "-9E99"}) {
        SCOPED_TRACE(text);
        fresh();
        clickTab(f().Parametri);
        click(f().Fluido->Button(1));
        ASSERT_EQ(focusName(), "Glicoperc");
        keys(text);
        ASSERT_EQ(f().Glicoperc->text(), text);
        for (QWidget* page : {f().Operazioni, f().Condizionamento, f().Calcola}) {
            dialogs.clear();
            clickTab(page);
            EXPECT_EQ(dialogs.messages(), QStringList({"Errore nel valore del Glicole"}));
            EXPECT_EQ(pageName(), "Parametri");
        }
        EXPECT_EQ(Stato.Glicoperc, 0);
        EXPECT_EQ(Limiti[5].Min, 0);
    }
}

// Tab into the wet bulb selects it; a "-" leaves -0.0, a wet bulb of 0 degC
// that 27 degC dry air cannot have. It is told, and neither the wet bulb
// nor the humidity is replaced by a clamped value: not when Tab enters the
// humidity, and not when the page is left from the wet bulb, which it then
// is not.
TEST_F(Tastiera, AWetBulbTheDryBulbCannotHaveIsToldAndKept)
{
    struct Case {
        const char* typed;
        const char* left; // the wet bulb's text once left
    } cases[] = {{"-", "0.0"}, {"5", "5.0"}, {"27", "27.0"}};
    enum Road { Tab, TabClick, Avanti };
    for (const Case& c : cases) {
        for (Road road : {Tab, TabClick, Avanti}) {
            SCOPED_TRACE(QStringLiteral("%1, road %2").arg(c.typed).arg(int(road)).toStdString());
            fresh();
            clickTab(f().Condizionamento);
            ASSERT_EQ(pageName(), "Condizionamento");
            click(f().TBSFreddo);
            ASSERT_EQ(f().TBSFreddo->text(), "27.0");
            const QString umidita = f().URFreddo->text();
            key(Qt::Key_Tab);
            ASSERT_EQ(focusName(), "TBUFreddo");
            keys(c.typed);
            dialogs.clear();
            if (road == Tab) {
                key(Qt::Key_Tab);
                EXPECT_EQ(focusName(), "TBUFreddo");
                EXPECT_EQ(dialogs.messages(), QStringList({"Errore Temperatura Bulbo Umido"}));
            } else {
                if (road == Avanti)
                    click(f().Avanti);
                else
                    clickTab(f().Calcola);
                EXPECT_EQ(pageName(), "Condizionamento");
                EXPECT_TRUE(dialogs.messages().contains("Errore Temperatura Bulbo Umido"))
                    << dialogs.messages().join('|').toStdString();
            }
            EXPECT_EQ(f().TBUFreddo->text().remove('-'), c.left);
            EXPECT_EQ(f().URFreddo->text(), umidita);
            EXPECT_EQ(reports, 0);
        }
    }
    // A wet bulb this air can have is completed and rated.
    fresh();
    clickTab(f().Condizionamento);
    click(f().TBSFreddo);
    key(Qt::Key_Tab);
    keys("15");
    dialogs.clear();
    key(Qt::Key_Tab);
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('|').toStdString();
    EXPECT_EQ(f().TBUFreddo->text(), "15.0");
    calcola();
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('|').toStdString();
    EXPECT_EQ(reports, 1);
}

// The required water flow typed in any form of a whole number is that
// number; a number that is not whole is told so and the page stays.
TEST_F(Tastiera, AWholeNumberInAnyFormIsAWholeNumber)
{
    struct Case {
        const char* typed;
        int value;         // the flow rated, when taken
        const char* message; // else the message
    } cases[] = {
        {"1E3", 1000, nullptr},   {"1000.0", 1000, nullptr}, {"1.000", 1, nullptr},
        {"25E1", 250, nullptr},   {"1000.5", 0, "Inserire un numero intero"},
        {"1.5E2", 150, nullptr},  {"1E-1", 0, "Inserire un numero intero"},
        {"0", 0, "Inserire il valore della portata acqua richiesta"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        fresh();
        clickTab(f().Condizionamento);
        click(f().DatiInRaffredda->Button(1));
        typeInto(f().PortAcquaRichiestaFreddo, c.typed);
        ASSERT_EQ(f().PortAcquaRichiestaFreddo->text(), c.typed);
        dialogs.clear();
        calcola();
        if (c.message) {
            EXPECT_EQ(dialogs.messages(), QStringList({c.message}));
            EXPECT_EQ(pageName(), "Condizionamento");
            EXPECT_EQ(focusName(), "PortAcquaRichiestaFreddo");
            EXPECT_EQ(reports, 0);
        } else {
            // Taken and rated (a flow too small for every model is told
            // by the run, not by the field's check).
            const QStringList m = dialogs.messages();
            EXPECT_FALSE(m.contains("Inserire il valore della portata acqua richiesta")) << m.join('|').toStdString();
            EXPECT_FALSE(m.contains("Inserire un numero intero")) << m.join('|').toStdString();
            EXPECT_EQ(Stato.PortAcquaRichiestaFreddo, c.value);
            if (c.value >= 100) {
                EXPECT_EQ(reports, 1);
            }
        }
    }
}

// A value beyond its limit on the cooling or heating page keeps the page on
// every road off it, the Calcola button's included, with its message, and
// stays shown as typed: it is never rated, nor replaced by one computed
// from the others. Left with Tab, it is told and the focus comes back to
// it, however often the user tries, until the user changes it.
TEST_F(Tastiera, AValueBeyondItsLimitKeepsThePageOnEveryRoad)
{
    struct Case {
        const char* name;
        int modo;          // Calcolo item
        int dati;          // the page's water input
        const char* field; // typed into
        const char* typed;
        double value; // the field's value afterwards
        const char* message;
    } cases[] = {
        {"dry bulb below its limit", 0, 0, "TBSFreddo", "4", 4, "Errore Temperatura Bulbo Secco"},
        {"wet bulb below its limit", 0, 0, "TBUFreddo", "-3", -3, "Errore Temperatura Bulbo Umido"},
        {"wet bulb above the dry bulb", 0, 0, "TBUFreddo", "30", 30, "Errore Temperatura Bulbo Umido"},
        {"cooling inlet below 0 with water", 0, 0, "TempIngAcquaFreddo", "-5", -5, "Errore Temperatura Ingresso Acqua"},
        {"cooling inlet whose outlet is beyond its limit", 0, 0, "TempIngAcquaFreddo", "22", 22,
         "Errore Delta Temperaure Acqua"},
        {"cooling inlet below 0, water by flow", 0, 1, "TempIngAcquaFreddo", "-5", -5,
         "Errore Temperatura Ingresso Acqua"},
        {"cooling outlet below the inlet", 0, 0, "TempUscAcquaFreddo", "5", 5, "Errore Temperatura Uscita Acqua"},
        {"cooling difference above its limit", 0, 0, "SalTerAcquaFreddo", "40", 40, "Errore Delta Temperaure Acqua"},
        {"heating inlet whose outlet is below its limit", 2, 0, "TempIngAcquaCaldo", "5", 5,
         "Errore Delta Temperaure Acqua"},
        {"heating difference below its limit", 2, 0, "SalTerAcquaCaldo", "0.5", 0.5, "Errore Delta Temperaure Acqua"},
        {"heating outlet above the inlet", 2, 0, "TempUscAcquaCaldo", "75", 75, "Errore Temperatura Uscita Acqua"},
    };
    enum Road { Tab, OtherTab, Avanti, Calcola };
    for (const Case& c : cases) {
        for (Road road : {Tab, OtherTab, Avanti, Calcola}) {
            SCOPED_TRACE(QStringLiteral("%1, road %2").arg(QLatin1String(c.name)).arg(int(road)).toStdString());
            fresh();
            if (c.modo != 0)
                click(f().Calcolo->Button(c.modo));
            auto* e = window->findChild<TOvNumEdit*>(QLatin1String(c.field));
            ASSERT_NE(e, nullptr);
            QWidget* page = e->parentWidget();
            while (page && page->parentWidget() != f().ControllaPagine->findChild<QStackedWidget*>())
                page = page->parentWidget();
            ASSERT_NE(page, nullptr);
            clickTab(page);
            ASSERT_EQ(pageName(), page->objectName()) << dialogs.messages().join('|').toStdString();
            if (c.dati != 0) {
                TRadioGroup* dati = page == f().Condizionamento ? f().DatiInRaffredda : f().DatiInRiscalda;
                click(dati->Button(c.dati));
                typeInto(page == f().Condizionamento ? f().PortAcquaRichiestaFreddo : f().PortAcquaRichiesta, "400");
            }
            typeInto(e, c.typed);
            const QString shown = e->FormatNumber(c.value);
            dialogs.clear();
            switch (road) {
            case Tab:
                // Told, and back in the field with the user's value, as
                // often as the user tries; then the page's own roads.
                for (int attempt = 0; attempt < 2; ++attempt) {
                    SCOPED_TRACE(attempt);
                    key(Qt::Key_Tab);
                    EXPECT_EQ(dialogs.messages(), QStringList({c.message}));
                    EXPECT_EQ(focusName(), c.field);
                    EXPECT_EQ(e->text(), shown);
                    dialogs.clear();
                }
                click(f().Avanti);
                EXPECT_TRUE(dialogs.messages().contains(c.message)) << dialogs.messages().join('|').toStdString();
                EXPECT_EQ(pageName(), page->objectName());
                EXPECT_EQ(focusName(), c.field);
                dialogs.clear();
                calcola();
                break;
            case OtherTab:
                clickTab(f().Parametri);
                break;
            case Avanti:
                click(f().Avanti);
                break;
            case Calcola:
                calcola();
                break;
            }
            EXPECT_TRUE(dialogs.messages().contains(c.message)) << dialogs.messages().join('|').toStdString();
            EXPECT_EQ(pageName(), page->objectName());
            EXPECT_EQ(focusName(), c.field);
            EXPECT_EQ(reports, 0);
            EXPECT_EQ(double(e->Value()), c.value);
            EXPECT_EQ(e->text(), shown);
        }
    }
}

// A refused outlet is the user's until the user changes it: a click into
// another field of the page tells it again and brings the focus back, with
// nothing completed from it or into it; typed anew to a value the inlet
// allows, it is taken and rated.
TEST_F(Tastiera, ARefusedOutletIsKeptUntilTheUserChangesIt)
{
    fresh();
    clickTab(f().Condizionamento);
    const QString ingresso = f().TempIngAcquaFreddo->text();
    const QString salto = f().SalTerAcquaFreddo->text();
    typeInto(f().TempUscAcquaFreddo, "5");
    dialogs.clear();
    key(Qt::Key_Tab);
    ASSERT_EQ(dialogs.messages(), QStringList({"Errore Temperatura Uscita Acqua"}));
    ASSERT_EQ(focusName(), "TempUscAcquaFreddo");
    for (TOvNumEdit* other : {f().TempIngAcquaFreddo, f().SalTerAcquaFreddo, f().TBSFreddo}) {
        SCOPED_TRACE(other->objectName().toStdString());
        dialogs.clear();
        click(other);
        EXPECT_EQ(dialogs.messages(), QStringList({"Errore Temperatura Uscita Acqua"}));
        EXPECT_EQ(focusName(), "TempUscAcquaFreddo");
        EXPECT_EQ(f().TempUscAcquaFreddo->text(), "5.0");
        EXPECT_EQ(f().TempIngAcquaFreddo->text(), ingresso);
        EXPECT_EQ(f().SalTerAcquaFreddo->text(), salto);
    }
    keys("13");
    dialogs.clear();
    key(Qt::Key_Tab);
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('|').toStdString();
    EXPECT_EQ(focusName(), "SalTerAcquaFreddo");
    EXPECT_EQ(f().SalTerAcquaFreddo->text(), "6.0");
    calcola();
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('|').toStdString();
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(Stato.TempUscAcquaFreddo, 13);
    EXPECT_EQ(Stato.SalTerAcquaFreddo, 6);
}

// What the Calcola button rates is checked again there: plain water below
// 0 degC, let in while a glycol was chosen, is refused when the fluid is
// water again, whatever the water input.
TEST_F(Tastiera, CalcolaRefusesWaterTheFluidNoLongerAllows)
{
    for (int dati : {0, 1, 2}) {
        SCOPED_TRACE(dati);
        fresh();
        clickTab(f().Parametri);
        click(f().Fluido->Button(1));
        keys("20");
        clickTab(f().Condizionamento);
        ASSERT_EQ(pageName(), "Condizionamento") << dialogs.messages().join('|').toStdString();
        click(f().DatiInRaffredda->Button(dati));
        if (dati == 1)
            typeInto(f().PortAcquaRichiestaFreddo, "400");
        if (dati == 2)
            typeInto(f().PDCFreddo, "10");
        typeInto(f().TempIngAcquaFreddo, "-5");
        key(Qt::Key_Tab);
        clickTab(f().Calcola);
        ASSERT_EQ(pageName(), "Calcola") << dialogs.messages().join('|').toStdString();
        clickTab(f().Parametri);
        click(f().Fluido->Button(0));
        dialogs.clear();
        calcola();
        EXPECT_EQ(reports, 0);
        EXPECT_EQ(pageName(), "Condizionamento");
        EXPECT_EQ(dialogs.messages(), QStringList({"Errore Temperatura Ingresso Acqua"}));
    }
}

// A field typed and not left is taken as leaving it would take it, whatever
// the road off the page: the outlet typed gives the difference, not the
// other way round.
TEST_F(Tastiera, TheFieldBeingTypedIsTakenOnEveryRoad)
{
    for (bool viaTab : {true, false}) {
        SCOPED_TRACE(viaTab ? "a click on a tab" : "the Avanti button");
        fresh();
        clickTab(f().Condizionamento);
        typeInto(f().TempUscAcquaFreddo, "14");
        dialogs.clear();
        if (viaTab)
            clickTab(f().Calcola);
        else
            click(f().Avanti);
        EXPECT_EQ(pageName(), "Calcola") << dialogs.messages().join('|').toStdString();
        EXPECT_EQ(f().TempUscAcquaFreddo->text(), "14.0");
        EXPECT_EQ(f().SalTerAcquaFreddo->text(), "7.0");
        click(f().BitBtnCalc);
        EXPECT_EQ(reports, 1);
        EXPECT_EQ(Stato.TempUscAcquaFreddo, 14);
    }
}

// The humidity the cooling page shows follows the altitude it depends on:
// the one printed is the one shown.
TEST_F(Tastiera, TheHumidityShownFollowsTheAltitude)
{
    fresh();
    const QString atSea = f().URFreddo->text();
    clickTab(f().Parametri);
    click(f().Altitudine->Button(1));
    ASSERT_EQ(focusName(), "Altitud");
    keys("1500");
    clickTab(f().Condizionamento);
    ASSERT_EQ(pageName(), "Condizionamento") << dialogs.messages().join('|').toStdString();
    EXPECT_EQ(Stato.Altitud, 1500);
    const QString shown = f().URFreddo->text();
    EXPECT_NE(shown, atSea);
    EXPECT_EQ(shown, fc::FormatNumber(umiditaRelativa(19, 27), 1, fc::TNumberFormat::Standard));
    calcola();
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(f().URFreddo->text(), shown);
    EXPECT_EQ(fc::FormatNumber(Stato.URFreddo, 1, fc::TNumberFormat::Standard), shown);
}
