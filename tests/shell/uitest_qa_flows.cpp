// Every calculation flow of the demo catalogue driven from the main window as
// an engineer would: each family and installation, mode, operation and water
// input, with glycol, altitude and a static pressure, through to the filled
// report; and inputs a user might type at the edges of the pages.
#include <QPushButton>
#include <QRegularExpression>
#include <algorithm>
#include <iostream>
#include <map>

#include "ShellFixture.h"
#include "components/OvNumEdit.h"
#include "components/OvSuperSpin.h"
#include "platform/CheckListBox.h"
#include "platform/Numbers.h"
#include "platform/RadioGroup.h"
#include "report/ARRep.h"
#include "report/ARUserRep.h"
#include "reports/ReportFrame.h"
#include "reports/Reports.h"
#include "reports/UnitPreview.h"
#include "shell/ReportMainWindow.h"
#include "ui_TDodedaVO.h" // read by the layout generator, which does not look into ShellFixture.h

using namespace fc::test;

namespace {

// One set of conditions applied to the Operazioni page by setConditions; the flow test crosses
// each of its four sets with every family, installation, mode, water input and operation.
struct Conditions {
    double glycol;   // % by weight, 0: water
    double altitude; // m, 0: sea level
    bool statica;    // a static pressure instead of free outlet
};

// Each test starts with '.' as decimal and ',' as thousands separator, a standard folder with
// report templates, an open window and a preview that receives the report of every finished run.
class QaFlows : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        sep = std::make_unique<ScopedSeparators>('.', ',');
        standardFolder();
        writeTemplates();
        open();
        preview = std::make_unique<TFormPrew>();
        // Called by the window when results are ready: it counts the requests and builds the
        // report into the preview, and run() sets both counters back before each calculation.
        window->OnRisultatiPronti = [this](int) {
            ++reportsAsked;
            reportBuilt = costruisciReport(*window, *preview);
        };
    }
    void TearDown() override
    {
        preview.reset();
        ShellTest::TearDown();
    }

    // The wizard walked to the last page with Avanti; false when a page
    // refused to be left (its message is in dialogs).
    bool walk()
    {
        // At most six clicks on Avanti, stopping as soon as Calcola is reached; the cap ends the
        // loop if pages keep changing without ever reaching Calcola.
        for (int i = 0; i < 6 && pageName() != "Calcola"; ++i) {
            const QString before = pageName();
            f().Avanti->click();
            // An unchanged page name means the page refused to be left, usually after a message,
            // so the walk stops there.
            if (pageName() == before)
                return false;
        }
        return pageName() == "Calcola";
    }
    // Walk and press Calcola; the report of the last run is left in the preview.
    bool run(bool clearMessages = true)
    {
        // Passing false keeps messages raised before the run, such as those from completion
        // handlers while fields were typed.
        if (clearMessages)
            dialogs.clear();
        reportsAsked = 0;
        reportBuilt = false;
        // Each run starts from Operazioni so the walk always covers the same pages in order.
        goTo("Operazioni");
        if (!walk())
            return false;
        f().BitBtnCalc->click();
        return true;
    }
    QString reportText() { return reportCells(*preview->UserRep->Rep()); }
    QStringList items()
    {
        QStringList out;
        // Each list entry is cut to its first 19 characters and trimmed; that text is the model
        // name later looked up in ListaMacchine and compared with block names.
        for (int i = 0; i < f().ListaModelli->Count(); ++i)
            out << f().ListaModelli->ItemText(i).left(19).trimmed();
        return out;
    }
    // Block header rows of the grid: model name per kind ("RAFF." / "RISC.").
    QStringList blocks(const QString& kind)
    {
        QStringList out;
        // Row 0 is skipped; column 1 holds the kind and column 0 the model name.
        for (int r = 1; r < g().RowCount(); ++r)
            if (cell(1, r) == kind)
                out << cell(0, r);
        return out;
    }
    // The two items the selections should tick for value v of each item.
    static QStringList bracket(const QStringList& names, const std::function<double(const QString&)>& v, double req)
    {
        // Worked case: ratings A=800, B=1200, C=1500 and req=1000 give below=A (largest not above
        // req) and above=B (smallest above req). A value of 0 or less is never taken as below,
        // since it must exceed the starting 0.
        double below = 0, above = 1e9;
        QString b, a;
        for (const QString& n : names) {
            const double x = v(n);
            if (x <= req && x > below) {
                below = x;
                b = n;
            } else if (x > req && x < above) {
                above = x;
                a = n;
            }
        }
        QStringList out;
        // The result keeps the order of names, not the order below, above; when no value lies on
        // one side only the other name is returned.
        for (const QString& n : names)
            if (n == b || n == a)
                out << n;
        return out;
    }

    void setConditions(const Conditions& c)
    {
        // Only enabled groups are set, because an installation may fix the fluid, the altitude or
        // the outlet; button 1 of each group selects the non-default choice.
        if (f().Fluido->isEnabled()) {
            f().Fluido->Button(c.glycol > 0 ? 1 : 0)->click();
            if (c.glycol > 0)
                f().Glicoperc->SetValue(c.glycol);
        }
        if (f().Altitudine->isEnabled()) {
            f().Altitudine->Button(c.altitude > 0 ? 1 : 0)->click();
            if (c.altitude > 0)
                f().Altitud->SetValue(c.altitude);
        }
        if (f().PressioneStatica->isEnabled()) {
            f().PressioneStatica->Button(c.statica ? 1 : 0)->click();
            if (c.statica)
                for (TOvSuperSpin* s : {f().SpinEditVelocita1, f().SpinEditVelocita2, f().SpinEditVelocita3})
                    if (s->isEnabled())
                        s->SetValue(20);
        }
    }

    // Faults of the grid rows: non-numbers, infinities, negative values.
    QStringList gridFaults()
    {
        QStringList out;
        static const QRegularExpression bad(QStringLiteral("nan|inf"), QRegularExpression::CaseInsensitiveOption);
        // Row 0 and the "Differenza" rows are skipped; only columns 2 to 4 are checked, for a nan
        // or inf anywhere in the text (case ignored) or a leading minus sign.
        for (int r = 1; r < g().RowCount(); ++r) {
            if (cell(0, r) == "Differenza")
                continue;
            for (int c = 2; c < 5; ++c) {
                const QString t = cell(c, r);
                if (t.contains(bad) || t.startsWith('-'))
                    out << QStringLiteral("grid row %1 '%2' col %3: '%4'").arg(r).arg(cell(0, r)).arg(c).arg(t);
            }
        }
        return out;
    }

    std::unique_ptr<ScopedSeparators> sep;
    std::unique_ptr<TFormPrew> preview;
    int reportsAsked = 0;
    bool reportBuilt = false;
};

