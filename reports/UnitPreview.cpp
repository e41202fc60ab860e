#include "UnitPreview.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QDir>
#include <QProgressBar>
#include <QPushButton>
#include <QPointer>
#include <QShowEvent>

#include "components/Lang.h"
#include "engine/Records.h"
#include "pdf/BatchPdf.h"
#include "report/ARPrintProgress.h"
#include "report/ARPrinter.h"
#include "report/ARResStrings.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/Office.h"
#include "platform/ProgramFolder.h"
#include "platform/WaitCursor.h"
#include "platform/WindowPlacement.h"

namespace {

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, int left)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(left, 4, 105, 25);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(9);
    b->setFont(f);
    return b;
}

} // namespace

TFormPrew::TFormPrew(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FormPrew"));
    setWindowTitle(QStringLiteral("Preview"));
    resize(837, 590);
    Button3 = makeButton(this, "Button3", QStringLiteral("Print"), 8);
    ConvToRTF = makeButton(this, "ConvToRTF", QStringLiteral("--> PDF"), 392);
    Button1 = makeButton(this, "Button1", QStringLiteral("--> Excel"), 504);
    Button4 = makeButton(this, "Button4", QStringLiteral("Quit"), 712);
    Button1->setVisible(false);

    UserRep = new TARUserRep(this);
    ARExcelExport1 = new TARExcelExport(this);
    ARExcelExport1->setObjectName(QStringLiteral("ARExcelExport1"));
    ARExcelExport1->SetARRep(UserRep);
    ARExcelExport1->CloseAfterDone = false;
    // The progress window's Abort, or closing this window, stops the export.
    ARExcelExport1->OnProgress = [this](QObject*, TARExportProgressStage stage, int percentDone, bool& abort) {
        abort = ARExcelExport1Progress(stage, percentDone);
    };
    ARExcelExport1->OnSaving = [this](QObject*) { ARExcelExport1Saving(); };
    UserRep->setObjectName(QStringLiteral("UserRep"));
    UserRep->SetUnits(uPix);
    UserRep->Options = 0;
    UserRep->SetColor(clBtnFace);
    UserRep->SetGutter(0);
    UserRep->SetShowRightMargin(false);
    UserRep->SetShowHiddenItems(false);
    UserRep->Columns = 0;
    UserRep->SetTitle(QStringLiteral("Preview"));
    UserRep->setGeometry(0, 32, 829, 524);
    // The grid's settings are complete: it makes its own template storage.
    UserRep->Loaded();
    // A print to a file goes where "--> PDF" saves, under the report's name.
    UserRep->Printer()->ProposedFile = [this] {
        return fc::ProgramFolder() + QStringLiteral("pdf/") +
               NomePdfProposto(TestoRiferimento ? TestoRiferimento() : QString());
    };

    UserRep->viewport()->installEventFilter(this);

    connect(Button3, &QPushButton::clicked, this, fc::Guarded([this] { Button3Click(); }));
    connect(ConvToRTF, &QPushButton::clicked, this, fc::Guarded([this] { ConvToRTFClick(); }));
    connect(Button1, &QPushButton::clicked, this, fc::Guarded([this] { Button1Click(); }));
    connect(Button4, &QPushButton::clicked, this, fc::Guarded([this] { Button4Click(); }));
}

TFormPrew::~TFormPrew()
{
    if (Lingua)
        ar::SetResStrTranslator({});
}

bool TFormPrew::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::Paint && o == UserRep->viewport())
        reportMostrato();
    return QWidget::eventFilter(o, e);
}

void TFormPrew::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    reportMostrato();
}

void TFormPrew::reportMostrato()
{
    if (!daDipingere_)
        return;
    daDipingere_ = false;
    emit ReportDipinto();
}

void TFormPrew::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Over the main window, but never over its menu: without a window
    // manager it could not be moved away, nor the main window raised.
    if (!e->spontaneous())
        fc::PlaceClearOfMenuBars(this);
    FormShow();
}

void TFormPrew::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    placeUserRep();
}

