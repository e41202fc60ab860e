// One window driven through a long random sequence of a user's choices and
// Calcola runs; every run's results and report are compared with those of
// a fresh window given the same inputs. Whatever an earlier run, choice or
// page leaves behind and the inputs do not show is a difference.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <iterator>
#include <random>

#include "ShellFixture.h"
#include "components/OvNumEdit.h"
#include "components/OvSuperSpin.h"
#include "platform/CheckListBox.h"
#include "platform/RadioGroup.h"
#include "report/ARRep.h"
#include "report/ARUserRep.h"
#include "reports/UnitPreview.h"
#include "shell/ReportMainWindow.h"
#include "ui_TDodedaVO.h" // read by the layout generator, which does not look into ShellFixture.h

namespace fc::test {
namespace {

// What the user has set in the window when Calcola is pressed.
struct Inputs {
    // Read back by name rather than index: apply() hands these texts to chooseFamily,
    // chooseInstallation and chooseVersion, so the fresh window lands on the same entry even if
    // its list is ordered differently.
    QString famiglia, impianto, versione;
    // Radio-group ItemIndex values. click() ignores an index outside the group, so a -1 read here
    // leaves the fresh window's group at its default.
    int operazione = 0, calcolo = 0;
    int fluido = 0, altitudine = 0, pressione = 0, velocita = 0;
    // Kept as the field texts, not as numbers, so that setText in apply() gives the fresh window
    // exactly the text the first window showed.
    QString glicole, altitud, spin, metriCubi;
    QStringList spuntati; // model keys of the ticked items
    // The heating and the cooling page: input mode, then every field's text.
    int datiCaldo = 0, datiFreddo = 0;
    // Same order and length as caldoFields() and freddoFields(), since setTexts() pairs values
    // with fields by position.
    QStringList caldo, freddo;
    int tipoReport = 0;
    // Check-box states of the last page, replayed through setChecked(), which only clicks enabled
    // boxes.
    bool listino = false, checkSconto = false, checkMoltiplica = false, netto = false;
    bool sconto = false, moltiplicatore = false;
    // Texts of Sconto1, Sconto2, Sconto3 and Moltip, in the order of prezziFields().
    QStringList prezzi;
    QString riferimento;
    QString pagina; // the page Calcola is pressed from

    // One line naming every input, used in SCOPED_TRACE and in the messages of the check after a
    // rating run. The multi-string arg() overloads take only strings, so each number has its own
    // arg() call.
    QString describe() const
    {
        // The 22 placeholders are filled in order by the chained arg() calls. For example, %13 and
        // %14 come from metriCubi and the ticked keys joined with commas.
        return QStringLiteral("%1/%2/%3 op %4 mode %5 fluid %6 %7 alt %8 %9 ps %10 %11 speed %12 air %13 ticks %14 "
                              "heat %15 %16 cool %17 %18 report %19 prices %20 %21 from %22")
            .arg(famiglia, impianto, versione)
            .arg(operazione)
            .arg(calcolo)
            .arg(fluido)
            .arg(glicole)
            .arg(altitudine)
            .arg(altitud)
            .arg(pressione)
            .arg(spin)
            .arg(velocita)
            .arg(metriCubi, spuntati.join(','))
            .arg(datiCaldo)
            .arg(caldo.join(','))
            .arg(datiFreddo)
            .arg(freddo.join(','))
            .arg(tipoReport)
            .arg(prezzi.join(','), riferimento, pagina);
    }
};

// What one Calcola gives: the messages, the result grid and the report.
struct Outputs {
    // The dialog texts collected since calcola() cleared them.
    QStringList messages;
    // One line per grid row, its cells joined with '|'.
    QString grid;
    // One line per report band: its name, a colon, then each cell's text followed by '|'; left
    // empty when no report was built.
    QString report;
    // How many times OnRisultatiPronti fired during this Calcola.
    int reports = 0;
};

// Each session drives one window, then rebuilds a window with fresh() for every recorded run and
// compares the two outputs.
class Sequenze : public ShellTest {
protected:
    // The window is not opened here; session() calls fresh() before its first step.
    void SetUp() override
    {
        ShellTest::SetUp();
        sep = std::make_unique<ScopedSeparators>('.', ',');
        // Unlike the golden tests, standardFolder is called without an argument and the window is
        // not opened.
        standardFolder();
        writeTemplates();
    }
    // The preview is dropped before the base teardown, in the same order fresh() uses before
    // reopen().
    void TearDown() override
    {
        preview.reset();
        ShellTest::TearDown();
    }
    // Gives a new window and a new preview, so no state from an earlier run can reach the replay.
    void fresh()
    {
        // Released before reopen(), like TearDown, so the old preview is gone before the window is
        // replaced.
        preview.reset();
        reopen();
        preview = std::make_unique<TFormPrew>();
        // The handler is set after reopen() so it belongs to the window the test now drives. It
        // counts the calls and fills the preview from that window.
        window->OnRisultatiPronti = [this](int) {
            ++reports;
            costruisciReport(*window, *preview);
        };
        // Messages raised while opening do not count towards the first Calcola.
        dialogs.clear();
    }

