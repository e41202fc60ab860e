#include "JpegImage.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <climits>
#include <csetjmp>
#include <cstdio>

extern "C" {
#include <jerror.h>
#include <jpeglib.h>
}

namespace fc {
namespace {
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

extern "C" void onError(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings that mean the picture's data is missing or corrupt: the decoder
// goes on with made-up rows or blocks. The others (extra bytes between
// markers, an unknown JFIF version, a colour transform) leave every pixel
// as the file gives it, and so does a missing end marker once every row is
// out.
extern "C" void onMessage(j_common_ptr cinfo, int level)
{
    if (level >= 0)
        return;
    const auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->output_height > 0 && d->output_scanline >= d->output_height)
        return;
    switch (cinfo->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_MUST_RESYNC:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_NOT_SEQUENTIAL:
        onError(cinfo);
        break;
    default:
        break;
    }
}

#ifndef JCS_ALPHA_EXTENSIONS
#error "the JPEG library must write 32-bit pixels (JCS_EXT_BGRA)"
#endif
// QImage::Format_RGB32 as it lies in memory: the word 0xffRRGGBB.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr J_COLOR_SPACE kRgb32Space = JCS_EXT_BGRA;
#else
constexpr J_COLOR_SPACE kRgb32Space = JCS_EXT_ARGB;
#endif

constexpr int kMaxSide = 10000;
constexpr qint64 kMaxPixels = 40'000'000;

QString tooLarge(qint64 w, qint64 h) { return QStringLiteral("Picture too large (%1x%2)").arg(w).arg(h); }

quint32 le(const QByteArray& b, qsizetype at, int bytes)
{
    quint32 v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | quint8(b[at + i]);
    return v;
}

// A run-length compressed bitmap (8 or 4 bits a pixel) from its first byte:
// every pixel of every row must be given before the end of the bitmap.
QString rleProblem(const QByteArray& b, qint64 at, qint64 width, qint64 rows, int bpp)
{
    const QString truncated = QStringLiteral("Bitmap image is truncated: its compressed pixels end before the end of the file");
    const QString gaps = QStringLiteral("Bitmap image is not valid: its compressed pixels leave some of its %1 x %2 pixels undefined")
                             .arg(width)
                             .arg(rows);
    qint64 x = 0, y = 0;
    for (;;) {
        if (at + 2 > b.size())
            return (y == rows && x == 0) || (y == rows - 1 && x == width) ? QString() : truncated;
        const int n = quint8(b[at]), v = quint8(b[at + 1]);
        at += 2;
        if (n > 0) { // a run of one value
            x += n;
        } else if (v == 0) { // end of a row
            if (x != width)
                return gaps;
            x = 0;
            ++y;
        } else if (v == 1) { // end of the bitmap
            return (y == rows - 1 && x == width) || (y == rows && x == 0) ? QString() : gaps;
        } else if (v == 2) { // a jump over pixels
            return gaps;
        } else { // v pixels as they are, padded to a whole word
            qint64 bytes = bpp == 8 ? v : (v + 1) / 2;
            bytes += bytes % 2;
            if (at + bytes > b.size())
                return truncated;
            at += bytes;
            x += v;
        }
        if (x > width || y > rows || (y == rows && x > 0))
            return gaps;
    }
}
} // namespace

qint64 PictureFileTooLarge(const QString& path)
{
    const qint64 size = QFileInfo(path).size();
    return size > kMaxPictureFileSize ? size : -1;
}

QString PictureFileTooLargeText(qint64 size)
{
    return QStringLiteral("the file of %1 bytes is larger than any picture this program reads (%2 MB)")
        .arg(size)
        .arg(kMaxPictureFileSize >> 20);
}

QString BitmapDataProblem(const QByteArray& b)
{
    // Bytes too short for the header's fields: the reader fails on them
    // itself, before it allocates anything.
    if (b.size() < 14 + 12 || b[0] != 'B' || b[1] != 'M')
        return {};
    const quint32 offset = le(b, 10, 4);
    const quint32 header = le(b, 14, 4);
    // The header kinds the reader lays out as their makers do: any other
    // size it reads as the 12-byte kind, taking whatever bytes follow for
    // sizes and depths.
    const bool core = header == 12;
    if (!(core || header == 40 || header == 64 || header == 108 || header == 124))
        return QStringLiteral("Bitmap image is not valid: its header of %1 bytes is of no kind this program reads")
            .arg(header);
    if (!core && b.size() < 14 + 40)
        return {};
    qint64 width = 0, height = 0;
    int bpp = 0, entry = 4;
    quint32 compression = 0, colours = 0;
    if (core) {
        width = qint16(le(b, 18, 2));
        height = qint16(le(b, 20, 2));
        bpp = int(le(b, 24, 2));
        entry = 3;
    } else {
        width = qint32(le(b, 18, 4));
        height = qint32(le(b, 22, 4));
        bpp = int(le(b, 28, 2));
        compression = le(b, 30, 4);
        colours = le(b, 46, 4);
    }
    // A negative height is a bitmap stored top-down; no width, or no rows,
    // is no picture.
    if (width <= 0 || height == 0)
        return QStringLiteral("Bitmap image is not valid: its header gives it %1 x %2 pixels").arg(width).arg(height);
    const bool plain = compression == 0 && (bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32);
    const bool rle = (compression == 1 && bpp == 8) || (compression == 2 && bpp == 4);
    const bool masked = compression == 3 && (bpp == 16 || bpp == 32);
    if (!plain && !rle && !masked)
        return QStringLiteral("Bitmap image is not valid: its pixels of %1 bits with compression %2 are of no kind this "
                              "program reads")
            .arg(bpp)
            .arg(compression);
    const qint64 tableSize = bpp <= 8 ? qint64(colours != 0 ? colours : 1u << bpp) : 0;
    if (tableSize > 256)
        return QStringLiteral("Bitmap image is not valid: its colour table of %1 colours is larger than 256").arg(tableSize);
    const qint64 rows = height < 0 ? -height : height;
    const QString truncated =
        QStringLiteral("Bitmap image is truncated: the file ends before the %1 x %2 pixels its header promises")
            .arg(width)
            .arg(rows);
    // Where the reader stands once it has read the header, the colour masks
    // after a short header and the colour table. It reads the pixels from
    // there, or from the pixel-data offset when that lies further on: it
    // never goes back, so an offset inside the header or the table counts
    // for nothing.
    const qint64 tableEnd = 14 + qint64(header) + (masked && header < 108 ? 12 : 0) + tableSize * entry;
    if (tableEnd > b.size())
        return truncated;
    const qint64 start = qMax<qint64>(offset, tableEnd);
    if (start >= b.size())
        return truncated;
    if (rle) {
        if (height < 0)
            return QStringLiteral("Bitmap image is not valid: a compressed bitmap must be stored bottom-up");
        return rleProblem(b, start, width, rows, bpp);
    }
    const qint64 stride = (width * bpp + 31) / 32 * 4;
    if (stride > (b.size() - start) / rows)
        return truncated;
    return {};
}

bool PictureSizeAllowed(QSize size)
{
    return size.width() > 0 && size.height() > 0 && size.width() <= kMaxSide && size.height() <= kMaxSide
        && qint64(size.width()) * size.height() <= kMaxPixels;
}

QImage ReadPicture(const QByteArray& bytes, const char* format, QString* error)
{
    const auto refuse = [error](const QString& why) {
        if (error)
            *error = why;
        return QImage();
    };
    if (qstrcmp(format, "BMP") == 0)
        if (const QString problem = BitmapDataProblem(bytes); !problem.isEmpty())
            return refuse(problem);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // A bitmap stored top-down declares its height negative.
    const QSize declared = reader.size();
    const qint64 declaredRows = declared.height() < 0 ? -qint64(declared.height()) : declared.height();
    if (declared.width() > 0 && declaredRows > 0
        && (declared.width() > kMaxSide || declaredRows > kMaxSide || declared.width() * declaredRows > kMaxPixels))
        return refuse(tooLarge(declared.width(), declaredRows));
    QImage img;
    if (!reader.read(&img))
        return refuse(QString());
    // The reader may make a picture of another size than its header said.
    if (!PictureSizeAllowed(img.size()))
        return refuse(tooLarge(img.width(), img.height()));
    return img;
}

QImage DecodeJpeg(const QByteArray& bytes, QString* error) { return DecodeJpeg(bytes, PictureSizeWanted(), error); }

QImage DecodeJpeg(const QByteArray& bytes, const PictureSizeWanted& atLeast, QString* error)
{
    if (bytes.isEmpty()) {
        if (error)
            *error = QStringLiteral("Empty JPEG data");
        return {};
    }
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = onError;
    err.pub.emit_message = onMessage;
    err.message[0] = 0;
    // Everything the jump can skip lives outside this frame's automatic
    // objects with destructors.
    QImage* volatile result = new QImage;
    unsigned char* volatile rowBuf = nullptr;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        delete result;
        delete[] rowBuf;
        if (error)
            *error = QString::fromLocal8Bit(err.message);
        return {};
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.constData()), (unsigned long)bytes.size());
    jpeg_read_header(&cinfo, TRUE);
    // The header's size decides before the decoder allocates anything (a
    // progressive picture keeps all its coefficients in memory).
    if (!PictureSizeAllowed(QSize(int(qMin<JDIMENSION>(cinfo.image_width, INT_MAX)),
                                  int(qMin<JDIMENSION>(cinfo.image_height, INT_MAX))))) {
        const QString message = tooLarge(cinfo.image_width, cinfo.image_height);
        jpeg_destroy_decompress(&cinfo);
        delete result;
        if (error)
            *error = message;
        return {};
    }
    // A colour picture is written straight into the image's rows, in its own
    // byte order with an opaque alpha byte.
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : kRgb32Space;
    if (atLeast) {
        const QSize wanted = atLeast(QSize(int(cinfo.image_width), int(cinfo.image_height)));
        if (!wanted.isEmpty()) {
            // The decoder's sizes for n/8 grow with n: the first large
            // enough is the cheapest.
            for (unsigned int n = 1; n < 8; ++n) {
                cinfo.scale_num = n;
                cinfo.scale_denom = 8;
                jpeg_calc_output_dimensions(&cinfo);
                if (qint64(cinfo.output_width) >= wanted.width() && qint64(cinfo.output_height) >= wanted.height())
                    break;
                cinfo.scale_num = 1;
                cinfo.scale_denom = 1;
            }
        }
    }
    jpeg_start_decompress(&cinfo);
    const quint64 w = cinfo.output_width, h = cinfo.output_height;
    if (!PictureSizeAllowed(QSize(int(qMin<quint64>(w, INT_MAX)), int(qMin<quint64>(h, INT_MAX))))) {
        const QString message = tooLarge(qint64(w), qint64(h));
        jpeg_destroy_decompress(&cinfo);
        delete result;
        if (error)
            *error = message;
        return {};
    }
    *result = QImage(int(w), int(h), QImage::Format_RGB32);
    if (result->isNull()) {
        std::snprintf(err.message, sizeof err.message, "%s", "Not enough memory for the picture");
        std::longjmp(err.jump, 1);
    }
    if (!cmyk) {
        while (cinfo.output_scanline < cinfo.output_height) {
            unsigned char* rows[1] = {result->scanLine(int(cinfo.output_scanline))};
            jpeg_read_scanlines(&cinfo, rows, 1);
        }
    } else {
        rowBuf = new unsigned char[size_t(w) * size_t(cinfo.output_components)];
        while (cinfo.output_scanline < cinfo.output_height) {
            unsigned char* rows[1] = {rowBuf};
            const int y = int(cinfo.output_scanline);
            jpeg_read_scanlines(&cinfo, rows, 1);
            auto* out = reinterpret_cast<QRgb*>(result->scanLine(y));
            for (quint64 x = 0; x < w; ++x) {
                // Adobe writes inverted CMYK.
                const unsigned char* p = rowBuf + x * 4;
                const int k = p[3];
                out[x] = qRgb(p[0] * k / 255, p[1] * k / 255, p[2] * k / 255);
            }
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    QImage img = *result;
    delete result;
    delete[] rowBuf;
    return img;
}

QImage LoadImageFile(const QString& path, QString* error, const PictureSizeWanted& jpegAtLeast)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot open file %1").arg(path);
        return {};
    }
    if (const qint64 size = PictureFileTooLarge(path); size >= 0) {
        if (error)
            *error = QStringLiteral("Picture %1: %2").arg(path, PictureFileTooLargeText(size));
        return {};
    }
    const QByteArray bytes = f.readAll();
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg")) {
        QString why;
        QImage img = DecodeJpeg(bytes, jpegAtLeast, &why);
        if (img.isNull() && error)
            *error = QStringLiteral("Picture %1: JPEG error: %2").arg(path, why);
        return img;
    }
    const char* format = ext == QLatin1String("bmp") ? "BMP"
                         : ext == QLatin1String("ico") ? "ICO"
                         : ext == QLatin1String("png") ? "PNG"
                                                        : nullptr;
    if (!format) {
        if (error)
            *error = QStringLiteral("Cannot read picture %1").arg(path);
        return {};
    }
    QString why;
    QImage img = ReadPicture(bytes, format, &why);
    if (img.isNull() && error)
        *error = why.isEmpty() ? QStringLiteral("Cannot read picture %1").arg(path)
                               : QStringLiteral("Picture %1: %2").arg(path, why);
    return img;
}
} // namespace fc
