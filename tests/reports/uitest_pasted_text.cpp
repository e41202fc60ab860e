// Text as users paste it from other programs, and templates they edit, in
// the PDF of each of the three reports: TABs of spreadsheet cells, soft
// hyphens of web pages, letters decomposed into a base and its marks, cells
// in another family and style than the shipped templates use.
#include <QFile>
#include <algorithm>
#include <QFontMetrics>
#include <QPushButton>

#include "ReportsFixture.h"
#include "pdf/BatchPdf.h"
#include "platform/Font.h"
#include "platform/QtTextMeasurer.h"
#include "tests/pdf/PdfTestSupport.h"

using namespace rtest;

namespace {

using Builder = bool (*)(const TReportInputs&, TFormPrew&);
struct Kind {
    const char* name;
    Builder build;
};
const Kind kKinds[] = {
    {"Rep1Vel.AR", &reportUnaVelocita}, {"Rep9Col.AR", &reportTreVelocita}, {"RepPann.AR", &reportPannello}};

class PastedText : public ReportsTest {
protected:
    PastedText()
    {
        fc::pdf::RegisterPdfClasses();
        models(2);
    }

    // The PDF of the report as "--> PDF" writes it.
    QString pdf()
    {
        const QString file = pf.file(QStringLiteral("pasted.pdf"));
        QFile::remove(file);
        dialogs.answerFile(file);
        form.ConvToRTF->click();
        return file;
    }

    // The template with the reference's cell in another font and style.
    void referenceFont(const char* templ, const QByteArray& font, bool italic)
    {
        QByteArray t = fc::test::readFile(pf.file(QLatin1String(templ)));
        const qsizetype band = t.indexOf("NAME=Riferimento\r\n");
        ASSERT_GT(band, 0);
        const qsizetype at = t.indexOf("FONTNAME=ARIAL\r\n", band);
        ASSERT_GT(at, 0);
        t.replace(at, 14, "FONTNAME=" + font);
        if (italic) {
            const qsizetype bold = t.indexOf("    BOLD\r\n", at);
            ASSERT_GT(bold, 0);
            t.insert(bold, "    ITALIC\r\n");
        }
        pf.write(QLatin1String(templ), t);
    }
};

// What the reader finds on the reference's row, and where the words after
// each TAB start: as the preview measures the same line, from its start.
TEST_F(PastedText, TabsSoftHyphensAndDecomposedLettersReadBackAsThePreviewShowsThem)
{
    in.Riferimento = QStringLiteral("Cantiere Rossi\tVia Roma 1\tBologna Ventil\u00ADconvettore "
                                    "Pr\u030Ci\u0301lis\u030C \u0141o\u0301dz\u0301 Vie\u0323\u0302t");
    const QString shown = QStringLiteral("Riferimento: Cantiere Rossi Via Roma 1 Bologna Ventilconvettore "
                                         "Příliš Łódź Việt");
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        ASSERT_TRUE(kind.build(in, form));
        const TARCell& cell = *bands(QStringLiteral("Riferimento")).at(0)->GetCell(0);
        const QString file = pdf();
        ASSERT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(u'\n').toStdString();
        if (qEnvironmentVariableIsSet("FC_REPORT_PDF_OUT")) {
            const QString out = qEnvironmentVariable("FC_REPORT_PDF_OUT") + QLatin1String(kind.name).chopped(3);
            QFile::remove(out + QStringLiteral("-pasted.pdf"));
            QFile::copy(file, out + QStringLiteral("-pasted.pdf"));
            form.grab().toImage().save(out + QStringLiteral("-pasted.png"));
        }

        // The words of the reference's row, from the left (a reader's own
        // order may take a wide gap for a column's edge).
        std::vector<fc::test::PdfWord> words = fc::test::PdfWordsOfFile(file);
        const auto head = std::find_if(words.begin(), words.end(), [](const auto& w) {
            return w.page == 1 && w.text == QLatin1String("Riferimento:");
        });
        ASSERT_NE(head, words.end());
        std::vector<fc::test::PdfWord> row;
        for (const fc::test::PdfWord& w : words)
            if (w.page == 1 && qAbs(w.yMin - head->yMin) < 2)
                row.push_back(w);
        std::sort(row.begin(), row.end(), [](const auto& a, const auto& b) { return a.xMin < b.xMin; });
        QStringList texts;
        for (const auto& w : row)
            texts << w.text;
        EXPECT_EQ(texts.join(u' '), shown);

        // The preview's measure of the line up to each word after a TAB.
        TFont font;
        font.Name = cell.FontName();
        font.SetSize(cell.FontSize());
        font.Style = cell.FontStyle();
        const QFontMetrics metrics(fc::ToQFont(font));
        const QString line = cell.S();
        for (const char* word : {"Via", "Bologna"}) {
            const auto it =
                std::find_if(row.begin(), row.end(), [&](const auto& w) { return w.text == QLatin1String(word); });
            ASSERT_NE(it, row.end()) << word;
            const double preview = metrics.horizontalAdvance(line.left(line.indexOf(QLatin1String(word)))) * 0.76;
            EXPECT_NEAR(it->xMin - row[0].xMin, preview, 1.0) << word;
        }
        // Nothing drawn for the soft hyphen, and the marks on their letters:
        // each word as wide as the preview shapes it.
        const QStringList pasted = line.mid(line.indexOf(QLatin1String("Ventil"))).split(u' ');
        const QStringList read = shown.mid(shown.indexOf(QLatin1String("Ventil"))).split(u' ');
        ASSERT_EQ(pasted.size(), read.size());
        for (qsizetype k = 0; k < read.size(); ++k) {
            const auto w = std::find_if(row.begin(), row.end(), [&](const auto& r) { return r.text == read[k]; });
            ASSERT_NE(w, row.end()) << read[k].toStdString();
            const double preview = metrics.horizontalAdvance(pasted[k]) * 0.76;
            EXPECT_NEAR(w->xMax - w->xMin, preview, 0.05 * preview) << read[k].toStdString();
        }
    }
}

