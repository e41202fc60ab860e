// Bitmaps as users get them from other programs, whole or damaged, through
// both roads a picture takes: the main window's loader and the report's
// logos. Each is refused naming its file, or decoded from its own bytes
// only: the same file decoded in two runs with different garbage in the
// memory the program is given comes out the same.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "platform/JpegImage.h"
#include "report/ARUtils.h"

namespace {

// What a bitmap's header says and what its pixels are stored as.
struct Layout {
    int header = 40; // the header size the file gives
    int bpp = 8;
    int compression = 0; // 0 plain, 1 RLE8, 2 RLE4, 3 colour masks
    int width = 16;
    int height = 16; // negative: stored top-down
};

// Where the file's pixel-data offset points.
enum class Offset { AfterTable, PastAGap, InsideHeader, InsideTable, Zero, PastTheEnd };

struct Made {
    QByteArray bytes;
    qint64 tableEnd = 0;  // the end of the header, masks and colour table
    qint64 firstRow = 0;  // the bytes of the pixel data's first row
};

void put(QByteArray& b, qint64 at, quint32 v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

// A bitmap laid out as its header says; a header size of no known kind
// stands before the fields of the 40-byte kind, as a damaged file has it.
Made MakeBitmap(const Layout& l, Offset offset)
{
    const bool core = l.header == 12;
    const int written = core ? 12 : l.header == 56 || l.header == 64 || l.header == 108 || l.header == 124 ? l.header : 40;
    const int entry = core ? 3 : 4;
    const int masks = l.compression == 3 && (written == 40 || written == 64) ? 12 : 0;
    const int colours = l.bpp <= 8 ? 1 << l.bpp : 0;
    QByteArray b(14 + written + masks + colours * entry, '\0');
    b[0] = 'B';
    b[1] = 'M';
    put(b, 14, quint32(l.header), 4);
    if (core) {
        put(b, 18, quint32(l.width), 2);
        put(b, 20, quint32(l.height), 2);
        put(b, 22, 1, 2);
        put(b, 24, quint32(l.bpp), 2);
    } else {
        put(b, 18, quint32(l.width), 4);
        put(b, 22, quint32(l.height), 4);
        put(b, 26, 1, 2);
        put(b, 28, quint32(l.bpp), 2);
        put(b, 30, quint32(l.compression), 4);
    }
    const quint32 red = l.bpp == 16 ? 0x7C00 : 0xFF0000, green = l.bpp == 16 ? 0x03E0 : 0xFF00,
                  blue = l.bpp == 16 ? 0x001F : 0xFF;
    if (masks || written >= 56) {
        const int at = masks ? 14 + written : 14 + 40;
        put(b, at, l.compression == 3 ? red : 0, 4);
        put(b, at + 4, l.compression == 3 ? green : 0, 4);
        put(b, at + 8, l.compression == 3 ? blue : 0, 4);
    }
    const qint64 table = 14 + written + masks;
    for (int i = 0; i < colours; ++i)
        put(b, table + qint64(i) * entry, quint32(((i * 53) & 0xFF) << 16 | ((i * 101) & 0xFF) << 8 | ((i * 29) & 0xFF)),
            entry);
    Made m;
    m.tableEnd = b.size();
    const int rows = l.height < 0 ? -l.height : l.height;
    QByteArray pixels;
    if (l.compression == 1 || l.compression == 2) {
        // Each row: four pixels as they are, then a run of one value.
        for (int y = 0; y < rows; ++y) {
            if (l.compression == 1)
                pixels.append(QByteArray::fromRawData("\x00\x04\x11\x22\x33\x44", 6));
            else
                pixels.append(QByteArray::fromRawData("\x00\x04\x12\x34", 4));
            pixels.append(char(l.width - 4));
            pixels.append(char(l.compression == 1 ? y * 9 + 3 : 0x56 + y));
            pixels.append(QByteArray::fromRawData(y + 1 < rows ? "\x00\x00" : "\x00\x01", 2));
            if (y == 0)
                m.firstRow = pixels.size();
        }
    } else {
        const qint64 stride = (qint64(qMax(l.width, 0)) * l.bpp + 31) / 32 * 4;
        m.firstRow = stride;
        pixels.resize(stride * qMax(rows, 1));
        for (qsizetype i = 0; i < pixels.size(); ++i)
            pixels[i] = char((i * 37 + 11) & 0xFF);
    }
    qint64 pixelsAt = m.tableEnd;
    if (offset == Offset::PastAGap) {
        b.append(QByteArray(6, char(0xEE)));
        pixelsAt += 6;
    }
    b.append(pixels);
    const qint64 pointed = offset == Offset::AfterTable || offset == Offset::PastAGap ? pixelsAt
                           : offset == Offset::InsideHeader                        ? 14 + 8
                           : offset == Offset::InsideTable  ? m.tableEnd - (colours ? 2 * entry : 4)
                           : offset == Offset::Zero         ? 0
                                                            : b.size() + 100;
    put(b, 10, quint32(pointed), 4);
    put(b, 2, quint32(b.size()), 4);
    m.bytes = b;
    return m;
}

const char* offsetName(Offset o)
{
    switch (o) {
    case Offset::AfterTable:
        return "after";
    case Offset::PastAGap:
        return "gap";
    case Offset::InsideHeader:
        return "inhead";
    case Offset::InsideTable:
        return "intable";
    case Offset::Zero:
        return "zero";
    case Offset::PastTheEnd:
        return "pastend";
    }
    return "";
}

bool KnownHeader(int header)
{
    return header == 12 || header == 40 || header == 64 || header == 108 || header == 124;
}

struct Case {
    QString name;
    QByteArray bytes;
    bool whole = false;    // every pixel is in the file where the reader takes it
    bool mustLoad = false; // a whole bitmap of a kind the program reads
    QString group;         // whole cases of one group are one picture
};

// The table: header sizes x depths and compressions x offsets x cuts, and
// sizes a header can give.
std::vector<Case> Cases()
{
    std::vector<Case> cases;
    const struct {
        int bpp, compression;
    } kinds[] = {{1, 0}, {4, 0}, {8, 0}, {24, 0}, {32, 0}, {16, 3}, {32, 3}, {8, 1}, {4, 2}};
    const Offset offsets[] = {Offset::AfterTable, Offset::PastAGap,  Offset::InsideHeader,
                              Offset::InsideTable, Offset::Zero,     Offset::PastTheEnd};
    for (const int header : {12, 40, 56, 64, 108, 124, 16, 10240})
        for (const auto& k : kinds) {
            if (header == 12 && (k.compression != 0 || k.bpp == 32))
                continue;
            for (const Offset o : offsets) {
                Layout l;
                l.header = header;
                l.bpp = k.bpp;
                l.compression = k.compression;
                const Made m = MakeBitmap(l, o);
                const QString base = QStringLiteral("h%1-%2bit-c%3-%4").arg(header).arg(k.bpp).arg(k.compression).arg(
                    QLatin1String(offsetName(o)));
                const bool whole = o != Offset::PastTheEnd;
                const QString group = QStringLiteral("h%1-%2bit-c%3").arg(header).arg(k.bpp).arg(k.compression);
                cases.push_back({base + QStringLiteral("-whole.bmp"), m.bytes, whole, whole && KnownHeader(header),
                                 group});
                const qint64 pixelsAt = m.tableEnd + (o == Offset::PastAGap ? 6 : 0);
                const std::pair<const char*, qint64> cuts[] = {
                    {"less1", m.bytes.size() - 1},     {"onerow", pixelsAt + m.firstRow},
                    {"onebyte", pixelsAt + 1},         {"nopixels", m.tableEnd},
                    {"tablecut", m.tableEnd - 1},      {"headercut", 14 + 20},
                };
                // A compressed bitmap cut inside its end-of-bitmap code
                // still gives every pixel.
                const bool rle = k.compression == 1 || k.compression == 2;
                for (const auto& [cut, size] : cuts)
                    if (size < m.bytes.size())
                        cases.push_back({base + QStringLiteral("-%1.bmp").arg(QLatin1String(cut)), m.bytes.left(size),
                                         whole && rle && size == m.bytes.size() - 1, false, {}});
            }
        }
    // Sizes: none, negative, top-down.
    const struct {
        const char* name;
        int width, height, bpp, compression;
        bool loads;
    } sizes[] = {
        {"zero-width", 0, 16, 8, 0, false},       {"negative-width", -16, 16, 24, 0, false},
        {"zero-height", 16, 0, 24, 0, false},     {"top-down-8bit", 16, -16, 8, 0, true},
        {"top-down-24bit", 16, -16, 24, 0, true}, {"top-down-rle8", 16, -16, 8, 1, false},
        {"negative-both", -16, -16, 24, 0, false},
    };
    for (const auto& s : sizes)
        for (const int header : {12, 40}) {
            if (header == 12 && s.compression)
                continue;
            Layout l;
            l.header = header;
            l.width = s.width;
            l.height = s.height;
            l.bpp = s.bpp;
            l.compression = s.compression;
            const Made m = MakeBitmap(l, Offset::InsideTable);
            cases.push_back({QStringLiteral("h%1-%2.bmp").arg(header).arg(QLatin1String(s.name)), m.bytes, s.loads,
                             s.loads, {}});
            if (s.loads)
                cases.push_back({QStringLiteral("h%1-%2-onerow.bmp").arg(header).arg(QLatin1String(s.name)),
                                 m.bytes.left(m.tableEnd + m.firstRow), false, false, {}});
        }
    return cases;
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// The probe's output with freed and fresh memory filled with a given byte
// (glibc's MALLOC_PERTURB_; the address sanitizer's own fill where it
// replaces the allocator).
QStringList RunProbe(const QStringList& args, int fill)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("MALLOC_PERTURB_"), QString::number(fill));
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               env.value(QStringLiteral("ASAN_OPTIONS"))
                   + QStringLiteral(":detect_leaks=0:malloc_fill_byte=%1:max_malloc_fill_size=1073741824").arg(fill));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(FC_PICTURE_PROBE), args);
    if (!p.waitForFinished(300000)) {
        ADD_FAILURE() << "the probe did not finish";
        p.kill();
        p.waitForFinished();
        return {};
    }
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The samples of every image stream of a PDF file (the file holds them
// compressed with Flate).
QList<QByteArray> ImageStreams(const QByteArray& pdf)
{
    QList<QByteArray> out;
    for (qsizetype at = pdf.indexOf("/Subtype /Image"); at >= 0; at = pdf.indexOf("/Subtype /Image", at + 1)) {
        const qsizetype start = pdf.indexOf("stream\r\n", at);
        const qsizetype end = start < 0 ? -1 : pdf.indexOf("\nendstream", start);
        if (end <= start)
            continue;
        const QByteArray data = pdf.mid(start + 8, end - start - 8);
        // qUncompress wants a size in front; it grows its buffer past a short one.
        const qsizetype hint = qMax<qsizetype>(16, data.size() * 4);
        QByteArray framed(4, '\0');
        for (int k = 0; k < 4; ++k)
            framed[k] = char((hint >> (24 - 8 * k)) & 0xFF);
        out.append(qUncompress(framed + data));
    }
    return out;
}

} // namespace

