#include "Catalogo.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "Correzioni.h"
#include "Records.h"
#include "platform/Dataset.h"
#include "platform/MainWindowLink.h"
#include "platform/Numbers.h"

TListaMacchine ListaMacchine;
TListaVersioni ListaVersioni;

const std::vector<vers*>& VersioniDi(const QString& model)
{
    static QHash<QString, std::vector<vers*>> perModello;
    static quint64 indicizzata = ~quint64(0);
    if (indicizzata != ListaVersioni.Version()) {
        perModello.clear();
        for (int i = 0; i < ListaVersioni.Count(); ++i)
            perModello[ListaVersioni.Strings(i)].push_back(ListaVersioni.Objects(i));
        indicizzata = ListaVersioni.Version();
    }
    static const std::vector<vers*> none;
    const auto it = perModello.constFind(model);
    return it == perModello.constEnd() ? none : it.value();
}

namespace {

// Positions in cdsMacchine.
enum : int {
    fTipo = 0,
    fDescr = 1,
    fImpianto = 2,
    fModello = 3,
    fAssElettr = 4,
    fCorrAss = 5,
    fPDCNomRisc = 7,
    fPDCNomRaffr = 9,
    fVelocita = 10,
    fPortAria = 11,
    fCoeffResaTerm = 13,
    fCoeffResaFrigTot = 14,
    fCoeffResaFrigSens = 15,
    fLivSondBA = 16,
    fLivSonNC = 17,
    fLivSonNR = 18,
    fPosizione = 19,
    fCalcolo = 20,
    fQA1 = 21, // QAj at 21 + 2 (j - 1), PSAj right after it
    fN = 37,
    fM = 38,
    fP = 39,
};

QString trimmedField(TDataset& ds, int i) { return ds.Fields(i).AsString().trimmed(); }

// Speed records of the model: the first character of Calcolo as an integer
// (a non-digit raises the conversion error), the unit type the second.
int numVelocita(const QString& calcolo) { return fc::StrToInt(calcolo.left(1)); }
QChar tipoCalcolo(const QString& calcolo) { return calcolo.size() > 1 ? calcolo[1] : QChar(); }

// One or three speed records, then the unit type; the field's width may
// leave blanks after them.
bool calcoloValido(const QString& calcolo)
{
    return calcolo.size() >= 2 && (calcolo[0] == u'1' || calcolo[0] == u'3')
        && QStringLiteral("AFCT").contains(calcolo[1]) && calcolo.mid(2).trimmed().isEmpty();
}

// A number field's text as the catalogue holds it, for the messages.
QString testo(const TDataset& ds, int row, int i) { return ds.StringAt(row, i); }

// The bounds of the numbers the rating and the reports use. The rating
// divides by the nominal air flow, interpolates over the fan curve, takes
// the flow ratio to the powers n, m, p, multiplies by the coefficients and
// divides the water flow by the coil flow coefficient; each bound is far
// beyond any fan coil, and within them every result is finite and prints
// as a number. A sound level is one that air can carry (194 dB is the
// loudest undistorted sound).
constexpr double kMaxPortata = 1000000;   // m3/h
constexpr double kMaxPressione = 100000;  // Pa
constexpr double kMinCoeff = 0.001, kMaxCoeff = 1000000;
constexpr double kMaxEsponente = 100;
constexpr double kMinKv = 0.01, kMaxKv = 100000;
constexpr double kMaxSuono = 194;
constexpr double kMaxAssorbimento = 1000000; // W
constexpr double kMaxCorrente = 10000;       // A
// The largest air-flow factor: QA1 / PortAria to a power of the record.
constexpr double kMaxFattore = 1e100;

// The bounds of what a version prints: sizes in mm, weight in kg, the list
// price (kMaxPrezzoListino, in the catalogue's currency), and the factor
// that scales the pressures the model list shows. Real versions stay far below each (the
// factor is 0 or 1); within them every value prints whole in its column.
constexpr double kMaxFattorePressione = 100;
constexpr double kMaxDimensione = 100000; // mm
constexpr double kMaxPeso = 100000;       // kg

// A bound or ratio in a message, in the general format ("1E100") with the
// decimal separator the value beside it is written with.
QString numero(double v) { return fc::FloatToStr(v); }

// The models' columns a unit type rates with: coefficients, exponents and
// coil flow coefficients, by position, with the sides that use them.
struct DiBatteria {
    int field;
    bool freddo; // else caldo
    const char* cosa;
    double lo, hi;
};
const DiBatteria kDiBatteria[] = {
    {fCoeffResaTerm, false, "a capacity coefficient", kMinCoeff, kMaxCoeff},
    {fCoeffResaFrigTot, true, "a capacity coefficient", kMinCoeff, kMaxCoeff},
    {fCoeffResaFrigSens, true, "a capacity coefficient", kMinCoeff, kMaxCoeff},
    {fN, true, "an exponent of the air-flow factor", 0, kMaxEsponente},
    {fM, true, "an exponent of the air-flow factor", 0, kMaxEsponente},
    {fP, false, "an exponent of the air-flow factor", 0, kMaxEsponente},
    {fPDCNomRisc, false, "a coil flow coefficient", kMinKv, kMaxKv},
    {fPDCNomRaffr, true, "a coil flow coefficient", kMinKv, kMaxKv},
};

// What the rating and the reports make of a model record's numbers, by the
// record's own unit type (its Calcolo is known to be valid). What a unit
// type does not use may be 0. Exponents are above 0, the other bounds
// inclusive.
void controllaValoriModello(const TDataset& ds, int row, QChar tipo)
{
    const bool raffredda = tipo == u'F' || tipo == u'T';
    const bool riscalda = tipo == u'C' || tipo == u'T';
    auto valore = [&](int i) { return ds.NumberAt(row, i); };
    auto fuori = [&](int i, const QString& what) { ds.RaiseFieldErrorAt(row, i, QStringLiteral("'%1' is not %2").arg(testo(ds, row, i), what)); };
    auto entro = [&](int i, double lo, double hi, const char* cosa, const char* unita) {
        const double v = valore(i);
        if (!(v >= lo && v <= hi))
            fuori(i, QStringLiteral("%1 (%2%3 to %4)").arg(QLatin1String(cosa), QLatin1String(unita), numero(lo), numero(hi)));
    };

    entro(fAssElettr, 0, kMaxAssorbimento, "an electrical input", "W, ");
    entro(fCorrAss, 0, kMaxCorrente, "a current", "A, ");
    // The nominal flow divides; the curve's first point caps the flow.
    entro(fPortAria, 1, kMaxPortata, "an air flow", "m3/h, ");
    for (int j = 1; j <= 8; ++j) {
        const int qa = fQA1 + 2 * (j - 1), psa = qa + 1;
        // A curve may end at its shut-off point, with no air.
        entro(qa, j == 1 ? 1 : 0, kMaxPortata, "an air flow", "m3/h, ");
        entro(psa, 0, kMaxPressione, "a static pressure", "Pa, ");
        if (j > 1 && valore(psa) < valore(psa - 2))
            ds.RaiseFieldErrorAt(row, psa,
                                 QStringLiteral("'%1' is below PSA%2 ('%3'): the fan curve's pressures cannot fall "
                                                "from one point to the next")
                                     .arg(testo(ds, row, psa))
                                     .arg(j - 1)
                                     .arg(testo(ds, row, psa - 2)));
    }
    // Below the first pressure the first segment extrapolates (down to a
    // free outlet's 0 Pa): a flow that rises there too steeply would fall
    // below 0, which no fan gives and no power of the ratio takes.
    const double psa1 = valore(fQA1 + 1), psa2 = valore(fQA1 + 3);
    const double qa1 = valore(fQA1), qa2 = valore(fQA1 + 2);
    if (psa1 > 0 && psa2 > psa1 && qa1 - (0 - psa1) * (qa1 - qa2) / (psa2 - psa1) < 0)
        ds.RaiseFieldErrorAt(row, fQA1 + 2,
                             QStringLiteral("'%1' rises from QA1 ('%2') so steeply that the fan curve, extended "
                                            "below PSA1 to 0 Pa, gives an air flow below 0")
                                 .arg(testo(ds, row, fQA1 + 2), testo(ds, row, fQA1)));

    const double rapporto = qa1 / valore(fPortAria);
    // The power is taken only where its logarithm comes near the bound.
    const double logRapporto = rapporto > 1 ? std::log(rapporto) : 0;
    const double logMax = std::log(kMaxFattore) * 0.99;
    for (const DiBatteria& b : kDiBatteria) {
        const double v = valore(b.field);
        const bool usato = b.freddo ? raffredda : riscalda;
        const bool esponente = b.lo == 0;
        const bool dentro = (esponente ? v > 0 : v >= b.lo) && v <= b.hi;
        if (dentro) {
            if (esponente && usato && v * logRapporto > logMax && std::pow(rapporto, v) > kMaxFattore)
                ds.RaiseFieldErrorAt(row, b.field,
                                     QStringLiteral("'%1' takes the air-flow ratio QA1 / PortAria (%2) above %3")
                                         .arg(testo(ds, row, b.field), numero(rapporto), numero(kMaxFattore)));
            continue;
        }
        if (!usato && v == 0)
            continue;
        const QString range = esponente ? QStringLiteral("above 0, at most %1").arg(numero(b.hi))
                                        : QStringLiteral("%1 to %2").arg(numero(b.lo), numero(b.hi));
        if (usato)
            fuori(b.field, QStringLiteral("%1 of a unit that %2 (%3)")
                               .arg(QLatin1String(b.cosa), QLatin1String(b.freddo ? "cools" : "heats"), range));
        else
            fuori(b.field, QStringLiteral("%1 (0, or %2)").arg(QLatin1String(b.cosa), range));
    }
    for (int i : {fLivSondBA, fLivSonNC, fLivSonNR})
        entro(i, 0, kMaxSuono, "a sound level", i == fLivSondBA ? "dB(A), " : i == fLivSonNC ? "NC, " : "NR, ");
}

// A version's numbers scale pressures and are printed as sizes, weights
// and prices: none is below 0 or beyond its bound. Its texts are shown
// whole, in the window and in the reports' cells laid out for them, up to
// their fields' lengths.
// lunghezze: each distinct text's length once trimmed (a missing text's is 0).
void controllaValoriVersione(const TDataset& ds, int row, const std::vector<qsizetype>& lunghezze)
{
    for (int i = 0; i < 3; ++i) {
        const int size = ds.Definition().Fields[size_t(i)].Size;
        const qsizetype n = lunghezze[ds.TextAt(row, i)];
        if (n > size)
            ds.RaiseFieldErrorAt(row, i, QStringLiteral("a text of %1 characters, more than the %2 the field holds")
                                             .arg(n)
                                             .arg(size));
    }
    struct Numero {
        const char* cosa;
        const char* unita;
        double hi;
    };
    static const Numero numeri[9] = {{},
                                     {},
                                     {},
                                     {"a pressure factor", "", kMaxFattorePressione},
                                     {"a length", "mm, ", kMaxDimensione},
                                     {"a width", "mm, ", kMaxDimensione},
                                     {"a thickness", "mm, ", kMaxDimensione},
                                     {"a weight", "kg, ", kMaxPeso},
                                     {"a price", "", kMaxPrezzoListino}};
    for (int i = 3; i < 9; ++i) {
        const double v = ds.NumberAt(row, i);
        if (!(v >= 0 && v <= numeri[i].hi))
            ds.RaiseFieldErrorAt(row, i,
                                 QStringLiteral("'%1' is not %2 (%3%4 to %5)")
                                     .arg(testo(ds, row, i), QLatin1String(numeri[i].cosa),
                                          QLatin1String(numeri[i].unita), numero(0), numero(numeri[i].hi)));
    }
}

// The speed a Velocita text gives, as the loader reads it.
int velocitaDi(const QString& velocita)
{
    QString vel = velocita.trimmed();
    if (vel.size() != 3)
        return 3;
    vel = vel.toUpper();
    return vel == QLatin1String("MIN") ? 1 : vel == QLatin1String("MED") ? 2 : 3;
}

const char* const kNomiVelocita[4] = {nullptr, "MIN", "MED", "MAX"};

// What the checks need of a text column, worked out once per distinct text
// instead of once per record.
template <class T, class F>
std::vector<T> perTesto(const TDataset& ds, F f)
{
    std::vector<T> out(ds.TextCount());
    for (std::uint32_t t = 0; t < ds.TextCount(); ++t)
        out[t] = f(ds.Text(t));
    return out;
}

// A name as the loader compares names: trimmed, ignoring case. Names that
// compare equal get the same number.
std::vector<std::uint32_t> nomiPiegati(const TDataset& ds)
{
    QHash<QString, std::uint32_t> numeri;
    return perTesto<std::uint32_t>(ds, [&](const QString& t) {
        QString folded = t.trimmed();
        // Most names are ASCII, whose folding is lower case.
        bool ascii = true;
        for (QChar& c : folded) {
            if (c.unicode() >= 0x80) {
                ascii = false;
                break;
            }
            if (c.unicode() >= 'A' && c.unicode() <= 'Z')
                c = QChar(c.unicode() + ('a' - 'A'));
        }
        if (!ascii)
            folded = t.trimmed().toCaseFolded();
        return numeri.insert(folded, numeri.value(folded, std::uint32_t(numeri.size()))).value();
    });
}

// The models as the loader builds them: each model's block (the first
// records of its name, as many as its Calcolo gives it speeds) holds each
// of its speeds once, so that no speed the rating computes stays empty;
// and no two records anywhere share model, speed and position.
void controllaModelli(const TDataset& ds, const std::vector<std::uint32_t>& nome, const std::vector<int>& speed,
                      const std::vector<int>& numero)
{
    const int rows = ds.Rows();
    auto nomeDi = [&](int r) { return nome[ds.TextAt(r, fModello)]; };
    auto velocitaAt = [&](int r) { return speed[ds.TextAt(r, fVelocita)]; };
    auto nomeTesto = [&](int r) { return ds.Text(ds.TextAt(r, fModello)).trimmed(); };
    {
        // Folded model, speed and position -> row.
        std::unordered_map<std::uint64_t, int> chiavi;
        chiavi.reserve(size_t(rows));
        for (int r = 0; r < rows; ++r) {
            const int s = velocitaAt(r);
            const auto posizione = std::uint32_t(std::int32_t(ds.NumberAt(r, fPosizione)));
            const std::uint64_t key = (std::uint64_t(nomeDi(r)) << 34) | (std::uint64_t(s) << 32) | posizione;
            const auto [it, nuovo] = chiavi.emplace(key, r);
            if (!nuovo)
                ds.RaiseError(QStringLiteral("records %1 and %2: model \"%3\", speed \"%4\" and position %5 twice")
                                  .arg(ds.RecordNumberAt(it->second))
                                  .arg(ds.RecordNumberAt(r))
                                  .arg(nomeTesto(r), QLatin1String(kNomiVelocita[s]), testo(ds, r, fPosizione)));
        }
    }

    std::vector<bool> caricati;
    int r = 0;
    while (r < rows) {
        const std::uint32_t name = nomeDi(r);
        if (name >= caricati.size())
            caricati.resize(std::max<size_t>(name + 1, 2 * caricati.size()));
        if (caricati[name]) {
            ++r;
            continue;
        }
        caricati[name] = true;
        const int primo = r;
        const int n = numero[ds.TextAt(r, fCalcolo)];
        bool presente[4] = {false, false, false, false};
        for (int k = 0; k < n && r < rows && nomeDi(r) == name; ++k, ++r)
            presente[velocitaAt(r)] = true;
        for (int s = 4 - n; s <= 3; ++s)
            if (!presente[s])
                ds.RaiseError(QStringLiteral("record %1, model \"%2\": no record of the speed %3, though its Calcolo "
                                             "\"%4\" gives it %5")
                                  .arg(ds.RecordNumberAt(primo))
                                  .arg(nomeTesto(primo), QLatin1String(kNomiVelocita[s]),
                                       ds.Text(ds.TextAt(primo, fCalcolo)).trimmed(),
                                       n == 1 ? QStringLiteral("one speed") : QStringLiteral("three speeds")));
    }
}

// Every record of the table, whatever the filter, read in place: numbers
// where the catalogue has numbers, values the rating can use and, in the
// models, a Calcolo the engine knows and each model's speeds once. Each
// record is told as it comes in index order, its fields in order.
void controllaTabella(const TDataset& ds, bool macchine)
{
    std::vector<int> nullable;
    for (int i = 0; i < ds.FieldCount(); ++i)
        if (ds.Definition().Fields[size_t(i)].Type != TFieldType::String && ds.HasNull(i))
            nullable.push_back(i);
    std::vector<QChar> tipo; // by Calcolo text: the unit type, or 0 for a code the engine does not know
    std::vector<qsizetype> lunghezze;
    if (macchine)
        tipo = perTesto<QChar>(ds, [](const QString& c) { return calcoloValido(c) ? c[1] : QChar(); });
    else
        lunghezze = perTesto<qsizetype>(ds, [](const QString& c) { return c.trimmed().size(); });
    for (int r = 0; r < ds.Rows(); ++r) {
        for (int i : nullable)
            if (ds.NullAt(r, i))
                ds.RaiseFieldErrorAt(r, i, QStringLiteral("no value, expected a number"));
        if (macchine) {
            const QChar t = tipo[ds.TextAt(r, fCalcolo)];
            if (t.isNull())
                ds.RaiseFieldErrorAt(r, fCalcolo,
                                     QStringLiteral("'%1' is not a unit code (\"1\" or \"3\", then A, F, C or T)")
                                         .arg(testo(ds, r, fCalcolo)));
            controllaValoriModello(ds, r, t);
        } else {
            controllaValoriVersione(ds, r, lunghezze);
        }
    }
    if (macchine)
        controllaModelli(ds, nomiPiegati(ds), perTesto<int>(ds, velocitaDi),
                         perTesto<int>(ds, [](const QString& c) { return calcoloValido(c) ? numVelocita(c) : 0; }));
}

} // namespace

