// The main window and the preview window wired as the program wires them:
// a calculation run pressed while the preview is busy with its report.
#include <QCoreApplication>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "ShellFixture.h"
#include "engine/Records.h"
#include "platform/CheckListBox.h"
#include "platform/Office.h"
#include "platform/RadioGroup.h"
#include "report/ARPrinter.h"
#include "report/ARResStrings.h"
#include "report/ARRep.h"
#include "report/ARUserRep.h"
#include "reports/UnitPreview.h"
#include "shell/ReportMainWindow.h"
#include "tests/support/RecordingMeasurer.h"
#include "ui_TDodedaVO.h" // read by the layout generator, which does not look into ShellFixture.h

using namespace fc::test;

namespace {

class CalcolaAnteprima : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        sep = std::make_unique<ScopedSeparators>('.', ',');
        standardFolder();
        writeTemplates();
        open();
        preview = std::make_unique<TFormPrew>();
        collegaAnteprima(*window, *preview);
    }
    void TearDown() override
    {
        TARPrinter::SetPreviewRunner(nullptr);
        preview.reset();
        ShellTest::TearDown();
    }
    // Walks the wizard to the last page as a user would, then presses Calcola.
    void run()
    {
        dialogs.clear();
        walkAndCalculate();
    }
    QString reportText() { return reportCells(*preview->UserRep->Rep()); }
    // The last page's read-ahead, whose steps run on later turns of the
    // loop, has ended (seconds at most).
    static bool readAheadDone(TFormPrew& form)
    {
        return QTest::qWaitFor(
            [&form] { return !form.findChild<QObject*>(QStringLiteral("letturaReport"), Qt::FindDirectChildrenOnly); },
            10000);
    }

    std::unique_ptr<ScopedSeparators> sep;
    std::unique_ptr<TFormPrew> preview;
};

// Calcola pressed while the preview is busy with its report (building its
// pages or writing it to a workbook; the event loop turns meanwhile) is
// refused before it changes anything: the result grid, the report and its
// kind stay as they were, also once the work has ended, as the message
// says. Pressed again afterwards, the run goes through with what was
// chosen meanwhile.
TEST_F(CalcolaAnteprima, CalcolaWhileThePreviewIsBusyWithItsReportIsRefusedWhole)
{
    ScopedRecordingOffice office;
    const QString workbook = dir.file("out.xlsx");
    struct Case {
        const char* name;
        QPushButton* TFormPrew::*button;
    };
    for (const Case& c : {Case{"page build", &TFormPrew::Button3}, Case{"workbook export", &TFormPrew::Button1}}) {
        SCOPED_TRACE(c.name);
        const bool export_ = c.button == &TFormPrew::Button1;
        goTo("Operazioni");
        f().CheckAll->click();
        f().TipoReport->Button(2)->click(); // the panel: a page a model
        run();
        ASSERT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('|').toStdString();
        ASSERT_TRUE(preview->isVisible());
        const QString grid = dump();
        const QString report = reportText();
        ASSERT_GE(g().RowCount(), 2);
        ASSERT_TRUE(preview->UserRep->Path().endsWith("RepPann.AR"));

        // Chosen just before: another report kind and one model fewer.
        f().TipoReport->Button(0)->click();
        for (int i = 0; i < f().ListaModelli->Count(); ++i)
            if (f().ListaModelli->Checked(i)) {
                f().ListaModelli->SetChecked(i, false);
                break;
            }

        int previews = 0, pages = 0;
        TARPrinter::SetPreviewRunner([&](TARPrinter& p) {
            ++previews;
            pages = p.PageCount();
        });
        QStringList told;
        QString gridDuring;
        bool during = false;
        const auto calcola = [&] {
            during = preview->UserRep->InUse();
            dialogs.clear();
            f().BitBtnCalc->click();
            told = dialogs.messages();
            gridDuring = dump();
        };
        const auto progress = preview->ARExcelExport1->OnProgress;
        if (export_) {
            DatiGlobali.excelAbilitato = true;
            preview->hide();
            preview->show();
            dialogs.answerFile(workbook);
            int step = 0;
            preview->ARExcelExport1->OnProgress = [&](QObject* o, TARExportProgressStage stage, int pct, bool& abort) {
                if (stage == epsStep && ++step == 3)
                    calcola();
                progress(o, stage, pct, abort);
            };
        } else {
            QTimer::singleShot(0, preview.get(), calcola);
        }
        (preview.get()->*c.button)->click();
        preview->ARExcelExport1->OnProgress = progress;
        TARPrinter::SetPreviewRunner(nullptr);
        ASSERT_TRUE(during) << "the click came while the report was in use";
        EXPECT_EQ(told.join(QLatin1Char('|')).toStdString(), ar::ResStr(ar::sReportInUse).toStdString());
        EXPECT_EQ(gridDuring, grid);
        EXPECT_EQ(previews, export_ ? 0 : 1);
        if (!export_) {
            EXPECT_GE(pages, 2);
        }
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(dump(), grid);
        EXPECT_EQ(reportText(), report);
        EXPECT_TRUE(preview->UserRep->Path().endsWith("RepPann.AR"));

        run();
        EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('|').toStdString();
        EXPECT_NE(dump(), grid);
        EXPECT_NE(reportText(), report);
        EXPECT_TRUE(preview->UserRep->Path().endsWith("Rep9Col.AR")) << "the kind chosen meanwhile";
    }
}

