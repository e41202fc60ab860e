// Page validation into Stato, the limits of the inputs, and the completion
// of the air and water triads while the user types.
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "ClientData.h"
#include "components/Lang.h"
#include "components/OvNumEdit.h"
#include "components/OvSuperSpin.h"
#include "engine/Correzioni.h"
#include "engine/Psicrometria.h"
#include "engine/Records.h"
#include "platform/CheckListBox.h"
#include "platform/ComboBox.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/Numbers.h"
#include "platform/PageControl.h"
#include "platform/RadioGroup.h"
#include "ui_TDodedaVO.h"

namespace {

enum Page { pOperazioni = 0, pParametri = 1, pRiscaldamento = 2, pCondizionamento = 3 };

bool entro(int which, double value) { return Limiti[which].Min <= value && value <= Limiti[which].Max; }

// A zero counts as not given, unless it is a value its pair allows (a wet
// bulb of 0 degC).
bool dato(int which, double value) { return value != 0 || entro(which, value); }

// The modes whose heating rating takes the inlet and outlet from the
// heating page: all but cooling only, and the two-pipe heating check, which
// takes the outlet from the cooling side's pressure drop.
bool caldoHaTemperature()
{
    switch (Stato.ModoCalcolo) {
    case 1:
    case 2:
    case 4:
        return true;
    case 3:
        return Stato.TipoImpianto == QLatin1String("4");
    default:
        return false;
    }
}

bool freddoHaTemperature()
{
    switch (Stato.ModoCalcolo) {
    case 0:
    case 2:
    case 3:
        return true;
    case 4:
        return Stato.TipoImpianto == QLatin1String("4");
    default:
        return false;
    }
}

// The side is rated from its own inlet and outlet temperatures, in any
// operation.
bool latoConTemperature(bool caldo)
{
    if (caldo)
        return Stato.DatiInRiscalda == 0 && caldoHaTemperature();
    return Stato.DatiInRaffredda == 0 && freddoHaTemperature();
}

const QString kIngresso = QStringLiteral("Errore Temperatura Ingresso Acqua");
const QString kUscita = QStringLiteral("Errore Temperatura Uscita Acqua");
const QString kDelta = QStringLiteral("Errore Delta Temperaure Acqua");
const QString kSecco = QStringLiteral("Errore Temperatura Bulbo Secco");
const QString kUmido = QStringLiteral("Errore Temperatura Bulbo Umido");
const QString kUmidita = QStringLiteral("Errore Umidità Relativa");
const QString kResaRichiesta = QStringLiteral("Inserire il valore della resa richiesta");
const QString kPortataRichiesta = QStringLiteral("Inserire il valore della portata acqua richiesta");
const QString kPdcRichiesta = QStringLiteral("Inserire il valore della PDC acqua richiesta");
const QString kIntero = QStringLiteral("Inserire un numero intero");

// A value an integer field can take: whole and within int.
bool intero(double v) { return std::isfinite(v) && v == std::trunc(v) && std::fabs(v) <= 2147483647.0; }

} // namespace

void TDodedaVO::mostraMessaggio(const QString& italiano)
{
    fc::ShowMessage(QStringLiteral(" "), Language1->Msg(italiano));
}

bool TDodedaVO::campoVuoto(const TOvNumEdit* e)
{
    // Nothing but blanks, signs and separators: the field is empty, not a
    // number of its own.
    const QString t = e->text();
    return std::all_of(t.begin(), t.end(), [](QChar c) {
        return c == u' ' || c == u'-' || c == u'+' || c == u',' || c == u'.' || c == fc::DecimalSeparator() ||
               c == fc::ThousandSeparator();
    });
}

bool TDodedaVO::leggiNumero(const TOvNumEdit* e, double& v, bool intero)
{
    // An emptied field reads 0.
    if (campoVuoto(e)) {
        v = 0;
        return true;
    }
    // A whole number in any form the edit writes ("1E3", "1000.0") is one.
    const QString text = fc::CleanText(e->text());
    double x = 0;
    if (!fc::TryStrToFloat(text, x) || !std::isfinite(x) || (intero && !::intero(x)))
        return false;
    v = x;
    return true;
}

