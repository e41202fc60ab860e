// The grid's exports through the file backend: the workbook and the
// document that the desktop is asked to open, read back.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <cerrno>
#include <cstring>
#include <array>
#include <functional>
#include <map>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "TestSupport.h"
#include "OfficeFixture.h"
#include "XlsxRead.h"
#include "ZipRead.h"
#include "components/ProfGrid.h"
#include "platform/Dialogs.h"
#include "platform/Office.h"
#include "platform/ShellOpen.h"

using fc::test::ReadZipMember;

namespace {

using Backend = fc::test::ScopedFileOffice;

// A title merged over both columns, numbers and a formula as texts, a block
// over two rows, a bold second column.
struct Sample {
    TProfGrid g;
    FixedPitchMeasurer m{6, 13};
    Sample()
    {
        g.SetTextMeasurer(&m);
        g.SetFixedCols(0);
        g.SetFixedRows(0);
        g.SetColCount(2);
        g.SetRowCount(4);
        g.SetFixedRows(1);
        TFont bold = g.Columns(1).Font();
        bold.Style = fsBold;
        g.Columns(1).SetFont(bold);
        g.Cell(0, 0).SetText(QStringLiteral("Title\r\nsecond line"));
        EXPECT_TRUE(g.MergeCells(0, 0, 1, 0));
        g.Cell(0, 1).SetText(QStringLiteral("007"));
        g.Cell(1, 1).SetText(QStringLiteral("=1+2"));
        g.Cell(0, 2).SetText(QStringLiteral("block"));
        EXPECT_TRUE(g.MergeCells(0, 2, 1, 3));
        g.Cell(0, 2).SetColor(clYellow);
    }
};

} // namespace

TEST(ProfGridExportFiles, WorkbookHoldsTextsMergesAndFormats)
{
    Backend b;
    Sample s;
    ASSERT_TRUE(s.g.ExportToExcel(true));
    ASSERT_EQ(b.shell.opened.size(), 1);
    const QString file = b.shell.opened[0];
    EXPECT_EQ(QFileInfo(file).fileName(), QStringLiteral("Book1.xlsx"));
    const QByteArray sheet = ReadZipMember(file, "xl/worksheets/sheet1.xml");
    const QByteArray strings = ReadZipMember(file, "xl/sharedStrings.xml");
    ASSERT_FALSE(sheet.isEmpty());
    EXPECT_TRUE(sheet.contains("<mergeCell ref=\"A1:B1\"/>")) << sheet.constData();
    EXPECT_TRUE(sheet.contains("<mergeCell ref=\"A3:B4\"/>"));
    const qsizetype row3 = sheet.indexOf("<row r=\"3\"");
    ASSERT_GE(row3, 0);
    EXPECT_TRUE(sheet.mid(row3, sheet.indexOf('>', row3) - row3).contains("hidden=\"1\""))
        << "the block's top row has no height in the grid";
    // Numbers and formulas arrive as the texts they are.
    EXPECT_FALSE(sheet.contains("<f>"));
    EXPECT_TRUE(strings.contains("<t>007</t>"));
    EXPECT_TRUE(strings.contains("<t>=1+2</t>"));
    EXPECT_TRUE(strings.contains("Title\nsecond line"));
    EXPECT_TRUE(strings.contains("<t>block</t>"));
    const QByteArray styles = ReadZipMember(file, "xl/styles.xml");
    EXPECT_TRUE(styles.contains("<b/>"));
    EXPECT_TRUE(styles.contains("FFFFFF00")) << "the yellow block";
    EXPECT_TRUE(styles.contains("<numFmt numFmtId=\"164\" formatCode=\"@\"/>") || styles.contains("numFmtId=\"49\""));
}

TEST(ProfGridExportFiles, DocumentHoldsTheTable)
{
    Backend b;
    Sample s;
    ASSERT_TRUE(s.g.ExportToWord(true));
    ASSERT_EQ(b.shell.opened.size(), 1);
    const QByteArray xml = ReadZipMember(b.shell.opened[0], "word/document.xml");
    ASSERT_FALSE(xml.isEmpty());
    EXPECT_EQ(xml.count("<w:tr>"), 4);
    EXPECT_EQ(xml.count("<w:gridSpan w:val=\"2\"/>"), 3) << "the title and both rows of the block";
    EXPECT_EQ(xml.count("<w:vMerge w:val=\"restart\"/>"), 1);
    // The in-cell line break became a second paragraph of the title cell.
    const qsizetype title = xml.indexOf(">Title</w:t></w:r></w:p><w:p>");
    EXPECT_GT(title, 0) << xml.constData();
    EXPECT_GT(xml.indexOf(">second line</w:t>"), title);
    EXPECT_FALSE(xml.contains("ProfGridTag"));
    EXPECT_TRUE(xml.contains("w:fill=\"FFFF00\""));
    EXPECT_TRUE(xml.contains("<w:gridCol w:w=\"960\"/>")) << "64 pixels are 48 points";
}

