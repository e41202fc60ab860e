// The document and its file: object numbering, the exact bytes of one- and
// two-page files, the cross-reference table, and the files read back by
// outside tools.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <map>

#include "PdfTestSupport.h"
#include "TestSupport.h"

using namespace fc::pdf;
using namespace fc::test;

namespace {

// kSample mixes letters inside Latin-1 (à, °, ³, ·) with letters outside it that WinAnsi still has
// (en dash, euro), so one line tests both kinds of mapping to one byte each; kSampleBytes is what
// the content stream's string must hold, and pdftotext must turn it back into kSample.
const QString kSample = QStringLiteral("Umidit\u00E0 50% \u2013 1.234,50 \u20AC \u00B7 12 \u00B0C \u00B7 m\u00B3/h");
// The literal is split after \xB0 because C would otherwise read the following "C" as one more hex
// digit of that escape.
const char kSampleBytes[] = "Umidit\xE0 50% \x96 1.234,50 \x80 \xB7 12 \xB0" "C \xB7 m\xB3/h";

// The expected file for a list of objects: header, the objects, then the
// table with the offsets where each object was put, and the trailer.
QByteArray FileOf(const QList<QByteArray>& objects)
{
    // The header with its trailing space and CRLF is 11 bytes, so the first object always starts
    // at offset 11, which the one-page test looks for in the table.
    QByteArray out("%PDF-1.2 \r\n");
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        // The offset is taken before the object is appended, so it points at the "N 0 obj" line,
        // which is where a table entry must point.
        offsets.append(out.size());
        out += QByteArray::number(i + 1) + " 0 obj\r\n" + objects[i] + "\r\nendobj\r\n";
    }
    const qsizetype xref = out.size();
    // Entry 0 is the head of the free list with generation 65535, so the count is one more than
    // the objects; six objects give "0 7".
    out += "xref\r\n0 " + QByteArray::number(objects.size() + 1) + "\r\n0000000000 65535 f\r\n";
    for (qsizetype o : offsets)
        out += QByteArray::number(o).rightJustified(10, '0') + " 00000 n\r\n";
    // Root 1 and Info 2 are fixed, so callers must pass the catalog first and the info dictionary
    // second, as both byte-for-byte tests do.
    out += "trailer\r\n<<\r\n/Size " + QByteArray::number(objects.size() + 1)
           + "\r\n/Root 1 0 R\r\n/Info 2 0 R\r\n>>\r\nstartxref\r\n" + QByteArray::number(xref) + "\r\n%%EOF\r\n";
    return out;
}

// A stream as the writer puts it: the data compressed by zlib at the
// writer's level.
QByteArray Stream(const QByteArray& data)
{
    // qCompress puts a 4-byte uncompressed length before the zlib data; mid(4) drops it, leaving
    // the bytes the writer stores and that /Length counts.
    const QByteArray packed = qCompress(data, fc::pdf::kFlateLevel).mid(4);
    // The data is followed by a lone LF before "endstream", not by CRLF like the other lines.
    return "<<\r\n/Length " + QByteArray::number(packed.size()) + "\r\n/Filter [/FlateDecode ]\r\n>>\r\nstream\r\n"
           + packed + "\nendstream";
}

// Every page has parent 3 (the Pages object) and font F0 as object 6; only the number of its
// contents stream changes between pages.
QByteArray Page(int contents)
{
    return "<<\r\n/Type /Page\r\n/Parent 3 0 R\r\n/MediaBox [0 0 596 842 ]\r\n/Resources <<\r\n/Font <<\r\n/F0 6 0 "
           "R\r\n>>\r\n/XObject <<\r\n>>\r\n/ProcSet [/PDF /Text /ImageC ]\r\n>>\r\n/Contents "
           + QByteArray::number(contents) + " 0 R\r\n>>";
}

// Pages is always object 3 when no outlines are asked for; the outline test shows it moving to 4.
const QByteArray kCatalog = "<<\r\n/Type /Catalog\r\n/Pages 3 0 R\r\n>>";
// The dates are zeros here; every byte comparison first passes the output through MaskDates so
// that it can match this dictionary.
const QByteArray kInfo =
    "<<\r\n/Producer (PdfWriter version 0.9)\r\n/CreationDate (D:00000000000000)\r\n/ModDate (D:00000000000000)\r\n>>";