bool TDodedaVO::leggiNelCampo(const TOvNumEdit* e, double& v, bool intero)
{
    double x = 0;
    if (!leggiNumero(e, x, intero))
        return false;
    if (e->LimitsSet() && !(double(e->MinValue()) <= x && x <= double(e->MaxValue())))
        return false;
    v = x;
    return true;
}

double TDodedaVO::valoreCampo(const TOvNumEdit* e, bool intero)
{
    double v = 0;
    if (leggiNumero(e, v, intero))
        return v;
    const QString text = fc::CleanText(e->text());
    if (intero)
        throw EConvertError::NotInteger(text);
    throw EConvertError::NotFloat(text);
}

bool TDodedaVO::leggiIntero(TOvNumEdit* e, int& dest, const QString& message, bool& ok)
{
    // A whole number within the field's limits, as the run reads it; else
    // the field's own message, and the value of before stays.
    double v = 0;
    if (leggiNelCampo(e, v, true)) {
        dest = int(v);
        return true;
    }
    // A number that is not whole is told as such, not as a missing value.
    const bool frazionario = leggiNumero(e, v) && v != std::trunc(v);
    mostraMessaggio(frazionario ? kIntero : message);
    focusCampo(e, false);
    ok = false;
    return false;
}

bool TDodedaVO::pdcRichiesta(const TOvNumEdit* e, double value)
{
    return value > 0 && (!e->LimitsSet() || value <= double(e->MaxValue()));
}

void TDodedaVO::focusCampo(QWidget* w, bool parametri)
{
    if (parametri)
        ui->ControllaPagine->SetActivePage(ui->Parametri);
    if (w->isEnabled() && w->isVisibleTo(this))
        w->setFocus(Qt::OtherFocusReason);
}

bool TDodedaVO::controllaLimite(int which, double value)
{
    static const char* const messages[11] = {
        nullptr,
        "Errore Temperatura Ingresso Acqua",
        "Errore Temperatura Uscita Acqua",
        "Errore Delta Temperaure Acqua",
        "Errore Temperatura Bulbo Secco",
        "Errore Temperatura Ingresso Acqua",
        "Errore Temperatura Uscita Acqua",
        "Errore Delta Temperaure Acqua",
        "Errore Temperatura Bulbo Secco",
        "Errore Umidità Relativa",
        "Errore Temperatura Bulbo Umido",
    };
    if (which < 1 || which > 10)
        return false;
    if (entro(which, value))
        return true;
    mostraMessaggio(QString::fromUtf8(messages[which]));
    return false;
}

void TDodedaVO::regolaLimitiGlicole()
{
    // Only a share the glycol check would take is rounded; anything else is
    // no glycol, and the check of Parametri tells it.
    double perc = 0;
    if (!leggiNelCampo(ui->Glicoperc, perc))
        perc = 0;
    const double min = fc::Round(perc) < 1 ? 0 : -10;
    Limiti[5].Min = min;
    Limiti[6].Min = min;
}

