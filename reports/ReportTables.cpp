// The one-speed and three-speed tables: up to nine models side by side per
// page, one column per model.
#include <QString>

#include "ReportFrame.h"
#include "Reports.h"
#include "engine/Catalogo.h"
#include "engine/Records.h"
#include "report/ARRep.h"
#include "report/ARUserRep.h"

using fc::reports::ModelEntry;
using fc::reports::Numero;
using fc::reports::ReportFrame;

namespace {

const QString kVelocita[4] = {QString(), QStringLiteral("MIN"), QStringLiteral("MED"), QStringLiteral("MAX")};

// Each helper sets report variables and then adds the template band that shows them, so later
// helpers must follow the band they belong to. The table keeps only a reference to the frame, so
// it must not outlive it.
class TableReport {
public:
    explicit TableReport(ReportFrame& f) : f_(f) {}

    // name + column number := value(model), for every model of the page.
    template <class F>
    void perColumn(const QString& prefix, F value)
    {
        // NomiNumerati caches one name list per prefix and grows it to the count, numbering from
        // 1. On a page holding models 9 to 12, the count is 4, the names are Mod1 to Mod4, and
        // model 10 goes into Mod2.
        const QStringList& names = f_.NomiNumerati(prefix, f_.Last() - f_.First() + 1);
        for (int i = f_.First(); i <= f_.Last(); ++i) {
            const ModelEntry& e = f_.Models()[size_t(i)];
            f_.Set(names[i - f_.First()], value(e));
        }
    }
    // The variable gets the Italian text after Msg, which caches each lookup, so repeated labels
    // look up their translation once per frame.
    void label(const char* var, const char* italian) { f_.Set(QLatin1String(var), f_.Msg(QString::fromUtf8(italian))); }
    void fixed(const char* var, const QString& text) { f_.Set(QLatin1String(var), text); }
    void speedLabels()
    {
        label("max", "MAX");
        label("med", "MED");
        label("min", "MIN");
    }
    // A band the template lacks returns null from Add and is recorded, and Run then refuses the
    // whole report after building every page.
    void add(const char* band) { f_.Add(QLatin1String(band)); }