namespace {

// The document's table as texts, row by row: paragraphs and line breaks as
// line feeds, tabs as tabs.
std::vector<QStringList> DocumentTable(const QByteArray& xml)
{
    std::vector<QStringList> rows;
    QXmlStreamReader x(xml);
    QString cell;
    bool firstParagraph = true;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            if (x.name() == u"tr") {
                rows.emplace_back();
            } else if (x.name() == u"tc") {
                cell.clear();
                firstParagraph = true;
            } else if (x.name() == u"p") {
                if (!firstParagraph)
                    cell += QLatin1Char('\n');
                firstParagraph = false;
            } else if (x.name() == u"t") {
                cell += x.readElementText();
            } else if (x.name() == u"tab") {
                cell += QLatin1Char('\t');
            } else if (x.name() == u"br") {
                cell += QLatin1Char('\n');
            }
        } else if (x.isEndElement() && x.name() == u"tc" && !rows.empty()) {
            rows.back() << cell;
        }
    }
    return rows;
}

// Tabs and every kind of line break inside cell texts.
struct TabsAndBreaks {
    TProfGrid g;
    FixedPitchMeasurer m{6, 13};
    TabsAndBreaks()
    {
        g.SetTextMeasurer(&m);
        g.SetFixedCols(0);
        g.SetFixedRows(0);
        g.SetColCount(3);
        g.SetRowCount(2);
        const char* texts[2][3] = {{"a\tb", "c", "d"}, {"x\r\ny", "p\tq\r\nz", "m\nn\t"}};
        for (int r = 0; r < 2; ++r)
            for (int k = 0; k < 3; ++k)
                g.Cell(k, r).SetText(QString::fromLatin1(texts[r][k]));
    }
};

const std::vector<QStringList> kTabsAndBreaksShown{{"a\tb", "c", "d"}, {"x\ny", "p\tq\nz", "m\nn\t"}};

} // namespace

TEST(ProfGridExportFiles, TabsAndLineBreaksStayInTheirCell)
{
    {
        SCOPED_TRACE("document");
        Backend b;
        TabsAndBreaks s;
        ASSERT_TRUE(s.g.ExportToWord(true));
        ASSERT_EQ(b.shell.opened.size(), 1);
        EXPECT_EQ(DocumentTable(ReadZipMember(b.shell.opened[0], "word/document.xml")), kTabsAndBreaksShown);
    }
    {
        SCOPED_TRACE("workbook");
        Backend b;
        TabsAndBreaks s;
        ASSERT_TRUE(s.g.ExportToExcel(true));
        ASSERT_EQ(b.shell.opened.size(), 1);
        const fc::test::SheetContents sheet = fc::test::ReadFirstSheet(b.shell.opened[0]);
        std::vector<QStringList> rows(2);
        for (int r = 0; r < 2; ++r)
            for (const char* col : {"A", "B", "C"}) {
                const QString ref = QLatin1String(col) + QString::number(r + 1);
                rows[size_t(r)] << sheet.Value(ref);
                EXPECT_TRUE(sheet.Wraps(ref)) << ref.toStdString();
            }
        EXPECT_EQ(rows, kTabsAndBreaksShown);
    }
}

TEST(ProfGridExportFiles, AFolderThatCannotBeWrittenStopsTheStart)
{
    ScopedScriptedDialogs dialogs;
    Backend b;
    // The output folder cannot be made: it would lie under a file.
    const QString blocker = b.dir.filePath(QStringLiteral("file"));
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    b.office.SetOutputFolder(blocker + QStringLiteral("/out"));
    Sample s;
    EXPECT_FALSE(s.g.ExportToExcel(true));
    EXPECT_TRUE(s.g.ExportToWord(true)) << "the user was told";
    const QString why = QStringLiteral("\r\n\r\nCannot write to the folder \"%1/out\": %2")
                            .arg(blocker, fc::test::EnglishReason(ENOTDIR));
    EXPECT_EQ(dialogs.messages(), (QStringList{QStringLiteral("Could not start Microsoft Excel") + why,
                                               QStringLiteral("Could not start Microsoft Word") + why}));
    EXPECT_TRUE(b.shell.opened.isEmpty());
}