// FirstChar 32 and LastChar 255 but no /Widths: the font keeps a width array that it does not
// write, as the font tests show.
const QByteArray kHelvetica = "<<\r\n/Type /Font\r\n/Subtype /Type1\r\n/Encoding /WinAnsiEncoding\r\n/FirstChar "
                              "32\r\n/LastChar 255\r\n/BaseFont /Helvetica\r\n/Name /F0\r\n>>";

} // namespace

TEST(PdfDoc, OnePageFileByteForByte)
{
    TPdfDoc doc;
    // One page and one line of text in the default font give six objects: catalog 1, info 2, pages
    // 3, page 4, contents 5, font 6.
    doc.NewDoc();
    doc.AddPage();
    doc.GetCanvas()->TextOut(21, 812, kSample);
    const QByteArray pdf = doc.SaveToBytes();

    // No SetFont was called, so the stream selects F0 at size 10, and does so before BT.
    const QByteArray content = QByteArray("/F0 10 Tf\nBT\n21 812 Td\n(") + kSampleBytes + ") Tj\nET\n";
    const QByteArray expected = FileOf({
        kCatalog,
        kInfo,
        "<<\r\n/Type /Pages\r\n/Kids [4 0 R ]\r\n/Count 1\r\n>>",
        Page(5),
        Stream(content),
        kHelvetica,
    });
    EXPECT_EQ(MaskDates(pdf), expected);
    // The first table entry must hold 11, the length of the header.
    EXPECT_TRUE(pdf.contains("\r\n0000000011 00000 n\r\n"));
    // The other outside tools read the same bytes, so the structure and the text round trip are
    // checked apart from the byte comparison.
    ExpectXrefConsistent(pdf);
    ExpectQpdfCheck(pdf);
    EXPECT_EQ(PdfToText(pdf), QStringLiteral("Umidit\u00E0 50% \u2013 1.234,50 \u20AC \u00B7 12 \u00B0C \u00B7 m\u00B3/h"));
}

TEST(PdfDoc, TwoPageFileSharesTheFontObject)
{
    TPdfDoc doc;
    doc.NewDoc();
    doc.AddPage();
    doc.GetCanvas()->TextOut(21, 812, QStringLiteral("one"));
    doc.AddPage();
    doc.GetCanvas()->TextOut(21, 812, QStringLiteral("two"));
    const QByteArray pdf = doc.SaveToBytes();

    // The second page takes 7 and its contents 8 because the font already holds 6; both pages name
    // 6 0 R, so one font object serves them both.
    const QByteArray expected = FileOf({
        kCatalog,
        kInfo,
        "<<\r\n/Type /Pages\r\n/Kids [4 0 R 7 0 R ]\r\n/Count 2\r\n>>",
        Page(5),
        Stream("/F0 10 Tf\nBT\n21 812 Td\n(one) Tj\nET\n"),
        kHelvetica,
        Page(8),
        Stream("/F0 10 Tf\nBT\n21 812 Td\n(two) Tj\nET\n"),
    });
    EXPECT_EQ(MaskDates(pdf), expected);
    ExpectXrefConsistent(pdf);
    ExpectQpdfCheck(pdf);
    // pdftotext ends each page with a form feed; trimming removes the newlines around each page's
    // text.
    QStringList pages = PdfToText(pdf).split(QChar('\f'));
    for (QString& p : pages)
        p = p.trimmed();
    EXPECT_EQ(pages, QStringList({"one", "two"}));
}

TEST(PdfDoc, TenPagesAreCountedInOrder)
{
    TPdfDoc doc;
    doc.NewDoc();
    for (int i = 0; i < 10; ++i)
        doc.AddPage();
    // Count grows with each AddPage even when nothing is drawn.
    EXPECT_EQ(doc.RootPages()->NumberByName(QStringLiteral("Count"))->Value(), 10);
    TPdfArray* kids = doc.RootPages()->ArrayByName(QStringLiteral("Kids"));
    ASSERT_EQ(kids->ItemCount(), 10);
    // Page, contents, the font of the first page, then page and contents.
    EXPECT_EQ(kids->Items(0)->ObjectNumber(), 4);
    // For example the tenth kid (i = 9) is object 7 + 2·8 = 23.
    for (int i = 1; i < 10; ++i)
        EXPECT_EQ(kids->Items(i)->ObjectNumber(), 7 + 2 * (i - 1));
    const QByteArray pdf = doc.SaveToBytes();
    ExpectXrefConsistent(pdf);
    ExpectQpdfCheck(pdf);
}