    // The family heading, from the first ticked model.
    void rigaSerie()
    {
        // Run only calls the page when at least one ticked model was found in the catalogue, so
        // the heading always has a model to read from.
        const fancoil& m = *f_.FirstModel().model;
        f_.Set(QStringLiteral("Descrizione"), f_.Msg(m.Descr));
        f_.Set(QStringLiteral("Impianto"), f_.Msg(QStringLiteral("Tipo impianto")) + QStringLiteral(": ") + f_.Msg(m.Impianto));
        f_.Set(QStringLiteral("Serie"), f_.Msg(QStringLiteral("Serie")) + QStringLiteral(":  ") + f_.Msg(m.Tipo));
        add("RigaSerie");
    }
    void modelli()
    {
        label("Modello", "Modello");
        // The model code is printed as stored, with no translation.
        perColumn(QStringLiteral("Mod"), [](const ModelEntry& e) { return e.model->Modello; });
        add("Modelli");
    }
    void versioni()
    {
        label("Versione", "Versione");
        // Version and its description come from the inputs and are the same for every column.
        f_.Set(QStringLiteral("Vers"), f_.Msg(f_.In().Versione));
        f_.Set(QStringLiteral("DescVers"), f_.Msg(f_.In().DescVersione));
        add("Versione");
        f_.Step();
        // The band name is also the label variable and the text to translate. A model with no
        // version entry gets an empty cell. The field is a member pointer into vers, so the three
        // dimensions share one body, and 1234.6 prints as a whole 1235 with thousands grouping.
        auto dim = [this](const char* band, const char* prefix, auto field) {
            label(band, band);
            perColumn(QLatin1String(prefix), [field](const ModelEntry& e) {
                return e.version ? Numero(double(e.version->*field), 0) : QString();
            });
            add(band);
        };
        dim("Lunghezza", "LU", &vers::Lunghezza);
        f_.Step();
        dim("Larghezza", "LA", &vers::Larghezza);
        f_.Step();
        dim("Spessore", "SP", &vers::Spessore);
        f_.Step();
        label("Peso", "Peso");
        perColumn(QStringLiteral("PE"), [](const ModelEntry& e) {
            return e.version ? Numero(e.version->Peso, 0) : QString();
        });
        add("Peso");
    }
    void prezzi()
    {
        const TReportPrezzi& p = f_.In().Prezzi;
        // Each price row appears only when its box is ticked. Multiplier and discount share the
        // ScontoMolt band, and the multiplier wins when both are ticked.
        if (p.CheckListino) {
            f_.Step();
            label("PrListino", "Prezzo Listino");
            perColumn(QStringLiteral("PL"), [this](const ModelEntry& e) { return f_.PrezzoListino(e.version); });
            // FitTexts lowers the font size of any cell whose text would not fit its width on
            // screen or in the PDF, down to size 1. A null band from a missing template band is
            // ignored.
            ReportFrame::FitTexts(f_.Add(QStringLiteral("PrListino")));
        }
        if (p.CheckMoltiplica) {
            f_.Step();
            label("ScontoMolt", "Moltiplicatore");
            fixed("PercX", QStringLiteral("x"));
            // Formatted once and shown in every column, so a multiplier of 0.85 prints with three
            // decimals in each. The reference capture is valid because perColumn runs before this
            // scope ends.
            const QString m = Numero(p.Moltip, 3);
            perColumn(QStringLiteral("SM"), [&m](const ModelEntry&) { return m; });
            add("ScontoMolt");
        } else if (p.CheckSconto) {
            label("ScontoMolt", "Sconto");
            fixed("PercX", QStringLiteral("%"));
            const QString d = f_.DiscountText();
            perColumn(QStringLiteral("SM"), [&d](const ModelEntry&) { return d; });
            add("ScontoMolt");
        }
        if (p.CheckNetto) {
            f_.Step();
            label("PrNetto", "Prezzo Netto");
            // Net price compounds the discounts on the list price times the exchange rate. A list
            // price of 100 with discounts of 10 and 5 gives 100·90·95·100/10⁶ = 85.5.
            perColumn(QStringLiteral("PN"), [this](const ModelEntry& e) { return f_.PrezzoNetto(e.version); });
            ReportFrame::FitTexts(f_.Add(QStringLiteral("PrNetto")));
        }
    }
    // The cooling or heating heading with its air, and the water entering
    // at the calculation speed r.
    void testata(bool cooling, int r)
    {
        // Member pointer to the per-speed array of the chosen mode, indexed by r below.
        const auto tIng = cooling ? &fancoil::TIngFreddo : &fancoil::TIngCaldo;
        if (cooling) {
            label("Raffreddamento", "Raffreddamento");
            add("Raffreddamento");
            label("FTABS", "Temperatura aria B.S.");
            fixed("grC", QStringLiteral("°C"));
            // Air conditions come from the global state, so every column repeats the same value.
            perColumn(QStringLiteral("FTABS"), [](const ModelEntry&) { return Numero(Stato.TBSFreddo, 1); });
            add("FTABS");
            label("FTABU", "Temperatura aria B.U.");
            perColumn(QStringLiteral("FTABU"), [](const ModelEntry&) { return Numero(Stato.TBUFreddo, 1); });
            add("FTABU");
            label("FUR", "Umidità relativa");
            perColumn(QStringLiteral("FUR"), [](const ModelEntry&) { return Numero(Stato.URFreddo, 1); });
            add("FUR");
        } else {
            label("Riscaldamento", "Riscaldamento");
            add("Riscaldamento");
            label("CTABS", "Temperatura aria B.S.");
            fixed("grC", QStringLiteral("°C"));
            perColumn(QStringLiteral("CTABS"), [](const ModelEntry&) { return Numero(Stato.TempAriaCaldo, 1); });
            add("CTABS");
        }
        label(cooling ? "FTIA" : "CTIA", "Temp.ingresso acqua");
        perColumn(QLatin1String(cooling ? "FTIA" : "CTIA"),
                  [&](const ModelEntry& e) { return f_.Valore(nonCalcolato(e, cooling, r), (*e.model.*tIng)[r], 1); });
        add(cooling ? "FTIA" : "CTIA");
    }
    // Water flow and pressure drop at the calculation speed r.
    void acqua(bool cooling, int r)
    {
        const auto portata = cooling ? &fancoil::PortataFreddo : &fancoil::PortataCaldo;
        const auto perdita = cooling ? &fancoil::PerditaFreddo : &fancoil::PerditaCaldo;
        label(cooling ? "PortAcquaF" : "PortAcquaC", "Portata acqua");
        label("LitriOra", "l/h");
        perColumn(QLatin1String(cooling ? "PAF" : "PAC"),
                  [&](const ModelEntry& e) { return f_.Valore(nonCalcolato(e, cooling, r), (*e.model.*portata)[r], 0); });
        // The band names differ from the variable prefixes (PAF against PortAcquaFreddo), so both
        // must match the template.
        add(cooling ? "PortAcquaFreddo" : "PortAcquaCaldo");
        f_.Step();
        label(cooling ? "PDCAcquaF" : "PDCAcquaC", "Perdita di carico acqua");
        label("kPa", "kPa");
        perColumn(QLatin1String(cooling ? "PDCF" : "PDCC"),
                  [&](const ModelEntry& e) { return f_.Valore(nonCalcolato(e, cooling, r), (*e.model.*perdita)[r], 1); });
        add(cooling ? "PDCAcquaFreddo" : "PDCAcquaCaldo");
    }
    static bool nonCalcolato(const ModelEntry& e, bool cooling, int s)
    {
        // Per-speed flag, indexed by the same speed as the value it guards.
        return cooling ? e.model->NonCalcolatoFreddo[s] : e.model->NonCalcolatoCaldo[s];
    }
    // The general heading with glycol and altitude.
    void generali()
    {
        label("Generali", "Caratteristiche generali");
        add("DatiGenerali");
        f_.Step();
        label("GLIC", "Glicole in peso");
        perColumn(QStringLiteral("GLIC"), [](const ModelEntry&) { return Numero(Stato.Glicoperc, 1); });
        add("GLIC");
        label("ALT", "Altitudine");
        label("m", "m");
        perColumn(QStringLiteral("ALT"), [](const ModelEntry&) { return Numero(Stato.Altitud, 1); });
        add("ALT");
    }
    // Power input and current at the top speed, then the version and prices.
    void coda()
    {
        label("AssEle", "Assorbimento elettrico");
        // Index 3 is the top speed whatever the calculation speed is.
        perColumn(QStringLiteral("W"), [](const ModelEntry& e) { return Numero(e.model->AssElettr[3], 0); });
        add("AssEle");
        f_.Step();
        label("CorrAss", "Corrente assorbita");
        perColumn(QStringLiteral("A"), [](const ModelEntry& e) { return Numero(e.model->CorrAss[3], 2); });
        add("CorrAss");
        f_.Step();
        // Version dimensions and prices close every page, after the electrical rows.
        versioni();
        prezzi();
    }
    // Marks the clamped static pressures of speed s in band b: column n in
    // cell n + offset.
    void marcaPressioni(TARBand* b, int s, int offset)
    {
        // With no band there is nothing to mark.
        if (!b)
            return;
        for (int i = f_.First(); i <= f_.Last(); ++i) {
            bool clamped = false;
            // PressioneStatica clamps the requested available pressure to the model's range
            // PSA[s][1]..PSA[s][8] and flags the clamping. A request of 80 Pa on a model ranging
            // 10 to 60 prints 60, and that cell turns bold.
            ReportFrame::PressioneStatica(*f_.Models()[size_t(i)].model, s, clamped);
            // The offset skips the band's leading cells: with offset 1, the first model of the
            // page is cell 2.
            if (clamped)
                if (TARCell* c = b->GetCell(i - f_.First() + 1 + offset))
                    c->SetFontStyle(c->FontStyle() | fsBold);
        }
    }