// Each bitmap of the table, in this process: both roads refuse it naming its
// file or decode it, and agree; a whole bitmap of a header kind the program
// reads loads, and whichever offset it gives, shows the pixels that follow
// its colour table (or its gap); a plain bitmap cut short is refused.
TEST(DamagedBitmaps, EachIsRefusedWithItsNameOrDecodedAsBothRoadsAgree)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::map<QString, QImage> groups;
    int refused = 0, loaded = 0;
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name.toStdString());
        const QString path = dir.filePath(c.name);
        WriteFile(path, c.bytes);
        QString err;
        const QImage shown = fc::LoadImageFile(path, &err);
        TPicture picture;
        QString why;
        try {
            picture.LoadFromFile(path);
        } catch (const Exception& e) {
            why = e.Message();
        }
        EXPECT_EQ(shown.isNull(), picture.Image().isNull()) << err.toStdString() << " / " << why.toStdString();
        if (shown.isNull()) {
            ++refused;
            EXPECT_TRUE(err.contains(path)) << err.toStdString();
            EXPECT_TRUE(why.contains(path)) << why.toStdString();
            EXPECT_FALSE(c.mustLoad) << err.toStdString();
        } else {
            ++loaded;
            EXPECT_TRUE(c.whole) << "a damaged bitmap loaded";
            EXPECT_TRUE(shown.convertToFormat(QImage::Format_ARGB32)
                        == picture.Image().convertToFormat(QImage::Format_ARGB32));
            EXPECT_EQ(shown.size(), QSize(16, 16));
            if (!c.group.isEmpty()) {
                const auto [it, first] = groups.emplace(c.group, shown.convertToFormat(QImage::Format_ARGB32));
                if (!first) {
                    EXPECT_TRUE(it->second == shown.convertToFormat(QImage::Format_ARGB32))
                        << "differs from the other offsets of " << c.group.toStdString();
                }
            }
        }
    }
    EXPECT_GT(loaded, 100);
    EXPECT_GT(refused, 1000);
}

