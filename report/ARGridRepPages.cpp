// Page building: the bands of the document drawn one under the other onto
// the pages of the page store, with page and column breaks, groups kept
// together, rich text continued over pages, the template's header and
// footer bands at every break and the page number in the variable "Page".
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>

#include "ARGridRep.h"
#include "ARPrintProgress.h"
#include "ARPrinter.h"
#include "ARResStrings.h"


namespace {
// Adds the heights of every band in t whose name matches, so several bands of one name count
// together; it gives 0 when there is none.
int sumNamed(const TARRep* t, const char* name)
{
    int s = 0;
    for (int i = 0; i < t->BandCount(); ++i)
        if (TextEquals(t->GetBand(i)->Name(), QLatin1String(name)))
            s += t->GetBand(i)->Height();
    return s;
}
// Tells whether t holds a band of that name; BuildPages uses it to choose between LastFooter and
// Footer for the final footer.
bool hasNamed(const TARRep* t, const char* name)
{
    for (int i = 0; i < t->BandCount(); ++i)
        if (TextEquals(t->GetBand(i)->Name(), QLatin1String(name)))
            return true;
    return false;
}
} // namespace

// Caches the heights of the template's header and footer bands in PageState, and does so again
// only when the template changes.
void TARGridRep::CalcHeaderFooter(TARRep* tmpl)
{
    PageState& s = *ps_;
    // Bands of one template call this once per band, so an unchanged template costs nothing.
    if (tmpl == s.tmpl)
        return;
    s.tmpl = tmpl;
    // With no template there are no header or footer bands, so nothing is reserved.
    if (!tmpl) {
        s.headerH = s.lastFooterH = s.footerReserve = 0;
        return;
    }
    s.headerH = sumNamed(tmpl, "Header");
    s.lastFooterH = sumNamed(tmpl, "LastFooter");
    // The body must leave room for whichever footer closes the page. For example, Footer bands of
    // 30 and 20 and a LastFooter of 40 reserve 50.
    s.footerReserve = IntMax(sumNamed(tmpl, "Footer"), s.lastFooterH);
}

bool TARGridRep::BuildPages(const QString& caption)
{
    // A second click that arrives while the pages are built must not free
    // the layout state the running build uses: it is let go of as a repeated
    // click. Nor may a build change the bands an export reads: that
    // refusal is told.
    if (BuildingPages())
        return false;
    CheckNotInUse();
    ClearSelection();
    // Each build starts from a fresh PageState: page 1, column 0, widest 0.
    ps_ = std::make_unique<PageState>();
    PageState& s = *ps_;
    // The destructor closes and deletes the progress dialog on every exit from this method: a
    // normal end, an abort or a thrown exception.
    struct Cleanup {
        TARGridRep* g;
        ~Cleanup()
        {
            if (g->progress_) {
                g->progress_->close();
                delete g->progress_;
                g->progress_ = nullptr;
            }
        }
    } cleanup{this};
    if (ShowPrintProgress) {
        progress_ = TPrintProgressDlg::CreateWithCaption(this, caption);
        progress_->show();
        // One step per band, taken after each band is printed.
        progress_->ProgressBar->setMaximum(rep_->BandCount());
        progress_->Aborted = false;
    }
    s.page = 1;
    SetVarValue(QStringLiteral("Page"), 1);
    if (progress_)
        progress_->PagesLabel->setText(ar::FormatD(ar::ResStr(ar::sPages), {1}));
    try {
        // With no bands the margins keep PageState's defaults, and only the final footer pass and
        // EndDoc run.
        if (rep_->BandCount() > 0) {
            CalcHeaderFooter(rep_->GetBand(0)->OrgRep());
            printer_->SetOrientation(rep_->Orientation);
            printer_->SetPageSize(rep_->PageSize());
            printer_->UpdatePrinterInfo();
            // Report margins are converted to screen pixels, less the printer's unprintable
            // margin, so that x0 and y0 are measured from the printable area.
            s.x0 = ToScreenPixels(rep_->LeftMargin) - printer_->LeftMargin();
            s.rightLimit = printer_->PageWidth() - s.x0;
            s.y0 = ToScreenPixels(rep_->TopMargin) - printer_->TopMargin();
            // The body ends above the footer reserve and the bottom margin. For example, a page
            // height of 1100, a top margin of 20, a reserve of 50 and a bottom margin of 60 give a
            // body bottom of 970.
            s.bodyBottom = printer_->PageHeight() - printer_->TopMargin() - s.footerReserve -
                           ToScreenPixels(rep_->BottomMargin);
            // s.printing is the band about to be printed. NewPrintPage reads it to pick the
            // template for the next page's header and to leave out the header after a page number
            // reset.
            s.printing = rep_->GetBand(0);
            // An empty rectangle at the body origin; PrintBandCells and PrintBandPart widen it
            // cell by cell and move its Top down.
            s.cur = Rect(s.x0, s.y0, s.x0, s.y0);
            s.colX = s.x0;
        }
        printer_->BeginDoc();
        printer_->Canvas()->Font.Charset = rep_->Font.Charset;
        const int n = rep_->BandCount();
        for (int i = 0; i < n; ++i) {
            TARBand* band = rep_->GetBand(i);
            // Bands are stretched to the width of the column before their page position is worked
            // out.
            band->StretchToWidth(*printer_->Canvas(), s.usableWidth());
            PrintBand(band);
            // The template of the band just printed now gives the footer for this page.
            CalcHeaderFooter(band->OrgRep());
            // The index is clamped to n − 1, so after the last band s.printing stays on the last
            // band and never goes past the list.
            s.printing = rep_->GetBand(IntMin(i + 1, n - 1));
            // The band after this one counts from page 1 again.
            if (band->BandState & arbsResetPageNumber) {
                s.page = 1;
                SetVarValue(QStringLiteral("Page"), 1);
            }
            if (progress_) {
                progress_->StepIt();
                // Aborting throws away the pages built so far and returns false, so Preview does
                // not show them.
                if (progress_->Aborted) {
                    printer_->Clear();
                    ps_.reset();
                    return false;
                }
            }
        }
        // The closing footer goes in the reserved area below the body, in the current column.
        s.cur.Top = s.bodyBottom;
        s.cur.Left = s.colX;
        PrintNamedBands(s.tmpl && hasNamed(s.tmpl, "LastFooter") ? QStringLiteral("LastFooter")
                                                                  : QStringLiteral("Footer"));
        printer_->EndDoc();
    } catch (...) {
        printer_->Clear();
        ps_.reset();
        throw;
    }
    ps_.reset();
    return true;
}