TEST(PdfDoc, StateErrors)
{
    TPdfDoc doc;
    // Before NewDoc every entry point throws, each with its own message.
    EXPECT_EQ(MessageOf([&] { doc.AddPage(); }), QStringLiteral("AddPage --current pages null."));
    EXPECT_EQ(MessageOf([&] { doc.SaveToBytes(); }), QStringLiteral("SaveToStream --there is no document to save."));
    EXPECT_EQ(MessageOf([&] { doc.GetCanvas(); }), QStringLiteral("GetCanvas --Document is null"));
    EXPECT_EQ(MessageOf([&] { doc.GetFont(QStringLiteral("Arial")); }), QStringLiteral("GetFont --document is null."));
    // The error AddPage throws has the type EPdfInvalidOperation, so callers can catch it by type.
    EXPECT_THROW(doc.AddPage(), EPdfInvalidOperation);
    doc.NewDoc();
    // A document with no page can't be saved, and the message comes from the page lookup, not from
    // the save.
    EXPECT_EQ(MessageOf([&] { doc.SaveToBytes(); }), QStringLiteral("GetPage --the Page is nil"));
    doc.AddPage();
    ExpectQpdfCheck(doc.SaveToBytes());
    // FreeDoc returns to the state before NewDoc, so AddPage fails again with the first message.
    doc.FreeDoc();
    EXPECT_FALSE(doc.HasDoc());
    EXPECT_EQ(MessageOf([&] { doc.AddPage(); }), QStringLiteral("AddPage --current pages null."));
    // A new document on the same object numbers from 1 again.
    doc.NewDoc();
    doc.AddPage();
    const QByteArray again = doc.SaveToBytes();
    ExpectXrefConsistent(again);
    ExpectQpdfCheck(again);
}

TEST(PdfDoc, SavingAgainRewritesFromTheStartAndCutsTheOldTail)
{
    TPdfDoc doc;
    doc.NewDoc();
    doc.AddPage();
    // Twenty lines make the first file longer than the later one-page file, so a tail left from
    // the old file would show in the buffer.
    for (int i = 0; i < 20; ++i)
        doc.GetCanvas()->TextOut(21, 800 - 12 * i, QStringLiteral("a long line of text %1").arg(i));
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    // The buffer is opened for reading and writing, so a save that did not rewind would append to
    // what is already there.
    doc.SaveToStream(buffer);
    const QByteArray first = buffer.data();
    ExpectQpdfCheck(first);

    // The second save gives the same bytes in the same buffer, not the first file twice, so saving
    // starts again at position 0.
    doc.SaveToStream(buffer);
    EXPECT_EQ(MaskDates(buffer.data()), MaskDates(first)); // only the dates may differ

    doc.NewDoc();
    doc.AddPage();
    doc.SaveToStream(buffer);
    // The one-page file is shorter; if the old tail were kept, the buffer would still be as long
    // as the first file and would end inside it.
    EXPECT_LT(buffer.data().size(), first.size());
    EXPECT_TRUE(buffer.data().endsWith("%%EOF\r\n"));
    ExpectXrefConsistent(buffer.data());
    ExpectQpdfCheck(buffer.data());

    // The same over a file.
    ScopedProgramFolder folder;
    QFile file(folder.file(QStringLiteral("out.pdf")));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // After the write the file's position is at the end of the old content, and the save must
    // still rewind and truncate the file to match the buffer.
    file.write(first);
    doc.SaveToStream(file);
    file.close();
    const QByteArray onDisk = readFile(folder.file(QStringLiteral("out.pdf")));
    EXPECT_EQ(MaskDates(onDisk), MaskDates(buffer.data()));
}

TEST(PdfDoc, FailedWriteIsReported)
{
    TPdfDoc doc;
    doc.NewDoc();
    doc.AddPage();
    QBuffer readOnly;
    // A QBuffer opened read-only refuses writes, and the writer must raise EFileError rather than
    // return with a partial file.
    readOnly.open(QIODevice::ReadOnly);
    EXPECT_THROW(doc.SaveToStream(readOnly), EFileError);
}