// The headers the check cannot measure, and the sizes of no picture, are
// refused as such; the one-row file that reads rows past its end when its
// offset points into its colour table is refused as truncated.
TEST(DamagedBitmaps, WhatTheCheckCannotMeasureIsRefusedAndSaysWhy)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Layout l;
    const Made oneRow = MakeBitmap(l, Offset::InsideTable);
    Layout v3 = l;
    v3.header = 56;
    Layout unknown = l;
    unknown.header = 10240;
    unknown.width = -0x2AFFF800; // read as the 12-byte kind: 2048 x -11008
    unknown.bpp = 24;
    Layout noWidth = l;
    noWidth.width = -16;
    const struct {
        const char* name;
        QByteArray bytes;
        QString why;
    } cases[] = {
        {"one-row.bmp", oneRow.bytes.left(oneRow.tableEnd + oneRow.firstRow),
         QStringLiteral("Bitmap image is truncated: the file ends before the 16 x 16 pixels its header promises")},
        {"v3.bmp", MakeBitmap(v3, Offset::AfterTable).bytes,
         QStringLiteral("Bitmap image is not valid: its header of 56 bytes is of no kind this program reads")},
        {"unknown.bmp", MakeBitmap(unknown, Offset::AfterTable).bytes.left(272),
         QStringLiteral("Bitmap image is not valid: its header of 10240 bytes is of no kind this program reads")},
        {"no-width.bmp", MakeBitmap(noWidth, Offset::AfterTable).bytes,
         QStringLiteral("Bitmap image is not valid: its header gives it -16 x 16 pixels")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QLatin1String(c.name));
        WriteFile(path, c.bytes);
        QString err;
        EXPECT_TRUE(fc::LoadImageFile(path, &err).isNull());
        EXPECT_EQ(err, QStringLiteral("Picture %1: %2").arg(path, c.why));
        TPicture picture;
        try {
            picture.LoadFromFile(path);
            ADD_FAILURE() << "loaded";
        } catch (const EInvalidGraphic& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Picture \"%1\": %2").arg(QDir::toNativeSeparators(path), c.why));
        }
    }
}