void TARGridRep::Preview()
{
    // The preview opens only when the build finished; an abort or a build that is already running
    // gives false.
    if (BuildPages(ar::ResStr(ar::sPreparingPages)))
        printer_->Preview(this);
}

void TARGridRep::PrinterChange()
{
    // While the report is in use, its page settings are left alone and no rebuild takes place.
    if (InUse())
        return;
    // The report takes the printer's page size and orientation, and the pages are then built again
    // to match them.
    rep_->PageSize().Assign(printer_->PageSize());
    rep_->Orientation = quint8(printer_->GetOrientation());
    BuildPages(ar::ResStr(ar::sPreparingPages));
}

bool TARGridRep::HasRTFCell(const TARBand* band)
{
    for (int j = 0; j < band->CellCount(); ++j)
        if (band->GetCell(j)->IsRTF())
            return true;
    return false;
}

// Lays out one band at cur.Top: it may begin a new page for a page break or for a group that will
// not fit, then prints the band whole, in slices across pages (rich text) or cut at the body
// bottom.
void TARGridRep::PrintBand(TARBand* band)
{
    PageState& s = *ps_;
    // A band is moved to a new page at most once; one that then still does
    // not fit (headers taller than reserved) is printed cut at the bottom.
    bool moved = false;
    for (;;) {
        if (!moved) {
            if (band->BandState & arbsPageBreak)
                NewPrintPage();
            // Keeps a group together by adding band heights from this band up to its EndPara band.
            // For example, with cur.Top at 800, a body bottom of 970 and bands of 60, 70 and 50,
            // the sum reaches 980 and a new page begins first. Only one page break is made, so a
            // group taller than a page is still split.
            if (band->BandState & arbsBeginPara) {
                int sum = s.cur.Top;
                for (int j = rep_->IndexOfBand(band); j >= 0 && j < rep_->BandCount(); ++j) {
                    TARBand* b = rep_->GetBand(j);
                    sum += b->Height();
                    if (sum >= s.bodyBottom) {
                        NewPrintPage();
                        break;
                    }
                    if (b->BandState & arbsEndPara)
                        break;
                }
            }
        }
        s.cur.Bottom = s.cur.Top + band->Height();
        const int S = rep_->SpanHeight(band);
        // The band fits only when its span height, from SpanHeight, ends strictly above the body
        // bottom.
        if (s.cur.Top + S < s.bodyBottom) {
            PrintBandCells(band, s.cur.Top, s.cur.Bottom);
            return;
        }
        // Continuation state is cleared before and after, so that no earlier slice carries over
        // into this band or the next.
        if (HasRTFCell(band)) {
            for (int j = 0; j < band->CellCount(); ++j)
                band->GetCell(j)->ResetContinuation();
            PrintBandPart(band, s.cur.Top, s.bodyBottom);
            // A part that cannot advance on a fresh page would start pages
            // without end.
            auto progress = [band] {
                qint64 p = 0;
                for (int j = 0; j < band->CellCount(); ++j)
                    p += band->GetCell(j)->RTFStart + band->GetCell(j)->DrawnOffset;
                return p;
            };
            // PrintBandPart moves cur.Top down by the height the cells still need. While that
            // passes the body bottom, more of the band is still to be printed.
            while (s.cur.Top >= s.bodyBottom) {
                NewPrintPage();
                const qint64 before = progress();
                PrintBandPart(band, s.cur.Top, s.bodyBottom);
                if (progress() == before)
                    break;
            }
            for (int j = 0; j < band->CellCount(); ++j)
                band->GetCell(j)->ResetContinuation();
            return;
        }
        // The band moves once when its span fits the body of a fresh page below the header. For
        // example, a body bottom of 970, a y0 of 40 and a header of 80 leave 850: a span of 300
        // moves, and one of 900 is cut.
        if (!moved && S < s.bodyBottom - s.y0 - s.headerH) {
            NewPrintPage();
            moved = true;
            continue;
        }
        PrintBandPart(band, s.cur.Top, s.bodyBottom);
        for (int j = 0; j < band->CellCount(); ++j)
            band->GetCell(j)->ResetContinuation();
        return;
    }
}

