// Loads pictures the way the program does, as a program of its own, so that
// a test can run it with different garbage in the memory it is given and
// compare what comes out.
//
//   fc_picture_probe decode FOLDER   each file of the folder through the main
//                                    window's loader and the report's, one
//                                    line each: the picture's size and a hash
//                                    of its pixels, or why it was refused
//   fc_picture_probe pdf PICTURE OUT a one-band report with the picture as
//                                    its logo, saved as a PDF file
#include <QCryptographicHash>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QTextStream>

#include "pdf/BatchPdf.h"
#include "pdf/PdfImages.h"
#include "platform/Errors.h"
#include "platform/JpegImage.h"
#include "platform/Random.h"
#include "report/ARRep.h"
#include "report/ARUtils.h"

namespace {
QString describe(const QImage& image)
{
    // Four bytes a pixel: the rows hold no padding to hash.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (int y = 0; y < argb.height(); ++y)
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(argb.constScanLine(y)), qsizetype(argb.width()) * 4));
    return QStringLiteral("%1x%2 %3")
        .arg(argb.width())
        .arg(argb.height())
        .arg(QString::fromLatin1(hash.result().toHex()));
}

int decodeFolder(const QString& folder)
{
    QTextStream out(stdout);
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        const QString path = dir.filePath(name);
        QString err;
        const QImage shown = fc::LoadImageFile(path, &err);
        out << name << " shown " << (shown.isNull() ? QStringLiteral("refused: ") + err : describe(shown)) << '\n';
        TPicture picture;
        try {
            picture.LoadFromFile(path);
            out << name << " report " << describe(picture.Image()) << '\n';
        } catch (const Exception& e) {
            out << name << " report refused: " << e.Message() << '\n';
        }
    }
    return 0;
}

int writePdf(const QString& picture, const QString& target)
{
    fc::pdf::RegisterPdfClasses();
    fc::SetRandSeed(0);
    QTextStream out(stdout);
    try {
        TARRep rep;
        rep.ClearBands();
        TARBand* band = rep.AddBand();
        band->ClearCells();
        band->SetHeight(100);
        TARCell* cell = band->AddCell();
        cell->SetWidth(150);
        cell->SetPictureFileName(picture);
        ExportReportToPdf(rep, target);
        out << "written\n";
    } catch (const Exception& e) {
        out << "refused: " << e.Message() << '\n';
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("decode"))
        return decodeFolder(args[2]);
    if (args.size() == 4 && args[1] == QLatin1String("pdf"))
        return writePdf(args[2], args[3]);
    QTextStream(stderr) << "usage: fc_picture_probe decode FOLDER | pdf PICTURE OUT\n";
    return 2;
}
