#pragma once
// The preview window of the selection reports: the filled report in its
// report grid, and Print, "--> PDF", "--> Excel" and Quit.
#include <QWidget>
#include <functional>

#include "report/ARExcelExport.h"
#include "report/ARUserRep.h"

class QPushButton;
class TPrintProgressDlg;
class TLanguage;

class TFormPrew : public QWidget {
    Q_OBJECT
public:
    explicit TFormPrew(QWidget* parent = nullptr);
    ~TFormPrew() override;

    QPushButton* Button3;   // Print
    QPushButton* ConvToRTF; // --> PDF
    QPushButton* Button1;   // --> Excel
    QPushButton* Button4;   // Quit
    TARUserRep* UserRep = nullptr;

    // The main window's reference text, read when a PDF name is proposed.
    std::function<QString()> TestoRiferimento;
    // Translation of the overwrite question; none: the Italian text.
    TLanguage* Lingua = nullptr;
    // The report's export to a workbook, with its progress dialog.
    TARExcelExport* ARExcelExport1;
    // A report has been built into the window and is about to show: until
    // it has been painted (or the window hidden first) ReportDaDipingere()
    // holds, and read-ahead work waits for ReportDipinto.
    void ReportCostruito() { daDipingere_ = true; }
    bool ReportDaDipingere() const { return daDipingere_; }

    void FormShow();
    // The window's own texts from the language file (paths "FormPrew.Caption"
    // and "FormPrew.<button>.Caption" of its [Translations]), and the report
    // engine's texts (the page preview, the progress of the pages) through
    // its messages. Run whenever the window is shown.
    void Traduci();
    void Button3Click();
    void ConvToRTFClick();
    void Button1Click();
    void Button4Click();

    // The proposed PDF name for a reference text: "Report.pdf" when empty,
    // else the text, each letter kept and what a file name cannot hold
    // replaced by "_", plus ".pdf", cut to the length a file name may have.
    static QString NomePdfProposto(const QString& riferimento);

    // The export's progress in its window; true when the export is to stop
    // (Abort pressed, or this window closed).
    bool ARExcelExport1Progress(TARExportProgressStage stage, int percentDone);
    // The workbook is being saved: its window shows that this can no longer
    // be stopped.
    void ARExcelExport1Saving();

signals:
    void ReportDipinto();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void placeUserRep();
    QString msg(const QString& text) const;
    // Writes the workbook to name (a whole path) and opens it on the desktop.
    void ExportWorkbook(const QString& name);
    QString cartellaExcel_; // folder of the last workbook written
    bool stopExport_ = false;
    bool daDipingere_ = false;
    void reportMostrato();
};