    // Fields of the heating page in a fixed order that both texts() and setTexts() rely on.
    std::vector<TOvNumEdit*> caldoFields()
    {
        Ui::TDodedaVO& u = f();
        return {u.TempAriaCaldo, u.TempIngAcquaCaldo, u.TempUscAcquaCaldo, u.SalTerAcquaCaldo,
                u.PortAcquaRichiesta, u.PDCCaldo, u.ResaRichCaldoWatt, u.ResaRichCaldoKcal};
    }
    std::vector<TOvNumEdit*> freddoFields()
    {
        Ui::TDodedaVO& u = f();
        return {u.TBSFreddo, u.TBUFreddo, u.URFreddo, u.TempIngAcquaFreddo, u.TempUscAcquaFreddo,
                u.SalTerAcquaFreddo, u.PortAcquaRichiestaFreddo, u.PDCFreddo, u.ResaRichFreddoWatt,
                u.ResaRichFreddoKcal};
    }
    std::vector<TOvNumEdit*> prezziFields()
    {
        Ui::TDodedaVO& u = f();
        return {u.Sconto1, u.Sconto2, u.Sconto3, u.Moltip};
    }
    // Reads text() rather than Value(), keeping the field's own formatting for an exact replay.
    static QStringList texts(const std::vector<TOvNumEdit*>& fields)
    {
        QStringList out;
        for (const TOvNumEdit* e : fields)
            out << e->text();
        return out;
    }
    // values must hold at least as many entries as fields. That holds because the lists come from
    // texts() of the same field list.
    static void setTexts(const std::vector<TOvNumEdit*>& fields, const QStringList& values)
    {
        for (size_t i = 0; i < fields.size(); ++i)
            fields[i]->setText(values[int(i)]);
    }

    // Only reads the widgets and clicks nothing, so taking this snapshot does not change the
    // window.
    Inputs inputs()
    {
        Ui::TDodedaVO& u = f();
        Inputs in;
        in.famiglia = u.ListaFamiglie->Text();
        in.impianto = u.ListaImpianti->Text();
        in.versione = u.ListaVersion->Text();
        in.operazione = u.Operazione->ItemIndex();
        in.calcolo = u.Calcolo->ItemIndex();
        in.fluido = u.Fluido->ItemIndex();
        in.glicole = u.Glicoperc->text();
        in.altitudine = u.Altitudine->ItemIndex();
        in.altitud = u.Altitud->text();
        in.pressione = u.PressioneStatica->ItemIndex();
        in.spin = u.SpinEditVelocita3->text();
        in.velocita = u.VeloCalcolo->ItemIndex();
        in.metriCubi = u.MetriCubiOra->text();
        // Model keys, not row indices, because the fresh window's list may hold other rows.
        in.spuntati = checkedModels();
        in.datiCaldo = u.DatiInRiscalda->ItemIndex();
        in.caldo = texts(caldoFields());
        in.datiFreddo = u.DatiInRaffredda->ItemIndex();
        in.freddo = texts(freddoFields());
        in.tipoReport = u.TipoReport->ItemIndex();
        in.listino = u.CheckListino->isChecked();
        in.checkSconto = u.CheckSconto->isChecked();
        in.checkMoltiplica = u.CheckMoltiplica->isChecked();
        in.netto = u.CheckNetto->isChecked();
        in.sconto = u.Sconto->isChecked();
        in.moltiplicatore = u.moltiplicatore->isChecked();
        in.prezzi = texts(prezziFields());
        in.riferimento = u.Riferimento->text();
        // The page at the moment of the snapshot, before calcola() moves to the last page.
        in.pagina = pageName();
        return in;
    }