TEST(PdfDoc, XObjectRegistration)
{
    TPdfDoc doc;
    doc.NewDoc();
    doc.AddPage();
    auto makeImage = [] {
        // A 1×1 24-bit bitmap is the smallest image that CreatePdfImage accepts.
        TPdfBitmap bmp(1, 1, pf24bit);
        return CreatePdfImage(&bmp, QStringLiteral("Pdf-Bitmap"));
    };
    TPdfImage* first = makeImage();
    doc.AddXObject(QStringLiteral("Imm1"), first);
    // Objects 1 to 6 are catalog, info, pages, page, contents and font, so the first registered
    // image takes 7.
    EXPECT_EQ(first->ObjectNumber(), 7);
    EXPECT_EQ(doc.GetXObject(QStringLiteral("Imm1")), first);
    // Lookup is case-sensitive: "imm1" finds nothing.
    EXPECT_EQ(doc.GetXObject(QStringLiteral("imm1")), nullptr);

    std::unique_ptr<TPdfImage> second(makeImage());
    // A second image under a taken name is refused, the first stays registered, and the rejected
    // one is not numbered, so the unique_ptr still owns it.
    EXPECT_EQ(MessageOf([&] { doc.AddXObject(QStringLiteral("Imm1"), second.get()); }),
              QStringLiteral("AddImage --the image named Imm1 is already exists.."));
    EXPECT_EQ(doc.GetXObject(QStringLiteral("Imm1")), first);
    EXPECT_EQ(second->ObjectType(), otDirectObject); // still the caller's

    EXPECT_EQ(MessageOf([&] { doc.AddXObject(QStringLiteral("X"), nullptr); }),
              QStringLiteral("AddImage --the image is not valid TPdfImage.."));
    // A TPdfImage not made by CreatePdfImage is refused with the same message as null.
    TPdfImage plain;
    EXPECT_EQ(MessageOf([&] { doc.AddXObject(QStringLiteral("X"), &plain); }),
              QStringLiteral("AddImage --the image is not valid TPdfImage.."));

    EXPECT_EQ(MessageOf([&] { doc.RegisterXObject(nullptr, QStringLiteral("X")); }),
              QStringLiteral("RegisterXObject --AObject is null"));
    EXPECT_EQ(MessageOf([&] { doc.RegisterXObject(&plain, QStringLiteral("X")); }),
              QStringLiteral("RegisterXObject --not XObject"));
    // The form is built on the document's object manager and given /Type /XObject, so it passes
    // the type check and fails only on the taken name; it is not deleted here because the table
    // owns it.
    auto* form = new TPdfXObject(doc.ObjectMgr());
    form->Attributes()->AddItem(QStringLiteral("Type"), new TPdfName(QStringLiteral("XObject")));
    EXPECT_EQ(MessageOf([&] { doc.RegisterXObject(form, QStringLiteral("Imm1")); }),
              QStringLiteral("RegisterXObject --dupulicate name: Imm1"));
    EXPECT_EQ(form->ObjectType(), otIndirectObject); // numbered before the check: the table owns it
    // The refused form is still in the object table, and the file must still be valid.
    ExpectQpdfCheck(doc.SaveToBytes());
}