// The report grid fills the window below the buttons, down to its bottom
// edge, at every size.
void TFormPrew::placeUserRep()
{
    if (UserRep)
        UserRep->setGeometry(0, 32, width(), qMax(0, height() - 32));
}

void TFormPrew::FormShow()
{
    Button1->setVisible(DatiGlobali.excelAbilitato);
    Traduci();
    placeUserRep();
}

void TFormPrew::Traduci()
{
    if (!Lingua)
        return;
    Lingua->TranslateForm(this, {Button3, ConvToRTF, Button1, Button4});
    ar::SetResStrTranslator([l = QPointer<TLanguage>(Lingua)](const QString& text) { return l ? l->Msg(text) : text; });
}

QString TFormPrew::msg(const QString& text) const { return Lingua ? Lingua->Msg(text) : text; }

void TFormPrew::Button3Click() { UserRep->Preview(); }

QString TFormPrew::NomePdfProposto(const QString& riferimento)
{
    if (riferimento.isEmpty())
        return QStringLiteral("Report.pdf");
    // File names are Unicode: every letter and sign is kept. Replaced are
    // the folder separator, control characters (line breaks of a reference
    // pasted over several lines), the characters the file systems of the
    // disks a report is handed on with refuse (\ : * ? " < > |), a half of a
    // UTF-16 pair alone, and a leading point, which would hide the file.
    QString s = riferimento;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        const char16_t u = c.unicode();
        bool keep = u >= 0x20 && u != 0x7F && !(u >= 0x80 && u < 0xA0) && !QStringView(u"/\\:*?\"<>|").contains(c);
        if (c.isHighSurrogate()) {
            keep = i + 1 < s.size() && s.at(i + 1).isLowSurrogate();
            if (keep)
                ++i;
        } else if (c.isLowSurrogate()) {
            keep = false;
        }
        if (!keep || (i == 0 && u == u'.'))
            s[i] = u'_';
    }
    // However long the reference, the name is one the system can write.
    return ar::FileNameThatFits(s, QStringLiteral(".pdf"));
}

void TFormPrew::ConvToRTFClick()
{
    // Not while the pages are built or the workbook export reads the report.
    UserRep->CheckNotInUse();
    TFileDialogRequest req;
    req.Title = QString();
    req.Filter = msg(QStringLiteral("Portable Document Format")) + QStringLiteral("|*.pdf");
    req.DefaultExt = QString();
    req.InitialDir = fc::ProgramFolder() + QStringLiteral("pdf/");
    // A program folder copied without its pdf/ would send the dialog to
    // whatever folder the program was started from.
    QDir().mkpath(req.InitialDir);
    req.FileName = NomePdfProposto(TestoRiferimento ? TestoRiferimento() : QString());
    // The overwrite question is ours, so the dialog does not ask as well.
    req.OverwritePrompt = false;
    for (;;) {
        if (!fc::Dialogs().SaveFile(req))
            return;
        QString name = req.FileName;
        if (name.right(4).compare(QLatin1String(".pdf"), Qt::CaseInsensitive) != 0)
            name += QStringLiteral(".pdf");
        req.FileName = name;
        if (QFileInfo::exists(name)) {
            TMessageRequest q;
            q.Caption = QString();
            q.Text = msg(QStringLiteral("Il Report -")) + QFileInfo(name).fileName() +
                     msg(QStringLiteral("- esiste già, vuoi sostituirlo?"));
            q.Type = TMsgDlgType::mtConfirmation;
            q.Buttons = mbYes | mbNo;
            if (fc::Dialogs().MessageBox(q) != mrYes)
                continue;
        }
        UserRep->CheckNotInUse();
        TARGridRep::UseScope inUse(*UserRep);
        ExportReportToPdf(*UserRep->Rep(), name, UserRep->Path());
        return;
    }
}