    // A user's tab click: the page is left only when its check lets it.
    bool tab(QWidget* page)
    {
        // Mimics a tab click. It returns true only when the wanted page ends up active.
        TPageControl* pc = f().ControllaPagine;
        const int i = pc->IndexOfPage(page);
        if (i == pc->ActivePageIndex())
            return true;
        // Refused when the page is not in the control (index -1), its tab is hidden, or the
        // control forbids a user change.
        if (i < 0 || !pc->TabVisible(i) || !pc->UserMayChange())
            return false;
        // UserChange wraps the switch so the current page's leaving check runs. That check can
        // hold the page, so the result is read back from ActivePageIndex.
        pc->UserChange([&] { pc->setCurrentIndex(i); });
        return pc->ActivePageIndex() == i;
    }
    // Random indices can exceed the group or hit a disabled item. Those are skipped, e.g. pick(5)
    // on a group with three items clicks nothing for 3 or 4.
    void click(TRadioGroup* g, int item)
    {
        if (item >= 0 && item < g->Count() && g->isEnabled() && g->ItemEnabled(item))
            g->Button(item)->click();
    }
    // A click instead of setChecked so the button's handlers run as for a user. A disabled button
    // keeps its state.
    void setChecked(QAbstractButton* b, bool on)
    {
        if (b->isEnabled() && b->isChecked() != on)
            b->click();
    }
    // Each item ends up ticked exactly when its model key is in keys. ListaModelliExit then runs
    // as if the user left the list.
    void tick(const QStringList& keys)
    {
        TCheckListBox* list = f().ListaModelli;
        for (int i = 0; i < list->Count(); ++i)
            list->SetChecked(i, keys.contains(chiaveModello(list->ItemText(i))));
        window->ListaModelliExit();
    }

    // A fresh window given the inputs, as a user gives them: the choices
    // of the first page, its check, then each page's fields, and Calcola
    // from the page the first window pressed it on.
    void apply(const Inputs& in)
    {
        Ui::TDodedaVO& u = f();
        chooseFamily(in.famiglia);
        chooseInstallation(in.impianto);
        chooseVersion(in.versione);
        click(u.Operazione, in.operazione);
        click(u.Calcolo, in.calcolo);
        // A fatal failure here only ends apply(); session() checks HasFatalFailure afterwards.
        ASSERT_TRUE(tab(u.Parametri)) << dialogs.messages().join('|').toStdString();
        click(u.Fluido, in.fluido);
        u.Glicoperc->setText(in.glicole);
        click(u.Altitudine, in.altitudine);
        u.Altitud->setText(in.altitud);
        click(u.VeloCalcolo, in.velocita);
        // The ticks come after fluid, altitude and speed, so the list holds the models those
        // choices leave.
        tick(in.spuntati);
        click(u.PressioneStatica, in.pressione);
        u.SpinEditVelocita3->setText(in.spin);
        u.MetriCubiOra->setText(in.metriCubi);
        // Leaving the page sets the fluid's limits, as the first window's
        // last exit from it did; a page that may not be left keeps the run
        // from starting in both windows.
        tab(u.Calcola);
        goTo("Riscaldamento");
        // The input mode is clicked before the texts, so the fields it enables or disables are set
        // afterwards.
        click(u.DatiInRiscalda, in.datiCaldo);
        setTexts(caldoFields(), in.caldo);
        goTo("Condizionamento");
        click(u.DatiInRaffredda, in.datiFreddo);
        setTexts(freddoFields(), in.freddo);
        goTo("Calcola");
        click(u.TipoReport, in.tipoReport);
        // Sconto and moltiplicatore go first; any check box that these clicks leave disabled keeps
        // its state.
        setChecked(u.Sconto, in.sconto);
        setChecked(u.moltiplicatore, in.moltiplicatore);
        setChecked(u.CheckListino, in.listino);
        setChecked(u.CheckSconto, in.checkSconto);
        setChecked(u.CheckMoltiplica, in.checkMoltiplica);
        setChecked(u.CheckNetto, in.netto);
        // The prices come after the boxes, which may change which price fields take input.
        setTexts(prezziFields(), in.prezzi);
        u.Riferimento->setText(in.riferimento);
        // Calcola is pressed from the page recorded in the first window, since leaving that page
        // may apply its own check.
        goTo(in.pagina.toLatin1().constData());
        // Messages from the replay are dropped, so only Calcola's messages are compared.
        dialogs.clear();
    }

