// The calculation run: the water pages read into Stato, the engine's
// ratings and selections in the order of unit type, operation and mode,
// and the result rows; then the chosen report.
#include "ClientData.h"
#include "components/Lang.h"
#include "components/OvNumEdit.h"
#include "engine/Catalogo.h"
#include "engine/Records.h"
#include "engine/Selezione.h"
#include "platform/CheckListBox.h"
#include "platform/Dialogs.h"
#include "platform/Numbers.h"
#include "platform/PageControl.h"
#include "platform/RadioGroup.h"
#include "ui_TDodedaVO.h"

// Each ticked row is resolved to its model through chiaveModello and flagged selezionato; a row
// whose key finds no model is skipped. The flags keep a selection's ticks while a second selection
// rewrites the list.
void TDodedaVO::marcaSpuntati()
{
    TCheckListBox* list = ui->ListaModelli;
    for (int i = 0; i < list->Count(); ++i)
        if (list->Checked(i))
            if (fancoil* m = ListaMacchine.Find(chiaveModello(list->ItemText(i))))
                m->selezionato = true;
}

// For each flagged model, the row text is rebuilt with descrizioneModello for the version now
// shown, and the first row equal to it (without regard to case) is ticked. Ticks are only added,
// never cleared, and a model whose row no longer matches stays unticked.
void TDodedaVO::rispuntaMarcati()
{
    TCheckListBox* list = ui->ListaModelli;
    for (int k = 0; k < ListaMacchine.Count(); ++k) {
        const fancoil* m = ListaMacchine.Objects(k);
        if (!m->selezionato)
            continue;
        const QString text = descrizioneModello(*m);
        for (int i = 0; i < list->Count(); ++i)
            if (list->ItemText(i).compare(text, Qt::CaseInsensitive) == 0) {
                list->SetChecked(i, true);
                break;
            }
    }
}

// Flags and ticks are cleared together, so that a two-stage selection starts from neither.
void TDodedaVO::azzeraMarcheESpunte()
{
    for (int k = 0; k < ListaMacchine.Count(); ++k)
        ListaMacchine.Objects(k)->selezionato = false;
    ui->ListaModelli->SetAllChecked(false);
}

