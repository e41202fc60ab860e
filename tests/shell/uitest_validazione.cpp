// The page checks with their messages, pages and focus, and the completion
// of the air and water triads.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <functional>

#include "ShellFixture.h"
#include "components/OvNumEdit.h"
#include "components/OvSuperSpin.h"
#include "engine/Psicrometria.h"
#include "platform/CheckListBox.h"
#include "platform/IniFile.h"
#include "platform/Numbers.h"
#include "platform/RadioGroup.h"
#include "ui_TDodedaVO.h" // read by the layout generator, which does not look into ShellFixture.h

using namespace fc::test;

namespace {

// Each test reopens the window through fresh() before touching it. SetUp installs '.' and ',' as
// the number separators, so texts such as "10.0" and "9e99" read the same whatever the machine's
// locale.
class ValidazioneTest : public ShellTest {
protected:
    // The base set-up runs first, then the separators, then the standard folder. Holding the
    // separators in sep keeps them in force until the fixture is destroyed.
    void SetUp() override
    {
        ShellTest::SetUp();
        sep = std::make_unique<ScopedSeparators>('.', ',');
        standardFolder();
    }
    // Loops over cases call this at the top of each pass, so one case's pages, values and focus
    // never carry into the next.
    void fresh() { reopenShown(); }
    // Sets a field's text as typed, malformed numbers included.
    static void type(QLineEdit* e, const QString& text) { e->setText(text); }
    // Returns an empty name when no widget has the focus, so comparing it with a field name fails
    // instead of dereferencing null.
    QString focusName() const
    {
        QWidget* w = QApplication::focusWidget();
        return w ? w->objectName() : QString();
    }
    std::unique_ptr<ScopedSeparators> sep;
};

// One row of the table below. setup drives the window, then validaPagina(tag) is called, and its
// return, the messages in order, the active page and the focused field are compared.
struct Case {
    const char* name;
    // Receives the generated form and the window. Every lambda in this file works through the form
    // only.
    std::function<void(Ui::TDodedaVO&, TDodedaVO&)> setup; // leaves the page to check active
    // The page number passed to validaPagina. In this table 0 goes with Operazioni, 1 with
    // Parametri, 2 with Riscaldamento and 3 with Condizionamento.
    int tag;
    // The exact messages in the order shown; empty when the page passes.
    QStringList messages;
    bool result;
    const char* page;  // active page afterwards
    // An empty string skips the focus check, because the loop tests only its first character.
    const char* focus; // focused field afterwards, "" for any
};

} // namespace

