/*
 * Prints one picture scaled to the page. FitPictureToPage works out the rectangle to draw, and
 * QtImagePrinter wraps a high-resolution QPrinter. Calls go Execute, then BeginDoc, PageSize and
 * StretchDraw, then EndDoc. The painter exists only between BeginDoc and EndDoc, and StretchDraw
 * raises outside that span.
 */
#include "ImagePrinter.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include "platform/Errors.h"
#include "platform/Numbers.h"
#include "platform/QtTranslations.h"

namespace fc {

QRect FitPictureToPage(QSize picture, QSize page)
{
    // Any empty size gives an empty rectangle, which also avoids dividing by zero.
    if (picture.width() <= 0 || picture.height() <= 0 || page.width() <= 0 || page.height() <= 0)
        return {};
    const double pw = page.width();
    const double ph = page.height();
    double w = picture.width();
    double h = picture.height();
    const double ratio = w / h;
    // A picture smaller than the page both ways is first enlarged; the checks below then shrink
    // any side still too big. Example: 100x50 on 400x300 becomes 400x200.
    if (w < pw && h < ph) {
        if (w < h) {
            h = ph;
            w = h * ratio;
        } else {
            w = pw;
            h = w / ratio;
        }
    }
    if (w > pw) {
        w = pw;
        h = w / ratio;
    }
    if (h > ph) {
        h = ph;
        w = h * ratio;
    }
    return QRect(0, 0, int(Trunc(w)), int(Trunc(h)));
}

} // namespace fc

QtImagePrinter::QtImagePrinter() : printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {}

QtImagePrinter::~QtImagePrinter()
{
    // Ends a job still open when the printer goes away.
    if (painter_ && painter_->isActive())
        painter_->end();
}

bool QtImagePrinter::Execute(QWidget* parent)
{
    fc::LoadQtTranslations();
    QPrintDialog dialog(printer_.get(), parent);
    dialog.setObjectName(QStringLiteral("PrintDialog1"));
    return dialog.exec() == QDialog::Accepted;
}

void QtImagePrinter::BeginDoc()
{
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(printer_.get())) {
        painter_.reset();
        throw Exception(QStringLiteral("The print job could not be started"));
    }
}

QSize QtImagePrinter::PageSize() const
{
    // The painter's origin is the top left of the printable area.
    return QSize(printer_->width(), printer_->height());
}

void QtImagePrinter::StretchDraw(const QRect& rect, const QImage& image)
{
    if (!painter_)
        throw Exception(QStringLiteral("Printer is not currently printing"));
    painter_->drawImage(rect, image);
}

void QtImagePrinter::EndDoc()
{
    if (!painter_)
        return;
    painter_->end();
    painter_.reset();
}
