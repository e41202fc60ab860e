// The whole program in the language chosen: every text of the main window,
// its menus, the preview window and the access-code dialog under the
// Italian language file, and Qt's own dialogs in Italian once it is chosen
// (read when a dialog first needs them, never at the start, never for
// English).
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTimer>

#include "ShellFixture.h"
#include "components/Lang.h"
#include "platform/QtDialogs.h"
#include "platform/QtTranslations.h"
#include "report/ARResStrings.h"
#include "reports/UnitPreview.h"
#include "shell/UnitPass.h"
#include "ui_TDodedaVO.h" // read by the layout generator, which does not look into ShellFixture.h

using namespace fc::test;

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Every text a window shows, by the path of the object that shows it.
QMap<QString, QString> testi(QWidget* window)
{
    QMap<QString, QString> out;
    auto put = [&](const QString& path, const QString& text) {
        QString t = text;
        t.remove(QLatin1Char('&'));
        if (!t.trimmed().isEmpty())
            out.insert(path, t);
    };
    std::function<void(QObject*, const QString&)> walk = [&](QObject* o, const QString& path) {
        int i = 0;
        for (QObject* c : o->children()) {
            const QString p = path + QLatin1Char('/') +
                              (c->objectName().isEmpty() ? QString::fromLatin1(c->metaObject()->className()) +
                                                               QString::number(i)
                                                         : c->objectName());
            ++i;
            if (auto* m = qobject_cast<QMenu*>(c)) {
                put(p, m->title());
                walk(c, p);
                continue;
            }
            if (auto* w = qobject_cast<QWidget*>(c); w && w->isWindow())
                continue; // another window
            if (auto* l = qobject_cast<QLabel*>(c))
                put(p, l->text());
            else if (auto* b = qobject_cast<QAbstractButton*>(c))
                put(p, b->text());
            else if (auto* g = qobject_cast<QGroupBox*>(c))
                put(p, g->title());
            else if (auto* a = qobject_cast<QAction*>(c); a && !a->isSeparator())
                put(p, a->text());
            if (auto* t = qobject_cast<QTabWidget*>(c))
                for (int k = 0; k < t->count(); ++k)
                    put(p + QStringLiteral("#tab") + QString::number(k), t->tabText(k));
            walk(c, p);
        }
    };
    put(QStringLiteral("/title"), window->windowTitle());
    walk(window, QString());
    return out;
}

// Texts that read the same in both languages: names, units, signs,
// numbers, and words Italian takes from English.
bool uguale(const QString& text)
{
    static const QRegularExpression ok(QStringLiteral(
        R"(^(?:[\s\d.,:;%+x°³/()\-<>☑☐]|°C|MIN|MED|MAX|Pa|kPa|Excel|PDF|Report|File|OK|Password|Fancoil Select|)"
        R"(m³/h|l/h|kW|W|kcal/h|dB\(A\)|Euro|VT|CN|AT|RV|Frig)+$)"));
    return ok.match(text).hasMatch();
}

class LinguaTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        writeDemoSubset(dir, {"VT 10", "VT 20"});
        dir.write("English.lng", readFile(dataFile("English.lng")));
        dir.write("Italiano.lng", readFile(dataFile("Italiano.lng")));
        writeTemplates();
        fc::SetQtLanguage(QString());
        fc::LoadQtTranslations();
    }
    void TearDown() override
    {
        ShellTest::TearDown();
        fc::SetQtLanguage(QString());
        fc::LoadQtTranslations();
    }
    void lingua(const char* file)
    {
        QByteArray ini = readFile(dataFile("select.ini"));
        ini.replace("myLang=English.lng", QByteArray("myLang=") + file);
        dir.write("select.ini", ini);
    }
    // The texts of the main window, the preview window and the password
    // dialog, each shown, under the language file named.
    QMap<QString, QString> finestre(const char* file)
    {
        lingua(file);
        reopenShown();
        QMap<QString, QString> out;
        for (auto [k, v] : testi(window.get()).asKeyValueRange())
            out.insert(QStringLiteral("main") + k, v);
        TFormPrew prew;
        prew.Lingua = window->Language1;
        prew.show();
        QCoreApplication::processEvents();
        for (auto [k, v] : testi(&prew).asKeyValueRange())
            out.insert(QStringLiteral("preview") + k, v);
        // The page preview's texts and the page building's.
        for (int id : {ar::sPreview, ar::sPrint, ar::sPageOf, ar::sPreparingPages, ar::sPrinterSetup, ar::sClose,
                       ar::sAbort, ar::sFirstPage, ar::sLastPage})
            out.insert(QStringLiteral("engine/") + QString::number(id), ar::ResStr(id));
        prew.hide();
        TPasswordDlg pass(window->Language1);
        pass.show();
        QCoreApplication::processEvents();
        for (auto [k, v] : testi(&pass).asKeyValueRange())
            out.insert(QStringLiteral("password") + k, v);
        pass.hide();
        return out;
    }
};

} // namespace