// Each case leaves the window on the page to check, and validaPagina alone must produce the
// messages, select the page and focus the field. Messages raised by the setup are cleared first.
TEST_F(ValidazioneTest, EveryCheckShowsItsMessageSwitchesThePageAndFocusesTheField)
{
    // Several rows use type() to write texts the field could not parse, such as "1E", "-" or ".",
    // so the check meets them as the user could leave them.
    const Case cases[] = {
        {"no installation", [](Ui::TDodedaVO& f, TDodedaVO&) { f.ListaImpianti->SetItems({}); }, 0,
         {"Per favore selezionare un tipo di impianto"}, false, "Operazioni", "ListaImpianti"},
        {"no family and no installation",
         [](Ui::TDodedaVO& f, TDodedaVO&) {
             // With both lists empty, both messages come out, family first. The focus ends on
             // ListaImpianti, the field checked last.
             f.ListaFamiglie->SetItems({});
             f.ListaImpianti->SetItems({});
         },
         0, {"Per favore selezionare una famiglia", "Per favore selezionare un tipo di impianto"}, false, "Operazioni",
         "ListaImpianti"},
        {"air-flow selection without a flow",
         [](Ui::TDodedaVO& f, TDodedaVO&) {
             // Avanti reaches Parametri with no flow typed, so the check of page 1 meets an empty
             // required flow.
             f.Operazione->Button(2)->click();
             f.Avanti->click();
         },
         1, {"Inserire il valore della portata aria richiesta"}, false, "Parametri", "MetriCubiOra"},
        {"glycol that is no number",
         [](Ui::TDodedaVO& f, TDodedaVO&) {
             f.Avanti->click();
             f.Fluido->Button(1)->click();
             // "1E" has an exponent mark with no digits after it, so it cannot be read as a
             // number.
             type(f.Glicoperc, "1E");
         },
         1, {"Errore nel valore del Glicole"}, false, "Parametri", "Glicoperc"},
        {"glycol above the table",
         [](Ui::TDodedaVO& f, TDodedaVO&) {
             f.Avanti->click();
             f.Fluido->Button(1)->click();
             // "60" reads as a number, yet the glycol message is expected, as for a text that is
             // no number.
             type(f.Glicoperc, "60");
         },
         1, {"Errore nel valore del Glicole"}, false, "Parametri", "Glicoperc"},
        // Values that read as numbers but mean nothing to the corrections
        // or to the run are refused with the field's message.
        {"glycol below the table",
         [](Ui::TDodedaVO& f, TDodedaVO&) {
             f.Avanti->click();
             f.Fluido->Button(1)->click();
             type(f.Glicoperc, "-1000");
         },
         1, {"Errore nel valore del Glicole"}, false, "Parametri", "Glicoperc"},
        {"glycol beyond an integer",
         [](Ui::TDodedaVO& f, TDodedaVO&) {
             f.Avanti->click();
             f.Fluido->Button(1)->click();
             // 2147483648 is one more than the largest 32-bit int. It must be refused with the
             // glycol message rather than stored as some other integer.
             type(f.Glicoperc, "2147483648");
         },
         1, {"Errore nel valore del Glicole"}, false, "Parametri", "Glicoperc"},
        {"altitude below the table",
         [](Ui::TDodedaVO& f, TDodedaVO&) {
             f.Avanti->click();
             f.Altitudine->Button(1)->click();
             type(f.Altitud, "-100000");
         },
         1, {"Altitudine inserita errata"}, false, "Parametri", "Altitud"},
        {"altitude beyond any integer",
         [](Ui::TDodedaVO& f, TDodedaVO&) {
             f.Avanti->click();
             f.Altitudine->Button(1)->click();
             // 1e300 fits a double but no integer, and it is refused with the altitude message.
             type(f.Altitud, "1e300");
         },
         1, {"Altitudine inserita errata"}, false, "Parametri", "Altitud"},
        {"required air flow beyond its field",
         [](Ui::TDodedaVO& f, TDodedaVO&) {
             f.Operazione->Button(2)->click();
             f.Avanti->click();
             type(f.MetriCubiOra, "9e99");
         },
         1, {"Valore della portata aria richiesta errato"}, false, "Parametri", "MetriCubiOra"},
        {"heating water flow not a whole number",
         [](Ui::TDodedaVO& f, TDodedaVO&) {
             f.Calcolo->Button(1)->click();
             f.Avanti->click();
             f.Avanti->click();
             f.DatiInRiscalda->Button(1)->click();
             // 5e9 is a whole number but lies beyond a 32-bit int. It gets the same message as a
             // missing flow.
             type(f.PortAcquaRichiesta, "5e9");
         },
         2, {"Inserire il valore della portata acqua richiesta"}, false, "Riscaldamento", "PortAcquaRichiesta"},
        {"cooling water flow beyond every number of the run",
         [](Ui::TDodedaVO& f, TDodedaVO&) {
             f.Avanti->click();
             f.Avanti->click();
             f.DatiInRaffredda->Button(1)->click();
             type(f.PortAcquaRichiestaFreddo, "9e99");
         },
         3, {"Inserire il valore della portata acqua richiesta"}, false, "Condizionamento",
         "PortAcquaRichiestaFreddo"},
        {"heating capacity in kcal/h beyond its field",
         [](Ui::TDodedaVO& f, TDodedaVO&) {
             f.Calcolo->Button(1)->click();
             f.Operazione->Button(1)->click();
             f.Avanti->click();
             f.Avanti->click();
             // The watt field holds a usable 3000, so the failure can come only from the kcal
             // text, which is larger than a 32-bit int.
             f.ResaRichCaldoWatt->SetValue(3000);
             type(f.ResaRichCaldoKcal, "2580000000");
         },
         2, {"Inserire il valore della resa richiesta"}, false, "Riscaldamento", "ResaRichCaldoKcal"},
        {"cooling pressure drop beyond its field",
         [](Ui::TDodedaVO& f, TDodedaVO&) {
             f.Avanti->click();
             f.Avanti->click();
             f.DatiInRaffredda->Button(2)->click();
             type(f.PDCFreddo, "1e300");
         },
         3, {"Inserire il valore della PDC acqua richiesta"}, false, "Condizionamento", "PDCFreddo"},
        {"heating air outside its limits",
         [](Ui::TDodedaVO& f, TDodedaVO&) {
             f.Calcolo->Button(1)->click();
             f.Avanti->click();
             f.Avanti->click();
             type(f.TempAriaCaldo, "-300");
         },
         2, {"Errore Temperatura Bulbo Secco"}, false, "Riscaldamento", "TempAriaCaldo"},
        {"wet bulb a sign alone",
         [](Ui::TDodedaVO& f, TDodedaVO&) {
             f.Avanti->click();
             f.Avanti->click();
             // A sign alone is refused with the wet bulb's message. The focus is not checked for
             // this row.
             type(f.TBUFreddo, "-");
         },
         3, {"Errore Temperatura Bulbo Umido"}, false, "Condizionamento", ""},
        {"wet bulb a separator alone",
         [](Ui::TDodedaVO& f, TDodedaVO&) {
             f.Avanti->click();
             f.Avanti->click();
             type(f.TBUFreddo, ".");
         },
         3, {"Errore Temperatura Bulbo Umido"}, false, "Condizionamento", ""},
        {"altitude above the table",
         [](Ui::TDodedaVO& f, TDodedaVO&) {
             f.Avanti->click();
             f.Altitudine->Button(1)->click();
             type(f.Altitud, "2500");
         },
         1, {"Altitudine inserita errata"}, false, "Parametri", "Altitud"},
        {"no model checked",
         [](Ui::TDodedaVO& f, TDodedaVO&) {
             f.Avanti->click();
             // With every model unchecked, the focus goes to ListaModelli.
             f.UnCheckAll->click();
         },
         1, {"Selezionare almeno un modello"}, false, "Parametri", "ListaModelli"},
        {"parameters checked from the last page",
         [](Ui::TDodedaVO& f, TDodedaVO&) {
             f.Avanti->click();
             f.UnCheckAll->click();
             // Validation of Parametri runs while Calcola is active, and it still brings Parametri
             // back. A failed check selects its own page wherever the user stands.
             f.ControllaPagine->SetActivePage(f.Calcola);
         },
         1, {"Selezionare almeno un modello"}, false, "Parametri", "ListaModelli"},
        {"heating capacity selection without a capacity",
         [](Ui::TDodedaVO& f, TDodedaVO&) {
             f.Calcolo->Button(1)->click();
             f.Operazione->Button(1)->click();
             f.Avanti->click();
             // The capacity operation with no capacity typed: the focus goes to the watt field.
             f.Avanti->click();
         },
         2, {"Inserire il valore della resa richiesta"}, false, "Riscaldamento", "ResaRichCaldoWatt"},
        {"heating water flow missing",
         [](Ui::TDodedaVO& f, TDodedaVO&) {
             f.Calcolo->Button(1)->click();
             f.Avanti->click();
             f.Avanti->click();
             f.DatiInRiscalda->Button(1)->click();
         },
         2, {"Inserire il valore della portata acqua richiesta"}, false, "Riscaldamento", "PortAcquaRichiesta"},
        {"heating pressure drop missing",
         [](Ui::TDodedaVO& f, TDodedaVO&) {
             f.Calcolo->Button(1)->click();
             f.Avanti->click();
             f.Avanti->click();
             f.DatiInRiscalda->Button(2)->click();
         },
         2, {"Inserire il valore della PDC acqua richiesta"}, false, "Riscaldamento", "PDCCaldo"},
        {"heating difference 0",
         [](Ui::TDodedaVO& f, TDodedaVO&) {
             f.Calcolo->Button(1)->click();
             f.Avanti->click();
             f.Avanti->click();
             // A difference of 0 is refused with the delta message.
             f.SalTerAcquaCaldo->SetValue(0);
         },
         2, {"Errore Delta Temperaure Acqua"}, false, "Riscaldamento", ""},
        {"cooling capacity selection without a capacity",
         [](Ui::TDodedaVO& f, TDodedaVO&) {
             f.Operazione->Button(1)->click();
             f.Avanti->click();
             f.Avanti->click();
         },
         3, {"Inserire il valore della resa richiesta"}, false, "Condizionamento", "ResaRichFreddoWatt"},
        {"cooling water flow missing",
         [](Ui::TDodedaVO& f, TDodedaVO&) {
             f.Avanti->click();
             f.Avanti->click();
             f.DatiInRaffredda->Button(1)->click();
         },
         3, {"Inserire il valore della portata acqua richiesta"}, false, "Condizionamento", "PortAcquaRichiestaFreddo"},
        {"cooling inlet below 0 with water",
         [](Ui::TDodedaVO& f, TDodedaVO&) {
             f.Avanti->click();
             f.Avanti->click();
             // -5 with plain water is refused here. The next row accepts the same inlet with a 20
             // glycol.
             f.TempIngAcquaFreddo->SetValue(-5);
         },
         3, {"Errore Temperatura Ingresso Acqua"}, false, "Condizionamento", ""},
        {"cooling inlet below 0 with glycol",
         [](Ui::TDodedaVO& f, TDodedaVO&) {
             f.Avanti->click();
             f.Fluido->Button(1)->click();
             f.Glicoperc->SetValue(20);
             f.Avanti->click();
             // The passing row: result true and no messages, with the page unchanged.
             f.TempIngAcquaFreddo->SetValue(-5);
         },
         3, {}, true, "Condizionamento", ""},
        // A humidity typed beyond its limits and not left: told and kept,
        // not replaced by the one the bulbs give.
        {"humidity beyond its limits",
         [](Ui::TDodedaVO& f, TDodedaVO&) {
             f.Avanti->click();
             f.Avanti->click();
             // The humidity is refused as typed. The expected list holds only its message, with
             // nothing computed from the bulbs.
             type(f.URFreddo, "99");
         },
         3, {"Errore Umidità Relativa"}, false, "Condizionamento", ""},
        // A dry bulb the field takes but its limits do not: the rating
        // would take it, so the page is not left.
        {"dry bulb inside the field's range but below the limits",
         [](Ui::TDodedaVO& f, TDodedaVO&) {
             f.Avanti->click();
             f.Avanti->click();
             // SetValue takes 4, yet the limit refuses it, so the field's own range and the limits
             // are separate checks.
             f.TBSFreddo->SetValue(4);
         },
         3, {"Errore Temperatura Bulbo Secco"}, false, "Condizionamento", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        c.setup(f(), *window);
        // Clearing after setup keeps only validaPagina's messages, because setup's own clicks on
        // Avanti may raise some.
        dialogs.clear();
        EXPECT_EQ(window->validaPagina(c.tag), c.result);
        // Pending events, such as focus changes, are delivered before the page and focus are read.
        QCoreApplication::processEvents();
        EXPECT_EQ(dialogs.messages(), c.messages);
        EXPECT_EQ(pageName(), c.page);
        if (*c.focus) {
            EXPECT_EQ(focusName(), c.focus);
        }
        // Every dialog raised shows a caption of a single space.
        for (const auto& e : dialogs.log())
            EXPECT_EQ(e.message.Caption, " ");
    }
}

TEST_F(ValidazioneTest, AFailedPageKeepsTheUserOnItAndTheCalculationOnParametri)
{
    fresh();
    // Avanti from a page that fails stays there.
    f().ListaImpianti->SetItems({});
    // Avanti from a failing Operazioni leaves the page unchanged.
    f().Avanti->click();
    EXPECT_EQ(pageName(), "Operazioni");
    // Reopening restores the installation list emptied above before the Parametri half of the
    // test.
    fresh();
    f().Avanti->click();
    ASSERT_EQ(pageName(), "Parametri");
    f().UnCheckAll->click();
    f().Avanti->click();
    EXPECT_EQ(pageName(), "Parametri");
    // Calcola validates Parametri again and runs nothing when it fails.
    int reports = 0;
    // Counts result notifications; a run that reached the engine would raise one.
    window->OnRisultatiPronti = [&](int) { ++reports; };
    // SetActivePage skips Avanti's checks. The button must therefore validate Parametri itself,
    // and it does, returning there.
    f().ControllaPagine->SetActivePage(f().Calcola);
    dialogs.clear();
    f().BitBtnCalc->click();
    EXPECT_EQ(dialogs.messages(), QStringList({"Selezionare almeno un modello"}));
    EXPECT_EQ(pageName(), "Parametri");
    EXPECT_EQ(reports, 0);
    // The results grid keeps the single row it has after fresh(); the next test expects the same
    // after each refused run.
    EXPECT_EQ(window->SGRisultati.RowCount(), 1);
}

// Each value reaches Calcola past the page checks through SetActivePage. The button must refuse it
// before anything is copied or converted.
TEST_F(ValidazioneTest, AValueThatMeansNothingNeverReachesTheRun)
{
    struct Run {
        const char* name;
        std::function<void(Ui::TDodedaVO&)> setup;
        QStringList messages;
    } runs[] = {
        {"glycol -1000",
         [](Ui::TDodedaVO& f) {
             f.Fluido->Button(1)->click();
             type(f.Glicoperc, "-1000");
         },
         {"Errore nel valore del Glicole"}},
        {"altitude -100000",
         [](Ui::TDodedaVO& f) {
             f.Altitudine->Button(1)->click();
             type(f.Altitud, "-100000");
         },
         {"Altitudine inserita errata"}},
        {"cooling water flow 5e9",
         [](Ui::TDodedaVO& f) {
             f.DatiInRaffredda->Button(1)->click();
             type(f.PortAcquaRichiestaFreddo, "5e9");
         },
         {"Inserire il valore della portata acqua richiesta"}},
    };
    for (const Run& r : runs) {
        SCOPED_TRACE(r.name);
        fresh();
        int reports = 0;
        window->OnRisultatiPronti = [&](int) { ++reports; };
        r.setup(f());
        f().ControllaPagine->SetActivePage(f().Calcola);
        dialogs.clear();
        f().BitBtnCalc->click();
        EXPECT_EQ(dialogs.messages(), r.messages);
        EXPECT_EQ(reports, 0);
        EXPECT_EQ(window->SGRisultati.RowCount(), 1);
        // Stato and the glycol and altitude factors keep the values they have in this test after
        // fresh(): nothing is copied from a refused field.
        EXPECT_EQ(Stato.Glicoperc, 0);
        EXPECT_EQ(Stato.Altitud, 0);
        EXPECT_EQ(DatiGlobali.fattResaGlicole, 1.0);
        EXPECT_EQ(DatiGlobali.fattCaldoAlt, 1.0);
    }
}

TEST_F(ValidazioneTest, ASignAloneInTheWetBulbIsNoWetBulb)
{
    fresh();
    f().Avanti->click();
    f().Avanti->click();
    ASSERT_EQ(pageName(), "Condizionamento");
    // A humidity of 50 is set so that any computation from the wet bulb would show as a changed
    // value.
    f().URFreddo->SetValue(50);
    for (const char* text : {"-", ".", "-."}) {
        SCOPED_TRACE(text);
        // "-", "." and "-." each begin a number without being one.
        type(f().TBUFreddo, text);
        dialogs.clear();
        // Entering the humidity computes nothing from it either.
        window->URFreddoEnter();
        EXPECT_TRUE(dialogs.messages().isEmpty());
        EXPECT_FALSE(window->validaPagina(3));
        EXPECT_EQ(dialogs.messages(), QStringList({"Errore Temperatura Bulbo Umido"}));
        // The text stays as typed, not replaced by 0 or a formatted value.
        EXPECT_EQ(f().TBUFreddo->text(), text);
        EXPECT_EQ(double(f().URFreddo->Value()), 50);
    }
}

TEST_F(ValidazioneTest, LeavingParametriSetsTheCoolingWaterMinimaForTheFluid)
{
    fresh();
    // The window opens with plain water: its minima hold from the start.
    EXPECT_EQ(Limiti[5].Min, 0);
    f().Avanti->click();
    f().Avanti->click();
    EXPECT_EQ(Limiti[5].Min, 0);
    EXPECT_EQ(Limiti[6].Min, 0);
    // Indietro returns to Parametri, where Fluido is. Each following Avanti leaves Parametri again
    // and sets the minima anew.
    f().Indietro->click();
    f().Fluido->Button(1)->click();
    f().Glicoperc->SetValue(0.4); // rounds to 0: still water
    f().Avanti->click();
    EXPECT_EQ(Limiti[5].Min, 0);
    f().Indietro->click();
    // A share of 10 moves both entries 5 and 6 of Limiti to -10.
    f().Glicoperc->SetValue(10);
    f().Avanti->click();
    EXPECT_EQ(Limiti[5].Min, -10);
    EXPECT_EQ(Limiti[6].Min, -10);
}

// Each Avanti copies the page it leaves into Stato, so the values can be read there right after
// the click.
TEST_F(ValidazioneTest, PagesAreCopiedIntoStato)
{
    fresh();
    f().Operazione->Button(2)->click();
    f().Calcolo->Button(2)->click();
    f().Avanti->click();
    EXPECT_EQ(Stato.Operazione, 2);
    EXPECT_EQ(Stato.ModoCalcolo, 2);
    // The installation and family come from the lists' selection after fresh(), not from anything
    // set here.
    EXPECT_EQ(Stato.TipoImpianto, "2");
    EXPECT_EQ(Stato.Famiglia, "VENTO");
    f().Altitudine->Button(1)->click();
    f().Altitud->SetValue(750);
    // 300.4 is stored as 300: the flow in Stato is whole.
    f().MetriCubiOra->SetValue(300.4);
    // Button 1 is stored as 2: VeloCalcolo holds one above the button index.
    f().VeloCalcolo->Button(1)->click();
    f().Avanti->click();
    // With mode 2, Parametri leads to Riscaldamento.
    ASSERT_EQ(pageName(), "Riscaldamento");
    EXPECT_EQ(Stato.Altitud, 750);
    EXPECT_EQ(Stato.MetriCubiOra, 300);
    EXPECT_EQ(Stato.VeloCalcolo, 2);
    EXPECT_NE(DatiGlobali.fattTotAlt, 1.0); // the altitude factors are taken
    f().TempAriaCaldo->SetValue(18);
    f().Avanti->click();
    ASSERT_EQ(pageName(), "Condizionamento");
    EXPECT_EQ(Stato.TempAriaCaldo, 18);
    // 70 was not typed: the inlet the page opens with is copied as well.
    EXPECT_EQ(Stato.TempIngAcquaCaldo, 70);
    f().Avanti->click();
    EXPECT_EQ(pageName(), "Calcola");
    // 27 and 19 are the air the cooling page opens with, copied without being touched.
    EXPECT_EQ(Stato.TBSFreddo, 27);
    EXPECT_EQ(Stato.TBUFreddo, 19);
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('|').toStdString();
}

TEST_F(ValidazioneTest, WaterTriadsCompleteTheThirdValue)
{
    fresh();
    // Mode 2 shows both water pages, so both sides can be completed here.
    f().Calcolo->Button(2)->click();
    f().Avanti->click();
    f().Avanti->click();
    ASSERT_EQ(pageName(), "Riscaldamento");
    Ui::TDodedaVO& u = f();
    // Heating: the outlet from inlet and difference, the difference from inlet and outlet.
    u.TempIngAcquaCaldo->SetValue(70);
    u.SalTerAcquaCaldo->SetValue(10);
    // The outlet is cleared so the completion must write it: 70 - 10 = 60.
    u.TempUscAcquaCaldo->SetValue(0);
    window->SalTerAcquaCaldoExit();
    EXPECT_EQ(double(u.TempUscAcquaCaldo->Value()), 60);
    // Leaving the outlet completes the difference: 70 - 45 = 25.
    u.TempUscAcquaCaldo->SetValue(45);
    window->TempUscAcquaCaldoExit();
    EXPECT_EQ(double(u.SalTerAcquaCaldo->Value()), 25);
    EXPECT_TRUE(dialogs.messages().isEmpty());
    // A difference that fails its pair is reported and not written.
    u.TempIngAcquaCaldo->SetValue(50);
    u.SalTerAcquaCaldo->SetValue(10);
    // A heating outlet of 55 above an inlet of 50 is refused. The difference keeps its 10, and
    // ErroreCalcolo is set.
    u.TempUscAcquaCaldo->SetValue(55);
    window->TempUscAcquaCaldoExit();
    EXPECT_EQ(dialogs.messages(), QStringList({"Errore Temperatura Uscita Acqua"}));
    EXPECT_EQ(u.SalTerAcquaCaldo->text(), "10.0");
    EXPECT_TRUE(Stato.ErroreCalcolo);
    // The refused outlet is not replaced by one completed from the others:
    // leaving the inlet then gives the difference from that outlet.
    dialogs.clear();
    // With the refused 55 kept, leaving the inlet at 80 gives 80 - 55 = 25 and does not move the
    // outlet to 80 - 10.
    u.TempIngAcquaCaldo->SetValue(80);
    window->TempIngAcquaCaldoExit();
    EXPECT_EQ(double(u.TempUscAcquaCaldo->Value()), 55);
    EXPECT_EQ(double(u.SalTerAcquaCaldo->Value()), 25);
    EXPECT_TRUE(dialogs.messages().isEmpty());
    // Mode 2 rates the heating side from its own temperatures: leaving the
    // inlet completes the outlet.
    u.TempIngAcquaCaldo->SetValue(70);
    u.SalTerAcquaCaldo->SetValue(10);
    // The outlet written by the difference's exit (70 - 10 = 60) then moves with the inlet: 80 -
    // 10 = 70.
    window->SalTerAcquaCaldoExit();
    u.TempIngAcquaCaldo->SetValue(80);
    window->TempIngAcquaCaldoExit();
    EXPECT_EQ(double(u.TempUscAcquaCaldo->Value()), 70);

    // Cooling: outlet = inlet + difference, difference = outlet - inlet.
    u.TempIngAcquaFreddo->SetValue(7);
    u.SalTerAcquaFreddo->SetValue(5);
    // Cooling adds: 7 + 5 = 12.
    u.TempUscAcquaFreddo->SetValue(0);
    window->SalTerAcquaFreddoExit();
    EXPECT_EQ(double(u.TempUscAcquaFreddo->Value()), 12);
    // 13 - 7 = 6.
    u.TempUscAcquaFreddo->SetValue(13);
    window->TempUscAcquaFreddoExit();
    EXPECT_EQ(double(u.SalTerAcquaFreddo->Value()), 6);
    EXPECT_TRUE(dialogs.messages().isEmpty());
    // Water by flow: the fields are no temperatures to complete.
    u.DatiInRaffredda->Button(1)->click();
    // The inlet is enabled by hand before the exit handler runs. Afterwards the outlet reads 0,
    // not 13 or 7 + 4 = 11.
    u.TempIngAcquaFreddo->setEnabled(true);
    u.SalTerAcquaFreddo->SetValue(4);
    window->SalTerAcquaFreddoExit();
    EXPECT_EQ(double(u.TempUscAcquaFreddo->Value()), 0);
}

// Here the completion must follow real focus changes rather than a direct handler call.
TEST_F(ValidazioneTest, WaterTriadsRunWhenTheFieldsAreLeft)
{
    fresh();
    f().Calcolo->Button(1)->click();
    f().Avanti->click();
    f().Avanti->click();
    ASSERT_EQ(pageName(), "Riscaldamento");
    f().TempIngAcquaCaldo->SetValue(65);
    f().TempIngAcquaCaldo->setFocus();
    // Each processEvents delivers the focus change, so leaving the inlet runs its exit handler
    // before the check.
    QCoreApplication::processEvents();
    f().SalTerAcquaCaldo->setFocus();
    QCoreApplication::processEvents();
    // 55 is 65 - 10, with the difference of 10 untouched by this test.
    EXPECT_EQ(double(f().TempUscAcquaCaldo->Value()), 55);
}

TEST_F(ValidazioneTest, AirTriadFillsTheFieldTheUserEnters)
{
    fresh();
    f().Avanti->click();
    f().Avanti->click();
    ASSERT_EQ(pageName(), "Condizionamento");
    Ui::TDodedaVO& u = f();
    u.TBSFreddo->SetValue(27);
    u.TBUFreddo->SetValue(19);
    // The humidity is cleared so that entering it must compute it from 19 and 27.
    u.URFreddo->SetValue(0);
    window->URFreddoEnter();
    const double rh = umiditaRelativa(19, 27);
    // The field shows the computed humidity with one decimal, in the Standard format.
    EXPECT_EQ(u.URFreddo->text(), fc::FormatNumber(rh, 1, fc::TNumberFormat::Standard));
    EXPECT_NEAR(rh, 46.6, 1.0);
    // Leaving the humidity gives the wet bulb; entering the dry bulb the dry bulb.
    u.URFreddo->SetValue(60);
    // Entering the wet bulb computes it from a humidity of 60 and a dry bulb of 27.
    window->TBUFreddoEnter();
    EXPECT_NEAR(double(u.TBUFreddo->Value()), bulboUmido(60, 27), 0.05);
    u.TBSFreddo->SetValue(0);
    window->TBSFreddoEnter();
    // From the wet bulb as the field shows it, to one decimal.
    EXPECT_NEAR(double(u.TBSFreddo->Value()), bulboSecco(60, double(u.TBUFreddo->Value())), 0.05);
    // The round trip from 27 through the shown wet bulb and back lands within 0.2 of the start.
    EXPECT_NEAR(double(u.TBSFreddo->Value()), 27, 0.2);
    // A value missing: nothing is computed, nothing is said.
    u.TBSFreddo->SetValue(0);
    u.URFreddo->SetValue(33);
    // A dry bulb of 0 leaves the humidity at 33. No message is raised, because the next expected
    // list holds one message only.
    window->URFreddoEnter();
    EXPECT_EQ(double(u.URFreddo->Value()), 33);
    // A value out of its limits: its message, nothing written.
    u.TBSFreddo->SetValue(45);
    window->URFreddoEnter();
    EXPECT_EQ(dialogs.messages(), QStringList({"Errore Temperatura Bulbo Secco"}));
    EXPECT_EQ(double(u.URFreddo->Value()), 33);
    // A text that is no number: that field's message.
    dialogs.clear();
    // With the dry bulb still at 45, only the wet bulb's message comes out: the unreadable text is
    // reported instead of the dry bulb's limit.
    type(u.TBUFreddo, "1E");
    window->URFreddoEnter();
    EXPECT_EQ(dialogs.messages(), QStringList({"Errore Temperatura Bulbo Umido"}));
}

TEST_F(ValidazioneTest, AirTriadBindsToEnteringAndLeavingTheFields)
{
    fresh();
    f().Avanti->click();
    f().Avanti->click();
    // The humidity is cleared, then the focus moves from the dry bulb into it. The binding must
    // compute about 46.6 from the air the page opens with.
    f().URFreddo->SetValue(0);
    f().TBSFreddo->setFocus();
    QCoreApplication::processEvents();
    f().URFreddo->setFocus();
    QCoreApplication::processEvents();
    EXPECT_NEAR(double(f().URFreddo->Value()), 46.6, 1.0);
}

TEST_F(ValidazioneTest, NoDryBulbForTheWetBulbIsReportedNotWrittenAsZero)
{
    fresh();
    f().Avanti->click();
    f().Avanti->click();
    // Saturated air: the wet bulb is the dry bulb, no search finds one below.
    Limiti[9].Max = 100;
    f().URFreddo->SetMaxValue(100);
    f().URFreddo->SetValue(100);
    f().TBUFreddo->SetValue(20);
    f().TBSFreddo->SetValue(25);
    window->TBSFreddoEnter();
    EXPECT_EQ(dialogs.messages(), QStringList({"Errore Temperatura Bulbo Secco"}));
    // The dry bulb keeps 25 instead of being overwritten by a failed search.
    EXPECT_EQ(double(f().TBSFreddo->Value()), 25);
}

TEST_F(ValidazioneTest, LimitsIncludeTheirBounds)
{
    fresh();
    // Entry 8 accepts both ends, 5 and 40, without a message.
    EXPECT_TRUE(window->controllaLimite(8, 5));
    EXPECT_TRUE(window->controllaLimite(8, 40));
    EXPECT_TRUE(dialogs.messages().isEmpty());
    // Each failing call adds one message, in call order: entry 8 gives the dry bulb's message, 3
    // the delta's, 9 the humidity's and 10 the wet bulb's.
    EXPECT_FALSE(window->controllaLimite(8, 40.01));
    EXPECT_FALSE(window->controllaLimite(3, 0.5));
    EXPECT_FALSE(window->controllaLimite(9, 96));
    EXPECT_FALSE(window->controllaLimite(10, -2.4));
    EXPECT_EQ(dialogs.messages(), QStringList({"Errore Temperatura Bulbo Secco", "Errore Delta Temperaure Acqua",
                                               "Errore Umidità Relativa", "Errore Temperatura Bulbo Umido"}));
    dialogs.clear();
    // Entries 0 and 11 refuse 1 and raise no message.
    EXPECT_FALSE(window->controllaLimite(0, 1));
    EXPECT_FALSE(window->controllaLimite(11, 1));
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

// The texts these windows pass to Msg by way of their helpers and tables.
TEST(EnglishLanguageFile, HasEveryCheckMessageAndResultLabel)
{
    // Existence is asserted first, so a missing file fails once instead of once for every key.
    const fc::IniFile lng(dataFile("English.lng"), fc::IniTextMode::LanguageFile);
    ASSERT_TRUE(lng.Exists());
    // Each pattern captures a message key in group 1. The four shapes are: the text passed to
    // mostraMessaggio or fallisce; a QStringLiteral constant named k…; the first string of a table
    // row ending in &fancoil::; and a line holding only an "Errore …" string.
    const QRegularExpression patterns[] = {
        QRegularExpression(QStringLiteral(R"re((?:mostraMessaggio|fallisce)\(\s*(?:QStringLiteral\()?\s*"((?:[^"\\]|\\.)*)")re")),
        QRegularExpression(QStringLiteral(R"re(const QString k\w+ = QStringLiteral\("((?:[^"\\]|\\.)*)"\))re")),
        QRegularExpression(QStringLiteral(R"re(\{"((?:[^"\\]|\\.)*)", "[^"]*", &fancoil::)re")),
        QRegularExpression(QStringLiteral(R"re(^\s*"(Errore [^"]*)",\s*$)re"), QRegularExpression::MultilineOption),
    };
    // Counts every match, repeats included.
    int found = 0;
    for (const char* file : {"Validazione.cpp", "Risultati.cpp", "Calcolo.cpp", "Immagini.cpp"}) {
        // An empty text means the source was not read, and the assertion names the file.
        const QString text = QString::fromUtf8(readFile(testDataDir() + "../../shell/" + file));
        ASSERT_FALSE(text.isEmpty()) << file;
        for (const QRegularExpression& re : patterns)
            for (auto it = re.globalMatch(text); it.hasNext();) {
                const QString key = it.next().captured(1);
                ++found;
                // Every key must exist in the Messages section, and a failure names the file and
                // the key.
                EXPECT_TRUE(lng.ValueExists("Messages", key)) << file << ": " << key.toStdString();
            }
    }
    // The minimum keeps a pattern that matches nothing from passing without checking a single key.
    EXPECT_GE(found, 40);
}

namespace {

// One side's water fields on its page.
struct LatoAcqua {
    TOvNumEdit *ingresso, *uscita, *salto;
};

// Returns the heating side's three fields when caldo is true, else the cooling side's, in inlet,
// outlet, difference order.
LatoAcqua lato(Ui::TDodedaVO& u, bool caldo)
{
    if (caldo)
        return {u.TempIngAcquaCaldo, u.TempUscAcquaCaldo, u.SalTerAcquaCaldo};
    return {u.TempIngAcquaFreddo, u.TempUscAcquaFreddo, u.SalTerAcquaFreddo};
}

} // namespace

// Wherever a rating uses a side's water temperatures, leaving its inlet
// completes the outlet, and equal temperatures keep the user on the page.
TEST_F(ValidazioneTest, WaterTemperaturesAreCheckedInEveryModeAndOperationThatRatesThem)
{
    // modo picks the Calcolo button, operazione the Operazione button, and caldo the side whose
    // page is checked.
    struct Case {
        const char* name;
        int modo, operazione;
        bool caldo;
    } cases[] = {
        {"cooling + heating, heating side", 2, 0, true},
        {"cooling + heating, cooling side", 2, 0, false},
        {"cooling by capacity", 0, 1, false},
        {"heating by capacity", 1, 1, true},
        {"cooling + heating by capacity, heating side", 2, 1, true},
        {"cooling + heating by capacity, cooling side", 2, 1, false},
        {"cooling and heating check by capacity, cooling side", 3, 1, false},
        {"heating and cooling check by capacity, heating side", 4, 1, true},
        {"cooling by air flow", 0, 2, false},
        {"cooling + heating by air flow, heating side", 2, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        Ui::TDodedaVO& u = f();
        u.Calcolo->Button(c.modo)->click();
        u.Operazione->Button(c.operazione)->click();
        u.Avanti->click();
        ASSERT_EQ(pageName(), "Parametri");
        // The air-flow operation needs a flow, or Parametri would refuse it.
        if (c.operazione == 2)
            u.MetriCubiOra->SetValue(300);
        // Both capacities are set so whichever side the mode rates passes its capacity check.
        u.ResaRichCaldoWatt->SetValue(1000);
        u.ResaRichFreddoWatt->SetValue(1000);
        const char* page = c.caldo ? "Riscaldamento" : "Condizionamento";
        // Up to three Avanti reach the side's page. The loop stops as soon as the page is shown.
        for (int k = 0; k < 3 && pageName() != page; ++k)
            u.Avanti->click();
        ASSERT_EQ(pageName(), page);
        dialogs.clear();
        const LatoAcqua w = lato(u, c.caldo);

        // Leaving the inlet completes the outlet from the difference.
        w.ingresso->SetValue(c.caldo ? 50 : 10);
        w.salto->SetValue(c.caldo ? 10 : 5);
        w.uscita->SetValue(c.caldo ? 60 : 7);
        if (c.caldo)
            window->TempIngAcquaCaldoExit();
        else
            window->TempIngAcquaFreddoExit();
        EXPECT_EQ(double(w.uscita->Value()), c.caldo ? 40 : 15);
        EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('|').toStdString();

        // Equal inlet and outlet: the page's message, and the user stays.
        w.ingresso->SetValue(60);
        w.uscita->SetValue(c.caldo ? 60 : 10);
        w.ingresso->SetValue(c.caldo ? 60 : 10);
        w.salto->SetValue(0);
        u.Avanti->click();
        EXPECT_EQ(pageName(), page);
        EXPECT_TRUE(dialogs.messages().contains("Errore Delta Temperaure Acqua"))
            << dialogs.messages().join('|').toStdString();
    }
}

// The Calcola button checks the water pages it rates as well: what the user
// changed there after leaving them never reaches the engine unchecked.
TEST_F(ValidazioneTest, CalculationRefusesWaterTemperaturesNotCheckedSinceTheyChanged)
{
    fresh();
    Ui::TDodedaVO& u = f();
    u.Calcolo->Button(2)->click();
    // Mode 2 makes four Avanti pass Parametri and both water pages before reaching Calcola.
    for (int k = 0; k < 4; ++k)
        u.Avanti->click();
    ASSERT_EQ(pageName(), "Calcola");
    int reports = 0;
    window->OnRisultatiPronti = [&](int) { ++reports; };
    // The heating side is changed after its page was left, with no exit handler run.
    u.TempIngAcquaCaldo->SetValue(60);
    u.TempUscAcquaCaldo->SetValue(60);
    u.SalTerAcquaCaldo->SetValue(0);
    dialogs.clear();
    u.BitBtnCalc->click();
    EXPECT_EQ(reports, 0);
    // The button returns to the page whose check failed, and runs nothing.
    EXPECT_EQ(pageName(), "Riscaldamento");
    EXPECT_EQ(dialogs.messages(), QStringList({"Errore Delta Temperaure Acqua"}));
    EXPECT_EQ(window->SGRisultati.RowCount(), 1);
}

// The fields the chosen water input does not use are neither checked nor
// left enabled, in every mode that shows the page.
TEST_F(ValidazioneTest, WaterFieldsTheInputDoesNotUseAreNotChecked)
{
    // Modes 0, 2 and 3 show the cooling page; inputs 1 and 2 are flow and pressure drop.
    for (int modo : {0, 2, 3}) {
        for (int dati : {1, 2}) {
            SCOPED_TRACE(testing::Message() << "mode " << modo << " input " << dati);
            fresh();
            Ui::TDodedaVO& u = f();
            // The input chosen first, the mode after it.
            u.DatiInRaffredda->Button(dati)->click();
            // Passing through mode 1 before the mode under test means the enabled state is checked
            // after two mode changes.
            u.Calcolo->Button(1)->click();
            u.Calcolo->Button(modo)->click();
            u.Avanti->click();
            for (int k = 0; k < 3 && pageName() != "Condizionamento"; ++k)
                u.Avanti->click();
            ASSERT_EQ(pageName(), "Condizionamento");
            EXPECT_FALSE(u.TempUscAcquaFreddo->isEnabled());
            EXPECT_FALSE(u.SalTerAcquaFreddo->isEnabled());
            // Flow and pressure drop are both filled, so either input passes its own check.
            u.PortAcquaRichiestaFreddo->SetValue(400);
            u.PDCFreddo->SetValue(10);
            dialogs.clear();
            u.Avanti->click();
            // Leaving the page is enough; the next page differs with the mode.
            EXPECT_NE(pageName(), "Condizionamento");
            EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('|').toStdString();
        }
    }
}

// A field check refuses only what the limits refuse: a wet bulb of 0 degC
// lies inside its pair, and is completed from like any other.
TEST_F(ValidazioneTest, AWetBulbOfZeroIsAcceptedAndCompleted)
{
    fresh();
    f().Avanti->click();
    f().Avanti->click();
    ASSERT_EQ(pageName(), "Condizionamento");
    // Air at 5 degC can have it (10 degC air cannot: below 5 % humidity).
    f().TBSFreddo->SetValue(5);
    f().TBUFreddo->SetValue(0);
    dialogs.clear();
    EXPECT_TRUE(window->validaPagina(3));
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('|').toStdString();
    EXPECT_NEAR(double(f().URFreddo->Value()), umiditaRelativa(0, 5), 0.05);
    // The text stays "0.0", neither emptied nor signed.
    EXPECT_EQ(f().TBUFreddo->text(), "0.0");
    // A dry bulb of 0 lies outside its pair and is still refused.
    f().TBSFreddo->SetValue(0);
    // A dry bulb of 0 lies below the lower bound of 5 of entry 8, so the dry bulb's message comes
    // first.
    f().TBUFreddo->SetValue(-1);
    dialogs.clear();
    EXPECT_FALSE(window->validaPagina(3));
    EXPECT_EQ(dialogs.messages(), QStringList({"Errore Temperatura Bulbo Secco"}));
}

// The humidity shipped with the default air is the one the program
// computes from it, so that a report prints the same whether or not the
// cooling page was visited.
TEST_F(ValidazioneTest, TheShippedHumidityAgreesWithTheShippedAir)
{
    fresh();
    const QString shipped = f().URFreddo->text();
    // The humidity is recomputed from the bulbs the window opens with. It must format to the same
    // text as the one shown from the start.
    f().URFreddo->SetValue(umiditaRelativa(double(f().TBUFreddo->Value()), double(f().TBSFreddo->Value())));
    EXPECT_EQ(shipped, f().URFreddo->text());
}