// Goes on to the next column on the same page while columns remain; otherwise it closes the page
// with its footer and opens the next page. Either way the header is printed at the top.
void TARGridRep::NewPrintPage()
{
    PageState& s = *ps_;
    ++s.colIdx;
    if (s.colIdx < Columns) {
        // The next column starts at x0 plus the widest right edge printed so far on this page.
        const int x = s.x0 + s.widest;
        s.cur = Rect(x, s.y0, x, s.y0);
        s.colX = x;
    } else {
        s.colIdx = 0;
        s.widest = 0;
        s.colX = s.x0;
        s.cur.Top = s.bodyBottom;
        s.cur.Left = s.x0;
        // The footer is printed before the template is recalculated, so it is the outgoing page's
        // footer.
        PrintNamedBands(QStringLiteral("Footer"));
        printer_->NewPage();
        CalcHeaderFooter(s.printing ? s.printing->OrgRep() : nullptr);
        // The new page's canvas takes the report's character set again, as BuildPages does after
        // BeginDoc.
        printer_->Canvas()->Font.Charset = rep_->Font.Charset;
        ++s.page;
        SetVarValue(QStringLiteral("Page"), s.page);
        if (progress_)
            progress_->PagesLabel->setText(ar::FormatD(ar::ResStr(ar::sPages), {s.page}));
        // The one place where a click on Abort can be seen.
        QCoreApplication::processEvents();
        s.cur = Rect(s.x0, s.y0, s.x0, s.y0);
    }
    // A band that resets the page number starts its page without the template's Header bands.
    if (!(s.printing && (s.printing->BandState & arbsResetPageNumber)))
        PrintNamedBands(QStringLiteral("Header"));
}

// Sets the measuring canvas's font to the cell's font, so that CalcHeight measures text as the
// cell will draw it.
void TARGridRep::measureIn(const TARCell& c)
{
    measureCanvas_.Font.SetSize(c.FontSize());
    measureCanvas_.Font.Style = c.FontStyle();
    measureCanvas_.Font.Name = c.FontName();
    measureCanvas_.Font.Charset = rep_->Font.Charset;
}

// Raises the band's height to its tallest auto-stretch cell; it never lowers the height.
void TARGridRep::growToCells(TARBand& b)
{
    for (int j = 0; j < b.CellCount(); ++j) {
        const TARCell* c = b.GetCell(j);
        if (!c->AutoStretch())
            continue;
        measureIn(*c);
        const int h = c->CalcHeight(measureCanvas_);
        if (h > b.Height())
            b.SetHeight(h);
    }
}