bool TDodedaVO::validaPagina(int pageTag)
{
    Ui::TDodedaVO& f = *ui;
    bool ok = true;
    double v = 0;
    switch (pageTag) {
    case pOperazioni:
        Stato.Operazione = f.Operazione->ItemIndex();
        Stato.Famiglia = f.ListaFamiglie->Text();
        if (Stato.Famiglia.isEmpty()) {
            mostraMessaggio(QStringLiteral("Per favore selezionare una famiglia"));
            focusCampo(f.ListaFamiglie, false);
            ok = false;
        }
        if (!f.ListaImpianti->Text().isEmpty()) {
            Stato.TipoImpianto = f.ListaImpianti->Text().left(1);
        } else {
            mostraMessaggio(QStringLiteral("Per favore selezionare un tipo di impianto"));
            focusCampo(f.ListaImpianti, false);
            ok = false;
        }
        Stato.ModoCalcolo = f.Calcolo->ItemIndex();
        f.ListaModelli->viewport()->update();
        return ok;

    case pParametri: {
        auto fallisce = [&](const char* message, QWidget* field) {
            mostraMessaggio(QString::fromUtf8(message));
            focusCampo(field, true);
            ok = false;
        };
        Stato.Fluido = f.Fluido->ItemIndex();
        // Glycol share and altitude within their tables (the fields' limits):
        // a value beyond them is no input of the corrections, and it is not
        // taken.
        if (leggiNelCampo(f.Glicoperc, v))
            Stato.Glicoperc = v;
        else
            fallisce("Errore nel valore del Glicole", f.Glicoperc);
        // The cooling water's minima are those of the fluid as it stands.
        regolaLimitiGlicole();
        Stato.Altitudine = f.Altitudine->ItemIndex();
        const int altitudinePrima = Stato.Altitud;
        if (leggiNelCampo(f.Altitud, v))
            Stato.Altitud = int(fc::Round(v));
        else
            fallisce("Altitudine inserita errata", f.Altitud);
        Stato.PressioneStatica = f.PressioneStatica->ItemIndex();
        const double pressione = double(f.SpinEditVelocita3->Value());
        for (int s = 1; s <= 3; ++s)
            Stato.PressioneDisponibile[s] = pressione;
        const bool portataAria = leggiNelCampo(f.MetriCubiOra, v);
        if (portataAria)
            Stato.MetriCubiOra = int(fc::Round(v));
        else
            fallisce("Valore della portata aria richiesta errato", f.MetriCubiOra);
        if (portataAria && Stato.Operazione == 2 && Stato.MetriCubiOra <= 0)
            fallisce("Inserire il valore della portata aria richiesta", f.MetriCubiOra);
        Stato.VeloCalcolo = f.VeloCalcolo->ItemIndex() + 1;
        if (!correzioneAltitudine(Stato.Altitud))
            fallisce("Altitudine inserita errata", f.Altitud);
        else if (Stato.Altitud != altitudinePrima)
            seguiAltitudine();
        if (!correzioneGlicole(int(fc::Round(Stato.Glicoperc))))
            fallisce("Errore nel valore del Glicole", f.Glicoperc);
        if (f.ListaModelli->Count() == 0)
            seguiCatalogo();
        if (Stato.Operazione == 0) {
            int checked = 0;
            for (int i = 0; i < f.ListaModelli->Count(); ++i)
                if (f.ListaModelli->Checked(i))
                    ++checked;
            if (checked == 0)
                fallisce("Selezionare almeno un modello", f.ListaModelli);
        }
        return ok;
    }

    case pRiscaldamento: {
        Stato.DatiInRiscalda = f.DatiInRiscalda->ItemIndex();
        Stato.TempAriaCaldo = valoreCampo(f.TempAriaCaldo);
        Stato.TempIngAcquaCaldo = valoreCampo(f.TempIngAcquaCaldo);
        Stato.TempUscAcquaCaldo = valoreCampo(f.TempUscAcquaCaldo);
        Stato.SalTerAcquaCaldo = valoreCampo(f.SalTerAcquaCaldo);
        Stato.PDCCaldo = valoreCampo(f.PDCCaldo);
        const bool portata = leggiIntero(f.PortAcquaRichiesta, Stato.PortAcquaRichiesta, kPortataRichiesta, ok);
        const bool resa = leggiIntero(f.ResaRichCaldoWatt, Stato.ResaRichCaldoWatt, kResaRichiesta, ok);
        leggiIntero(f.ResaRichCaldoKcal, Stato.ResaRichCaldoKcal, kResaRichiesta, ok);
        // The air the heating coil warms: a temperature within its pair.
        if (!controllaLimite(4, Stato.TempAriaCaldo)) {
            focusCampo(f.TempAriaCaldo, false);
            ok = false;
        }
        if (resa && Stato.Operazione == 1 && Stato.ResaRichCaldoWatt <= 0) {
            mostraMessaggio(kResaRichiesta);
            focusCampo(f.ResaRichCaldoWatt, false);
            ok = false;
        }
        if (portata && Stato.DatiInRiscalda == 1 && Stato.PortAcquaRichiesta <= 0) {
            mostraMessaggio(kPortataRichiesta);
            focusCampo(f.PortAcquaRichiesta, false);
            ok = false;
        }
        if (Stato.DatiInRiscalda == 2 && !pdcRichiesta(f.PDCCaldo, Stato.PDCCaldo)) {
            mostraMessaggio(kPdcRichiesta);
            focusCampo(f.PDCCaldo, false);
            ok = false;
        }
        if (!controllaTemperatureAcqua(true))
            return false;
        return ok;
    }

    case pCondizionamento: {
        Stato.DatiInRaffredda = f.DatiInRaffredda->ItemIndex();
        Stato.TBSFreddo = valoreCampo(f.TBSFreddo);
        Stato.TBUFreddo = valoreCampo(f.TBUFreddo);
        Stato.URFreddo = valoreCampo(f.URFreddo);
        Stato.TempIngAcquaFreddo = valoreCampo(f.TempIngAcquaFreddo);
        Stato.TempUscAcquaFreddo = valoreCampo(f.TempUscAcquaFreddo);
        Stato.SalTerAcquaFreddo = valoreCampo(f.SalTerAcquaFreddo);
        Stato.PDCFreddo = valoreCampo(f.PDCFreddo);
        const bool portata =
            leggiIntero(f.PortAcquaRichiestaFreddo, Stato.PortAcquaRichiestaFreddo, kPortataRichiesta, ok);
        const bool resa = leggiIntero(f.ResaRichFreddoWatt, Stato.ResaRichFreddoWatt, kResaRichiesta, ok);
        leggiIntero(f.ResaRichFreddoKcal, Stato.ResaRichFreddoKcal, kResaRichiesta, ok);
        if (resa && Stato.Operazione == 1 && Stato.ResaRichFreddoWatt <= 0) {
            mostraMessaggio(kResaRichiesta);
            focusCampo(f.ResaRichFreddoWatt, false);
            ok = false;
        }
        if (portata && Stato.DatiInRaffredda == 1 && Stato.PortAcquaRichiestaFreddo <= 0) {
            mostraMessaggio(kPortataRichiesta);
            focusCampo(f.PortAcquaRichiestaFreddo, false);
            ok = false;
        }
        if (Stato.DatiInRaffredda == 2 && !pdcRichiesta(f.PDCFreddo, Stato.PDCFreddo)) {
            mostraMessaggio(kPdcRichiesta);
            focusCampo(f.PDCFreddo, false);
            ok = false;
        }
        if (!controllaTemperatureAcqua(false))
            ok = false;
        // The air is checked and completed; a failure keeps the user on the
        // page, as the rating would take the air as it stands. A humidity
        // typed beyond its limits and not yet left is told and kept as
        // typed, not replaced by the one the bulbs give.
        if (leggiNumero(f.URFreddo, v) && v != 0 && !controllaLimite(9, v)) {
            rifiuta(f.URFreddo, kUmidita);
            focusCampo(f.URFreddo, false);
            ok = false;
        } else {
            // The humidity from the bulbs, or the wet bulb from a humidity
            // refused before, which is then checked as it stands.
            calcolaCondizioniAria(f.TBSFreddo, f.TBUFreddo, f.URFreddo, rifiutato(f.URFreddo) ? 2 : 3, kSecco, kUmido,
                                  kUmidita);
            const bool detto = Stato.ErroreCalcolo;
            if (TOvNumEdit* r = primoRifiutato({f.TBSFreddo, f.TBUFreddo, f.URFreddo})) {
                if (!detto)
                    mostraMessaggio(rifiuti_.value(r).messaggio);
                focusCampo(r, false);
                ok = false;
            }
            if (detto)
                ok = false;
        }
        // The triad takes a dry bulb of 0 as not given, but the rating
        // cannot: it lies outside the dry bulb's limits. A wet bulb of 0
        // lies inside its own and is rated as it stands; an empty one is
        // no wet bulb.
        if (leggiNumero(f.TBSFreddo, v) && v == 0) {
            mostraMessaggio(kSecco);
            ok = false;
        } else if (campoVuoto(f.TBUFreddo)) {
            mostraMessaggio(kUmido);
            ok = false;
        }
        return ok;
    }

    default:
        return true;
    }
}

