#pragma once
// The main window as the source of a selection report: its controls read
// into report inputs, and the report chosen on its last page built from
// them. The reports themselves know nothing of the window.
#include <functional>
#include <memory>

#include "reports/ReportInputs.h"

class TDodedaVO;
class TFormPrew;

// The main window's controls as report inputs.
TReportInputs leggiReportInputs(TDodedaVO& main);
// The report chosen on the main window's last page, built from its inputs;
// the preview window's PDF name then follows the main window's reference.
bool costruisciReport(TDodedaVO& main, TFormPrew& form);
// The templates prepared ahead, the report chosen in the window first.
void preparaReport(TDodedaVO& main, TFormPrew& form);
// The main window's calculation runs fill the preview window: the report
// built when the results are ready, the templates read ahead on the last
// page, and a run refused before it starts while the preview's report is
// in use.
void collegaAnteprima(TDodedaVO& main, TFormPrew& form);
// The same with a preview window made when first asked for: form() makes
// it or returns the one made.
void collegaAnteprima(TDodedaVO& main, std::function<TFormPrew&()> form);

// The preview window, made the first time it is asked for: the start does
// not wait for a window nobody sees before the first report.
class AnteprimaSuRichiesta {
public:
    AnteprimaSuRichiesta();
    ~AnteprimaSuRichiesta();
    AnteprimaSuRichiesta(const AnteprimaSuRichiesta&) = delete;
    AnteprimaSuRichiesta& operator=(const AnteprimaSuRichiesta&) = delete;

    TFormPrew& operator()();
    // The window if it has been made, else null.
    TFormPrew* fatta() const { return form_.get(); }

private:
    std::unique_ptr<TFormPrew> form_;
};