    // Calcola from the page the window is on: to the last page as a tab
    // click goes, then the button.
    Outputs calcola()
    {
        dialogs.clear();
        // Reset so out.reports counts only this Calcola's handler calls.
        reports = 0;
        Outputs out;
        if (tab(f().Calcola))
            f().BitBtnCalc->click();
        out.messages = dialogs.messages();
        // The grid is read whether or not the run succeeded, so leftover rows also show up as a
        // difference.
        for (int r = 0; r < g().RowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < g().ColCount(); ++c)
                row << cell(c, r);
            out.grid += row.join('|') + '\n';
        }
        out.reports = reports;
        if (reports > 0) {
            // Filled by costruisciReport inside the OnRisultatiPronti handler that fresh()
            // installed.
            const TARRep& rep = *preview->UserRep->Rep();
            for (int i = 0; i < rep.BandCount(); ++i) {
                const TARBand* b = rep.GetBand(i);
                out.report += b->Name() + QLatin1Char(':');
                for (int j = 0; j < b->CellCount(); ++j)
                    out.report += b->GetCell(j)->S() + QLatin1Char('|');
                out.report += QLatin1Char('\n');
            }
        }
        return out;
    }

    // After a run that rated: every value of the pages the run took lies
    // within its limits, and is the value the page shows.
    void nessunRifiutoValutato(const std::string& where)
    {
        Ui::TDodedaVO& u = f();
        TPageControl* pc = u.ControllaPagine;
        // Bounds are inclusive: a value equal to Min or Max passes.
        auto entro = [](int pair, double v) { return Limiti[pair].Min <= v && v <= Limiti[pair].Max; };
        auto mostrato = [](const TOvNumEdit* e, double rated) { return double(e->Value()) == rated; };
        // The cooling air and inlet water are checked against pairs 8, 10, 9 and 5.
        if (pc->TabVisible(pc->IndexOfPage(u.Condizionamento))) {
            EXPECT_TRUE(entro(8, Stato.TBSFreddo) && entro(10, Stato.TBUFreddo) && entro(9, Stato.URFreddo) &&
                        entro(5, Stato.TempIngAcquaFreddo))
                << where << ": air " << Stato.TBSFreddo << "/" << Stato.TBUFreddo << "/" << Stato.URFreddo
                << ", inlet " << Stato.TempIngAcquaFreddo;
            EXPECT_TRUE(mostrato(u.TBSFreddo, Stato.TBSFreddo) && mostrato(u.TBUFreddo, Stato.TBUFreddo) &&
                        mostrato(u.URFreddo, Stato.URFreddo) && mostrato(u.TempIngAcquaFreddo, Stato.TempIngAcquaFreddo))
                << where;
            // The outlet is checked only when its field is enabled and the input mode is 0. For
            // example, inlet 7 and outlet 12 give a difference of 5, checked against pair 7.
            if (u.TempUscAcquaFreddo->isEnabled() && u.DatiInRaffredda->ItemIndex() == 0) {
                EXPECT_TRUE(entro(6, Stato.TempUscAcquaFreddo) &&
                            entro(7, Stato.TempUscAcquaFreddo - Stato.TempIngAcquaFreddo) &&
                            mostrato(u.TempUscAcquaFreddo, Stato.TempUscAcquaFreddo))
                    << where << ": cooling water " << Stato.TempIngAcquaFreddo << "/" << Stato.TempUscAcquaFreddo;
            }
        }
        // For heating the difference is inlet minus outlet, e.g. 60 and 50 give 10, checked
        // against pair 3.
        if (pc->TabVisible(pc->IndexOfPage(u.Riscaldamento))) {
            EXPECT_TRUE(entro(4, Stato.TempAriaCaldo) && entro(1, Stato.TempIngAcquaCaldo) &&
                        mostrato(u.TempAriaCaldo, Stato.TempAriaCaldo) &&
                        mostrato(u.TempIngAcquaCaldo, Stato.TempIngAcquaCaldo))
                << where << ": heating air " << Stato.TempAriaCaldo << ", inlet " << Stato.TempIngAcquaCaldo;
            if (u.TempUscAcquaCaldo->isEnabled() && u.DatiInRiscalda->ItemIndex() == 0) {
                EXPECT_TRUE(entro(2, Stato.TempUscAcquaCaldo) &&
                            entro(3, Stato.TempIngAcquaCaldo - Stato.TempUscAcquaCaldo) &&
                            mostrato(u.TempUscAcquaCaldo, Stato.TempUscAcquaCaldo))
                    << where << ": heating water " << Stato.TempIngAcquaCaldo << "/" << Stato.TempUscAcquaCaldo;
            }
        }
    }