void controllaCatalogo(TDataset& macchine, TDataset& versioni)
{
    controllaTabella(versioni, false);
    controllaTabella(macchine, true);
    // As after a walk: each on its first record.
    versioni.First();
    macchine.First();
}

void caricaVersione(vers& v, TDataset& ds)
{
    v.Modello = trimmedField(ds, 0);
    v.CodiceVersione = trimmedField(ds, 1);
    v.DescrizioneVersione = trimmedField(ds, 2);
    v.FattorePressione = ds.Fields(3).AsInteger();
    v.Lunghezza = ds.Fields(4).AsInteger();
    v.Larghezza = ds.Fields(5).AsInteger();
    v.Spessore = ds.Fields(6).AsInteger();
    v.Peso = ds.Fields(7).AsFloat();
    v.PrezzoListino = ds.Fields(8).AsFloat();
}

void caricaVelocita(fancoil& f, int s, TDataset& ds)
{
    f.AssElettr[s] = ds.Fields(fAssElettr).AsInteger();
    f.CorrAss[s] = ds.Fields(fCorrAss).AsFloat();
    f.PortAria[s] = ds.Fields(fPortAria).AsInteger();
    f.CoeffResaTerm[s] = ds.Fields(fCoeffResaTerm).AsFloat();
    f.CoeffResaFrigTot[s] = ds.Fields(fCoeffResaFrigTot).AsFloat();
    f.CoeffResaFrigSens[s] = ds.Fields(fCoeffResaFrigSens).AsFloat();
    f.LivSondBA[s] = ds.Fields(fLivSondBA).AsFloat();
    f.LivSonNC[s] = ds.Fields(fLivSonNC).AsFloat();
    f.LivSonNR[s] = ds.Fields(fLivSonNR).AsFloat();
    for (int j = 1; j <= 8; ++j) {
        f.QA[s][j] = ds.Fields(fQA1 + 2 * (j - 1)).AsInteger();
        f.PSA[s][j] = ds.Fields(fQA1 + 2 * (j - 1) + 1).AsFloat();
    }
}