// The exports' folder is the user's alone: one made by another account, a
// link in its place, or a file is refused with the reason, and nothing is
// written there; a link placed inside under the next export's name is
// never followed.
TEST(ProfGridExportFiles, TheExportFolderIsTheUsersAlone)
{
    struct Case {
        const char* name;
        std::function<void(const QString& folder, const QString& elsewhere)> make;
        QString why; // empty: the export goes through
    };
    const Case cases[] = {
        {"missing", [](const QString&, const QString&) {}, {}},
        {"the user's own, open to all",
         [](const QString& folder, const QString&) {
             QDir().mkpath(folder);
             ::chmod(QFile::encodeName(folder).constData(), 0777);
         },
         {}},
        {"a link in its place",
         [](const QString& folder, const QString& elsewhere) {
             QDir().mkpath(elsewhere);
             QFile::link(elsewhere, folder);
         },
         "it is a link, not a folder of this user's"},
        {"a file in its place", [](const QString& folder, const QString&) { QFile(folder).open(QIODevice::WriteOnly); },
         fc::test::EnglishReason(ENOTDIR)},
        {"made first by another account",
         [](const QString& folder, const QString&) {
             QDir().mkpath(folder);
             ::chmod(QFile::encodeName(folder).constData(), 0777);
             if (::geteuid() == 0)
                 (void)!::chown(QFile::encodeName(folder).constData(), 4242, 4242);
         },
         "it belongs to another user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (QLatin1String(c.name) == QLatin1String("made first by another account") && ::geteuid() != 0) {
            std::fprintf(stderr, "another owner needs root to be made; case left out\n");
            continue;
        }
        ScopedScriptedDialogs dialogs;
        Backend b;
        const QString folder = b.dir.filePath(QStringLiteral("export"));
        const QString elsewhere = b.dir.filePath(QStringLiteral("elsewhere"));
        b.office.SetOutputFolder(folder);
        c.make(folder, elsewhere);
        Sample s;
        const bool ok = s.g.ExportToExcel(true);
        if (c.why.isEmpty()) {
            EXPECT_TRUE(ok);
            EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('|').toStdString();
            struct stat st {};
            ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0700u);
            EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"Book1.xlsx"});
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(dialogs.messages(),
                      QStringList{QStringLiteral("Could not start Microsoft Excel\r\n\r\nCannot write to the folder "
                                                 "\"%1\": %2")
                                      .arg(folder, c.why)});
            EXPECT_TRUE(QDir(elsewhere).entryList(QDir::Files).isEmpty());
            EXPECT_TRUE(b.shell.opened.isEmpty());
        }
    }

    // A link inside the folder, where the next export would go.
    Backend b;
    const QString folder = b.dir.filePath(QStringLiteral("export"));
    b.office.SetOutputFolder(folder);
    QDir().mkpath(folder);
    const QString target = b.dir.filePath(QStringLiteral("chosen-by-another.xlsx"));
    ASSERT_TRUE(QFile::link(target, QDir(folder).filePath(QStringLiteral("Book1.xlsx"))));
    Sample s;
    EXPECT_TRUE(s.g.ExportToExcel(true));
    EXPECT_FALSE(QFileInfo::exists(target)) << "the link was followed";
    ASSERT_EQ(b.shell.opened.size(), 1);
    EXPECT_FALSE(QFileInfo(b.shell.opened.front()).isSymLink());
}

TEST(ProfGridExportFiles, AFileThatCannotBeShownIsAFailedExport)
{
    Backend b;
    b.shell.result = false;
    Sample s;
    int last = 0;
    s.g.OnExportProgress = [&](TProfGrid&, int pos, int, bool&) { last = pos; };
    EXPECT_FALSE(s.g.ExportToExcel(true));
    EXPECT_EQ(last, -1);
    EXPECT_FALSE(s.g.ExportToWord(true));
    EXPECT_EQ(b.shell.opened.size(), 2);
}