    // One long session from the seed, then each of its runs again in a
    // fresh window.
    void session(unsigned seed);

    std::unique_ptr<ScopedSeparators> sep;
    std::unique_ptr<TFormPrew> preview;
    int reports = 0;
};

// The first line where two texts differ, for the failure message.
std::string firstDifference(const QString& a, const QString& b)
{
    // Splitting on '\n' makes the trailing newline an empty last line on both sides.
    const QStringList la = a.split('\n'), lb = b.split('\n');
    for (int i = 0; i < std::max(la.size(), lb.size()); ++i) {
        const QString x = i < la.size() ? la[i] : QStringLiteral("<none>");
        const QString y = i < lb.size() ? lb[i] : QStringLiteral("<none>");
        // Line numbers are 1-based; equal texts give an empty string.
        if (x != y)
            return QStringLiteral("line %1:\n  this window: %2\n  fresh:       %3").arg(i + 1).arg(x, y).toStdString();
    }
    return {};
}

// The same seed gives the same steps, so FC_SEQUENZE_SEED replays a failing session exactly.
void Sequenze::session(unsigned seed)
{
    std::mt19937 rng(seed);
    // n must be positive. between is inclusive: between(24, 30) is 24 plus pick(7), so 24 to 30.
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    auto between = [&](int lo, int hi) { return lo + pick(hi - lo + 1); };
    // The cooling page's air and water, as a user fills it in.
    auto raffreddamento = [&](Ui::TDodedaVO& u, bool sottoZero) {
        // Below zero, the input mode is forced to 0, which is the mode the outlet check in
        // nessunRifiutoValutato looks at.
        click(u.DatiInRaffredda, sottoZero ? 0 : pick(3));
        u.TBSFreddo->SetValue(between(24, 30));
        u.TBUFreddo->SetValue(between(16, 21));
        // Below 0 degC now and then: water the fluid's limits refuse
        // and a glycol lets in, whatever family changes came since.
        const int in = sottoZero || pick(3) == 0 ? between(-6, -1) : between(5, 10);
        if (u.TempIngAcquaFreddo->isEnabled())
            u.TempIngAcquaFreddo->SetValue(in);
        if (u.TempUscAcquaFreddo->isEnabled()) {
            // The cooling outlet lies above the inlet: an inlet of 7 and dt of 4 give an outlet of
            // 11 and a SalTer of 4.
            const int dt = between(3, 7);
            u.SalTerAcquaFreddo->SetValue(dt);
            u.TempUscAcquaFreddo->SetValue(in + dt);
        }
        // Multiples of 50, from 100 to 2000.
        u.PortAcquaRichiestaFreddo->SetValue(between(2, 40) * 50);
        u.PDCFreddo->SetValue(between(3, 40));
    };

    fresh();
    std::vector<std::pair<Inputs, Outputs>> runs;
    int rated = 0;
    // pick(17) gives 0 to 16: cases 0 to 13 change inputs, while 14 to 16 fall to the default
    // Calcola, about three steps in 17.
    for (int step = 0; step < 500; ++step) {
        Ui::TDodedaVO& u = f();
        const int action = pick(17);
        switch (action) {
        case 0:
            if (tab(u.Operazioni))
                choose(u.ListaFamiglie, u.ListaFamiglie->Items().at(pick(u.ListaFamiglie->Count())));
            break;
        case 1:
            if (tab(u.Operazioni) && u.ListaImpianti->Count() > 0)
                choose(u.ListaImpianti, u.ListaImpianti->Items().at(pick(u.ListaImpianti->Count())));
            break;
        case 2:
            if (tab(u.Operazioni) && u.ListaVersion->Count() > 0)
                choose(u.ListaVersion, u.ListaVersion->Items().at(pick(u.ListaVersion->Count())));
            break;
        case 3:
            if (tab(u.Operazioni)) {
                // pick(3) and pick(5) may name items the groups lack or have disabled; click()
                // drops those.
                click(u.Operazione, pick(3));
                click(u.Calcolo, pick(5));
            }
            break;
        case 4:
            if (tab(u.Parametri)) {
                click(u.Fluido, pick(2));
                if (u.Glicoperc->isEnabled())
                    u.Glicoperc->SetValue(between(0, 50));
                click(u.Altitudine, pick(2));
                if (u.Altitud->isEnabled())
                    u.Altitud->SetValue(100 * between(0, 20));
            }
            break;
        case 5:
            if (tab(u.Parametri)) {
                click(u.VeloCalcolo, pick(3));
                // The bool becomes index 1 two times in three, otherwise index 0.
                click(u.PressioneStatica, pick(3) != 0);
                TOvSuperSpin* spin = u.SpinEditVelocita3;
                if (spin->isEnabled()) {
                    const double lo = double(spin->MinValue()), hi = double(spin->MaxValue());
                    // One of 11 evenly spaced points from min to max, rounded to one decimal: with
                    // min 1, max 3 and pick 4, this gives 1.8.
                    spin->SetValue(std::round((lo + (hi - lo) * pick(11) / 10.0) * 10) / 10);
                }
            }
            break;
        case 6:
            if (tab(u.Parametri) && u.ListaModelli->isEnabled()) {
                const int n = u.ListaModelli->Count();
                // One time in four everything is ticked or unticked, chosen at random.
                if (pick(4) == 0)
                    (pick(2) ? u.CheckAll : u.UnCheckAll)->click();
                else if (n > 0) {
                    u.ListaModelli->SetChecked(pick(n), pick(3) != 0);
                    window->ListaModelliExit();
                }
            }
            break;
        case 7:
            if (tab(u.Parametri) && u.MetriCubiOra->isEnabled())
                u.MetriCubiOra->SetValue(between(1, 30) * 50);
            break;
        case 8:
            if (tab(u.Riscaldamento)) {
                click(u.DatiInRiscalda, pick(3));
                u.TempAriaCaldo->SetValue(between(12, 24));
                const int in = between(45, 80);
                if (u.TempIngAcquaCaldo->isEnabled())
                    u.TempIngAcquaCaldo->SetValue(in);
                if (u.TempUscAcquaCaldo->isEnabled()) {
                    const int dt = between(5, 15);
                    u.SalTerAcquaCaldo->SetValue(dt);
                    // The heating outlet lies below the inlet: 60 with dt 10 gives 50.
                    u.TempUscAcquaCaldo->SetValue(in - dt);
                }
                u.PortAcquaRichiesta->SetValue(between(2, 40) * 50);
                u.PDCCaldo->SetValue(between(3, 40));
            }
            break;
        case 9:
            if (tab(u.Condizionamento))
                raffreddamento(u, false);
            break;
        case 10: {
            // One value serves both pages, with cooling taking half: 2500 W for heating, 1250 W
            // for cooling.
            const int w = between(5, 80) * 100;
            if (tab(u.Riscaldamento) && u.ResaRichCaldoWatt->isEnabled()) {
                u.ResaRichCaldoWatt->SetValue(w);
                // The exit handler is called directly, as when the user leaves the field.
                window->ResaRichCaldoWattExit();
            }
            // Tried even if the heating tab was refused.
            if (tab(u.Condizionamento) && u.ResaRichFreddoWatt->isEnabled()) {
                u.ResaRichFreddoWatt->SetValue(w / 2);
                window->ResaRichFreddoWattExit();
            }
            break;
        }
        case 11:
            if (tab(u.Calcola)) {
                click(u.TipoReport, pick(3));
                setChecked(u.CheckListino, pick(2));
                // One of the two, chosen at random, is turned on; the other is not touched.
                setChecked(pick(2) ? u.Sconto : u.moltiplicatore, true);
                setChecked(u.CheckNetto, pick(2));
                if (u.CheckSconto->isEnabled())
                    setChecked(u.CheckSconto, pick(2));
                if (u.CheckMoltiplica->isEnabled())
                    setChecked(u.CheckMoltiplica, pick(2));
                if (u.Sconto1->isEnabled())
                    u.Sconto1->SetValue(between(0, 30));
                if (u.Moltip->isEnabled())
                    u.Moltip->SetValue(between(40, 100) / 100.0);
                // The step number makes each reference text differ, so a stale reference would
                // show in the report.
                u.Riferimento->setText(QStringLiteral("Rif. %1").arg(step));
            }
            break;
        case 12:
            // A glycol, then family changes: a family without fluid choice
            // puts the fluid back to water on the way.
            if (tab(u.Parametri)) {
                // Index 1 is tried without knowing whether the family allows it; click() skips a
                // disabled item.
                click(u.Fluido, 1);
                if (u.Glicoperc->isEnabled())
                    u.Glicoperc->SetValue(between(10, 50));
            }
            if (tab(u.Operazioni))
                for (int k = between(2, 3); k > 0; --k)
                    choose(u.ListaFamiglie, u.ListaFamiglie->Items().at(pick(u.ListaFamiglie->Count())));
            // ... and the cooling page straight from the first one, with
            // water below 0 degC.
            if (pick(2) && tab(u.Condizionamento))
                raffreddamento(u, true);
            break;
        case 13: {
            // A value beyond its limit, on either side of it, in a field of
            // the water pages.
            struct Oltre {
                // A pointer to member, so the table names fields of whichever window f() returns
                // when the step runs.
                TOvNumEdit* Ui::TDodedaVO::*field;
                bool caldo;
                double value;
            } const oltre[] = {
                {&Ui::TDodedaVO::TBSFreddo, false, 4},          {&Ui::TDodedaVO::TBSFreddo, false, 41},
                {&Ui::TDodedaVO::TBUFreddo, false, -3},         {&Ui::TDodedaVO::TBUFreddo, false, 39.5},
                {&Ui::TDodedaVO::URFreddo, false, 3},           {&Ui::TDodedaVO::URFreddo, false, 99},
                {&Ui::TDodedaVO::TempIngAcquaFreddo, false, -11}, {&Ui::TDodedaVO::TempIngAcquaFreddo, false, 26},
                {&Ui::TDodedaVO::TempUscAcquaFreddo, false, 30}, {&Ui::TDodedaVO::TempUscAcquaFreddo, false, 5},
                {&Ui::TDodedaVO::SalTerAcquaFreddo, false, 40},  {&Ui::TDodedaVO::SalTerAcquaFreddo, false, 0.5},
                {&Ui::TDodedaVO::TempAriaCaldo, true, -25},      {&Ui::TDodedaVO::TempAriaCaldo, true, 55},
                {&Ui::TDodedaVO::TempIngAcquaCaldo, true, 125},  {&Ui::TDodedaVO::TempUscAcquaCaldo, true, 125},
                {&Ui::TDodedaVO::SalTerAcquaCaldo, true, 0.5},   {&Ui::TDodedaVO::SalTerAcquaCaldo, true, 120},
            };
            // std::size gives all 18 entries.
            const Oltre& o = oltre[pick(int(std::size(oltre)))];
            TOvNumEdit* e = u.*o.field;
            // The value is set only if the page can be reached and the field is enabled; otherwise
            // the step changes nothing.
            if (tab(o.caldo ? u.Riscaldamento : u.Condizionamento) && e->isEnabled())
                e->SetValue(o.value);
            break;
        }
        default: {
            // Calcola, from wherever the user is.
            const Inputs in = inputs();
            const Outputs out = calcola();
            // Only runs that produced a report are checked against the limits.
            if (out.reports > 0) {
                ++rated;
                nessunRifiutoValutato(QStringLiteral("step %1: %2").arg(step).arg(in.describe()).toStdString());
            }
            // Every run is kept, refused or not, so refusals are also compared with the fresh
            // window.
            runs.emplace_back(in, out);
            break;
        }
        }
    }
    // Lists every run with its report count and messages, for a session being studied.
    if (qEnvironmentVariableIsSet("FC_SEQUENZE_VERBOSE"))
        for (const auto& [in, out] : runs)
            std::printf("%d %s -> %s\n", out.reports, qPrintable(in.describe()), qPrintable(out.messages.join('|')));
    // At least 30 runs are required; the ASSERT returns from session() at once.
    ASSERT_GE(runs.size(), 30u);
    EXPECT_GE(rated, 15) << "too few runs gave results to compare";

    // Each run is replayed in its own fresh window, so a difference points to state left by an
    // earlier step.
    for (size_t k = 0; k < runs.size(); ++k) {
        const auto& [in, out] = runs[k];
        SCOPED_TRACE(QStringLiteral("run %1: %2").arg(k).arg(in.describe()).toStdString());
        fresh();
        apply(in);
        // Stops when apply() could not reach the parameters page.
        if (HasFatalFailure())
            return;
        const Outputs again = calcola();
        // Messages, report count, grid and report must all match.
        EXPECT_EQ(out.messages.join('|').toStdString(), again.messages.join('|').toStdString());
        EXPECT_EQ(out.reports, again.reports);
        EXPECT_TRUE(out.grid == again.grid) << firstDifference(out.grid, again.grid);
        EXPECT_TRUE(out.report == again.report) << firstDifference(out.report, again.report);
        // Stops at the first differing run; the later runs would repeat the same difference.
        if (HasFailure()) {
            if (qEnvironmentVariableIsSet("FC_SEQUENZE_VERBOSE"))
                std::printf("this window:\n%s\nfresh:\n%s\n", qPrintable(out.grid), qPrintable(again.grid));
            return;
        }
    }
}

TEST_F(Sequenze, EveryRunOfALongSessionIsTheRunOfAFreshWindow)
{
    // FC_SEQUENZE_SEED=n runs one other session.
    std::vector<unsigned> seeds = {1, 2, 20261211};
    // The variable replaces all three seeds; toUInt gives 0 for text that is not a number.
    if (qEnvironmentVariableIsSet("FC_SEQUENZE_SEED"))
        seeds = {qEnvironmentVariable("FC_SEQUENZE_SEED").toUInt()};
    for (unsigned seed : seeds) {
        SCOPED_TRACE(QStringLiteral("session %1").arg(seed).toStdString());
        session(seed);
        // Later sessions are skipped once one has failed.
        if (HasFailure())
            return;
    }
}

} // namespace
} // namespace fc::test