// A value typed into a field: entered, set, left, so that the page's
// completion handlers run as they do for a user.
void type(TOvNumEdit* e, double v)
{
    // The enter and exit handlers run around the new value, as they would for a user, so a page
    // that derives other fields on exit sees the value.
    if (e->OnEnter)
        e->OnEnter(e);
    e->SetValue(v);
    if (e->OnExit)
        e->OnExit(e);
}
// Like type() but sets the raw text, so an empty field or a value with a comma can be given
// exactly as typed.
void typeText(TOvNumEdit* e, const char* t)
{
    if (e->OnEnter)
        e->OnEnter(e);
    e->setText(QLatin1String(t));
    if (e->OnExit)
        e->OnExit(e);
}

// A water input per page: temperatures, flow or pressure drop.
void waterInput(TRadioGroup* group, int w)
{
    // Index 0, 1 or 2 of the group picks the water input; a disabled group or button is left at
    // its current choice.
    if (group->isEnabled() && group->Button(w)->isEnabled())
        group->Button(w)->click();
}

} // namespace

TEST_F(QaFlows, EveryFlowOfTheDemoCatalogueGivesPhysicalResultsAndMatchingReports)
{
    // Water at sea level with a free outlet; 30 % glycol with a static pressure; 1000 m with a
    // static pressure; glycol and altitude together with a free outlet.
    const Conditions conds[] = {{0, 0, false}, {30, 0, true}, {0, 1000, true}, {30, 1000, false}};
    QStringList faults;
    int runs = 0, reportIndex = 0;
    // At most 60 faults are kept so that the failure text stays readable; counting runs goes on
    // regardless.
    auto fault = [&](const QString& where, const QString& what) {
        if (faults.size() < 60)
            faults << where + ": " + what;
    };
    // The family list is read once at the start; every family is then chosen again from
    // Operazioni.
    const QStringList families = [&] {
        QStringList out;
        for (int i = 0; i < f().ListaFamiglie->count(); ++i)
            out << f().ListaFamiglie->itemText(i);
        return out;
    }();
    for (const QString& family : families) {
        goTo("Operazioni");
        chooseFamily(family);
        QStringList installations;
        for (int i = 0; i < f().ListaImpianti->count(); ++i)
            installations << f().ListaImpianti->itemText(i);
        for (const QString& inst : installations) {
            goTo("Operazioni");
            chooseInstallation(inst);
            // Modes 0 to 4 are tried; with Calcolo disabled only the first pass runs, on the mode
            // the installation already has.
            for (int modo = 0; modo < 5; ++modo) {
                goTo("Operazioni");
                if (!f().Calcolo->isEnabled() && modo > 0)
                    break;
                if (f().Calcolo->isEnabled() && !f().Calcolo->Button(modo)->isEnabled())
                    continue;
                if (f().Calcolo->isEnabled())
                    f().Calcolo->Button(modo)->click();
                // Air-only calculations take no water input, so only one pass of w is made for
                // them.
                const bool aria = Stato.TipoCalcolo == QLatin1Char('A');
                for (int w = 0; w < (aria ? 1 : 3); ++w) {
                    for (const Conditions& c : conds) {
                        for (int op = 0; op < 3; ++op) {
                            goTo("Operazioni");
                            if (!f().Operazione->Button(op)->isEnabled())
                                continue;
                            f().Operazione->Button(op)->click();
                            // The report type goes round 0, 1, 2 over successive runs, so each
                            // type is built under many flows; the index advances only when an
                            // operation is enabled.
                            f().TipoReport->Button(reportIndex++ % 3)->click();
                            setConditions(c);
                            waterInput(f().DatiInRaffredda, w);
                            waterInput(f().DatiInRiscalda, w);
                            if (w == 0) {
                                // Back on temperatures the outlets read 0: typed again, as a user must.
                                type(f().SalTerAcquaFreddo, 5);
                                type(f().SalTerAcquaCaldo, 10);
                            }
                            // Flow and pressure drop are set on every run, whichever water input
                            // is chosen, so the fields read by a flow or pressure-drop input are
                            // never left empty.
                            f().PortAcquaRichiestaFreddo->SetValue(400);
                            f().PortAcquaRichiesta->SetValue(300);
                            f().PDCFreddo->SetValue(15);
                            f().PDCCaldo->SetValue(10);
                            // All models are ticked before every run, so the selection for
                            // operation 0 covers the whole list.
                            f().CheckAll->click();
                            const QString where = QStringLiteral("%1/%2 mode %3 op %4 water %5 glycol %6 alt %7 %8")
                                                      .arg(family, inst)
                                                      .arg(modo)
                                                      .arg(op)
                                                      .arg(w)
                                                      .arg(c.glycol)
                                                      .arg(c.altitude)
                                                      .arg(c.statica ? "static" : "free");
                            const QStringList names = items();
                            const bool cooling = modo == 0 || modo == 2 || modo == 3;
                            // In modes 1 and 4 the requirement is a heating one: ResaCaldoW gives
                            // the ratings and ResaRichCaldoWatt takes the request.
                            const bool heatingFirst = modo == 1 || modo == 4;
                            double req = 0;
                            std::function<double(const QString&)> value;
                            // For operations 1 and 2 a run with operation 0 first gives the
                            // ratings of every model at these exact conditions, and the
                            // requirement is placed between them.
                            if (op != 0) {
                                // The requirement between the two smallest ratings at these conditions.
                                f().Operazione->Button(0)->click();
                                if (!run()) {
                                    fault(where, "wizard stopped: " + dialogs.messages().join('|'));
                                    continue;
                                }
                                // VeloCalcolo is the fan speed index into the rating arrays of
                                // each model.
                                const int ref = Stato.VeloCalcolo;
                                std::map<QString, double> v;
                                for (const QString& n : names) {
                                    const fancoil* m = ListaMacchine.Find(n);
                                    if (!m)
                                        continue;
                                    // Operation 2 compares effective air flow, the others heating
                                    // or total cooling ratings.
                                    v[n] = op == 2 ? m->PortataAriaEff[ref] : heatingFirst ? m->ResaCaldoW[ref] : m->ResaTotW[ref];
                                }
                                std::vector<double> sorted;
                                for (auto& [n, x] : v)
                                    sorted.push_back(x);
                                std::sort(sorted.begin(), sorted.end());
                                // Without ratings, or with a smallest rating of 0 or less, there
                                // is nothing to place a requirement between, and the combination
                                // is skipped without counting a run.
                                if (sorted.empty() || sorted.front() <= 0)
                                    continue;
                                // Ratings 800 and 1200 give req 1000, between the two smallest; a
                                // single rating of 850 gives round(765) = 765, so only that model
                                // lies above it.
                                req = sorted.size() > 1 ? std::round((sorted[0] + sorted[1]) / 2) : std::round(sorted[0] * 0.9);
                                // The lambda holds its own copy of the map; names without a rating
                                // read 0 and so never become the model below.
                                value = [v](const QString& n) { return v.count(n) ? v.at(n) : 0.0; };
                                goTo("Operazioni");
                                f().Operazione->Button(op)->click();
                                // Ticking all again after the operation changes keeps the whole
                                // list in play for the selection.
                                f().CheckAll->click();
                                if (op == 2)
                                    f().MetriCubiOra->SetValue(req);
                                else if (heatingFirst)
                                    f().ResaRichCaldoWatt->SetValue(req);
                                else
                                    f().ResaRichFreddoWatt->SetValue(req);
                                // Mode 2 rates both cooling and heating, so the heating request is
                                // filled too.
                                if (op == 1 && modo == 2) // both pairs: the other one too
                                    f().ResaRichCaldoWatt->SetValue(1000);
                                // In modes 3 and 4 the request not already set gets 1000.
                                if (op == 1 && (modo == 3 || modo == 4))
                                    (modo == 3 ? f().ResaRichCaldoWatt : f().ResaRichFreddoWatt)->SetValue(1000);
                            }
                            // Only runs that reach the calculation are counted toward the minimum
                            // checked at the end.
                            ++runs;
                            if (qEnvironmentVariableIsSet("FC_QA_VERBOSE"))
                                std::cout << where.toStdString() << " req " << req << '\n';
                            if (!run()) {
                                fault(where, "wizard stopped: " + dialogs.messages().join('|'));
                                continue;
                            }
                            // Any message during a full run counts as a failure, since these
                            // inputs are all within range.
                            if (!dialogs.messages().isEmpty()) {
                                fault(where, "message: " + dialogs.messages().join('|'));
                                continue;
                            }
                            for (const QString& e : gridFaults())
                                fault(where, e);
                            // Air-only runs may show no rows; water runs need at least one beyond
                            // the header.
                            if (!aria && g().RowCount() < 2)
                                fault(where, "no rows");
                            // Exactly one report request per run, and that report must have been
                            // built.
                            if (reportsAsked != 1 || !reportBuilt)
                                fault(where, QStringLiteral("report asked %1 built %2").arg(reportsAsked).arg(reportBuilt));
                            const QString rep = reportText();
                            // The word boundaries keep ordinary words that merely contain these
                            // letters from matching, unlike the looser pattern used on the grid.
                            static const QRegularExpression bad(QStringLiteral("\\bnan\\b|\\binf\\b|-nan|-inf"),
                                                                QRegularExpression::CaseInsensitiveOption);
                            if (rep.contains(bad))
                                fault(where, "report: " + rep.left(2000));
                            const int ref = Stato.VeloCalcolo;
                            for (const QString& n : blocks("RAFF.")) {
                                // Each cooling block must appear in the report as a whole cell,
                                // between '|' delimiters, at zero decimals as Numero formats it.
                                const QString x = fc::reports::Numero(ListaMacchine.Find(n)->ResaTotW[ref], 0);
                                if (!rep.contains(QLatin1Char('|') + x + QLatin1Char('|')))
                                    fault(where, QStringLiteral("report lacks %1 cooling %2").arg(n, x));
                            }
                            for (const QString& n : blocks("RISC.")) {
                                const QString x = fc::reports::Numero(ListaMacchine.Find(n)->ResaCaldoW[ref], 0);
                                if (!rep.contains(QLatin1Char('|') + x + QLatin1Char('|')))
                                    fault(where, QStringLiteral("report lacks %1 heating %2").arg(n, x));
                            }
                            if (op != 0 && value) {
                                const QStringList want = bracket(names, value, req);
                                // For air flow the ticked models are compared; otherwise the block
                                // names shown for the requirement's kind.
                                const QStringList got = op == 2 ? checkedModels() : blocks(heatingFirst ? "RISC." : "RAFF.");
                                // With operation 2 or modes 0 and 1 the shown set must equal the
                                // bracket exactly; in the other modes it must hold the bracket but
                                // may show more models.
                                const bool exact = op == 2 || modo <= 1;
                                const bool ok = exact ? std::all_of(got.begin(), got.end(), [&](const QString& n) { return want.contains(n); }) &&
                                                            std::all_of(want.begin(), want.end(), [&](const QString& n) { return got.contains(n); })
                                                      : std::all_of(want.begin(), want.end(), [&](const QString& n) { return got.contains(n); });
                                if (!ok)
                                    fault(where, QStringLiteral("req %1: bracket %2, shown %3").arg(req).arg(want.join(','), got.join(',')));
                                (void)cooling;
                            }
                        }
                    }
                }
            }
        }
    }
    // More than 100 counted runs, so a catalogue whose flows are mostly skipped does not pass
    // unnoticed.
    EXPECT_GT(runs, 100);
    EXPECT_TRUE(faults.isEmpty()) << runs << " runs\n" << faults.join('\n').toStdString();
}