void TFormPrew::Button1Click()
{
    // Not while the pages are built: refused before a file name is asked for.
    UserRep->CheckNotInUse();
    // The workbook is written in the Office Open XML format, so the proposed
    // name and the filter carry its extension.
    TFileDialogRequest req;
    req.Filter = msg(QStringLiteral("Excel File")) + QStringLiteral("|*.xlsx");
    req.FileName = QStringLiteral("Report.xlsx");
    req.DefaultExt = QStringLiteral("xlsx");
    // Where the last workbook went; the first time, beside the PDF files.
    req.InitialDir = cartellaExcel_.isEmpty() ? fc::ProgramFolder() + QStringLiteral("pdf/") : cartellaExcel_;
    QDir().mkpath(req.InitialDir);
    if (!fc::Dialogs().SaveFile(req))
        return;
    // A name handed back without its folder lies in the dialog's folder.
    const QString name = QDir(req.InitialDir).absoluteFilePath(req.FileName);
    ExportWorkbook(name);
    cartellaExcel_ = QFileInfo(name).absolutePath();
}

void TFormPrew::ExportWorkbook(const QString& name)
{
    fc::WaitCursor wait;
    // The export processes pending events after every band: no second
    // export may start from this button meanwhile.
    Button1->setEnabled(false);
    struct Reenable {
        QPushButton* b;
        ~Reenable() { b->setEnabled(true); }
    } reenable{Button1};
    ARExcelExport1->FileName = name;
    try {
        ARExcelExport1->Execute();
    } catch (const EShowError&) {
        // Saved, only not opened: a note, not a failed export.
        if (!QFileInfo::exists(name))
            throw;
        TMessageRequest note;
        note.Text = msg(QStringLiteral("Il foglio di lavoro è stato salvato come")) + QStringLiteral(" \"")
                    + QDir::toNativeSeparators(QFileInfo(name).absoluteFilePath()) + QStringLiteral("\".\r\n\r\n")
                    + msg(QStringLiteral("Nessun programma del desktop può aprirlo."));
        note.Type = TMsgDlgType::mtInformation;
        note.Buttons = mbOK;
        fc::Dialogs().MessageBox(note);
    }
}

namespace {
// The progress dialog of the running workbook export.
TPrintProgressDlg* ExportProgressDlg = nullptr;
} // namespace

bool TFormPrew::ARExcelExport1Progress(TARExportProgressStage stage, int percentDone)
{
    switch (stage) {
    case epsBegin:
        stopExport_ = false;
        delete ExportProgressDlg;
        ExportProgressDlg = TPrintProgressDlg::CreateWithCaption(this, msg(QStringLiteral("Export")));
        ExportProgressDlg->ProgressBar->setRange(0, 100);
        ExportProgressDlg->ProgressBar->setValue(0);
        ExportProgressDlg->show();
        break;
    case epsStep:
        if (ExportProgressDlg) {
            ExportProgressDlg->ProgressBar->setValue(percentDone);
            if (ExportProgressDlg->Aborted)
                stopExport_ = true;
        }
        return stopExport_;
    case epsEnd:
        if (ExportProgressDlg) {
            ExportProgressDlg->close();
            delete ExportProgressDlg;
            ExportProgressDlg = nullptr;
        }
        break;
    }
    return false;
}

void TFormPrew::ARExcelExport1Saving()
{
    // The save runs without turning the event loop and is not cut short: an
    // Abort offered meanwhile would promise what does not happen.
    if (!ExportProgressDlg)
        return;
    ExportProgressDlg->AbortBtn->setEnabled(false);
    // The line across the whole window, for a text longer than a page count.
    QLabel* line = ExportProgressDlg->PagesLabel;
    line->setGeometry(8, line->y(), ExportProgressDlg->width() - 16, line->height());
    line->setText(msg(QStringLiteral("Salvataggio: non si può più interrompere")));
    ExportProgressDlg->repaint();
}

void TFormPrew::closeEvent(QCloseEvent* e)
{
    // Closed while the pages are built or the workbook is written: that
    // work stops, as its Abort would stop it, and shows nothing after.
    if (UserRep->BuildingPages() && UserRep->ProgressDialog())
        UserRep->ProgressDialog()->Aborted = true;
    if (UserRep->InUse())
        stopExport_ = true;
    QWidget::closeEvent(e);
}

void TFormPrew::Button4Click() { close(); }