void caricaMacchina(fancoil& f, TDataset& ds)
{
    const QString calcolo = ds.Fields(fCalcolo).AsString();
    f.NumVelocita = numVelocita(calcolo);
    f.TipoCalcolo = tipoCalcolo(calcolo);
    f.Tipo = trimmedField(ds, fTipo).left(20);
    f.Descr = trimmedField(ds, fDescr).left(100);
    // The field is 24 wide; a 16-character cut would print "Solo ventilazion".
    f.Impianto = trimmedField(ds, fImpianto).left(24);
    // The whole name, as the registry keys it: a cut would rate, price and
    // report one model under another's name.
    f.Modello = trimmedField(ds, fModello).left(24);
    f.selezionato = false;
    f.PDCNomRisc = ds.Fields(fPDCNomRisc).AsFloat();
    f.PDCNomRaffr = ds.Fields(fPDCNomRaffr).AsFloat();
    f.n = ds.Fields(fN).AsFloat();
    f.m = ds.Fields(fM).AsFloat();
    f.p = ds.Fields(fP).AsFloat();
    // The model's speed records follow one another. Reading stops early at
    // the end of the data or at another model's record, so that a model with
    // fewer records than its Calcolo claims cannot take its neighbour's.
    const QString name = trimmedField(ds, fModello);
    for (int k = 0; k < f.NumVelocita && !ds.Eof(); ++k) {
        if (trimmedField(ds, fModello).compare(name, Qt::CaseInsensitive) != 0)
            break;
        const QString vel = trimmedField(ds, fVelocita).toUpper();
        const int s = vel == QLatin1String("MIN") ? 1 : vel == QLatin1String("MED") ? 2 : 3;
        caricaVelocita(f, s, ds);
        ds.Next();
    }
}