// Every stream of the file (page contents, of an empty page too, and
// images) is compressed with Flate: "Length" counts the compressed bytes,
// which decode to what the stream held; a second save compresses the same
// data again, not the compressed bytes.
TEST(PdfDoc, StreamsAreWrittenCompressedAndDecodeToTheirData)
{
    TPdfDoc doc;
    doc.NewDoc();
    doc.AddPage();
    TPdfCanvas* canvas = doc.GetCanvas();
    // Sixty rows 12 points apart run from 812 down to 104; they differ only in the row number,
    // which is what makes them compress well.
    for (int row = 0; row < 60; ++row)
        canvas->TextOut(21, 812 - 12 * row, QStringLiteral("FC-%1 portata d'aria 1.234,5 m\u00B3/h").arg(row));
    TPdfBitmap bmp(50, 30, pf24bit);
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < 3 * bmp.Width(); ++x)
            bmp.ScanLine(y)[x] = uchar(x / 30 * 90 + y / 10 * 20); // a logo's flat patches
    auto* image = CreatePdfImage(&bmp, QStringLiteral("Pdf-Bitmap"));
    doc.AddXObject(QStringLiteral("Imm1"), image);
    canvas->DrawXObject(21, 21, 50, 30, QStringLiteral("Imm1"));
    // The first page's contents (object 5) and the image data are copied before the second AddPage
    // points the canvas at new contents.
    std::map<int, QByteArray> held{{5, canvas->Contents()->Stream()}, {image->ObjectNumber(), image->Stream()}};
    doc.AddPage();
    // The second page's stream is cleared and recorded as empty, so an empty stream must also be
    // written compressed and decode to nothing.
    canvas->Contents()->Stream().clear();
    held[canvas->Contents()->ObjectNumber()] = QByteArray();

    qsizetype heldBytes = 0, writtenBytes = 0;
    for (const auto& [number, data] : held)
        heldBytes += data.size();
    const QByteArray pdf = doc.SaveToBytes();
    ExpectXrefConsistent(pdf);
    ExpectQpdfCheck(pdf);
    for (const PdfObjectRead& o : PdfObjects(pdf)) {
        if (!o.isStream)
            continue;
        // Each stream in the file must be one of the held ones; erasing each one found and then
        // checking that held is empty proves none is missing or written twice.
        ASSERT_EQ(held.count(o.number), 1u) << o.number;
        EXPECT_TRUE(o.value.contains("/Filter [/FlateDecode ]")) << o.value.constData();
        // The data must end exactly where /Length says, so the length counts the compressed bytes.
        EXPECT_TRUE(o.endsAtLength) << o.number;
        EXPECT_EQ(FlateDecoded(o.data), std::optional<QByteArray>(held[o.number])) << o.number;
        writtenBytes += o.data.size();
        held.erase(o.number);
    }
    EXPECT_TRUE(held.empty());
    // Lines of text that differ in a number or two, a picture of flat patches.
    EXPECT_LT(writtenBytes * 5, heldBytes);
    // A second save gives the same bytes, so it compresses the held data again and not the output
    // of the first save.
    EXPECT_EQ(MaskDates(doc.SaveToBytes()), MaskDates(pdf));
    EXPECT_TRUE(PdfToText(pdf).contains(QStringLiteral("FC-59 portata d'aria 1.234,5 m\u00B3/h")));
}

TEST(PdfDoc, OutsideToolsSeeType1WinAnsiFonts)
{
    TPdfDoc doc;
    doc.NewDoc();
    doc.AddPage();
    TPdfCanvas* c = doc.GetCanvas();
    // These aliases come after the page's default font, so six fonts follow in order of first use:
    // Helvetica, then one per alias.
    const char* aliases[] = {"Arial-Bold", "Times-Roman", "Times-BoldItalic", "FixedWidth", "Arial-Italic"};
    int y = 800;
    for (const char* a : aliases) {
        c->SetFont(QString::fromLatin1(a), 12);
        c->TextOut(21, y -= 20, kSample);
    }
    const QByteArray pdf = doc.SaveToBytes();
    ExpectQpdfCheck(pdf);
    PdfFile f(pdf);
    const ToolResult r = RunTool(QStringLiteral("pdffonts"), {f.path()});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QList<QByteArray> lines = r.out.split('\n');
    QStringList names;
    // pdffonts prints two header lines before its rows; the first column of each row is the font
    // name.
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QByteArray line = lines[i].simplified();
        if (line.isEmpty())
            continue;
        names << QString::fromLatin1(line.split(' ').first());
        // Each row must read Type 1, WinAnsi, and not embedded, not subset and without a ToUnicode
        // map.
        EXPECT_TRUE(line.contains(" Type 1 WinAnsi no no no ")) << line.constData();
    }
    EXPECT_EQ(names, QStringList({"Helvetica", "Helvetica-Bold", "Times-Roman", "Times-BoldItalic", "Courier",
                                  "Helvetica-Oblique"}));
    const QString text = PdfToText(pdf);
    // All five lines must come back with "1.234,50 €", so every face has the same WinAnsi mapping.
    EXPECT_EQ(text.count(QStringLiteral("1.234,50 \u20AC")), 5) << text.toStdString();
}