// Inputs typed at the edges of the pages: each either stops with a message
// or rates to physical numbers; a run never ends silently without rows.
TEST_F(QaFlows, EdgeInputsStopWithAMessageOrRateToPhysicalNumbers)
{
    // A case names the mode button to click before its setter runs on the form.
    struct Case {
        const char* name;
        int modo;
        std::function<void(Ui::TDodedaVO&)> set;
    };
    const Case cases[] = {
        {"wet bulb above dry bulb", 0, [](Ui::TDodedaVO& u) { type(u.TBSFreddo, 27); type(u.TBUFreddo, 29); }},
        {"wet bulb equal to dry bulb (100 %)", 0, [](Ui::TDodedaVO& u) { type(u.TBSFreddo, 27); type(u.TBUFreddo, 27); }},
        {"cooling outlet equal to inlet", 0, [](Ui::TDodedaVO& u) { type(u.TempIngAcquaFreddo, 7); type(u.TempUscAcquaFreddo, 7); }},
        {"cooling outlet below inlet", 0, [](Ui::TDodedaVO& u) { type(u.TempIngAcquaFreddo, 12); type(u.TempUscAcquaFreddo, 7); }},
        {"cooling water above wet bulb", 0, [](Ui::TDodedaVO& u) { type(u.TempIngAcquaFreddo, 18); type(u.TempUscAcquaFreddo, 23); }},
        {"empty dry bulb", 0, [](Ui::TDodedaVO& u) { typeText(u.TBSFreddo, ""); }},
        {"empty wet bulb", 0, [](Ui::TDodedaVO& u) { typeText(u.TBUFreddo, ""); }},
        {"empty cooling inlet", 0, [](Ui::TDodedaVO& u) { typeText(u.TempIngAcquaFreddo, ""); }},
        {"dry bulb 50", 0, [](Ui::TDodedaVO& u) { type(u.TBSFreddo, 50); type(u.TBUFreddo, 30); }},
        {"dry bulb 10", 0, [](Ui::TDodedaVO& u) { type(u.TBSFreddo, 10); type(u.TBUFreddo, 8); }},
        {"cooling flow tiny", 0, [](Ui::TDodedaVO& u) { u.DatiInRaffredda->Button(1)->click(); type(u.PortAcquaRichiestaFreddo, 1); }},
        {"cooling flow huge", 0, [](Ui::TDodedaVO& u) { u.DatiInRaffredda->Button(1)->click(); type(u.PortAcquaRichiestaFreddo, 99999); }},
        {"cooling pressure drop tiny", 0, [](Ui::TDodedaVO& u) { u.DatiInRaffredda->Button(2)->click(); type(u.PDCFreddo, 0.1); }},
        {"cooling pressure drop huge", 0, [](Ui::TDodedaVO& u) { u.DatiInRaffredda->Button(2)->click(); type(u.PDCFreddo, 999); }},
        {"empty cooling flow", 0, [](Ui::TDodedaVO& u) { u.DatiInRaffredda->Button(1)->click(); typeText(u.PortAcquaRichiestaFreddo, ""); }},
        {"heating outlet equal to inlet", 1, [](Ui::TDodedaVO& u) { type(u.TempIngAcquaCaldo, 70); type(u.TempUscAcquaCaldo, 70); }},
        {"heating outlet above inlet", 1, [](Ui::TDodedaVO& u) { type(u.TempIngAcquaCaldo, 60); type(u.TempUscAcquaCaldo, 70); }},
        {"heating water below air", 1, [](Ui::TDodedaVO& u) { type(u.TempAriaCaldo, 20); type(u.TempIngAcquaCaldo, 18); type(u.TempUscAcquaCaldo, 15); }},
        {"heating water at air", 1, [](Ui::TDodedaVO& u) { type(u.TempAriaCaldo, 20); type(u.TempIngAcquaCaldo, 25); type(u.TempUscAcquaCaldo, 20); }},
        {"empty heating air", 1, [](Ui::TDodedaVO& u) { typeText(u.TempAriaCaldo, ""); }},
        {"empty heating inlet", 1, [](Ui::TDodedaVO& u) { typeText(u.TempIngAcquaCaldo, ""); }},
        {"heating flow tiny", 1, [](Ui::TDodedaVO& u) { u.DatiInRiscalda->Button(1)->click(); type(u.PortAcquaRichiesta, 1); }},
        {"heating flow huge", 1, [](Ui::TDodedaVO& u) { u.DatiInRiscalda->Button(1)->click(); type(u.PortAcquaRichiesta, 99999); }},
        {"heating pressure drop huge", 1, [](Ui::TDodedaVO& u) { u.DatiInRiscalda->Button(2)->click(); type(u.PDCCaldo, 999); }},
        {"heating pressure drop tiny", 1, [](Ui::TDodedaVO& u) { u.DatiInRiscalda->Button(2)->click(); type(u.PDCCaldo, 0.1); }},
        {"heating inlet 95", 1, [](Ui::TDodedaVO& u) { type(u.TempIngAcquaCaldo, 95); type(u.TempUscAcquaCaldo, 85); }},
        {"glycol 60", 2, [](Ui::TDodedaVO& u) { u.Fluido->Button(1)->click(); type(u.Glicoperc, 60); }},
        {"glycol empty", 2, [](Ui::TDodedaVO& u) { u.Fluido->Button(1)->click(); typeText(u.Glicoperc, ""); }},
        {"altitude 2000", 2, [](Ui::TDodedaVO& u) { u.Altitudine->Button(1)->click(); type(u.Altitud, 2000); }},
        {"altitude empty", 2, [](Ui::TDodedaVO& u) { u.Altitudine->Button(1)->click(); typeText(u.Altitud, ""); }},
        {"check with pressure drop input, both modes", 3, [](Ui::TDodedaVO& u) { u.DatiInRaffredda->Button(2)->click(); type(u.PDCFreddo, 20); }},
        {"heating check with flow input", 4, [](Ui::TDodedaVO& u) { u.DatiInRiscalda->Button(1)->click(); type(u.PortAcquaRichiesta, 200); }},
    };
    QStringList faults, outcomes;
    for (const Case& c : cases) {
        // A fresh window at the demo's defaults for every case.
        window.reset();
        fc::SetMainWindow(nullptr);
        ResetEngineRecords();
        open();
        window->OnRisultatiPronti = [this](int) {
            ++reportsAsked;
            reportBuilt = costruisciReport(*window, *preview);
        };
        // The mode is chosen before the inputs, since choosing it may enable or reset fields the
        // setter then types into.
        f().Calcolo->Button(c.modo)->click();
        // Messages are cleared before the inputs and run(false) keeps them, so a message raised on
        // leaving a field still counts.
        dialogs.clear();
        c.set(f());
        const bool walked = run(false);
        const QStringList msgs = dialogs.messages();
        const QString where = QLatin1String(c.name);
        // The text's placeholders are out of order; each arg fills the lowest remaining number, so
        // the last call with three strings fills %6, %7 and %8 with the dry bulb, wet bulb and
        // humidity texts.
        outcomes << QStringLiteral("%1: tbs %6 tbu %7 ur %8 walked %2 rows %3 report %4 msgs [%5]")
                        .arg(where)
                        .arg(walked)
                        .arg(g().RowCount())
                        .arg(reportBuilt)
                        .arg(msgs.join('|'))
                        .arg(f().TBSFreddo->text(), f().TBUFreddo->text(), f().URFreddo->text());
        // The grid is checked only when the wizard reached Calcola.
        if (walked && !gridFaults().isEmpty())
            faults << where + ": " + gridFaults().join("; ") + "\n" + dump();
        // Air that cannot be rated keeps the user on the page, with a message.
        static const QStringList refused = {"empty dry bulb", "empty wet bulb"};
        // These two cases must both stop the walk and show a message; failing either one counts as
        // not refused.
        if (refused.contains(where) && (walked || msgs.isEmpty()))
            faults << where + ": not refused";
        // A run that walks yet shows no rows must at least have told the user why.
        if (walked && g().RowCount() < 2 && msgs.isEmpty())
            faults << where + ": no rows and no message";
        // Messages carrying these words are taken as errors raised inside the engine rather than
        // as messages meant for the user.
        for (const QString& m : msgs)
            if (m.contains("division") || m.contains("Invalid floating") || m.contains("overflow"))
                faults << where + ": engine error: " + m;
    }
    if (qEnvironmentVariableIsSet("FC_QA_VERBOSE"))
        std::cout << outcomes.join('\n').toStdString() << '\n';
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

// An Italian, Polish or Swiss desktop: the application object sets the C
// library's locale from LANG. The shipped settings start without a word,
// values typed and computed give the same grid and report as under the C
// locale, and Save Defaults writes the same bytes.
TEST_F(QaFlows, ADesktopLocaleChangesNoNumberTheProgramReadsOrWrites)
{
    // What one session leaves behind: its messages, the grid dump, the report cells and the bytes
    // of select.ini after Save Defaults.
    struct Outcome {
        QString messages, grid, report;
        QByteArray ini;
    };
    // The shipped settings are read once, and each session writes them back with English.lng, so
    // no session starts from the file an earlier one saved.
    const QByteArray shippedIni = readFile(dataFile("select.ini"));
    auto session = [&] {
        preview.reset();
        dialogs.clear();
        dir.write("English.lng", readFile(dataFile("English.lng")));
        dir.write("select.ini", shippedIni);
        // ',' as decimal and '.' as thousands separator, for this session only.
        ScopedSeparators italian(',', '.');
        reopen();
        preview = std::make_unique<TFormPrew>();
        // This callback only builds the report; nothing here counts the requests.
        window->OnRisultatiPronti = [this](int) { reportBuilt = costruisciReport(*window, *preview); };
        Outcome o;
        // Each call appends the whole dialog log as it is at that moment.
        auto messages = [&] {
            for (const auto& e : dialogs.log())
                o.messages += e.message.Text + QLatin1Char('\n');
        };
        messages();
        goTo("Operazioni");
        chooseFamily(QStringLiteral("VENTO"));
        // The comma is the decimal separator in this session, so "26,5" is read as 26.5.
        typeText(f().TBSFreddo, "26,5");
        if (run(false)) {
            o.grid = dump();
            o.report = reportBuilt ? reportText() : QStringLiteral("(no report)");
        }
        messages();
        window->SaveDefaults1Click();
        o.ini = readFile(dir.file("select.ini"));
        return o;
    };
    Outcome underC;
    {
        // The baseline under the C locale; each desktop locale must match it byte for byte.
        ScopedCLocale c("C");
        underC = session();
    }
    EXPECT_EQ(underC.messages.toStdString(), "");
    ASSERT_TRUE(underC.report.contains(QLatin1String("26,5"))) << underC.report.toStdString();
    // Saved with ',' as decimal separator, the dry bulb, wet bulb and humidity read back as these
    // lines.
    EXPECT_TRUE(underC.ini.contains("FTABS=26,5\nFTABU=19\nFUR=49,8\n")) << underC.ini.constData();
    for (const char* name : kDesktopLocales) {
        SCOPED_TRACE(name);
        ScopedCLocale desktop(name);
        // GTEST_SKIP ends the whole test, so locales listed after one that is not generated are
        // not tried either.
        if (!desktop.active())
            GTEST_SKIP() << "locale " << name << " is not generated on this system (./dev.sh test generates it)";
        const Outcome o = session();
        EXPECT_EQ(o.messages.toStdString(), underC.messages.toStdString());
        EXPECT_EQ(o.grid.toStdString(), underC.grid.toStdString());
        EXPECT_EQ(o.report.toStdString(), underC.report.toStdString());
        EXPECT_EQ(o.ini.toStdString(), underC.ini.toStdString());
    }
}