bool TDodedaVO::controllaTemperatureAcqua(bool caldo)
{
    const GruppoAcqua g = gruppoAcqua(caldo);
    const int base = caldo ? 1 : 5;
    double ti = 0;
    if (!latoConTemperature(caldo)) {
        // The side is rated from its inlet and a flow or a pressure drop:
        // the inlet within its limits all the same.
        if (leggiNumero(g.ingresso, ti) && !controllaLimite(base, ti)) {
            rifiuta(g.ingresso, kIngresso);
            focusCampo(g.ingresso, false);
            return false;
        }
        return true;
    }
    // The outlet from the inlet and the difference, unless the user's
    // outlet was refused: that one is checked again as it stands, never
    // replaced unseen. A failure is the field the user is in, if it is one
    // of the three.
    TOvNumEdit* lasciato = nullptr;
    for (TOvNumEdit* e : {g.ingresso, g.uscita, g.salto})
        if (e->hasFocus())
            lasciato = e;
    calcolaTemperatureAcqua(g.ingresso, g.uscita, g.salto, kIngresso, kDelta, true, caldo ? 0 : 1, 2, lasciato);
    const bool detto = Stato.ErroreCalcolo;
    if (TOvNumEdit* r = primoRifiutato({g.ingresso, g.uscita, g.salto})) {
        if (!detto)
            mostraMessaggio(rifiuti_.value(r).messaggio);
        focusCampo(r, false);
        return false;
    }
    if (detto)
        return false;
    double v = 0;
    if (leggiNumero(g.salto, v) && v == 0) {
        mostraMessaggio(kDelta);
        return false;
    }
    return true;
}

