// Text runs with letters beyond code page 1252: a run that needs the
// embedded face is drawn in it whole, with one font change, read back as
// it was written and placed where it was measured.

#include <QRegularExpression>
#include <QTemporaryDir>

#include "PdfTestSupport.h"
#include "pdf/BatchPdf.h"
#include "platform/ProgramFonts.h"
#include "platform/Random.h"
#include "report/ARRep.h"

namespace {

// The content stream of every page in page order, inflated when the file
// keeps it compressed.
QList<QByteArray> PageContentStreams(const QByteArray& pdf)
{
    QList<QByteArray> out;
    static const QRegularExpression contentsRe(QStringLiteral("/Contents (\\d+) 0 R"));
    auto it = contentsRe.globalMatch(QString::fromLatin1(pdf));
    while (it.hasNext()) {
        const QByteArray head = it.next().captured(1).toLatin1() + " 0 obj\r\n";
        const qsizetype obj = pdf.startsWith(head) ? 0 : pdf.indexOf("\n" + head) + 1;
        if (obj <= 0)
            continue;
        const qsizetype s = pdf.indexOf("stream\r\n", obj);
        const qsizetype e = pdf.indexOf("endstream", s);
        if (s < 0 || e < 0)
            continue;
        const QByteArray dict = pdf.mid(obj, s - obj);
        QByteArray data = pdf.mid(s + 8, e - s - 8);
        if (dict.contains("/FlateDecode")) {
            // qUncompress wants the size in front; it grows past a guess.
            const quint32 guess = quint32(data.size()) * 8 + 1024;
            QByteArray framed;
            framed.append(char(guess >> 24)).append(char(guess >> 16)).append(char(guess >> 8)).append(char(guess));
            data = qUncompress(framed + data);
        }
        out.append(data);
    }
    return out;
}

int Count(const QByteArray& content, const char* op) { return int(content.count(QByteArray(" ") + op + "\n")); }

class PdfTextRuns : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fc::test::kPdfClassesRegistered);
        ASSERT_TRUE(dir_.isValid());
        fc::SetRandSeed(0);
        if (!fc::ProgramFace(fc::ProgramFaceIndex(QStringLiteral("Arial"), false, false)))
            GTEST_SKIP() << "the Liberation fonts are not installed";
    }

    // One band a text, in one cell of 700 pixels.
    QByteArray Export(const QStringList& texts, const QString& font = QStringLiteral("Arial"), int size = 10,
                      THAlign align = ahLeft)
    {
        rep_.ClearBands();
        for (const QString& text : texts) {
            TARBand* band = rep_.AddBand();
            band->ClearCells();
            band->SetHeight(25);
            TARCell* c = band->AddCell();
            c->SetWidth(700);
            c->SetValue(text);
            c->SetHAlign(align);
            c->SetFontName(font);
            c->SetFontSize(size);
        }
        const QString file = dir_.filePath(QStringLiteral("runs.pdf"));
        ExportReportToPdf(rep_, file);
        return fc::test::readFile(file);
    }

    QTemporaryDir dir_;
    TARRep rep_;
};

} // namespace

// Polish text switches to the embedded face once for the whole run, not at
// every letter the standard font lacks; runs after it in the same face need
// no switch, and a run of code page 1252 switches back once.
TEST_F(PdfTextRuns, ARunNeedingTheEmbeddedFaceChangesFontOnce)
{
    const QString polish = QStringLiteral("Vęńtiłćóńvęttórę ćóń móbiłę");
    const struct {
        QStringList texts;
        int fontChanges; // after the page's own "/F0 10 Tf"
        int shows;
    } cases[] = {
        {{polish}, 1, 1},
        {{QStringLiteral("Zażółć gęślą jaźń – 25 € ±5 °C")}, 1, 1},
        {{polish, QStringLiteral("Łódź, ul. Piłsudskiego 12"), QStringLiteral("Фанкойл ≤ 1200 л/ч")}, 1, 3},
        {{polish, QStringLiteral("Velocità media"), polish}, 3, 3},
        {{QStringLiteral("Velocità media"), QStringLiteral("Portata d'aria")}, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.texts.join(u'|').toStdString());
        const QByteArray pdf = Export(c.texts);
        fc::test::ExpectQpdfCheck(pdf);
        const QList<QByteArray> pages = PageContentStreams(pdf);
        ASSERT_EQ(pages.size(), 1);
        ASSERT_TRUE(pages[0].startsWith("/F0 10 Tf\n")) << pages[0].constData();
        EXPECT_EQ(Count(pages[0], "Tf"), 1 + c.fontChanges) << pages[0].constData();
        EXPECT_EQ(Count(pages[0], "Tj") + Count(pages[0], "TJ"), c.shows) << pages[0].constData();
        EXPECT_EQ(fc::test::PdfToText(pdf).split(u'\n', Qt::SkipEmptyParts), c.texts);
    }
}

