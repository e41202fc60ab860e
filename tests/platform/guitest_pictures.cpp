// Pictures whose header claims a size beyond any screen or page are refused
// before anything is decoded or allocated.
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <jpeglib.h>
#include <vector>

#include "platform/JpegImage.h"

namespace {

QByteArray encoded(const char* format, int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(30, 160, 60));
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QImageWriter writer(&buf, format);
    EXPECT_TRUE(writer.write(img)) << format;
    return bytes;
}

// A small JPEG whose frame header (SOF0/SOF2) claims w x h.
QByteArray jpegClaiming(int w, int h)
{
    QByteArray bytes = encoded("JPEG", 16, 8);
    for (qsizetype i = 0; i + 9 < bytes.size(); ++i) {
        const auto m = uchar(bytes[i + 1]);
        if (uchar(bytes[i]) == 0xFF && (m == 0xC0 || m == 0xC2)) {
            bytes[i + 5] = char(h >> 8);
            bytes[i + 6] = char(h & 0xFF);
            bytes[i + 7] = char(w >> 8);
            bytes[i + 8] = char(w & 0xFF);
            return bytes;
        }
    }
    ADD_FAILURE() << "no frame header";
    return bytes;
}

// A PNG whose IHDR claims w x h (its checksum no longer matches, which the
// size check must not need to see).
QByteArray pngClaiming(int w, int h)
{
    QByteArray bytes = encoded("PNG", 16, 8);
    const qsizetype i = bytes.indexOf("IHDR");
    EXPECT_GT(i, 0);
    auto put = [&](qsizetype at, quint32 v) {
        for (int k = 0; k < 4; ++k)
            bytes[at + k] = char((v >> (24 - 8 * k)) & 0xFF);
    };
    put(i + 4, quint32(w));
    put(i + 8, quint32(h));
    return bytes;
}

} // namespace