void TDodedaVO::calcolaCondizioniAria(TOvNumEdit* secco, TOvNumEdit* umido, TOvNumEdit* ur, int mode,
                                      const QString& msgSecco, const QString& msgUmido, const QString& msgUr)
{
    // The focus going back to a refused field completes nothing.
    if (ritornoFocus_)
        return;
    Stato.ErroreCalcolo = false;
    // Whatever is told here fails the page that checks it: a value beyond
    // its limit is never rated. The field whose value is refused keeps it
    // and gets the focus back.
    auto fallisce = [&](const QString& message, TOvNumEdit* campo) {
        mostraMessaggio(message);
        Stato.ErroreCalcolo = true;
        if (campo)
            rifiuta(campo, message);
    };
    auto limite = [&](int which, double value, TOvNumEdit* campo, const QString& message) {
        if (controllaLimite(which, value))
            return true;
        Stato.ErroreCalcolo = true;
        rifiuta(campo, message);
        return false;
    };
    // A refused value, not changed since, is not replaced by one computed
    // from the others.
    TOvNumEdit* const bersaglio = mode == 1 ? secco : mode == 2 ? umido : mode == 3 ? ur : nullptr;
    if (bersaglio && rifiutato(bersaglio))
        return;
    // What is written follows from values that passed: none of them is
    // refused any longer.
    auto scrivi = [&](TOvNumEdit* campo, double value) {
        campo->SetValue(value);
        for (const TOvNumEdit* e : {secco, umido, ur})
            rifiuti_.remove(e);
    };
    double tbs = 0, tbu = 0, rh = 0;
    if (!leggiNumero(secco, tbs)) {
        fallisce(msgSecco, secco);
        return;
    }
    if (!leggiNumero(umido, tbu)) {
        fallisce(msgUmido, umido);
        return;
    }
    if (!leggiNumero(ur, rh)) {
        fallisce(msgUr, ur);
        return;
    }
    // An empty wet bulb is no 0 degC.
    const bool umidoDato = !campoVuoto(umido) && dato(10, tbu);
    switch (mode) {
    case 1:
        if (umidoDato && rh != 0) {
            if (!limite(10, tbu, umido, msgUmido) || !limite(9, rh, ur, msgUr))
                return;
            bool trovato = true;
            const double t = bulboSecco(rh, tbu, &trovato);
            // No dry bulb gives this wet bulb at this humidity: say so
            // rather than write a 0 the page would then refuse.
            if (!trovato) {
                fallisce(msgSecco, nullptr);
                return;
            }
            scrivi(secco, t);
        }
        break;
    case 2:
        if (tbs != 0 && rh != 0) {
            if (!limite(8, tbs, secco, msgSecco) || !limite(9, rh, ur, msgUr))
                return;
            scrivi(umido, bulboUmido(rh, tbs));
        }
        break;
    case 3:
        if (tbs != 0 && umidoDato) {
            if (!limite(8, tbs, secco, msgSecco) || !limite(10, tbu, umido, msgUmido))
                return;
            if (!umidoPlausibile(umido, tbs, tbu)) {
                fallisce(msgUmido, umido);
                return;
            }
            scrivi(ur, umiditaRelativa(tbu, tbs));
        }
        break;
    default:
        break;
    }
}