// A cell in another family and style is drawn in that face, as the print
// draws it; a font no face of the PDF fits is told with the template, the
// band and the cell, and no file is left.
TEST_F(PastedText, TemplateFontsGiveThePrintsFaceOrNameTheirCell)
{
    in.Riferimento = QStringLiteral("Cantiere Rossi");
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        referenceFont(kind.name, "TIMES NEW ROMAN", true);
        ASSERT_TRUE(kind.build(in, form));
        const QString file = pdf();
        ASSERT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(u'\n').toStdString();
        const fc::test::ToolResult r = fc::test::RunTool(QStringLiteral("pdffonts"), {file});
        EXPECT_TRUE(QString::fromUtf8(r.out).contains(QLatin1String("\nTimes-BoldItalic "))) << r.out.constData();
        EXPECT_TRUE(fc::test::PdfRowsOfFile(file).contains(QStringLiteral("Riferimento: Cantiere Rossi")));

        pf.write(QLatin1String(kind.name), fc::test::readFile(sourceData(QLatin1String(kind.name))));
        referenceFont(kind.name, "WINGDINGS", false);
        ASSERT_TRUE(kind.build(in, form));
        const QString none = pdf();
        ASSERT_EQ(dialogs.messages().size(), 1);
        const QString told = QStringLiteral("Report template %1, band \"Riferimento\", cell 1: "
                                            "the font \"WINGDINGS\" has no face in the PDF")
                                 .arg(QDir::toNativeSeparators(pf.file(QLatin1String(kind.name))));
        EXPECT_TRUE(dialogs.messages()[0].contains(told)) << dialogs.messages()[0].toStdString();
        EXPECT_FALSE(QFile::exists(none));
        dialogs.clear();
        pf.write(QLatin1String(kind.name), fc::test::readFile(sourceData(QLatin1String(kind.name))));
    }
}

} // namespace