void TDodedaVO::eseguiCalcolo()
{
    Ui::TDodedaVO& f = *ui;
    // Flags left by an earlier run would be re-ticked by rispuntaMarcati. Cutting the grid to its
    // first row empties the results, which the check at the end counts from the second row.
    for (int k = 0; k < ListaMacchine.Count(); ++k)
        ListaMacchine.Objects(k)->selezionato = false;
    SGRisultati.SetRowCount(1);

    // The water pages are read again: the user may not have left them since
    // they were last validated.
    Stato.DatiInRaffredda = f.DatiInRaffredda->ItemIndex();
    Stato.TBSFreddo = valoreCampo(f.TBSFreddo);
    Stato.TBUFreddo = valoreCampo(f.TBUFreddo);
    Stato.URFreddo = valoreCampo(f.URFreddo);
    Stato.TempIngAcquaFreddo = valoreCampo(f.TempIngAcquaFreddo);
    Stato.TempUscAcquaFreddo = valoreCampo(f.TempUscAcquaFreddo);
    Stato.PDCFreddo = valoreCampo(f.PDCFreddo);
    Stato.SalTerAcquaFreddo = valoreCampo(f.SalTerAcquaFreddo);
    // int() truncates: a required flow read as 1234.9 is stored as 1234.
    Stato.PortAcquaRichiestaFreddo = int(valoreCampo(f.PortAcquaRichiestaFreddo, true));
    Stato.ResaRichFreddoWatt = int(valoreCampo(f.ResaRichFreddoWatt, true));
    Stato.ResaRichFreddoKcal = int(valoreCampo(f.ResaRichFreddoKcal, true));

    Stato.DatiInRiscalda = f.DatiInRiscalda->ItemIndex();
    Stato.TempAriaCaldo = valoreCampo(f.TempAriaCaldo);
    Stato.TempIngAcquaCaldo = valoreCampo(f.TempIngAcquaCaldo);
    Stato.TempUscAcquaCaldo = valoreCampo(f.TempUscAcquaCaldo);
    Stato.SalTerAcquaCaldo = valoreCampo(f.SalTerAcquaCaldo);
    Stato.PDCCaldo = valoreCampo(f.PDCCaldo);
    Stato.PortAcquaRichiesta = int(valoreCampo(f.PortAcquaRichiesta, true));
    Stato.ResaRichCaldoWatt = int(valoreCampo(f.ResaRichCaldoWatt, true));
    Stato.ResaRichCaldoKcal = int(valoreCampo(f.ResaRichCaldoKcal, true));

    // Operation 2 first selects by the air flow, then rates in the same mode switch as operation
    // 0.
    if (Stato.Operazione == 2)
        selezionaPerPortataAria(valoreCampo(f.MetriCubiOra));

    // An air-only unit type ends here, before the check for an empty result.
    if (Stato.TipoCalcolo == QLatin1Char('A')) {
        calcolaSoloAria();
        return;
    }

    // Only in modes 3 and 4 does this matter: with installation "2" the second side is checked
    // against the first side's result rather than calculated on its own.
    const bool dueTubi = Stato.TipoImpianto == QLatin1String("2");
    const double Wf = Stato.ResaRichFreddoWatt;
    const double Wc = Stato.ResaRichCaldoWatt;
    if (Stato.Operazione == 0 || Stato.Operazione == 2) {
        // Mode 0 cools, mode 1 heats, and mode 2 does both independently. Mode 3 starts from
        // cooling and mode 4 from heating, each showing its rows before the other side is handled.
        switch (Stato.ModoCalcolo) {
        case 0:
            calcolaRaffreddamento();
            mostraRaffreddamento();
            break;
        case 1:
            calcolaRiscaldamento();
            mostraRiscaldamento();
            break;
        case 2:
            calcolaRaffreddamento();
            mostraRaffreddamento();
            calcolaRiscaldamento();
            mostraRiscaldamento();
            break;
        case 3:
            calcolaRaffreddamento();
            mostraRaffreddamento();
            if (dueTubi)
                verificaCaldoDaFreddo();
            else
                calcolaRiscaldamento();
            mostraRiscaldamento();
            break;
        case 4:
            calcolaRiscaldamento();
            mostraRiscaldamento();
            if (dueTubi)
                verificaFreddoDaCaldo();
            else
                calcolaRaffreddamento();
            mostraRaffreddamento();
            break;
        default:
            break;
        }
    } else if (Stato.Operazione == 1) {
        // Operation 1 selects the models by the required capacity in watts.
        const int modo = Stato.ModoCalcolo;
        if (modo == 0) {
            selezionaPerResaFreddo(Wf);
            mostraRaffreddamento();
        } else if (modo == 1) {
            selezionaPerResaCaldo(Wc);
            mostraRiscaldamento();
        } else if (modo == 2 || (modo == 3 && !dueTubi)) {
            selezionaPerResaFreddo(Wf);
            mostraRaffreddamento();
            marcaSpuntati();
            selezionaPerResaCaldo(Wc);
            mostraRiscaldamento();
            rispuntaMarcati();
        } else if (modo == 3) {
            // The first selection's ticks become the flags. All rows are then ticked, so the check
            // of the other side runs over the whole list. The flagged models are ticked again
            // after marcaPerResaCaldo, and the rows are shown only once both steps are done.
            azzeraMarcheESpunte();
            selezionaPerResaFreddo(Wf);
            marcaSpuntati();
            ui->ListaModelli->SetAllChecked(true);
            verificaCaldoDaFreddo();
            marcaPerResaCaldo(Wc);
            rispuntaMarcati();
            mostraRaffreddamento();
            mostraRiscaldamento();
        } else if (modo == 4) {
            // As mode 3 of this operation, with heating first and cooling checked from it.
            azzeraMarcheESpunte();
            selezionaPerResaCaldo(Wc);
            marcaSpuntati();
            ui->ListaModelli->SetAllChecked(true);
            verificaFreddoDaCaldo();
            marcaPerResaFreddo(Wf);
            rispuntaMarcati();
            mostraRiscaldamento();
            mostraRaffreddamento();
        }
    }

    // Only the first row means no model met the inputs.
    if (SGRisultati.RowCount() < 2)
        fc::ShowMessage(QStringLiteral(" "), Language1->Msg(QStringLiteral("Nessuna Macchina soddisfa i parametri inseriti")));
}

void TDodedaVO::CalcolaClick()
{
    // A run whose report would be refused at its end is refused whole,
    // before the result grid or the engine's state changes.
    if (OnPrimaDelCalcolo)
        OnPrimaDelCalcolo();
    // Page 1 is validated before the grid is cleared: a refused run leaves the earlier results in
    // place.
    if (!validaPagina(1))
        return;
    SGRisultati.SetRowCount(1);
    // The water pages the mode shows may have changed since they were left:
    // what the engine rates is checked again, as leaving them would.
    TPageControl* pc = ui->ControllaPagine;
    // A water page that the mode hides is skipped. The first visible page that fails is brought
    // forward, and the run stops there.
    for (QWidget* page : {static_cast<QWidget*>(ui->Riscaldamento), static_cast<QWidget*>(ui->Condizionamento)})
        if (pc->TabVisible(pc->indexOf(page)) && !validaPagina(pc->indexOf(page))) {
            pc->SetActivePage(page);
            return;
        }
    eseguiCalcolo();
    // An air-only run goes on to its report even without result rows. Any other run without rows
    // stops here, after the message from eseguiCalcolo.
    if (SGRisultati.RowCount() < 2 && Stato.TipoCalcolo != QLatin1Char('A'))
        return;
    // 0 three-speed table, 1 one-speed table, 2 three-speed panel: the
    // reports and their preview window take over from here.
    if (OnRisultatiPronti)
        OnRisultatiPronti(ui->TipoReport->ItemIndex());
}
