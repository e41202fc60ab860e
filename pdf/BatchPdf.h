#pragma once
// The filled report as a PDF file: the bands of the report document are
// drawn from top to bottom on A4 pages with the standard fonts (and their
// embedded companions for letters beyond code page 1252), a new page
// starting only at a band that carries the page-break state.

#include <QString>
#include <functional>

class TARRep;

// Writes the report to FileName, replacing the file only when the whole
// document has been written; any error (file, font, picture) is raised and
// leaves an existing file as it was. A cell whose font or size the PDF cannot
// draw is named in the message by its band and cell, and by TemplateName (the
// template file the report was filled from) when given.
// fc::pdf::RegisterPdfClasses() must have run.
void ExportReportToPdf(const TARRep& Rep, const QString& FileName, const QString& TemplateName = QString());

namespace fc::pdf {
// The converter's word-wrap rule: a CR after the last break character (TAB,
// blank, "-", ".", "/") that keeps a line within MaxCol columns; text in
// double quotes or apostrophes is not broken, an existing CR ends a line.
QString WrapText(const QString& Text, int MaxCol);

// The lines the PDF draws of text[From, To), a paragraph without line
// breaks, by the rule above: Fit(start) is how many characters from start fit
// a line, Line(start, length) takes each line in turn. Each line costs the
// characters it scans, not the rest of the paragraph.
void WrapParagraph(const QString& Text, qsizetype From, qsizetype To, const std::function<int(qsizetype)>& Fit,
                   const std::function<void(qsizetype, qsizetype)>& Line);
} // namespace fc::pdf
