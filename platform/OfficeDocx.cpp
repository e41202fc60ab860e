// The document writer: the in-memory document as a WordprocessingML
// package (.docx), zipped with libzip in memory and written atomically.

#include <QDir>
#include <cmath>
#include <vector>
#include <zip.h>

#include "AtomicFile.h"
#include "OfficeLibs.h"

#include "OfficeModel.h"

namespace fc::office::detail {

namespace {

// The sixteen colours of the colour indexes, by index.
constexpr TColor kIndexColors[] = {
    0, clBlack, clBlue, clAqua, clLime, clFuchsia, clRed, clYellow, clWhite,
    clNavy, clTeal, clGreen, clPurple, clMaroon, clOlive, clGray, clSilver,
};

// Turns a colour held as $00BBGGRR into the RRGGBB hex text WordprocessingML expects; the top byte
// is masked off. For example, 0x00332211 gives red 0x11, green 0x22 and blue 0x33, which makes
// "112233".
QString Hex(TColor c)
{
    const quint32 v = quint32(c) & 0xFFFFFF;
    return QStringLiteral("%1%2%3")
        .arg(v & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((v >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((v >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
        .toUpper();
}

// Only indexes 1 to 16 map to a colour. Index 0 and any out-of-range index give no colour, so the
// caller writes no colour element at all.
std::optional<TColor> IndexColor(int index)
{
    if (index >= 1 && index <= 16)
        return kIndexColors[index];
    return std::nullopt;
}

// Attribute values are written in double quotes, so '"' is escaped along with &, < and >. Other
// characters below 0x20, including carriage return, are dropped; only tab and line feed survive.
QString Esc(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (QChar ch : s) {
        switch (ch.unicode()) {
        case '&': out += QStringLiteral("&amp;"); break;
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        case '"': out += QStringLiteral("&quot;"); break;
        default:
            // Control characters have no place in XML 1.0.
            if (ch.unicode() >= 0x20 || ch == QLatin1Char('\t') || ch == QLatin1Char('\n'))
                out += ch;
        }
    }
    return out;
}

// A twip is a twentieth of a point, rounded to the nearest whole one; for example, 12.5 pt gives
// 250.
int Twips(double points) { return int(std::lround(points * 20)); }

// The font name is always written, even when it is empty. Every other property appears only when
// it is set.
QString RunProps(const WdFont& f)
{
    QString p = QStringLiteral("<w:rPr>");
    const QString n = Esc(f.name);
    p += QStringLiteral("<w:rFonts w:ascii=\"%1\" w:hAnsi=\"%1\" w:cs=\"%1\"/>").arg(n);
    if (f.bold)
        p += QStringLiteral("<w:b/>");
    if (f.italic)
        p += QStringLiteral("<w:i/>");
    if (f.strike)
        p += QStringLiteral("<w:strike/>");
    // An explicit colour takes precedence over the colour index. The index is consulted only when
    // no colour was set.
    const std::optional<TColor> color = f.color ? f.color : IndexColor(f.colorIndex);
    if (color)
        p += QStringLiteral("<w:color w:val=\"%1\"/>").arg(Hex(*color));
    // The size is given in half-points; for example, 11 pt is written as 22 and 10.25 pt rounds to
    // 21.
    p += QStringLiteral("<w:sz w:val=\"%1\"/>").arg(std::lround(f.size * 2));
    if (f.underline)
        p += QStringLiteral("<w:u w:val=\"single\"/>");
    return p + QStringLiteral("</w:rPr>");
}

// Alignment 0 to 3 is left, center, right and both; any other value, such as the -1 passed for
// body text, writes no paragraph properties. Empty text yields a paragraph with no run.
QString Paragraph(const QString& text, int alignment, const WdFont& font)
{
    static const char* const jc[] = {"left", "center", "right", "both"};
    QString p = QStringLiteral("<w:p>");
    if (alignment >= 0 && alignment <= 3)
        p += QStringLiteral("<w:pPr><w:jc w:val=\"%1\"/></w:pPr>").arg(QLatin1String(jc[alignment]));
    if (!text.isEmpty()) {
        p += QStringLiteral("<w:r>") + RunProps(font);
        // Line feeds are line breaks inside the paragraph, tabs are tabs.
        QString piece;
        // Writes the text gathered since the last break or tab as one preserved text element and
        // resets it, so a tab or line feed never ends up inside a text element.
        auto flush = [&] {
            if (!piece.isEmpty())
                p += QStringLiteral("<w:t xml:space=\"preserve\">") + Esc(piece) + QStringLiteral("</w:t>");
            piece.clear();
        };
        for (QChar ch : text) {
            if (ch == QLatin1Char('\n')) {
                flush();
                p += QStringLiteral("<w:br/>");
            } else if (ch == QLatin1Char('\t')) {
                flush();
                p += QStringLiteral("<w:tab/>");
            } else {
                piece += ch;
            }
        }
        flush();
        p += QStringLiteral("</w:r>");
    }
    return p + QStringLiteral("</w:p>");
}

QString TableXml(const WdTable& t)
{
    QString x = QStringLiteral("<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/><w:tblBorders>");
    for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"})
        x += QStringLiteral("<w:%1 w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>").arg(QLatin1String(side));
    // Half of the space between columns goes to each side of every cell. For example, 10 pt gives
    // 5 pt each side, which is 100 twips.
    const int pad = Twips(t.spaceBetweenColumns / 2);
    x += QStringLiteral("</w:tblBorders><w:tblLayout w:type=\"fixed\"/><w:tblCellMar><w:left w:w=\"%1\" w:type=\"dxa\"/>"
                        "<w:right w:w=\"%1\" w:type=\"dxa\"/></w:tblCellMar></w:tblPr><w:tblGrid>")
             .arg(pad);
    for (double w : t.widths)
        x += QStringLiteral("<w:gridCol w:w=\"%1\"/>").arg(Twips(w));
    x += QStringLiteral("</w:tblGrid>");
    for (int r = 0; r < t.rows; ++r) {
        x += QStringLiteral("<w:tr>");
        // The column index advances by the span of the cell found at the position, so a cell
        // merged across columns is written once per row.
        for (int c = 0; c < t.cols;) {
            const WdCell& cell = t.cells[size_t(t.Slot(r, c))];
            const int span = cell.c2 - cell.c1 + 1;
            double w = 0;
            // The cell width is the sum of the grid columns it covers. For example, columns of 30
            // and 40 pt spanned by one cell give 70 pt, written as 1400 twips with a grid span of
            // 2.
            for (int k = cell.c1; k <= cell.c2; ++k)
                w += t.widths[size_t(k)];
            x += QStringLiteral("<w:tc><w:tcPr><w:tcW w:w=\"%1\" w:type=\"dxa\"/>").arg(Twips(w));
            if (span > 1)
                x += QStringLiteral("<w:gridSpan w:val=\"%1\"/>").arg(span);
            // A cell merged down opens its merge in its first row and continues it in each later
            // row it covers.
            if (cell.r2 > cell.r1)
                x += cell.r1 == r ? QStringLiteral("<w:vMerge w:val=\"restart\"/>") : QStringLiteral("<w:vMerge/>");
            // As with fonts, an explicit shading colour takes precedence over the shading index.
            const std::optional<TColor> fill = cell.shading ? cell.shading : IndexColor(cell.shadingIndex);
            if (fill)
                x += QStringLiteral("<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"%1\"/>").arg(Hex(*fill));
            // Top alignment writes no element.
            if (cell.vAlign == wdCellAlignVerticalCenter)
                x += QStringLiteral("<w:vAlign w:val=\"center\"/>");
            else if (cell.vAlign == wdCellAlignVerticalBottom)
                x += QStringLiteral("<w:vAlign w:val=\"bottom\"/>");
            x += QStringLiteral("</w:tcPr>");
            // Only the first row of a vertically merged cell carries its text. The rows it
            // continues into get an empty paragraph.
            if (cell.r1 == r) {
                for (const QString& p : cell.paragraphs)
                    x += Paragraph(p, cell.alignment, cell.font);
            } else {
                x += QStringLiteral("<w:p/>");
            }
            x += QStringLiteral("</w:tc>");
            c += span;
        }
        x += QStringLiteral("</w:tr>");
    }
    return x + QStringLiteral("</w:tbl>");
}

// When the document has a table, only the table is written and the document's own paragraphs are
// left out. Otherwise each paragraph uses the document font with no alignment.
QByteArray DocumentXml(const WdDoc& d)
{
    QString x = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>");
    if (d.table) {
        x += TableXml(*d.table);
        // The body must not end with a table.
        x += QStringLiteral("<w:p/>");
    } else {
        for (const QString& p : d.paragraphs)
            x += Paragraph(p, -1, d.font);
    }
    // The page size and margins are fixed values in twips. Nothing in the document model changes
    // them.
    x += QStringLiteral("<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1134\" w:right=\"1134\" "
                        "w:bottom=\"1134\" w:left=\"1134\" w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/>"
                        "</w:sectPr></w:body></w:document>");
    return x.toUtf8();
}

// Only the main document part has an override; the relationships and any other XML fall under the
// defaults.
const char kContentTypes[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "</Types>";

const char kRels[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/></Relationships>";

// The message names the file, so every failure while building the package raises an EFileError
// with the file name.
[[noreturn]] void Fail(const QString& fileName, const QString& why)
{
    throw EFileError(fc::SaveErrorText(fileName, why));
}

// The parts zipped into one buffer.
QByteArray Zip(const QString& fileName, const std::vector<std::pair<const char*, QByteArray>>& parts)
{
    // The zip library is looked up at run time; when it is absent, the reason it gives is the one
    // reported.
    QString missing;
    const fc::office::ZipLibrary* lib = fc::office::Zip(&missing);
    if (!lib)
        Fail(fileName, missing);
    const fc::office::ZipLibrary& z = *lib;
    zip_error_t error;
    z.zip_error_init(&error);
    // The archive is built into an empty in-memory source. Keeping that source prevents zip_close
    // from freeing it, so its bytes can be read back afterwards.
    zip_source_t* buffer = z.zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer)
        Fail(fileName, QString::fromUtf8(z.zip_error_strerror(&error)));
    z.zip_source_keep(buffer);
    zip_t* za = z.zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!za) {
        z.zip_source_free(buffer);
        Fail(fileName, QString::fromUtf8(z.zip_error_strerror(&error)));
    }
    for (const auto& [name, bytes] : parts) {
        // With freep 0 the buffer is not copied, so the parts' bytes must stay valid until
        // zip_close. The caller's vector outlives this call.
        zip_source_t* s = z.zip_source_buffer(za, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        // If zip_file_add fails, the source still belongs to the caller and is freed here. The
        // archive is then discarded and the buffer freed before raising.
        if (!s || z.zip_file_add(za, name, s, ZIP_FL_ENC_UTF_8) < 0) {
            if (s)
                z.zip_source_free(s);
            const QString why = QString::fromUtf8(z.zip_strerror(za));
            z.zip_discard(za);
            z.zip_source_free(buffer);
            Fail(fileName, why);
        }
    }
    // The archive is written into the buffer only here, when it is closed.
    if (z.zip_close(za) < 0) {
        const QString why = QString::fromUtf8(z.zip_strerror(za));
        z.zip_discard(za);
        z.zip_source_free(buffer);
        Fail(fileName, why);
    }
    QByteArray out;
    // The size is found by seeking to the end; then the whole buffer is read from the start. A
    // short read clears the output.
    if (z.zip_source_open(buffer) == 0) {
        z.zip_source_seek(buffer, 0, SEEK_END);
        const zip_int64_t size = z.zip_source_tell(buffer);
        z.zip_source_seek(buffer, 0, SEEK_SET);
        out.resize(qsizetype(size));
        const zip_int64_t got = z.zip_source_read(buffer, out.data(), zip_uint64_t(size));
        z.zip_source_close(buffer);
        if (got != size)
            out.clear();
    }
    z.zip_source_free(buffer);
    // An empty result, whether from a failed open or a short read, counts as a failure.
    if (out.isEmpty())
        Fail(fileName, QStringLiteral("the package could not be built"));
    return out;
}

} // namespace

void WriteDocx(const WdDoc& doc, const QString& fileName, bool replaceLink, int folder)
{
    // The package has three parts: the content types, the root relationships pointing at
    // word/document.xml, and the document itself, which is built before zipping.
    const std::vector<std::pair<const char*, QByteArray>> parts = {
        {"[Content_Types].xml", QByteArray(kContentTypes)},
        {"_rels/.rels", QByteArray(kRels)},
        {"word/document.xml", DocumentXml(doc)},
    };
    // The bytes are zipped fully in memory first, so a build failure raises before anything is
    // written to the file.
    WriteFileAtomically(fileName, Zip(fileName, parts), replaceLink, folder);
}

} // namespace fc::office::detail
