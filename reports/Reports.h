#pragma once
// The three selection reports, filled from the engine's results into the
// preview window's report grid from their templates in the program folder,
// and the preview window shown.
#include <QString>
#include <functional>

#include "ReportInputs.h"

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

// Reads and parses the chosen kind's template ahead of its report on the
// next event-loop turn, and loads the printing system on the turn after,
// while the user looks at the last page: the Calcola click then finds both
// ready (unless the file changed meanwhile). The other two templates follow,
// one a turn, once the preview has painted a report, so that a click made at
// once never waits for them. A template that cannot be read, or a report in
// use, is left for the report itself.
void preparaReport(TFormPrew& form, int tipoReport);

// Runs fn once, on the event-loop turn after the next paint of w or a widget
// in its window; a later call of the same name on w replaces one still
// waiting, and nothing runs once w is gone.
void dopoIlDisegno(QWidget& w, const QString& name, std::function<void()> fn);
