// The main window's controls as report inputs. Controls are found by their
// layout names, so that this needs nothing of the main window but its
// widgets and its link to the engine.
#include "ReportMainWindow.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <algorithm>

#include "ClientData.h"
#include "components/OvNumEdit.h"
#include "platform/RadioGroup.h"
#include "reports/Reports.h"
#include "reports/UnitPreview.h"

namespace {

// findChild searches all descendants by object name and returns null when the name is absent or
// belongs to a widget of another type.
template <class W>
W* child(TDodedaVO& main, const char* name)
{
    return main.findChild<W*>(QLatin1String(name));
}

// A check box is tried before a radio button. A control that is missing reads as unchecked, so
// renaming it in the layout silently switches its option off.
bool checked(TDodedaVO& main, const char* name)
{
    if (auto* c = child<QCheckBox>(main, name))
        return c->isChecked();
    if (auto* r = child<QRadioButton>(main, name))
        return r->isChecked();
    return false;
}

// A missing numeric edit reads as 0.
double value(TDodedaVO& main, const char* name)
{
    auto* e = child<TOvNumEdit>(main, name);
    return e ? double(e->Value()) : 0.0;
}

// A label is tried first, then a line edit; when neither exists the result is an empty string.
QString text(TDodedaVO& main, const char* name)
{
    if (auto* l = child<QLabel>(main, name))
        return l->text();
    if (auto* e = child<QLineEdit>(main, name))
        return e->text();
    return QString();
}

} // namespace

TReportInputs leggiReportInputs(TDodedaVO& main)
{
    TReportInputs in;
    // Ticked models are collected in the list's order.
    for (int i = 0; i < main.ModelCount(); ++i)
        if (main.ModelChecked(i))
            in.ModelliSpuntati << main.ModelText(i);
    in.Versione = main.VersionText();
    in.DescVersione = text(main, "DescVersione");
    in.CaptionRif = text(main, "Rif");
    in.Riferimento = text(main, "Riferimento");
    TReportPrezzi& p = in.Prezzi;
    p.CheckListino = checked(main, "CheckListino");
    p.CheckSconto = checked(main, "CheckSconto");
    p.CheckMoltiplica = checked(main, "CheckMoltiplica");
    p.CheckNetto = checked(main, "CheckNetto");
    p.Sconto = checked(main, "Sconto");
    p.moltiplicatore = checked(main, "moltiplicatore");
    p.Sconto1 = value(main, "Sconto1");
    p.Sconto2 = value(main, "Sconto2");
    p.Sconto3 = value(main, "Sconto3");
    p.Moltip = value(main, "Moltip");
    // Without the group, TipoReport keeps the value that TReportInputs gives it by default.
    if (auto* g = child<TRadioGroup>(main, "TipoReport"))
        in.TipoReport = g->ItemIndex();
    in.Lingua = main.Language1;
    return in;
}

bool costruisciReport(TDodedaVO& main, TFormPrew& form)
{
    form.Lingua = main.Language1;
    // The reference is read when the lambda runs, not now, so later edits still reach the PDF
    // name. The lambda holds main by reference, so main must outlive its use.
    form.TestoRiferimento = [&main] { return text(main, "Riferimento"); };
    return costruisciReport(leggiReportInputs(main), form);
}

void preparaReport(TDodedaVO& main, TFormPrew& form)
{
    const auto* g = child<TRadioGroup>(main, "TipoReport");
    // The run measures the result grid's texts in their columns' fonts, and
    // some of them bold, before the report is built.
    std::vector<TFont> fonts;
    const TProfGrid& grid = main.SGRisultati;
    // Collects each column's font and a bold copy of it, without duplicates. For example, five
    // columns that share one font give two entries.
    for (int c = 0; c < grid.ColCount(); ++c) {
        TFont bold = grid.Columns(c).Font();
        bold.Style = fsBold;
        for (const TFont& f : {grid.Columns(c).Font(), bold})
            if (std::find(fonts.begin(), fonts.end(), f) == fonts.end())
                fonts.push_back(f);
    }
    // When the group is absent, report kind 0 is prepared.
    preparaReport(form, g ? g->ItemIndex() : 0, fonts);
}

void collegaAnteprima(TDodedaVO& main, TFormPrew& form)
{
    // Wraps the fixed form in a getter so that both overloads share one set of wiring.
    collegaAnteprima(main, [&form]() -> TFormPrew& { return form; });
}

void collegaAnteprima(TDodedaVO& main, std::function<TFormPrew&()> form)
{
    // The callbacks hold main by reference and the getter by copy, so main must outlive every
    // callback set here. The int argument is ignored.
    main.OnRisultatiPronti = [&main, form](int) { costruisciReport(main, form()); };
    main.OnPaginaCalcola = [&main, form] { preparaReport(main, form()); };
    // The kind chosen on the last page itself: the read-ahead follows it, so
    // that the click finds that kind's template read too.
    if (auto* g = child<TRadioGroup>(main, "TipoReport"))
        g->OnClick = [&main, form] {
            const auto* pages = child<QTabWidget>(main, "ControllaPagine");
            // Reads ahead only while the current tab is named "Calcola"; a choice made elsewhere
            // is left to OnPaginaCalcola when that page is reached.
            if (pages && pages->currentWidget() && pages->currentWidget()->objectName() == QLatin1String("Calcola"))
                preparaReport(main, form());
        };
    // Calling form() here creates the preview window if it has not been made yet.
    main.OnPrimaDelCalcolo = [form] { form().UserRep->CheckNotInUse(); };
}

// Both are defined here, where TFormPrew is complete, because the header only forward-declares it
// for the unique_ptr.
AnteprimaSuRichiesta::AnteprimaSuRichiesta() = default;
AnteprimaSuRichiesta::~AnteprimaSuRichiesta() = default;

TFormPrew& AnteprimaSuRichiesta::operator()()
{
    // The first call creates the window, and later calls return the same one; it is destroyed
    // together with this object.
    if (!form_)
        form_ = std::make_unique<TFormPrew>();
    return *form_;
}
