/*
 * Maps each ResString number to its English text and, once a translator function is set, returns
 * that function's result for the text instead. The translator sits in a function-local static
 * shared by ResStr and SetResStrTranslator, so a new one replaces the old for every later lookup.
 * FormatD fills "%d" placeholders in such texts with numbers in order.
 */
#include "ARResStrings.h"

namespace ar {

namespace {

std::function<QString(const QString&)>& translator()
{
    // Built on first call; an empty std::function tests false, so until a translator is set ResStr
    // returns the English text unchanged.
    static std::function<QString(const QString&)> t;
    return t;
}

QString englishResStr(int id)
{
    switch (id) {
    case sZoomToFit: return QStringLiteral("Zoom to fit page");
    case sPrint: return QStringLiteral("Print");
    case sPriorPage: return QStringLiteral("Prior page");
    case sNextPage: return QStringLiteral("Next page");
    case sLastPage: return QStringLiteral("Last page");
    case sZoomPercent: return QStringLiteral("Zoom %");
    case sPageOf: return QStringLiteral("Page %d of %d");
    case sShowNPA: return QStringLiteral("Show nonprinting area");
    case sStandard: return QStringLiteral("Standard");
    case sFile: return QStringLiteral("File");
    case sPreferences: return QStringLiteral("Preferences");
    case sExtensions: return QStringLiteral("Extensions");
    case sRegisterEditor: return QStringLiteral("Register as default editor");
    case sAdd: return QStringLiteral("Add");
    case sDelete: return QStringLiteral("Delete");
    case sOK: return QStringLiteral("&OK");
    case sClose: return QStringLiteral("Close");
    case sCancel: return QStringLiteral("&Cancel");
    case sPages: return QStringLiteral("Pages: %d");
    case sPreparingPages: return QStringLiteral("Preparing pages");
    case sAbort: return QStringLiteral("Abort");
    case sPreview: return QStringLiteral("Preview");
    case sPrinterSetup: return QStringLiteral("Printer setup");
    case sFirstPage: return QStringLiteral("First page");
    case sZoomTo100: return QStringLiteral("Zoom to 100%");
    case sZoomToWidth: return QStringLiteral("Zoom to width");
    case sNoPrinter: return QStringLiteral("No printer is installed.");
    case sPrintNotStarted: return QStringLiteral("The print job on %s could not start.");
    case sPrintFailed: return QStringLiteral("Printing on %s failed at page %d of %d.");
    case sPrintNotEnded: return QStringLiteral("Printing on %s failed when the job ended, after its last page.");
    case sReportInUse:
        return QStringLiteral("The report is in use while its pages are built, printed or exported: nothing "
                              "was done. Try again once that has ended.");
    }
    // A number outside the table gives an empty text, which ResStr returns without calling the
    // translator.
    return QString();
}

} // namespace

QString ResStr(int id)
{
    QString text = englishResStr(id);
    // Only non-empty texts reach the translator, so an unknown number stays empty whatever the
    // translator does.
    if (translator() && !text.isEmpty())
        return translator()(text);
    return text;
}

void SetResStrTranslator(std::function<QString(const QString&)> translate) { translator() = std::move(translate); }

} // namespace ar

namespace ar {

QString FormatD(const QString& format, std::initializer_list<int> values)
{
    QString out;
    auto it = values.begin();
    for (qsizetype i = 0; i < format.size(); ++i) {
        // Each "%d" takes the next number: "Page %d of %d" with {3, 7} gives "Page 3 of 7". Once
        // the numbers run out, further "%d" are copied as they stand; numbers left over are
        // ignored.
        if (format[i] == u'%' && i + 1 < format.size() && format[i + 1] == u'd' && it != values.end()) {
            out += QString::number(*it++);
            // Steps past the 'd' so it is not copied as well.
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

} // namespace ar
