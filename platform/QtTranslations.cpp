/*
 * Keeps the requested language and the translator installed for it in one static state, so
 * SetQtLanguage only records a code and LoadQtTranslations does the work later. QtTranslationFile
 * finds Qt's base translation in Qt's translations directory, falling back from region to
 * language. LoadQtTranslations swaps the installed translator only when the handled language
 * differs from the requested one.
 */
#include "QtTranslations.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace fc {

namespace {

struct Stato {
    QString voluta;    // the language set
    QString caricata;  // the language of the translator installed
    std::unique_ptr<QTranslator> translator;
};

Stato& stato()
{
    static Stato s;
    return s;
}

// English is the language Qt's texts are written in: no translation.
bool inglese(const QString& code)
{
    // Matches "en", "EN" and "en_GB" but not "eng"; an empty code counts as English.
    return code.isEmpty() || code.compare(QLatin1String("en"), Qt::CaseInsensitive) == 0 ||
           code.startsWith(QLatin1String("en_"), Qt::CaseInsensitive);
}

} // namespace

void SetQtLanguage(const QString& code) { stato().voluta = code.trimmed(); }

QString QtLanguage() { return stato().voluta; }

QString QtTranslationFile(const QString& code)
{
    if (inglese(code))
        return QString();
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QLatin1Char('/');
    // "pl_PL" is found as qtbase_pl_PL.qm or qtbase_pl.qm.
    QString name = code;
    // A code like "pt-BR" is tried as pt_BR, then as pt.
    name.replace(QLatin1Char('-'), QLatin1Char('_'));
    while (!name.isEmpty()) {
        const QString file = dir + QStringLiteral("qtbase_") + name + QStringLiteral(".qm");
        if (QFileInfo(file).isFile())
            return file;
        const qsizetype cut = name.lastIndexOf(QLatin1Char('_'));
        if (cut < 0)
            break;
        name.truncate(cut);
    }
    return QString();
}

bool LoadQtTranslations()
{
    Stato& s = stato();
    // A language whose file is missing or fails to load keeps no translator, so it is tried again
    // on every call.
    if (s.caricata == s.voluta && (s.translator || inglese(s.voluta)))
        return true;
    if (s.translator) {
        QCoreApplication::removeTranslator(s.translator.get());
        s.translator.reset();
    }
    s.caricata = s.voluta;
    const QString file = QtTranslationFile(s.voluta);
    if (file.isEmpty())
        return inglese(s.voluta);
    auto t = std::make_unique<QTranslator>();
    // The old translator is already removed at this point, so Qt's texts stay English.
    if (!t->load(file))
        return false;
    QCoreApplication::installTranslator(t.get());
    s.translator = std::move(t);
    return true;
}

} // namespace fc