namespace {

// The document's table slot by slot: which cell of the document covers each
// row and column (from the spans and vertical merges), and each cell's text
// as DocumentTable reads it.
struct DocumentSlots {
    std::vector<std::vector<int>> cell; // [row][column]
    std::vector<QString> text;          // by cell
};

DocumentSlots ReadDocumentSlots(const QByteArray& xml)
{
    DocumentSlots out;
    QXmlStreamReader x(xml);
    int column = 0, span = 1, current = -1;
    bool continued = false, firstParagraph = true;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            if (x.name() == u"tr") {
                out.cell.emplace_back();
                column = 0;
            } else if (x.name() == u"tc") {
                span = 1;
                continued = false;
                firstParagraph = true;
                current = int(out.text.size());
                out.text.emplace_back();
            } else if (x.name() == u"gridSpan") {
                span = x.attributes().value(QLatin1String("w:val")).toInt();
            } else if (x.name() == u"vMerge") {
                continued = x.attributes().value(QLatin1String("w:val")) != u"restart";
            } else if (x.name() == u"p" && current >= 0) {
                if (!firstParagraph)
                    out.text[size_t(current)] += QLatin1Char('\n');
                firstParagraph = false;
            } else if (x.name() == u"t" && current >= 0) {
                out.text[size_t(current)] += x.readElementText();
            }
        } else if (x.isEndElement() && x.name() == u"tc" && !out.cell.empty()) {
            int id = current;
            const size_t row = out.cell.size() - 1;
            if (continued && row > 0 && size_t(column) < out.cell[row - 1].size())
                id = out.cell[row - 1][size_t(column)];
            for (int i = 0; i < span; ++i)
                out.cell.back().push_back(id);
            column += span;
            current = -1;
        }
    }
    return out;
}

QString CellRef(int row, int col) { return QString(QChar(u'A' + col)) + QString::number(row + 1); }

// Every area of more than one slot as "A1:B2", and the text at the top-left
// slot of every area, by reference.
struct Layout {
    QStringList merges;
    std::map<QString, QString> texts;
    bool operator==(const Layout&) const = default;
};

void PrintTo(const Layout& l, std::ostream* os)
{
    *os << l.merges.join(QLatin1Char(' ')).toStdString() << " |";
    for (const auto& [ref, text] : l.texts)
        *os << ' ' << ref.toStdString() << '=' << text.toStdString();
}

// Areas from a slot map: each id's bounding box, which must be filled by it.
template <class IdAt>
Layout LayoutOf(int rows, int cols, IdAt idAt, const std::function<QString(int id)>& textOf)
{
    Layout out;
    std::map<int, std::array<int, 4>> box; // r1, c1, r2, c2
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            auto [it, fresh] = box.try_emplace(idAt(r, c), std::array<int, 4>{r, c, r, c});
            auto& b = it->second;
            b = {std::min(b[0], r), std::min(b[1], c), std::max(b[2], r), std::max(b[3], c)};
        }
    for (const auto& [id, b] : box) {
        for (int r = b[0]; r <= b[2]; ++r)
            for (int c = b[1]; c <= b[3]; ++c)
                EXPECT_EQ(idAt(r, c), id) << "area of " << CellRef(b[0], b[1]).toStdString() << " is no rectangle";
        if (b[0] != b[2] || b[1] != b[3])
            out.merges << CellRef(b[0], b[1]) + QLatin1Char(':') + CellRef(b[2], b[3]);
        const QString text = textOf(id);
        if (!text.isEmpty())
            out.texts[CellRef(b[0], b[1])] = text;
    }
    out.merges.sort();
    return out;
}

// The grid exported to a document: the table read back, a slot for every
// row and column of the grid.
void ExportDocument(TProfGrid& g, DocumentSlots& doc)
{
    Backend b;
    ASSERT_TRUE(g.ExportToWord(true)) << g.LastExportError().toStdString();
    ASSERT_EQ(b.shell.opened.size(), 1);
    doc = ReadDocumentSlots(ReadZipMember(b.shell.opened[0], "word/document.xml"));
    ASSERT_EQ(int(doc.cell.size()), g.RowCount());
    for (const auto& row : doc.cell)
        ASSERT_EQ(int(row.size()), g.ColCount());
}

// The document table's merged areas and texts.
Layout LayoutOfDocument(const DocumentSlots& doc)
{
    const int rows = int(doc.cell.size());
    return LayoutOf(
        rows, rows ? int(doc.cell[0].size()) : 0, [&](int r, int c) { return doc.cell[size_t(r)][size_t(c)]; },
        [&](int id) { return doc.text[size_t(id)]; });
}