// Copies the template band through spares_ and fills in each cell's value, up to the shorter of
// the two cell counts. The caller owns the band returned.
TARBand* TARGridRep::EvalBand(TARBand* tmplBand, TARRep* origin)
{
    auto b = spares_.CopyOf(origin, *tmplBand);
    for (int j = 0; j < b->CellCount() && j < tmplBand->CellCount(); ++j) {
        TARCell* c = b->GetCell(j);
        EvalCell(tmplBand->GetCell(j), c);
        c->LoadLinkedPicture();
    }
    growToCells(*b);
    return b.release();
}

std::vector<std::unique_ptr<TARBand>> TARGridRep::EvalBandParts(TARBand* tmplBand, TARRep* origin)
{
    std::vector<std::unique_ptr<TARBand>> parts;
    parts.emplace_back(EvalBand(tmplBand, origin));
    TARBand& first = *parts.front();
    // No cell of a band within the height has more lines than a part holds.
    if (first.Height() <= MostPartHeight)
        return parts;
    // Where the text of each cell that grows with its wrapped lines is cut:
    // at the start of every line that would take its part past
    // MostPartHeight, as offsets into it.
    struct Cut {
        int cell;
        QString text;
        std::vector<qsizetype> at;
    };
    std::vector<Cut> cuts;
    size_t count = 1;
    for (int j = 0; j < first.CellCount(); ++j) {
        const TARCell& c = *first.GetCell(j);
        // A band that continues a merged cell from above is kept whole.
        if (c.Shared())
            return parts;
        // Only auto-stretch, word-wrapped plain-text cells are split.
        if (!c.AutoStretch() || !c.WordWrap() || c.IsRTF())
            continue;
        measureIn(c);
        const QString text = c.S();
        // The text width left inside both frames, one pixel less.
        const int width = c.Width() - 2 * c.FrameWidth() - 1;
        // Lines per part come from the line height plus one pixel. For example, a MostPartHeight
        // of 1000 and a text height of 15 give 62, and at least 1.
        const int linesPerPart = qMax(1, MostPartHeight / (measureCanvas_.TextHeight(QStringLiteral("X")) + 1));
        // at starts with offset 0, the start of the first part.
        Cut cut{j, text, {0}};
        int lines = 0;
        // The text's lines, each wrapped as the cell wraps it; the wrapped
        // lines are pieces of it in order.
        ar::ForEachTextLine(text, [&](qsizetype start, qsizetype end) {
            QStringList wrapped{text.mid(start, end - start)};
            WrapString(wrapped, measureCanvas_, width);
            qsizetype at = start;
            for (const QString& w : wrapped) {
                if (lines > 0 && lines % linesPerPart == 0)
                    cut.at.push_back(at);
                ++lines;
                at += w.size();
            }
        });
        // Only cells with at least one cut take part. count becomes the largest number of parts
        // among them.
        if (cut.at.size() > 1) {
            count = qMax(count, cut.at.size());
            cut.at.push_back(text.size());
            cuts.push_back(std::move(cut));
        }
    }
    if (count == 1)
        return parts;
    // Each extra part is a copy of the first with every value and picture cleared, so only the
    // split cells show text there.
    for (size_t k = 1; k < count; ++k) {
        auto part = spares_.CopyOf(origin, first);
        // What does not grow is shown once, in the first part.
        for (int j = 0; j < part->CellCount(); ++j) {
            part->GetCell(j)->SetValue(QString());
            part->GetCell(j)->SetPictureFileName(QString());
        }
        parts.push_back(std::move(part));
    }
    for (const Cut& cut : cuts)
        for (size_t k = 0; k < count; ++k) {
            // at holds the start of each of the cell's parts, then its end.
            const bool has = k + 1 < cut.at.size();
            const qsizetype from = has ? cut.at[k] : cut.text.size();
            const qsizetype to = has ? cut.at[k + 1] : cut.text.size();
            parts[k]->GetCell(cut.cell)->SetValue(cut.text.mid(from, to - from));
        }
    // Heights go back to the template's and grow again to fit each part's own text.
    for (auto& part : parts) {
        part->SetHeight(tmplBand->Height());
        growToCells(*part);
    }
    return parts;
}