namespace {

// The last complete load of ListaMacchine: from which opening of which
// dataset, and the list's version right after it.
struct CaricamentoModelli {
    const TDataset* ds = nullptr;
    std::uint64_t serial = 0;
    quint64 version = 0;
} ultimoCaricamento;

// The model as the loader leaves it: its catalogue values stay, what a run
// writes into it goes back to where a new model starts.
void comeCaricato(fancoil& m)
{
    static const fancoil nuovo;
    m.selezionato = nuovo.selezionato;
    for (PerSpeed fancoil::*f :
         {&fancoil::PortataAriaEff, &fancoil::TIngFreddo, &fancoil::TUscFreddo, &fancoil::PortataFreddo,
          &fancoil::PerditaFreddo, &fancoil::ResaTotKcal, &fancoil::ResaTotW, &fancoil::ResaSensKcal,
          &fancoil::ResaSensW, &fancoil::TIngCaldo, &fancoil::TUscCaldo, &fancoil::PortataCaldo,
          &fancoil::PerditaCaldo, &fancoil::ResaCaldoKcal, &fancoil::ResaCaldoW, &fancoil::FattoreSens,
          &fancoil::FattoreTot, &fancoil::FattoreCaldo})
        m.*f = nuovo.*f;
    m.NonCalcolatoFreddo = nuovo.NonCalcolatoFreddo;
    m.NonCalcolatoCaldo = nuovo.NonCalcolatoCaldo;
    // No fan-curve evaluation of before is taken up again, as for a new model.
    m.curvaRicordata.dimentica();
}

} // namespace