// A run drawn in the embedded face stands where it was measured with the
// standard font's widths, in every family and style: the reader's box of
// each word starts and ends where the widths of its letters say.
TEST_F(PdfTextRuns, ARunInTheEmbeddedFaceKeepsTheMeasuredWidths)
{
    // Every letter of code page 1252 beside one that needs the embedded face.
    QString latin;
    for (int code = 0x21; code <= 0xFF; ++code) {
        if (code == 0x7F || (code >= 0x80 && code <= 0xA0) || code == 0xAD)
            continue;
        latin += QChar(code);
        if (latin.size() % 12 == 11)
            latin += u' ';
    }
    latin += QStringLiteral(" € ‚ „ … † ‡ ‰ Š ‹ Œ Ž ‘ ’ “ ” • – — ˜ ™ š › œ ž Ÿ ƒ ˆ");
    for (const char* font :
         {"Arial", "Arial-Bold", "Arial-Italic", "Arial-BoldItalic", "Times-Roman", "Times-Bold", "Times-Italic",
          "Times-BoldItalic", "FixedWidth", "FixedWidth-Bold", "FixedWidth-Italic", "FixedWidth-BoldItalic"}) {
        SCOPED_TRACE(font);
        const QStringList words = latin.split(u' ', Qt::SkipEmptyParts);
        QStringList lines;
        for (qsizetype i = 0; i < words.size(); i += 3)
            lines << QStringLiteral("ł ") + words.mid(i, 3).join(u' ');
        TPdfDoc doc;
        doc.NewDoc();
        doc.AddPage();
        TPdfCanvas* canvas = doc.GetCanvas();
        canvas->SetFont(QString::fromLatin1(font), 12);
        TPdfFont* measuring = canvas->Attribute()->Font();
        double y = 800;
        std::vector<std::pair<double, double>> want; // the x span of every word, line by line
        for (const QString& line : lines) {
            canvas->TextOut(30, y, line);
            double x = 30;
            for (qsizetype i = 0; i < line.size(); ++i) {
                const double w = measuring->GetCharWidth(line, int(i) + 1) * 12 / 1000.0;
                if (line.at(i) != u' ' && (i == 0 || line.at(i - 1) == u' '))
                    want.emplace_back(x, x);
                if (line.at(i) != u' ')
                    want.back().second = x + w;
                x += w;
            }
            y -= 20;
        }
        const QByteArray pdf = doc.SaveToBytes();
        fc::test::ExpectQpdfCheck(pdf);
        const std::vector<fc::test::PdfWord> got = fc::test::PdfWords(pdf);
        ASSERT_EQ(got.size(), want.size());
        for (size_t k = 0; k < got.size(); ++k) {
            SCOPED_TRACE(got[k].text.toStdString());
            EXPECT_NEAR(got[k].xMin, want[k].first, 0.05);
            EXPECT_NEAR(got[k].xMax, want[k].second, 0.05);
        }
        // Read back letter for letter (a reader may join words of single signs).
        EXPECT_EQ(fc::test::PdfToText(pdf).remove(u' ').remove(u'\n').toStdString(),
                  lines.join(QString()).remove(u' ').toStdString());
    }
}