// What a Calcola click measures in, for the result grid and for the first
// paint of its report (the chosen kind), was measured in ahead while the
// last page was shown.
TEST_F(CalcolaAnteprima, FontsTheClickMeasuresInArePreparedWhileTheLastPageShows)
{
    for (const int kind : {0, 2}) {
        SCOPED_TRACE(kind);
        ScopedRecordingMeasurer measurer;
        goTo("Operazioni");
        f().CheckAll->click();
        f().TipoReport->Button(kind)->click();
        for (int i = 0; i < 5 && pageName() != "Calcola"; ++i)
            f().Avanti->click();
        ASSERT_EQ(pageName(), "Calcola") << dialogs.messages().join('|').toStdString();
        ASSERT_TRUE(readAheadDone(*preview));
        const QStringList prepared = measurer.Fonts();
        measurer.Clear();

        f().BitBtnCalc->click();
        ASSERT_TRUE(preview->isVisible()) << dialogs.messages().join('|').toStdString();
        ASSERT_GE(g().RowCount(), 2);
        (void)preview->UserRep->viewport()->grab();
        ASSERT_FALSE(measurer.Fonts().isEmpty());
        for (const QString& font : measurer.Fonts())
            EXPECT_TRUE(prepared.contains(font)) << font.toStdString() << " first measured in by the click";
        preview->hide();
    }
}

// A report kind chosen on the last page itself, after the read-ahead of the
// kind it showed with: the read-ahead follows the choice, and the click finds
// that kind's template read and its fonts measured in.
TEST_F(CalcolaAnteprima, AKindChosenOnTheLastPageIsReadAheadBeforeTheClick)
{
    ScopedRecordingMeasurer measurer;
    goTo("Operazioni");
    f().CheckAll->click();
    f().TipoReport->Button(0)->click();
    for (int i = 0; i < 5 && pageName() != "Calcola"; ++i)
        f().Avanti->click();
    ASSERT_EQ(pageName(), "Calcola") << dialogs.messages().join('|').toStdString();
    ASSERT_TRUE(readAheadDone(*preview));
    f().TipoReport->Button(2)->click();
    ASSERT_TRUE(readAheadDone(*preview));
    QStringList read;
    for (int i = 0; i < preview->UserRep->TemplateCacheCount(); ++i)
        read << QFileInfo(preview->UserRep->TemplateCacheName(i)).fileName();
    EXPECT_TRUE(read.contains("RepPann.AR")) << read.join(' ').toStdString();
    const QStringList prepared = measurer.Fonts();
    measurer.Clear();

    f().BitBtnCalc->click();
    ASSERT_TRUE(preview->isVisible()) << dialogs.messages().join('|').toStdString();
    ASSERT_TRUE(preview->UserRep->Path().endsWith("RepPann.AR"));
    (void)preview->UserRep->viewport()->grab();
    ASSERT_FALSE(measurer.Fonts().isEmpty());
    for (const QString& font : measurer.Fonts())
        EXPECT_TRUE(prepared.contains(font)) << font.toStdString() << " first measured in by the click";
}

// The preview window made when first asked for, as the program makes it: not
// by the wiring; by the last page at the latest, whose read-ahead fills it,
// so that the click finds its kind's template read; then the one window
// every run fills.
TEST_F(CalcolaAnteprima, APreviewMadeWhenFirstNeededServesAsOneMadeAtStart)
{
    AnteprimaSuRichiesta anteprima;
    collegaAnteprima(*window, [&anteprima]() -> TFormPrew& { return anteprima(); });
    goTo("Operazioni");
    f().CheckAll->click();
    f().TipoReport->Button(2)->click();
    EXPECT_EQ(anteprima.fatta(), nullptr);
    for (int i = 0; i < 5 && pageName() != "Calcola"; ++i)
        f().Avanti->click();
    ASSERT_EQ(pageName(), "Calcola") << dialogs.messages().join('|').toStdString();
    TFormPrew* made = anteprima.fatta();
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(made->isVisible());
    ASSERT_TRUE(readAheadDone(*made));
    QStringList read;
    for (int i = 0; i < made->UserRep->TemplateCacheCount(); ++i)
        read << QFileInfo(made->UserRep->TemplateCacheName(i)).fileName();
    EXPECT_TRUE(read.contains("RepPann.AR")) << read.join(' ').toStdString();
    for (int run = 0; run < 2; ++run) {
        f().BitBtnCalc->click();
        EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('|').toStdString();
        EXPECT_EQ(anteprima.fatta(), made);
        EXPECT_TRUE(made->isVisible());
        EXPECT_TRUE(made->UserRep->Path().endsWith("RepPann.AR"));
        EXPECT_GE(made->UserRep->Rep() ? reportCells(*made->UserRep->Rep()).size() : 0, 1);
        made->hide();
    }
    EXPECT_FALSE(preview->isVisible());
    collegaAnteprima(*window, *preview);
}

} // namespace