void TDodedaVO::calcolaTemperatureAcqua(TOvNumEdit* ingresso, TOvNumEdit* uscita, TOvNumEdit* salto,
                                        const QString& msgIngresso, const QString& msgSecondo, bool temperature,
                                        int lato, int mode, TOvNumEdit* lasciato)
{
    // The focus going back to a refused field completes nothing.
    if (ritornoFocus_)
        return;
    Stato.ErroreCalcolo = false;
    double ti = 0, tu = 0, dt = 0;
    if (!leggiNumero(ingresso, ti)) {
        mostraMessaggio(msgIngresso);
        rifiuta(ingresso, msgIngresso);
        return;
    }
    if (!leggiNumero(uscita, tu) || !leggiNumero(salto, dt)) {
        mostraMessaggio(msgSecondo);
        rifiuta(leggiNumero(uscita, tu) ? salto : uscita, msgSecondo);
        return;
    }
    if (!temperature)
        return;
    auto bersaglio = [&](int m) { return m == 1 ? ingresso : m == 2 ? uscita : salto; };
    if (mode < 1 || mode > 3)
        return;
    // A refused value, not changed since, is never replaced by one computed
    // from the others: the third value is then another, neither refused nor
    // the one just left (the difference first, as leaving the outlet
    // computes it); without one, the values are only checked.
    QString secondo = msgSecondo;
    bool completa = true;
    if (rifiutato(bersaglio(mode))) {
        completa = false;
        for (int m : {3, 2, 1}) {
            TOvNumEdit* e = bersaglio(m);
            if (m != mode && e != lasciato && !rifiutato(e)) {
                mode = m;
                secondo = m == 3 ? kUscita : kDelta;
                completa = true;
                break;
            }
        }
    }
    // Pairs of the side: heating 1, 2, 3; cooling 5, 6, 7.
    const int base = lato == 0 ? 1 : 5;
    auto verifica = [&](int pair, double value, TOvNumEdit* campo, const QString& message) {
        if (!entro(pair, value)) {
            mostraMessaggio(message);
            Stato.ErroreCalcolo = true;
            rifiuta(campo, message);
        }
    };
    if (mode != 1)
        verifica(base, ti, ingresso, msgIngresso);
    if (mode != 2)
        verifica(base + 1, tu, uscita, secondo);
    if (mode != 3)
        verifica(base + 2, dt, salto, secondo);
    // Nothing is computed from a value that failed: the field to complete
    // keeps its text rather than show a value that follows from it.
    if (Stato.ErroreCalcolo || !completa)
        return;

    const bool caldo = lato == 0;
    double valore = 0;
    int pair = 0;
    switch (mode) {
    case 1:
        valore = caldo ? tu + dt : tu - dt;
        pair = base;
        break;
    case 2:
        valore = caldo ? ti - dt : ti + dt;
        pair = base + 1;
        break;
    default:
        valore = caldo ? ti - tu : tu - ti;
        pair = base + 2;
        break;
    }
    if (entro(pair, valore)) {
        bersaglio(mode)->SetValue(valore);
        for (const TOvNumEdit* e : {ingresso, uscita, salto})
            rifiuti_.remove(e);
    } else {
        // The value just left gave it: that one is refused.
        const QString message = mode == 1 ? msgIngresso : secondo;
        mostraMessaggio(message);
        Stato.ErroreCalcolo = true;
        if (lasciato && lasciato != bersaglio(mode))
            rifiuta(lasciato, message);
    }
}