    ReportFrame& f_;
};

// Whole numbers of the value columns.
QString n0(double v) { return Numero(v, 0); }

// Builds one page for the models from First to Last, showing every row at the single calculation
// speed. Run calls it once per page after the headings.
void paginaUnaVelocita(ReportFrame& f)
{
    TableReport t(f);
    // Calculation speed from the global state. It is used unclamped as an index into the per-speed
    // arrays below; only the printed speed name is bounded.
    const int r = Stato.VeloCalcolo;
    f.Step();
    t.rigaSerie();
    f.Step();
    t.modelli();
    t.label("Velocita", "Velocità");
    f.Set(QStringLiteral("Velcalcolo"), f.Msg(kVelocita[qBound(1, r, 3)]));
    t.add("Velocita");
    f.Step();

    // Cooling rows need ModoCalcolo other than 1, and heating rows other than 0. A TipoCalcolo of
    // 'A' drops both.
    if (ReportFrame::Freddo()) {
        auto nc = [r](const ModelEntry& e) { return e.model->NonCalcolatoFreddo[r]; };
        t.testata(true, r);
        f.Step();
        t.label("FTUA", "Temp.uscita acqua");
        // The prefix FTUA3 yields FTUA31 to FTUA39, the same variables the three-speed page fills
        // for its MAX row. The trailing 3 and 1 on the output rows distinguish watts from kcal/h.
        t.perColumn(QStringLiteral("FTUA3"), [&](const ModelEntry& e) { return f.Valore(nc(e), e.model->TUscFreddo[r], 1); });
        t.add("TUAFreddo");
        f.Step();
        t.acqua(true, r);
        f.Step();
        t.label("RFTOT", "Resa frigorifera totale");
        t.fixed("W", QStringLiteral("W"));
        t.label("Frig./h", "Frig./h");
        t.perColumn(QStringLiteral("RFTOT3"), [&](const ModelEntry& e) { return f.Valore(nc(e), e.model->ResaTotW[r], 0); });
        t.perColumn(QStringLiteral("RFTOT1"), [&](const ModelEntry& e) { return f.Valore(nc(e), e.model->ResaTotKcal[r], 0); });
        t.add("RFTOT");
        f.Step();
        t.label("RFSEN", "Resa frigorifera sensibile");
        t.fixed("W", QStringLiteral("W"));
        t.perColumn(QStringLiteral("RFSEN3"), [&](const ModelEntry& e) { return f.Valore(nc(e), e.model->ResaSensW[r], 0); });
        t.perColumn(QStringLiteral("RFSEN1"), [&](const ModelEntry& e) { return f.Valore(nc(e), e.model->ResaSensKcal[r], 0); });
        t.add("RFSEN");
        f.Step();
    }
    // The Steps outside the mode blocks run whichever modes are shown.
    f.Step();

    if (ReportFrame::Caldo()) {
        auto nc = [r](const ModelEntry& e) { return e.model->NonCalcolatoCaldo[r]; };
        t.testata(false, r);
        f.Step();
        t.label("CTUA", "Temp.uscita acqua");
        t.fixed("grC", QStringLiteral("°C"));
        t.perColumn(QStringLiteral("CTUA3"), [&](const ModelEntry& e) { return f.Valore(nc(e), e.model->TUscCaldo[r], 1); });
        t.add("TUACaldo");
        f.Step();
        t.acqua(false, r);
        f.Step();
        t.label("RT", "Resa termica");
        t.fixed("W", QStringLiteral("W"));
        t.perColumn(QStringLiteral("RT3"), [&](const ModelEntry& e) { return f.Valore(nc(e), e.model->ResaCaldoW[r], 0); });
        t.perColumn(QStringLiteral("RT1"), [&](const ModelEntry& e) { return f.Valore(nc(e), e.model->ResaCaldoKcal[r], 0); });
        t.add("RT");
    }
    f.Step();

    t.generali();
    f.Step();
    t.label("PARIA", "Portata aria");
    t.fixed("mch", QStringLiteral("m³/h"));
    t.perColumn(QStringLiteral("PARIA3"), [r](const ModelEntry& e) { return n0(e.model->PortataAriaEff[r]); });
    t.add("PAria");
    f.Step();
    t.label("PSDisp", "Pressione statica");
    t.label("Pa", "Pa");
    t.perColumn(QStringLiteral("PS"), [r](const ModelEntry& e) {
        bool clamped = false;
        // The clamping flag is not needed here: the bold marking is done after the band exists.
        return n0(ReportFrame::PressioneStatica(*e.model, r, clamped));
    });
    t.add("PSDisp");
    {
        TARRep* rep = f.Rep().Rep();
        // Must come right after add("PSDisp"), because it marks the last band of the report built
        // so far.
        t.marcaPressioni(rep->GetBand(rep->BandCount() - 1), r, 1);
    }
    f.Step();
    t.label("PSON", "Livelli sonori");
    t.label("dba", "dB(A)");
    t.perColumn(QStringLiteral("PSON3"), [r](const ModelEntry& e) { return n0(e.model->LivSondBA[r]); });
    t.perColumn(QStringLiteral("PSON2"), [r](const ModelEntry& e) { return n0(e.model->LivSonNC[r]); });
    t.perColumn(QStringLiteral("PSON1"), [r](const ModelEntry& e) { return n0(e.model->LivSonNR[r]); });
    t.add("PSonora");
    f.Step();
    t.coda();
}

// Same page layout as the one-speed page, but the outlet temperature, output, pressure, air flow
// and sound rows get one row per speed. Entering water, flow and pressure drop stay at the
// calculation speed.
void paginaTreVelocita(ReportFrame& f)
{
    TableReport t(f);
    const int r = Stato.VeloCalcolo;
    f.Step();
    t.rigaSerie();
    f.Step();
    t.modelli();
    f.Step();
    // name + s + n := value(model, s), for s = 3, 2, 1.
    auto perSpeed = [&t, &f](const QString& prefix, auto value) {
        for (int s = 3; s >= 1; --s)
            t.perColumn(f.NomiNumerati(prefix, 3)[s - 1], [&](const ModelEntry& e) { return value(e, s); });
    };

    if (ReportFrame::Freddo()) {
        auto nc = [](const ModelEntry& e, int s) { return e.model->NonCalcolatoFreddo[s]; };
        t.testata(true, r);
        f.Step();
        t.label("FTUA", "Temp.uscita acqua");
        t.speedLabels();
        perSpeed(QStringLiteral("FTUA"), [&](const ModelEntry& e, int s) { return f.Valore(nc(e, s), e.model->TUscFreddo[s], 1); });
        t.add("TUAFreddo");
        f.Step();
        // Flow and pressure drop are still shown only at the calculation speed r.
        t.acqua(true, r);
        f.Step();
        t.label("RFTOT", "Resa frigorifera totale");
        t.speedLabels();
        t.fixed("W", QStringLiteral("W"));
        perSpeed(QStringLiteral("RFTOT"), [&](const ModelEntry& e, int s) { return f.Valore(nc(e, s), e.model->ResaTotW[s], 0); });
        t.add("RFTOT");
        f.Step();
        t.label("RFSEN", "Resa frigorifera sensibile");
        t.speedLabels();
        t.fixed("W", QStringLiteral("W"));
        perSpeed(QStringLiteral("RFSEN"), [&](const ModelEntry& e, int s) { return f.Valore(nc(e, s), e.model->ResaSensW[s], 0); });
        t.add("RFSEN");
        f.Step();
    }
    f.Step();

    if (ReportFrame::Caldo()) {
        auto nc = [](const ModelEntry& e, int s) { return e.model->NonCalcolatoCaldo[s]; };
        t.testata(false, r);
        f.Step();
        t.label("CTUA", "Temp.uscita acqua");
        t.speedLabels();
        t.fixed("grC", QStringLiteral("°C"));
        perSpeed(QStringLiteral("CTUA"), [&](const ModelEntry& e, int s) { return f.Valore(nc(e, s), e.model->TUscCaldo[s], 1); });
        t.add("TUACaldo");
        f.Step();
        t.acqua(false, r);
        f.Step();
        t.label("RT", "Resa termica");
        t.speedLabels();
        t.fixed("W", QStringLiteral("W"));
        perSpeed(QStringLiteral("RT"), [&](const ModelEntry& e, int s) { return f.Valore(nc(e, s), e.model->ResaCaldoW[s], 0); });
        t.add("RT");
    }
    f.Step();

    t.generali();
    f.Step();
    t.label("PSDisp", "Pressione statica");
    t.speedLabels();
    t.label("Pa", "Pa");
    perSpeed(QStringLiteral("PS"), [](const ModelEntry& e, int s) {
        bool clamped = false;
        return n0(ReportFrame::PressioneStatica(*e.model, s, clamped));
    });
    t.add("PSDisp");
    {
        // The three bands are MAX, MED, MIN: speed s is band count - s.
        TARRep* rep = f.Rep().Rep();
        // Speed 1 marks the last band and speed 3 the third from last, each with offset 2.
        for (int s = 1; s <= 3; ++s)
            t.marcaPressioni(rep->GetBand(rep->BandCount() - s), s, 2);
    }
    f.Step();
    t.label("PARIA", "Portata aria");
    t.speedLabels();
    t.fixed("mch", QStringLiteral("m³/h"));
    perSpeed(QStringLiteral("PARIA"), [](const ModelEntry& e, int s) { return n0(e.model->PortataAriaEff[s]); });
    t.add("PAria");
    f.Step();
    t.label("PSON", "Livelli sonori");
    t.speedLabels();
    t.label("dba", "dB(A)");
    perSpeed(QStringLiteral("PSON"), [](const ModelEntry& e, int s) { return n0(e.model->LivSondBA[s]); });
    t.add("PSonora");
    f.Step();
    t.coda();
}

} // namespace

// One-speed report from template kind 1, nine models per page: 20 ticked models give pages of
// models 0–8, 9–17 and 18–19. The result is false whenever Run refuses the report.
bool reportUnaVelocita(const TReportInputs& in, TFormPrew& form)
{
    ReportFrame f(in, form, templateReport(1), 9);
    return f.Run([&f] { paginaUnaVelocita(f); });
}

// Three-speed report from template kind 0, also nine columns per page.
bool reportTreVelocita(const TReportInputs& in, TFormPrew& form)
{
    ReportFrame f(in, form, templateReport(0), 9);
    return f.Run([&f] { paginaTreVelocita(f); });
}