void caricaMacchine()
{
    IMainWindowLink& w = fc::MainWindow();
    TDataset& ds = w.cdsMacchine();
    const QString code = w.VersionText().trimmed();
    // The models do not depend on the version: while the records they were
    // read from are those of the last load and the list is as that load
    // left it, the same models come out of a new walk, in the same order.
    const bool stessiRecord = ds.LoadSerial() != 0 && ultimoCaricamento.ds == &ds &&
                              ultimoCaricamento.serial == ds.LoadSerial() &&
                              ultimoCaricamento.version == ListaMacchine.Version();
    if (!stessiRecord)
        ListaMacchine.Clear();

    // Under the family filter the first record stands for the whole family.
    ds.First();
    if (!ds.Eof()) {
        const QString calcolo = ds.Fields(fCalcolo).AsString();
        Stato.TipoCalcolo = tipoCalcolo(calcolo);
        Stato.NumVelocita = numVelocita(calcolo);
        w.abilita(Stato.TipoCalcolo, Stato.NumVelocita);
    }

    if (stessiRecord) {
        for (int i = 0; i < ListaMacchine.Count(); ++i)
            comeCaricato(*ListaMacchine.Objects(i));
        // The walk would take every version with the code of each model in
        // turn, keyed exactly as the model: the last one of the last such
        // model wins.
        const vers* scelta = nullptr;
        int ultimo = -1;
        if (!code.isEmpty())
            for (int i = 0; i < ListaVersioni.Count(); ++i) {
                const vers* v = ListaVersioni.Objects(i);
                if (v->CodiceVersione != code)
                    continue;
                const QString& key = ListaVersioni.Strings(i);
                const int k = ListaMacchine.IndexOf(key);
                if (k >= ultimo && k >= 0 && ListaMacchine.Strings(k) == key) {
                    ultimo = k;
                    scelta = v;
                }
            }
        if (scelta) {
            Stato.FattorePressione = scelta->FattorePressione;
            w.SetVersionCaption(scelta->DescrizioneVersione);
            w.SetVersionLabelSize(230, 40);
        }
        // As after the walk: the filter on, on its first record.
        ds.SetFiltered(true);
        return;
    }

    // The versions with the chosen code, by model name in stored order.
    QHash<QString, std::vector<const vers*>> chosen;
    if (!code.isEmpty())
        for (int i = 0; i < ListaVersioni.Count(); ++i)
            if (ListaVersioni.Objects(i)->CodiceVersione == code)
                chosen[ListaVersioni.Strings(i)].push_back(ListaVersioni.Objects(i));

    ds.SetFiltered(false);
    ds.First();
    while (!ds.Eof()) {
        const QString name = trimmedField(ds, fModello);
        if (ListaMacchine.IndexOf(name) >= 0) {
            ds.Next();
            continue;
        }
        auto model = std::make_unique<fancoil>();
        // Every matching version in turn: the last one wins.
        for (const vers* v : chosen.value(name)) {
            Stato.FattorePressione = v->FattorePressione;
            w.SetVersionCaption(v->DescrizioneVersione);
            w.SetVersionLabelSize(230, 40);
        }
        // A Calcolo of "0" reads no record: the next round finds the name
        // listed and steps on.
        caricaMacchina(*model, ds);
        ListaMacchine.Add(name, std::move(model));
    }
    ds.SetFiltered(true);
    ultimoCaricamento = {&ds, ds.LoadSerial(), ListaMacchine.Version()};
}