// A picture decoded from a header the size check saw as allowed is checked
// again at the size it came out: every road refuses beyond the bounds.
TEST(DamagedBitmaps, ThePictureDecodedIsHeldToTheSizeBounds)
{
    // A whole, valid bitmap one pixel wider than any picture the program
    // takes: refused before it is decoded on both roads, naming it.
    Layout l;
    l.width = 10001;
    l.height = 1;
    l.bpp = 8;
    const QByteArray wide = MakeBitmap(l, Offset::AfterTable).bytes;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wide.bmp"));
    WriteFile(path, wide);
    QString err;
    EXPECT_TRUE(fc::LoadImageFile(path, &err).isNull());
    EXPECT_EQ(err, QStringLiteral("Picture %1: Picture too large (10001x1)").arg(path));
    TPicture picture;
    try {
        picture.LoadFromFile(path);
        ADD_FAILURE() << "loaded";
    } catch (const EInvalidGraphic& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Picture \"%1\": Picture too large (10001x1)").arg(path));
    }
    // Top-down, its height declared negative, the same.
    l.width = 1;
    l.height = -10001;
    const QString tall = dir.filePath(QStringLiteral("tall.bmp"));
    WriteFile(tall, MakeBitmap(l, Offset::AfterTable).bytes);
    EXPECT_TRUE(fc::LoadImageFile(tall, &err).isNull());
    EXPECT_EQ(err, QStringLiteral("Picture %1: Picture too large (1x10001)").arg(tall));
    try {
        picture.LoadFromFile(tall);
        ADD_FAILURE() << "loaded";
    } catch (const EInvalidGraphic& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Picture \"%1\": Picture too large (1x10001)").arg(tall));
    }
    l.height = -10000;
    const QString bound = dir.filePath(QStringLiteral("bound.bmp"));
    WriteFile(bound, MakeBitmap(l, Offset::AfterTable).bytes);
    EXPECT_EQ(fc::LoadImageFile(bound, &err).size(), QSize(1, 10000)) << err.toStdString();
    picture.LoadFromFile(bound);
    EXPECT_EQ(picture.Image().size(), QSize(1, 10000));
}

