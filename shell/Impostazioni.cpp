/*
 * Reads typed numbers from an ini file, replacing any value that does not parse or lies outside
 * its range with the default. Each rejected key adds one line to problemi_. Avvisa shows all of
 * those lines in one warning and then empties the list. Keys that are missing or blank return the
 * default without adding a line. Reale is RealeOppure with the extra allowed value set to min,
 * which already lies inside the range.
 */
#include "Impostazioni.h"

#include <QDir>
#include <cmath>
#include <utility>

#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/Numbers.h"

// ini_ is stored as a reference, so the IniFile passed in must outlive this object.
TImpostazioni::TImpostazioni(const fc::IniFile& ini, QString fileName) : ini_(ini), fileName_(std::move(fileName)) {}

QString TImpostazioni::testo(const QString& section, const QString& key) const
{
    // Text that is blank after trimming counts as missing, so "   " yields the default with no
    // message.
    return ini_.ReadString(section, key, QString()).trimmed();
}

void TImpostazioni::sbagliato(const QString& section, const QString& key, const QString& text, const QString& expected,
                              const QString& def)
{
    // The multi-argument arg fills %1 to %5 in one pass, so a value that itself contains "%2" is
    // not substituted again.
    problemi_ << QStringLiteral("[%1] %2=%3: %4 is expected; %5 is used").arg(section, key, text, expected, def);
}

void TImpostazioni::illeggibile(const QString& section, const QString& key, const QString& text, const QString& why,
                                const QString& expected, const QString& def)
{
    problemi_ << QStringLiteral("[%1] %2=%3: %4; %5 is expected; %6 is used").arg(section, key, text, why, expected, def);
}

double TImpostazioni::RealeOppure(const QString& section, const QString& key, double def, double min, double max,
                                  double also, const QString& expected)
{
    const QString text = testo(section, key);
    if (text.isEmpty())
        return def;
    // The file writes its numbers with a decimal comma, whatever the system's
    // separators: a value that does not read whole that way is wrong, not a
    // shorter number.
    double v = 0;
    if (!fc::TryStrToFloat(text, v, QChar(','))) {
        // Said as what it is: a number in another notation is not out of range.
        double conPunto = 0;
        // Only the dots are swapped for commas, so "3.75" gives the example "3,75"; text that
        // reads with neither separator gets the fixed example.
        const QString esempio = fc::TryStrToFloat(text, conPunto, QChar('.')) ? QString(text).replace(u'.', u',')
                                                                               : QStringLiteral("22,5");
        illeggibile(section, key, text,
                    QStringLiteral("the number cannot be read, as this file writes numbers with a decimal comma "
                                   "(%1)")
                        .arg(esempio),
                    expected, fc::FloatToStrGeneral(def, QChar(',')));
        return def;
    }
    // isfinite rejects infinities and NaN even if the parser accepted them. With min 10, max 30
    // and also 0, a value of 0 is kept, while 5 falls back to the default and is reported.
    if (std::isfinite(v) && ((min <= v && v <= max) || v == also))
        return v;
    sbagliato(section, key, text, expected, fc::FloatToStrGeneral(def, QChar(',')));
    return def;
}

double TImpostazioni::Reale(const QString& section, const QString& key, double def, double min, double max,
                            const QString& expected)
{
    return RealeOppure(section, key, def, min, max, min, expected);
}

int TImpostazioni::Intero(const QString& section, const QString& key, int def, int min, int max, const QString& expected)
{
    const QString text = testo(section, key);
    if (text.isEmpty())
        return def;
    int v = 0;
    // A value that is not a whole number, such as "2,5", is reported as unreadable rather than out
    // of range.
    if (!fc::TryStrToInt(text, v)) {
        illeggibile(section, key, text, QStringLiteral("the number cannot be read as a whole number"), expected,
                    fc::IntToStr(def));
        return def;
    }
    // With the range 1 to 3, "4" reads correctly but still gives the default and a message.
    if (min <= v && v <= max)
        return v;
    sbagliato(section, key, text, expected, fc::IntToStr(def));
    return def;
}

void TImpostazioni::Avvisa()
{
    if (problemi_.isEmpty())
        return;
    const QString text = QStringLiteral("Settings file \"%1\": these values cannot be used, their defaults are:\n%2")
                             .arg(QDir::toNativeSeparators(fileName_), problemi_.join(QLatin1Char('\n')));
    // The list is cleared before the dialog, so a later call reports only keys rejected after this
    // one.
    problemi_.clear();
    fc::ShowMessage(QStringLiteral(" "), text, TMsgDlgType::mtWarning);
}