TEST(Pictures, AHeaderBeyondAnyScreenOrPageIsRefusedBeforeDecoding)
{
    struct Case {
        const char* what;
        int w, h;
    } cases[] = {
        {"16384 x 16384", 16384, 16384},
        {"a strip wider than any page", 60000, 100},
        {"a column taller than any page", 100, 60000},
        {"both sides allowed, the area not", 9000, 9000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString err;
        QElapsedTimer t;
        t.start();
        EXPECT_TRUE(fc::DecodeJpeg(jpegClaiming(c.w, c.h), &err).isNull());
        EXPECT_LT(t.elapsed(), 1000) << "the picture was decoded";
        EXPECT_TRUE(err.contains(QStringLiteral("%1x%2").arg(c.w).arg(c.h))) << err.toStdString();

        QTemporaryDir dir;
        for (const auto& [name, bytes] : {std::pair{"big.jpg", jpegClaiming(c.w, c.h)},
                                          std::pair{"big.png", pngClaiming(c.w, c.h)}}) {
            QFile f(dir.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
            f.close();
            err.clear();
            t.restart();
            EXPECT_TRUE(fc::LoadImageFile(f.fileName(), &err).isNull()) << name;
            EXPECT_LT(t.elapsed(), 1000) << name;
            EXPECT_FALSE(err.isEmpty()) << name;
        }
    }
}

TEST(Pictures, PicturesOfScreenAndPageSizesStillLoad)
{
    EXPECT_TRUE(fc::PictureSizeAllowed(QSize(7680, 4320)));  // an 8K screen
    EXPECT_TRUE(fc::PictureSizeAllowed(QSize(4961, 7016)));  // A4 at 600 dpi
    EXPECT_FALSE(fc::PictureSizeAllowed(QSize(0, 10)));
    QString err;
    const QImage jpeg = fc::DecodeJpeg(encoded("JPEG", 640, 480), &err);
    EXPECT_EQ(jpeg.size(), QSize(640, 480)) << err.toStdString();
    // A modest size passes the size check; a header that claims more rows
    // than the data hold is then refused as damaged, not as too large, as
    // the missing rows would be made up.
    EXPECT_EQ(fc::DecodeJpeg(encoded("JPEG", 320, 200), &err).size(), QSize(320, 200)) << err.toStdString();
    EXPECT_TRUE(fc::DecodeJpeg(jpegClaiming(320, 200), &err).isNull());
    EXPECT_FALSE(err.contains(QStringLiteral("too large"))) << err.toStdString();
    EXPECT_FALSE(err.isEmpty());

    QTemporaryDir dir;
    QFile f(dir.filePath("small.png"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(encoded("PNG", 40, 30));
    f.close();
    EXPECT_EQ(fc::LoadImageFile(f.fileName(), &err).size(), QSize(40, 30)) << err.toStdString();
}

namespace {

// Mean difference of two pictures of one size, per channel (0-255).
double meanDifference(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            sum += std::abs(qRed(p[col]) - qRed(q[col])) + std::abs(qGreen(p[col]) - qGreen(q[col])) +
                   std::abs(qBlue(p[col]) - qBlue(q[col]));
    }
    return sum / (3.0 * x.width() * x.height());
}

} // namespace

// A JPEG wanted smaller is decoded at the decoder's smallest n/8 scaling
// that is still at least as large each way; shown at the size wanted, it is
// the picture the full decoding gives, scaled alike.
TEST(Pictures, AJpegWantedSmallerIsDecodedNoSmallerThanWanted)
{
    QFile file(QStringLiteral(FC_TEST_DATA_DIR "/../../data/imgs/VENTO.jpg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QString err;
    const QImage full = fc::DecodeJpeg(bytes, &err);
    ASSERT_EQ(full.size(), QSize(400, 300)) << err.toStdString();
    struct Row {
        QSize wanted;
        QSize decoded;
    } rows[] = {
        {{191, 150}, {200, 150}}, // 4/8: the picture beside the wizard
        {{201, 150}, {250, 188}}, // 5/8: a pixel more than half
        {{50, 37}, {50, 38}},     // 1/8
        {{51, 10}, {100, 75}},    // 2/8
        {{400, 300}, {400, 300}}, // as large as the picture
        {{800, 600}, {400, 300}}, // larger: decoded whole, never enlarged
        {{}, {400, 300}},         // nothing asked
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.wanted.width() << "x" << r.wanted.height());
        QSize asked;
        const QImage img = fc::DecodeJpeg(bytes, [&](QSize s) {
            asked = s;
            return r.wanted;
        }, &err);
        EXPECT_EQ(asked, QSize(400, 300)) << "the picture's own size is asked about";
        ASSERT_EQ(img.size(), r.decoded) << err.toStdString();
        EXPECT_EQ(img.format(), full.format());
        if (r.wanted.isEmpty() || r.wanted.width() > 400)
            continue;
        const QImage shown = img.scaled(r.wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QImage fromFull = full.scaled(r.wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        EXPECT_LT(meanDifference(shown, fromFull), 3.0);
    }
    // A damaged picture is refused as before.
    EXPECT_TRUE(fc::DecodeJpeg(bytes.left(bytes.size() / 2), [](QSize) { return QSize(10, 10); }, &err).isNull());
    EXPECT_FALSE(err.isEmpty());
}

namespace {

// The plain library loop: each row decoded as RGB bytes at the scaling asked
// and packed into a 32-bit pixel.
QImage referenceDecode(const QByteArray& bytes, unsigned int scaleNum)
{
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.constData()), (unsigned long)bytes.size());
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    cinfo.scale_num = scaleNum;
    cinfo.scale_denom = 8;
    jpeg_start_decompress(&cinfo);
    QImage out(int(cinfo.output_width), int(cinfo.output_height), QImage::Format_RGB32);
    std::vector<unsigned char> row(size_t(cinfo.output_width) * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        const int y = int(cinfo.output_scanline);
        unsigned char* rows[1] = {row.data()};
        jpeg_read_scanlines(&cinfo, rows, 1);
        for (int x = 0; x < out.width(); ++x)
            out.setPixel(x, y, qRgb(row[size_t(x) * 3], row[size_t(x) * 3 + 1], row[size_t(x) * 3 + 2]));
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return out;
}

} // namespace

// Every pixel of a decoded picture is the library's own, at every scaling,
// for the catalogue's pictures and for pictures of odd sizes.
TEST(Pictures, AJpegDecodesToTheLibrarysOwnPixels)
{
    std::vector<std::pair<QString, QByteArray>> pictures;
    for (const char* name : {"VENTO.jpg", "CANAL.jpg", "AEROTERMO.jpg"}) {
        QFile file(QStringLiteral(FC_TEST_DATA_DIR "/../../data/imgs/") + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        pictures.emplace_back(QLatin1String(name), file.readAll());
    }
    {
        // A grey picture of one component, with a gradient to show.
        QImage grey(121, 77, QImage::Format_Grayscale8);
        for (int y = 0; y < grey.height(); ++y)
            for (int x = 0; x < grey.width(); ++x)
                grey.scanLine(y)[x] = uchar((x * 2 + y * 3) % 256);
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        ASSERT_TRUE(QImageWriter(&buf, "JPEG").write(grey));
        pictures.emplace_back(QStringLiteral("grey"), bytes);
    }
    pictures.emplace_back(QStringLiteral("17x9"), encoded("JPEG", 17, 9));
    pictures.emplace_back(QStringLiteral("333x101"), encoded("JPEG", 333, 101));
    for (const auto& [name, bytes] : pictures) {
        for (unsigned int n = 1; n <= 8; ++n) {
            SCOPED_TRACE(name.toStdString() + " at " + std::to_string(n) + "/8");
            const QImage want = referenceDecode(bytes, n);
            QString err;
            const QImage got = fc::DecodeJpeg(bytes, [&](QSize) { return want.size(); }, &err);
            ASSERT_EQ(got.size(), want.size()) << err.toStdString();
            EXPECT_EQ(got.format(), want.format());
            EXPECT_TRUE(got == want);
        }
    }
}