TEST(PdfDoc, OutlinesAndOpenActionWhenAskedFor)
{
    TPdfDoc doc;
    // UseOutlines is set before NewDoc, and the outline root takes object 2 right after the
    // catalog; this moves Pages to 4 and the two pages to 5 and 8, as the expected references
    // show.
    doc.UseOutlines = true;
    doc.NewDoc();
    doc.AddPage();
    doc.AddPage();
    TPdfArray* kids = doc.RootPages()->ArrayByName(QStringLiteral("Kids"));
    auto* page1 = dynamic_cast<TPdfDictionary*>(kids->Items(0));
    auto* page2 = dynamic_cast<TPdfDictionary*>(kids->Items(1));

    // CreateEntry throws when there is no parent.
    EXPECT_EQ(MessageOf([] { TPdfOutlineEntry::CreateEntry(nullptr); }), QStringLiteral("CreateEntry --invalid parent."));
    TPdfOutlineRoot* root = doc.OutlineRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Data()->ObjectNumber(), 2); // right after the catalog
    TPdfOutlineEntry* a = TPdfOutlineEntry::CreateEntry(root);
    a->Title = QStringLiteral("Umidit\u00E0 (m\u00B3/h)");
    // Because a is opened, its child counts towards the root, giving a root Count of 3; b is
    // closed, so its one hidden child gives it a Count of -1 and is not counted in the root.
    a->Opened = true;
    a->Dest = std::make_unique<TPdfDestination>(page1, dtXYZ);
    // An XYZ destination with only Top set writes null for the left position and for the zoom.
    a->Dest->Top = 800;
    TPdfOutlineEntry* a1 = TPdfOutlineEntry::CreateEntry(a);
    a1->Title = QStringLiteral("child");
    a1->Dest = std::make_unique<TPdfDestination>(page2, dtFitR);
    a1->Dest->Left = 1;
    a1->Dest->Bottom = 2;
    a1->Dest->Right = 3;
    a1->Dest->Top = 4;
    TPdfOutlineEntry* b = TPdfOutlineEntry::CreateEntry(root);
    b->Title = QStringLiteral("closed");
    b->Dest = std::make_unique<TPdfDestination>(page2, dtFit);
    TPdfOutlineEntry::CreateEntry(b)->Title = QStringLiteral("hidden");
    // FitH with no Top writes null, as the catalog check below expects.
    doc.Catalog()->OpenAction = std::make_unique<TPdfDestination>(page2, dtFitH);

    const QByteArray pdf = doc.SaveToBytes();
    ExpectXrefConsistent(pdf);
    ExpectQpdfCheck(pdf);
    const QByteArray masked = MaskDates(pdf);
    EXPECT_TRUE(masked.contains("1 0 obj\r\n<<\r\n/Type /Catalog\r\n/Outlines 2 0 R\r\n/Pages 4 0 R\r\n/OpenAction [8 0 R "
                                "/FitH null ]\r\n>>"));
    EXPECT_EQ(root->Data()->NumberByName(QStringLiteral("Count"))->Value(), 3); // a, its child, b
    EXPECT_EQ(b->Data()->NumberByName(QStringLiteral("Count"))->Value(), -1);
    EXPECT_TRUE(masked.contains("/Dest [5 0 R /XYZ null 800 null ]"));
    EXPECT_TRUE(masked.contains("/Dest [8 0 R /FitR 1 2 3 4 ]"));
    EXPECT_TRUE(masked.contains("/Dest [8 0 R /Fit ]"));

    PdfFile f(pdf);
    const ToolResult r =
        RunTool(QStringLiteral("qpdf"), {QStringLiteral("--json"), QStringLiteral("--json-key=outlines"), f.path()});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QString json = QString::fromUtf8(r.out);
    for (const char* title : {"Umidit\u00E0 (m\u00B3/h)", "child", "closed", "hidden"})
        EXPECT_TRUE(json.contains(QString::fromUtf8(title))) << title;

    // Without a destination the catalog loses the entry again.
    doc.Catalog()->OpenAction.reset();
    const QByteArray second = doc.SaveToBytes();
    EXPECT_FALSE(second.contains("/OpenAction"));
    ExpectQpdfCheck(second);
}