// A grid of random size with random blocks merged over rows and columns and
// a text in every cell.
void RandomMergedGrid(TProfGrid& g, std::mt19937& rng)
{
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    g.SetFixedCols(0);
    g.SetFixedRows(0);
    g.SetColCount(pick(2, 7));
    g.SetRowCount(pick(2, 7));
    for (int n = pick(1, 6); n > 0; --n) {
        const int c1 = pick(0, g.ColCount() - 1), r1 = pick(0, g.RowCount() - 1);
        g.MergeCells(c1, r1, pick(c1, std::min(c1 + 3, g.ColCount() - 1)), pick(r1, std::min(r1 + 3, g.RowCount() - 1)));
    }
    for (int r = 0; r < g.RowCount(); ++r)
        for (int k = 0; k < g.ColCount(); ++k)
            if (g.Cell(k, r).TopRow() == r && g.Cell(k, r).Col() == k)
                g.Cell(k, r).SetText(CellRef(r, k) + (pick(0, 3) == 0 ? QStringLiteral("\r\nmore") : QString()));
}

} // namespace

// Each merged block of the grid is one cell of the document's table, over
// exactly its rows and columns, holding the block's text; no other cell's
// text moves into it.
TEST(ProfGridExportFiles, DocumentTableHasEveryMergedBlockExactly)
{
    for (unsigned seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        TProfGrid g;
        FixedPitchMeasurer m{6, 13};
        g.SetTextMeasurer(&m);
        RandomMergedGrid(g, rng);
        DocumentSlots doc;
        ASSERT_NO_FATAL_FAILURE(ExportDocument(g, doc));
        std::map<const TProfGridCell*, int> ids;
        const Layout grid = LayoutOf(
            g.RowCount(), g.ColCount(),
            [&](int r, int c) { return ids.try_emplace(&g.Cell(c, r), int(ids.size())).first->second; },
            [&](int id) {
                for (const auto& [cell, i] : ids)
                    if (i == id)
                        return QString(cell->Text()).replace(QLatin1String("\r\n"), QLatin1String("\n"));
                return QString();
            });
        EXPECT_EQ(LayoutOfDocument(doc), grid);
    }
}

// With hidden columns, among them the last column of a block over rows and
// columns, the document's table has the workbook's merged areas, and every
// text of the grid once.
TEST(ProfGridExportFiles, DocumentWithHiddenColumnsMergesAsTheWorkbook)
{
    for (unsigned seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        TProfGrid g;
        FixedPitchMeasurer m{6, 13};
        g.SetTextMeasurer(&m);
        RandomMergedGrid(g, rng);
        // A hidden column at the right edge of a block spanning rows and
        // columns, when there is one, and one more at random.
        for (int k = 1; k < g.ColCount(); ++k)
            for (int r = 0; r < g.RowCount(); ++r) {
                const TProfGridCell& c = g.Cell(k, r);
                if (c.LastCol()->Index() == k && c.Col() < k && c.BottomRow() > c.TopRow()) {
                    g.Columns(k).SetVisible(false);
                    r = g.RowCount();
                    k = g.ColCount();
                }
            }
        g.Columns(std::uniform_int_distribution<int>(0, g.ColCount() - 1)(rng)).SetVisible(false);

        Layout document, expected; // the workbook's merged areas, the grid's texts
        {
            DocumentSlots doc;
            ASSERT_NO_FATAL_FAILURE(ExportDocument(g, doc));
            document = LayoutOfDocument(doc);
            // Each text once, in the document cell that holds the slot where
            // the grid shows it.
            for (int r = 0; r < g.RowCount(); ++r)
                for (int k = 0; k < g.ColCount(); ++k) {
                    const TProfGridCell& c = g.Cell(k, r);
                    if (c.TopRow() != r || c.LeftVisibleCol() != k || c.Text().isEmpty())
                        continue;
                    const int id = doc.cell[size_t(r)][size_t(k)];
                    int top = r, left = k;
                    while (top > 0 && doc.cell[size_t(top - 1)][size_t(left)] == id)
                        --top;
                    while (left > 0 && doc.cell[size_t(top)][size_t(left - 1)] == id)
                        --left;
                    expected.texts[CellRef(top, left)] = QString(c.Text()).replace(QLatin1String("\r\n"), QLatin1String("\n"));
                }
        }
        {
            Backend b;
            ASSERT_TRUE(g.ExportToExcel(true)) << g.LastExportError().toStdString();
            ASSERT_EQ(b.shell.opened.size(), 1);
            const fc::test::SheetContents sheet = fc::test::ReadFirstSheet(b.shell.opened[0]);
            expected.merges = sheet.merges;
            expected.merges.sort();
        }
        EXPECT_EQ(document, expected);
    }
}