// Under the Italian language file no text of the windows is the English
// one, unless it reads the same in both languages.
TEST_F(LinguaTest, EveryTextOfTheWindowsIsInTheLanguageChosen)
{
    const QMap<QString, QString> english = finestre("English.lng");
    const QMap<QString, QString> italiano = finestre("Italiano.lng");
    ASSERT_GT(english.size(), 100);
    QStringList inglese;
    static const QRegularExpression datiUtente(QStringLiteral("/(Dealer|Firm)[^/]*$"));
    for (auto [path, text] : italiano.asKeyValueRange())
        if (english.value(path) == text && !uguale(text) && !datiUtente.match(path).hasMatch())
            inglese << path + QStringLiteral(": ") + text;
    EXPECT_TRUE(inglese.isEmpty()) << inglese.join('\n').toStdString();
    // The menus, the preview window and the dialog by name.
    EXPECT_EQ(italiano.value("main/MainMenu1/Language2"), "Opzioni");
    EXPECT_EQ(italiano.value("preview/title"), "Anteprima");
    EXPECT_EQ(italiano.value("preview/Button3"), "Stampa");
    EXPECT_EQ(italiano.value("preview/Button4"), "Esci");
    EXPECT_EQ(italiano.value("password/Label1"), "Inserire la password:");
    // And back: English again where English is chosen.
    EXPECT_EQ(english.value("preview/title"), "Preview");
    EXPECT_EQ(english.value("password/Label1"), "Enter password:");
}

// Qt's own texts follow the language file: Italian in the overwrite
// question's buttons once the Italian file is chosen, read only when the
// first dialog opens; with English nothing is read.
TEST_F(LinguaTest, QtDialogsSpeakTheLanguageChosen)
{
    const QString yes = QStringLiteral("&Yes");
    auto buttonsOfAQuestion = [this] {
        QStringList texts;
        QTimer::singleShot(0, [&texts] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            for (QAbstractButton* b : box->buttons())
                texts << b->text().remove('&');
            box->done(0);
        });
        QtDialogService qt;
        fc::SetDialogs(&qt);
        TMessageRequest q;
        q.Text = QStringLiteral("?");
        q.Type = TMsgDlgType::mtConfirmation;
        q.Buttons = mbYes | mbNo | mbCancel;
        fc::Dialogs().MessageBox(q);
        fc::SetDialogs(&dialogs);
        texts.sort();
        return texts.join('|');
    };

    lingua("English.lng");
    reopenShown();
    EXPECT_EQ(fc::QtLanguage(), "en");
    EXPECT_TRUE(fc::QtTranslationFile(fc::QtLanguage()).isEmpty());
    EXPECT_EQ(buttonsOfAQuestion(), "Cancel|No|Yes");

    lingua("Italiano.lng");
    reopenShown();
    EXPECT_EQ(fc::QtLanguage(), "it");
    // Named at the start, not read.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), yes);
    EXPECT_EQ(buttonsOfAQuestion(), QStringLiteral("Annulla|No|Sì"));
    EXPECT_NE(QCoreApplication::translate("QFileDialog", "Look in:"), "Look in:");

    // Polish by its region too; a language Qt has no texts of stays English.
    EXPECT_FALSE(fc::QtTranslationFile(QStringLiteral("pl_PL")).isEmpty());
    fc::SetQtLanguage(QStringLiteral("xx"));
    EXPECT_FALSE(fc::LoadQtTranslations());
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), yes);
}