TLimite LimiteIniziale(int pair)
{
    static const TLimite limits[10] = {
        {0, 120}, {0, 120}, {1, 119}, {-20, 50}, {-10, 25}, {-10, 25}, {1, 34}, {5, 40}, {5, 95}, {-2.3, 39.3},
    };
    if (pair < 1 || pair > 10)
        throw EListError::IndexOutOfBounds(pair);
    return limits[pair - 1];
}

void caricaDati()
{
    IMainWindowLink& w = fc::MainWindow();
    // Nothing is built from a catalogue the engine cannot use.
    controllaCatalogo(w.cdsMacchine(), w.cdsVersioni());
    caricaDatiControllati();
}

void caricaDatiControllati()
{
    IMainWindowLink& w = fc::MainWindow();
    TDataset& dv = w.cdsVersioni();
    ListaVersioni.Clear();
    dv.SetFiltered(false);
    dv.First();
    while (!dv.Eof()) {
        auto v = std::make_unique<vers>();
        caricaVersione(*v, dv);
        const QString key = trimmedField(dv, 0);
        ListaVersioni.Add(key, std::move(v));
        dv.Next();
    }

    caricaMacchine();

    // The parameter rows travel with the program.
    caricaTabelleParametri();

    for (int i = 1; i <= 10; ++i)
        Limiti[i] = LimiteIniziale(i);

    w.cdsMacchine().SetFiltered(true);
}