void TDodedaVO::TBSFreddoEnter()
{
    Ui::TDodedaVO& f = *ui;
    calcolaCondizioniAria(f.TBSFreddo, f.TBUFreddo, f.URFreddo, 1, kSecco, kUmido, kUmidita);
}

void TDodedaVO::TBUFreddoEnter()
{
    Ui::TDodedaVO& f = *ui;
    calcolaCondizioniAria(f.TBSFreddo, f.TBUFreddo, f.URFreddo, 2, kSecco, kUmido, kUmidita);
}

void TDodedaVO::URFreddoEnter()
{
    Ui::TDodedaVO& f = *ui;
    calcolaCondizioniAria(f.TBSFreddo, f.TBUFreddo, f.URFreddo, 3, kSecco, kUmido, kUmidita);
}

void TDodedaVO::completaAcqua(bool caldo, int mode, TOvNumEdit* lasciato)
{
    const GruppoAcqua g = gruppoAcqua(caldo);
    const TRadioGroup* dati = caldo ? ui->DatiInRiscalda : ui->DatiInRaffredda;
    calcolaTemperatureAcqua(g.ingresso, g.uscita, g.salto, kIngresso, mode == 3 ? kUscita : kDelta,
                            dati->ItemIndex() == 0, caldo ? 0 : 1, mode, lasciato);
}

void TDodedaVO::TempIngAcquaCaldoExit()
{
    if (latoConTemperature(true))
        completaAcqua(true, 2, ui->TempIngAcquaCaldo);
    // Without temperatures to complete (the page's input as it now stands)
    // the inlet is still rated.
    if (!latoConTemperature(true) || ui->DatiInRiscalda->ItemIndex() != 0)
        controllaIngresso(true);
}

void TDodedaVO::SalTerAcquaCaldoExit() { completaAcqua(true, 2, ui->SalTerAcquaCaldo); }
void TDodedaVO::TempUscAcquaCaldoExit() { completaAcqua(true, 3, ui->TempUscAcquaCaldo); }

void TDodedaVO::TempIngAcquaFreddoExit()
{
    if (latoConTemperature(false))
        completaAcqua(false, 2, ui->TempIngAcquaFreddo);
    // Without temperatures to complete (the page's input as it now stands)
    // the inlet is still rated.
    if (!latoConTemperature(false) || ui->DatiInRaffredda->ItemIndex() != 0)
        controllaIngresso(false);
}