// The whole table run twice in a program of its own, with freed and fresh
// memory filled with two different bytes: every file comes out the same,
// refused or as the same pixels.
TEST(DamagedBitmaps, EachIsDecodedFromItsOwnBytesOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case& c : Cases())
        WriteFile(dir.filePath(c.name), c.bytes);
    const QStringList first = RunProbe({QStringLiteral("decode"), dir.path()}, 0x55);
    const QStringList second = RunProbe({QStringLiteral("decode"), dir.path()}, 0xAA);
    ASSERT_EQ(first.size(), qsizetype(Cases().size()) * 2);
    ASSERT_EQ(first.size(), second.size());
    int differing = 0;
    for (qsizetype i = 0; i < first.size(); ++i)
        if (first[i] != second[i] && ++differing <= 10)
            ADD_FAILURE() << first[i].toStdString() << "\n" << second[i].toStdString();
    EXPECT_EQ(differing, 0);
}

// The PDF of a report with a bitmap logo holds the same image in runs with
// different garbage in memory; a damaged logo stops the export naming it.
TEST(DamagedBitmaps, TheReportsPdfHoldsTheLogosOwnPixelsOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Layout l;
    const Made indexed = MakeBitmap(l, Offset::InsideTable);
    l.bpp = 24;
    l.height = -16;
    const Made topDown = MakeBitmap(l, Offset::InsideHeader);
    l.bpp = 8;
    l.height = 16;
    l.compression = 1;
    const Made rle = MakeBitmap(l, Offset::InsideTable);
    const struct {
        const char* name;
        QByteArray bytes;
        bool whole;
    } logos[] = {
        {"indexed.bmp", indexed.bytes, true},
        {"top-down.bmp", topDown.bytes, true},
        {"rle.bmp", rle.bytes, true},
        {"one-row.bmp", indexed.bytes.left(indexed.tableEnd + indexed.firstRow), false},
        {"rle-one-row.bmp", rle.bytes.left(rle.tableEnd + rle.firstRow), false},
    };
    for (const auto& logo : logos) {
        SCOPED_TRACE(logo.name);
        const QString picture = dir.filePath(QLatin1String(logo.name));
        WriteFile(picture, logo.bytes);
        QList<QByteArray> images[2];
        int run = 0;
        for (const int fill : {0x55, 0xAA}) {
            const QString pdf = dir.filePath(QStringLiteral("%1-%2.pdf").arg(QLatin1String(logo.name)).arg(fill));
            const QStringList out = RunProbe({QStringLiteral("pdf"), picture, pdf}, fill);
            ASSERT_EQ(out.size(), 1);
            if (!logo.whole) {
                EXPECT_TRUE(out[0].startsWith(QStringLiteral("refused: ")) && out[0].contains(picture))
                    << out[0].toStdString();
                continue;
            }
            ASSERT_EQ(out[0], QStringLiteral("written"));
            QFile f(pdf);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            images[run++] = ImageStreams(f.readAll());
        }
        if (logo.whole) {
            ASSERT_EQ(images[0].size(), 1);
            EXPECT_GE(images[0][0].size(), 16 * 16); // a byte or three a pixel
            EXPECT_EQ(images[0], images[1]);
        }
    }
}
