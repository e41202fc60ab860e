#pragma once
// Pictures: JPEG decoded by libjpeg (errors come back as a message instead
// of ending the process), BMP, ICO and PNG through QImage.
#include <QByteArray>
#include <QImage>
#include <QString>

#include <QSize>
#include <functional>

namespace fc {
// Whether a picture of that declared size is worth decoding: no side beyond
// 10000 pixels and at most 40 million pixels (an 8K screen, an A4 page at
// 600 dpi fit). Larger headers are refused before anything is allocated.
bool PictureSizeAllowed(QSize size);

// The largest picture file read (256 MB): above the largest picture the
// decoders accept (40 million pixels at four bytes each, 160 MB); a larger
// file is refused before it is read.
inline constexpr qint64 kMaxPictureFileSize = qint64(256) << 20;
// The file's size when it is beyond kMaxPictureFileSize, else -1.
qint64 PictureFileTooLarge(const QString& path);
QString PictureFileTooLargeText(qint64 size);

// Why the bytes of a bitmap (.bmp) do not hold every pixel their header
// promises (a truncated file, a compressed stream that ends early or skips
// pixels), measured from where the reader takes the pixels: the offset the
// file gives, or the end of its header and colour table when that lies
// further on. A bitmap the check cannot measure (no width or no rows, a
// header, depth or compression of another kind) is refused as well. Empty
// when the pixels are all there, and for bytes too short to hold a bitmap
// header, which the decoder refuses itself. The decoder would leave the
// missing pixels as whatever memory held.
QString BitmapDataProblem(const QByteArray& bytes);

// Bytes of a picture Qt's readers decode ("BMP", "ICO", "PNG"), with the
// checks every road a picture takes shares: a bitmap must hold every pixel
// (BitmapDataProblem), and both the size its header declares and the size
// decoded must be allowed (PictureSizeAllowed). A null image and why in
// error when not; why is left empty when the reader refuses the bytes.
QImage ReadPicture(const QByteArray& bytes, const char* format, QString* error = nullptr);

// A null image and the decoder's message in error when the bytes are not a
// readable JPEG, also when they end early or their data is corrupt (the
// decoder would make up the missing rows).
QImage DecodeJpeg(const QByteArray& bytes, QString* error = nullptr);
// The size a picture of a given size is wanted at, at least, each way.
using PictureSizeWanted = std::function<QSize(QSize full)>;
// As DecodeJpeg, but decoded at the smallest of the decoder's own scalings
// (n/8 of each side) that still gives at least atLeast(the picture's size)
// pixels each way: a picture to be shown smaller costs a fraction of its
// full decoding. The full size when no smaller scaling is as large, or
// when atLeast is empty or gives an empty size.
QImage DecodeJpeg(const QByteArray& bytes, const PictureSizeWanted& atLeast, QString* error = nullptr);
// A picture file by its extension (.jpg/.jpeg through libjpeg, .bmp, .ico,
// .png through QImage); a null image and a message when it cannot be read.
// A JPEG is decoded no larger than jpegAtLeast asks (see DecodeJpeg).
QImage LoadImageFile(const QString& path, QString* error = nullptr, const PictureSizeWanted& jpegAtLeast = {});
} // namespace fc