void TDodedaVO::controllaIngresso(bool caldo)
{
    // Left in an input mode without temperatures to complete: the inlet the
    // rating takes is told at once when it is beyond its limits.
    if (ritornoFocus_)
        return;
    TOvNumEdit* ingresso = gruppoAcqua(caldo).ingresso;
    double ti = 0;
    if (leggiNumero(ingresso, ti) && !controllaLimite(caldo ? 1 : 5, ti))
        rifiuta(ingresso, kIngresso);
}

void TDodedaVO::rifiuta(TOvNumEdit* e, const QString& message)
{
    rifiuti_.insert(e, {e->text(), message});
    // Back into the field once the focus change that told it is over (a
    // field cannot take the focus back from within it); where several were
    // refused at once, the focus stays in the first that has it.
    QTimer::singleShot(0, this, [this, p = QPointer<TOvNumEdit>(e)] {
        if (!p || !rifiutato(p) || !p->isEnabled() || !p->isVisibleTo(this))
            return;
        if (auto* f = qobject_cast<TOvNumEdit*>(QApplication::focusWidget()); f && rifiutato(f))
            return;
        ritornoFocus_ = true;
        p->setFocus(Qt::OtherFocusReason);
        ritornoFocus_ = false;
    });
}

bool TDodedaVO::rifiutato(const TOvNumEdit* e) const
{
    const auto it = rifiuti_.constFind(e);
    return it != rifiuti_.constEnd() && it->testo == e->text();
}

TOvNumEdit* TDodedaVO::primoRifiutato(std::initializer_list<TOvNumEdit*> campi) const
{
    for (TOvNumEdit* e : campi)
        if (rifiutato(e))
            return e;
    return nullptr;
}

double TDodedaVO::mezzaCifra(const TOvNumEdit* e)
{
    const int d = e->Decimals();
    return d >= 0 ? 0.5 * std::pow(10.0, -d) + 1e-9 : 1e-9;
}

bool TDodedaVO::umidoPlausibile(const TOvNumEdit* umido, double tbs, double tbu)
{
    // The wet bulbs of this dry bulb over the accepted humidities, widened
    // by half the field's last shown decimal (a wet bulb the program wrote
    // there, rounded); beyond them the humidity would be clamped and the wet
    // bulb replaced.
    const double mezzo = mezzaCifra(umido);
    return tbu >= bulboUmido(Limiti[9].Min, tbs) - mezzo && tbu <= bulboUmido(Limiti[9].Max, tbs) + mezzo;
}

void TDodedaVO::seguiAltitudine()
{
    // The humidity shown follows from the dry and the wet bulb at the
    // altitude: quietly, when the two make air the page would take; else
    // the page's own check tells.
    Ui::TDodedaVO& f = *ui;
    double tbs = 0, tbu = 0;
    if (!leggiNumero(f.TBSFreddo, tbs) || !leggiNumero(f.TBUFreddo, tbu) || campoVuoto(f.TBUFreddo))
        return;
    if (tbs == 0 || !entro(8, tbs) || !entro(10, tbu) || !umidoPlausibile(f.TBUFreddo, tbs, tbu))
        return;
    f.URFreddo->SetValue(umiditaRelativa(tbu, tbs));
}

void TDodedaVO::SalTerAcquaFreddoExit() { completaAcqua(false, 2, ui->SalTerAcquaFreddo); }
void TDodedaVO::TempUscAcquaFreddoExit() { completaAcqua(false, 3, ui->TempUscAcquaFreddo); }

bool TDodedaVO::lasciaPagina(int tag)
{
    // The one exit of every page, whichever road leaves it (tab, Avanti,
    // Indietro). A click on a tab leaves the focus where it is: the field
    // being typed is taken first, as leaving it would, so that every road
    // checks the same page.
    QWidget* page = ui->ControllaPagine->ActivePage();
    if (auto* e = qobject_cast<TOvNumEdit*>(QApplication::focusWidget()); e && page && page->isAncestorOf(e))
        e->CommitExit();
    return validaPagina(tag);
}