// Prints every band of the current template with this name at cur.Top in the current column, one
// under another. Each band is evaluated afresh, so values such as Page are current.
void TARGridRep::PrintNamedBands(const QString& name)
{
    PageState& s = *ps_;
    if (!s.tmpl)
        return;
    for (int i = 0; i < s.tmpl->BandCount(); ++i) {
        TARBand* tb = s.tmpl->GetBand(i);
        if (!TextEquals(tb->Name(), name))
            continue;
        std::unique_ptr<TARBand> copy(EvalBand(tb, tb->OrgRep()));
        s.cur.Left = s.colX;
        s.cur.Bottom = s.cur.Top + copy->Height();
        copy->StretchToWidth(*printer_->Canvas(), s.usableWidth());
        PrintBandCells(copy.get(), s.cur.Top, s.cur.Bottom);
    }
}

// Draws the band's cells left to right from cur.Left, clipped to [clipTop, clipBottom], then moves
// cur.Top down by the band's height and leaves cur.Left as it was.
void TARGridRep::PrintBandCells(TARBand* band, int clipTop, int clipBottom)
{
    PageState& s = *ps_;
    EnsureRTF();
    TCanvas& c = *printer_->Canvas();
    const int left = s.cur.Left;
    s.cur.Right = s.cur.Left;
    s.cur.Bottom = s.cur.Top + band->Height();
    for (int j = 0; j < band->CellCount(); ++j) {
        TARCell* cell = band->GetCell(j);
        s.cur.Right += cell->Width();
        // A continuation cell is covered by a merged cell; it only moves x along.
        if (!cell->IsContinuation()) {
            const TARBand* last = cell->LastSpanBand();
            if (!last || last == band) {
                cell->Draw(c, s.cur, Rect(s.cur.Left, clipTop, s.cur.Right, clipBottom), scsNone, fcsNone);
            } else {
                // A cell whose span ends in a later band is drawn down to that band's bottom,
                // unclipped. For example, with a band Top of 100, a last band with Top 160 and
                // height 30, and cur.Top 500, the bottom is 590.
                const TRect r = Rect(s.cur.Left, s.cur.Top, s.cur.Right,
                                     s.cur.Top + last->Top() - band->Top() + last->Height());
                cell->Draw(c, r, r, scsNone, fcsNone);
            }
        }
        s.cur.Left += cell->Width();
    }
    // widest records the furthest right edge, which NewPrintPage uses to place the next column.
    s.widest = IntMax(s.widest, s.cur.Right);
    s.cur.Left = left;
    s.cur.Top = s.cur.Bottom;
}

// Draws whatever the cells can fit between top and bottom. It moves cur.Top down by the height
// they still need, which can go past bottom, and PrintBand checks for that.
void TARGridRep::PrintBandPart(TARBand* band, int top, int bottom)
{
    PageState& s = *ps_;
    EnsureRTF();
    TCanvas& c = *printer_->Canvas();
    const int left = s.cur.Left;
    s.cur.Right = s.cur.Left;
    int need = 0;
    for (int j = 0; j < band->CellCount(); ++j) {
        TARCell* cell = band->GetCell(j);
        if (cell->IsContinuation())
            continue;
        // Rich text counts its full remaining height; other cells count at least the band height,
        // less what is already drawn.
        const int h = cell->IsRTF() ? cell->CalcHeight(c)
                                    : IntMax(band->Height(), cell->CalcHeight(c)) - cell->DrawnOffset;
        need = IntMax(need, h);
    }
    s.cur.Bottom = s.cur.Top + need;
    for (int j = 0; j < band->CellCount(); ++j) {
        TARCell* cell = band->GetCell(j);
        s.cur.Right += cell->Width();
        if (!cell->IsContinuation()) {
            const TARBand* last = cell->LastSpanBand();
            if (last && last != band) {
                const TRect r = Rect(s.cur.Left, s.cur.Top, s.cur.Right,
                                     IntMin(s.cur.Top + last->Top() - band->Top() + last->Height(), s.bodyBottom));
                cell->Draw(c, r, r, scsNone, fcsNone);
            } else {
                cell->DrawPart(c, s.cur, Rect(s.cur.Left, top, s.cur.Right, bottom));
            }
        }
        s.cur.Left += cell->Width();
    }
    s.widest = IntMax(s.widest, s.cur.Right);
    s.cur.Left = left;
    s.cur.Top = s.cur.Bottom;
}
