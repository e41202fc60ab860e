#pragma once
// The three selection reports, filled from the engine's results into the
// preview window's report grid from their templates in the program folder,
// and the preview window shown.
#include <QString>
#include <functional>
#include <vector>

#include "ReportInputs.h"
#include "platform/Font.h"

class QWidget;
class TFormPrew;

// Each returns true when the report was built and the window shown; false
// when its template is missing (the user has been told) or no ticked model
// is in the catalogue.
bool reportUnaVelocita(const TReportInputs& in, TFormPrew& form);  // "Rep1Vel.AR"
bool reportTreVelocita(const TReportInputs& in, TFormPrew& form);  // "Rep9Col.AR"
bool reportPannello(const TReportInputs& in, TFormPrew& form);     // "RepPann.AR"

// The report chosen by in.TipoReport: 0 three-speed, 1 one-speed, 2 panel.
bool costruisciReport(const TReportInputs& in, TFormPrew& form);

// The template file of a report kind (as TipoReport numbers them).
QString templateReport(int tipoReport);

// Prepares what a Calcola click for the chosen kind uses while the user
// looks at the last page, one step an event-loop turn: its template read
// and parsed, the printing system loaded (the report's page layout asks
// whether a printer is installed), the fonts it measures in loaded
// (altriFont, the preview's and the template's cells'), then the glyphs
// the preview's first paint draws. The click then finds them ready (the
// template unless its file changed meanwhile). The other two templates
// follow once the preview has painted a report. A step waits behind
// whatever else is queued, and while a report just built waits to be
// painted, so that a click never waits for the read-ahead; one already
// running for the same kind goes on. A template that cannot be read, or a
// report in use, is left for the report itself. Nothing shown changes.
void preparaReport(TFormPrew& form, int tipoReport, const std::vector<TFont>& altriFont = {});

// Runs fn once, on the event-loop turn after the next paint of w or a widget
// in its window; a later call of the same name on w replaces one still
// waiting, and nothing runs once w is gone.
void dopoIlDisegno(QWidget& w, const QString& name, std::function<void()> fn);
