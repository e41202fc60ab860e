// The main window driven as a user drives it, each test in its own program
// folder with a small catalogue.
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QStyle>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <sys/stat.h>
#include <sqlite3.h>

#include "components/Lang.h"
#include "components/OvNumEdit.h"
#include "components/OvSuperSpin.h"
#include "engine/Catalogo.h"
#include "engine/Records.h"
#include "platform/CheckListBox.h"
#include "platform/ComboBox.h"
#include "platform/Components.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/Label.h"
#include "platform/Numbers.h"
#include "platform/PageControl.h"
#include "platform/PublishedProperties.h"
#include "platform/RadioGroup.h"
#include "shell/ClientData.h"
#include "ShellFixture.h"
#include "tests/support/CatalogueFixture.h"
#include "tests/support/TestSupport.h"
#include "ui_TDodedaVO.h"

using namespace fc::test;

namespace {

// One model of a test catalogue. Its brace order is name, family, installation, unit code and
// base, and every field after the name has a default. The first character of calcolo gives the
// number of speeds, so "3T" makes three speed records and "1C" makes one.
struct Model {
    QString name;
    QString tipo = QStringLiteral("T1");
    QString impianto = QStringLiteral("2 tubi");
    QString calcolo = QStringLiteral("3T");
    int base = 1;
    QString descr = QStringLiteral("Descrizione");
};

// One record per speed (MAX only for a one-speed model).
QString modelSql(const Model& m, int pos)
{
    QString sql;
    // The speed count is the leading digit of the unit code. "3T" gives 3 and "1C" gives 1. A code
    // without a leading digit gives 0, and then the loop below writes no record.
    const int speeds = m.calcolo.left(1).toInt();
    const char* names[3] = {"MIN", "MED", "MAX"};
    // The loop starts at 3 - speeds, so a model always keeps its highest speeds. With 3 speeds s
    // runs 0..2 (MIN, MED, MAX). With 1 speed only s = 2 (MAX) is written.
    for (int s = 3 - speeds; s < 3; ++s) {
        MacchinaRow r;
        r.modello = m.name;
        r.velocita = QLatin1String(names[s]);
        // Every speed record of one model gets the same position, so the records of one model stay
        // together in the catalogue order.
        r.posizione = pos;
        r.calcolo = m.calcolo;
        r.base = m.base;
        r.tipo = m.tipo;
        r.impianto = m.impianto;
        r.descr = m.descr;
        // Each record becomes one INSERT statement, and they are appended into a single script run
        // against Dati.cds.
        sql += insertMacchina(r);
    }
    // Holds the SQL for every speed of the model, or an empty string when the code gives no
    // speeds.
    return sql;
}

// A test catalogue in memory. write() turns it into the three database files the window opens at
// start: Dati.cds for models, Versioni.cds for versions and Param.cds.
class Catalogue {
public:
    // Models in catalogue order. Their positions are assigned by write() in this order.
    std::vector<Model> models;
    // model, code, description, factor
    std::vector<std::tuple<QString, QString, QString, int>> versions;

    // Builds each file from its table definition plus inserts, then creates the database from that
    // script. Param.cds gets its table and no rows.
    void write(const ScopedProgramFolder& dir) const
    {
        QString dati = createTableSql(fc::MacchineDef());
        // Positions go 10, 20, 30 and so on in list order. The second model, for example, gets 20
        // on all of its speed records.
        int pos = 10;
        for (const Model& m : models) {
            dati += modelSql(m, pos);
            pos += 10;
        }
        makeDatabase(dir.file("Dati.cds"), dati);
        QString ver = createTableSql(fc::VersioniDef());
        // Each tuple is one version row: model, code, description, pressure factor.
        for (const auto& [model, code, descr, factor] : versions)
            ver += insertVersione(model, code, descr, factor);
        makeDatabase(dir.file("Versioni.cds"), ver);
        // Param.cds is made with only its table definition. The start still needs the file to
        // exist, as the missing-file cases below show.
        makeDatabase(dir.file("Param.cds"), createTableSql(fc::ParamDef()));
    }
};

// The catalogue most tests use. It has six models in four families (T1, F1, C1, A1). The T1 models
// are VT10 and VT20 with "2 tubi" and VT40 with "4 tubi". Every model has the version "M" with
// factor 1, and VT10 also has "X/2" with factor 2.
Catalogue standardCatalogue()
{
    Catalogue c;
    // Brace order follows Model: VT20 has base 2, VT40 base 3. CN10, AE10 and RV10 keep base 1 and
    // the default description.
    c.models = {{"VT10"}, {"VT20", "T1", "2 tubi", "3T", 2}, {"VT40", "T1", "4 tubi", "3T", 3},
                {"CN10", "F1", "2 tubi", "3F"}, {"AE10", "C1", "2 tubi", "1C"}, {"RV10", "A1", "Solo ventilazione", "3A"}};
    for (const Model& m : c.models)
        c.versions.push_back({m.name, "M", "Con mobile", 1});
    // A version code with a slash and a factor of 2. The picture and pressure tests rely on both.
    c.versions.push_back({"VT10", "X/2", "Versione speciale", 2});
    return c;
}

// A fresh engine, dialogs answered by script, a program folder of its own.
class MainWindowTest : public ShellTest {
protected:
    // Copies the shipped English language file into this test's program folder, so the start finds
    // it under the name the default settings give.
    void withEnglish() const { dir.write("English.lng", readFile(dataFile("English.lng"))); }
};

} // namespace

// Starts with no select.ini in the folder, so every setting falls back to its default.
TEST_F(MainWindowTest, StartsWithDefaultsWithoutSelectIni)
{
    standardCatalogue().write(dir);
    // Globals are set away from their defaults before the start, so the checks below show that
    // open() resets them and does not just leave them as they were.
    DatiGlobali.Moltip = 7;
    DatiGlobali.DecimaliValuta = 5;
    // Only the catalogue is in the folder: no select.ini and no language file.
    open();
    // Only the language file the defaults name, not in the folder, is told.
    EXPECT_EQ(dialogs.messages(),
              QStringList{QString::fromUtf8("File della lingua non trovato: si usano i testi propri del programma.\n") +
                          dir.file("English.lng")})
        << dialogs.messages().join('|').toStdString();
    // The language file keeps the default name in the program folder even though that file is
    // absent.
    EXPECT_EQ(window->Language1->LanguageFile(), dir.file("English.lng"));
    // Every air and water temperature field of both the heating and the cooling side starts at
    // zero.
    for (TOvNumEdit* e : {f().TempAriaCaldo, f().TempIngAcquaCaldo, f().TempUscAcquaCaldo, f().SalTerAcquaCaldo,
                          f().TBSFreddo, f().TBUFreddo, f().URFreddo, f().TempIngAcquaFreddo, f().TempUscAcquaFreddo,
                          f().SalTerAcquaFreddo})
        EXPECT_EQ(double(e->Value()), 0.0) << e->objectName().toStdString();
    EXPECT_EQ(DatiGlobali.ScontoMolt, 0);
    EXPECT_EQ(DatiGlobali.Sconto1 + DatiGlobali.Sconto2 + DatiGlobali.Sconto3, 0.0);
    EXPECT_EQ(DatiGlobali.Moltip, 1.0);
    EXPECT_EQ(DatiGlobali.DecimaliValuta, 2);
    EXPECT_EQ(DatiGlobali.CambioEuro, 1.0);
    // With no dealer set, the name shows a single space, and each of the four firm lines is a
    // single space as well.
    EXPECT_EQ(f().DealerName->text(), " ");
    EXPECT_EQ(RigheFirm, QStringList({" ", " ", " ", " "}));
    // No language file: the Italian texts stay.
    EXPECT_EQ(f().Operazione->Items().at(0), "Verifica");
    // In the starting mode the heating page (tab 2) is hidden.
    EXPECT_FALSE(f().ControllaPagine->TabVisible(2));
    // The check fails only if Memo3 is both visible and visible within the window, so a hidden
    // window alone does not make it pass.
    EXPECT_FALSE(f().Memo3->isVisible() && f().Memo3->isVisibleTo(window.get()));
}

// The window shows numbers with a decimal point, while select.ini writes them with a decimal
// comma. The start must read the comma form.
TEST_F(MainWindowTest, ReadsSettingsWithDecimalCommaAndCutsLongLines)
{
    ScopedSeparators sep('.', ',');
    standardCatalogue().write(dir);
    // A dealer name of 80 characters. Only its first 76 survive, so "TAIL" must be cut away.
    const QString dealer80 = QString(76, 'D') + "TAIL";
    // FTABS and Sconto1 use the file's decimal comma. FUR=abc is not a number. The 1Euro rate has
    // five decimals.
    dir.write("select.ini", ("[Default]\nFTABS=22,5\nCTIA=70\nFUR=abc\nScontoMolt=1\nSconto1=12,5\nMoltip=0,75\n"
                             "[Dealer]\nnome=" + dealer80 + "\n[Firm]\nriga4=Quarta\n[Currency]\nDecimalPlaces=0\n1Euro=1,95583\n")
                                .toUtf8());
    open();
    // The 22,5 read from the file is shown with the window's decimal point.
    EXPECT_EQ(f().TBSFreddo->text(), "22.5");
    EXPECT_EQ(double(f().TempIngAcquaCaldo->Value()), 70.0);
    EXPECT_EQ(double(f().URFreddo->Value()), 0.0); // unparsable: default
    // The shown dealer name and the first dealer line both end at the 76th character.
    EXPECT_EQ(f().DealerName->text(), QString(76, 'D'));
    EXPECT_EQ(RigheDealer.at(0), QString(76, 'D'));
    EXPECT_EQ(RigheFirm.at(3), "Quarta");
    EXPECT_EQ(DatiGlobali.ScontoMolt, 1);
    EXPECT_EQ(DatiGlobali.Sconto1, 12.5);
    EXPECT_EQ(DatiGlobali.Moltip, 0.75);
    EXPECT_EQ(DatiGlobali.DecimaliValuta, 0);
    // EXPECT_DOUBLE_EQ because 1,95583 has no exact binary form.
    EXPECT_DOUBLE_EQ(DatiGlobali.CambioEuro, 1.95583);
}

// A value of select.ini that does not read whole as a number, or lies
// outside what it can be, gets its default, and every such key is told in
// one message naming the file.
TEST_F(MainWindowTest, SettingsOutsideTheirMeaningGetTheirDefaultsAndAreToldOnce)
{
    // Same separators as the test above: the file writes a decimal comma, and numbers written with
    // a point do not read.
    ScopedSeparators sep('.', ',');
    standardCatalogue().write(dir);
    // Without the English file the start would add its own "not found" message, and each case
    // expects at most one message.
    withEnglish(); // the language file the settings' default names
    // Each case is the whole content of select.ini plus the parts the one message must contain. An
    // empty list means no message at all.
    struct Case {
        const char* ini;
        QStringList keys; // the wrong keys, as the message names them
    } cases[] = {
        {"[Currency]\n1Euro=1e300\n", {"[Currency] 1Euro=1e300"}},
        {"[Currency]\n1Euro=1.1\n", {"[Currency] 1Euro=1.1"}},
        {"[Currency]\n1Euro=-2\nDecimalPlaces=17\n", {"[Currency] DecimalPlaces=17", "[Currency] 1Euro=-2"}},
        {"[Currency]\n1Euro=0\nDecimalPlaces=400\n", {"[Currency] DecimalPlaces=400", "[Currency] 1Euro=0"}},
        {"[Currency]\nDecimalPlaces=-1\n", {"[Currency] DecimalPlaces=-1"}},
        {"[Default]\nFTABS=1000\nFUR=abc\nCTIA=70\n", {"[Default] FTABS=1000", "[Default] FUR=abc"}},
        {"[Default]\nScontoMolt=5\nSconto1=150\nMoltip=7\n",
         {"[Default] ScontoMolt=5", "[Default] Sconto1=150", "[Default] Moltip=7"}},
        {"[Default]\nCTABS=20\nFUR=47,4\n[Currency]\nDecimalPlaces=4\n1Euro=1,95583\n", {}},
        // A number that does not read is told as such, with how the file
        // writes numbers; one in range is never told as out of it.
        {"[Default]\nFUR=47.4\n",
         {"[Default] FUR=47.4: the number cannot be read, as this file writes numbers with a decimal comma (47,4); "
          "a value from 5 to 95, or 0, is expected; 0 is used"}},
        {"[Default]\nFTABS=1.000,5\nCTIA=70\nSconto1=abc\n",
         {"[Default] FTABS=1.000,5: the number cannot be read, as this file writes numbers with a decimal comma "
          "(22,5)",
          "[Default] Sconto1=abc: the number cannot be read, as this file writes numbers with a decimal comma (22,5); "
          "a discount from 0 to 100 is expected; 0 is used"}},
        {"[Currency]\nDecimalPlaces=2,0\n",
         {"[Currency] DecimalPlaces=2,0: the number cannot be read as a whole number; 0 to"}},
        {"[Default]\nFUR=120\n", {"[Default] FUR=120: a value from 5 to 95, or 0, is expected; 0 is used"}},
        // An empty language name names no file, not the program folder.
        {"[Language]\nmyLang=\n",
         {"[Language] myLang is empty, so it names no language file; the program's own texts are used."}},
    };
    // Every case starts the program afresh in the same folder with a new select.ini.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        // Clears the dialog log, so the count below sees only this case's start.
        dialogs.clear();
        dir.write("select.ini", c.ini);
        open();
        // Wrong settings never stop the start the way a missing catalogue does.
        EXPECT_FALSE(window->ArchivioMancante());
        if (c.keys.isEmpty()) {
            EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('|').toStdString();
        } else {
            // All wrong keys of one file come in a single message, not one dialog per key.
            ASSERT_EQ(dialogs.messages().size(), 1) << dialogs.messages().join('|').toStdString();
            const QString m = dialogs.messages().front();
            // The message names the file in the platform's own path form.
            EXPECT_TRUE(m.contains(QDir::toNativeSeparators(dir.file("select.ini")))) << m.toStdString();
            for (const QString& k : c.keys)
                EXPECT_TRUE(m.contains(k)) << k.toStdString() << " in " << m.toStdString();
        }
        // What was wrong has its default; the rest is read.
        const bool euroWrong = std::any_of(c.keys.begin(), c.keys.end(), [](const QString& k) { return k.contains("1Euro"); });
        if (euroWrong) {
            EXPECT_EQ(DatiGlobali.CambioEuro, 1.0);
        }
        // Only DecimalPlaces being named wrong sets the expectation of the default of 2 decimals.
        if (c.keys.join(' ').contains("DecimalPlaces")) {
            EXPECT_EQ(DatiGlobali.DecimaliValuta, 2);
        }
        // FTABS=1000 falls back to 0, while CTIA=70 in the same section is still read.
        if (c.keys.join(' ').contains("FTABS")) {
            EXPECT_EQ(double(f().TBSFreddo->Value()), 0.0);
            EXPECT_EQ(double(f().TempIngAcquaCaldo->Value()), 70.0);
        }
        // In the case that names Moltip, ScontoMolt=5 and Sconto1=150 are named wrong too, so all
        // three price settings are back at their defaults.
        if (c.keys.join(' ').contains("Moltip")) {
            EXPECT_EQ(DatiGlobali.ScontoMolt, 0);
            EXPECT_EQ(DatiGlobali.Sconto1, 0.0);
            EXPECT_EQ(DatiGlobali.Moltip, 1.0);
        }
        // The one case with no wrong key: comma numbers are read, and 47,4 shows as "47.4".
        if (c.keys.isEmpty()) {
            EXPECT_DOUBLE_EQ(DatiGlobali.CambioEuro, 1.95583);
            EXPECT_EQ(DatiGlobali.DecimaliValuta, 4);
            EXPECT_EQ(f().URFreddo->text(), "47.4");
        }
        // The window is destroyed and the main window pointer cleared before the next start.
        window.reset();
        fc::SetMainWindow(nullptr);
    }
}

// What a killed save left beside select.ini and in pdf/ is cleared when the
// program starts; the user's files of like names stay.
TEST_F(MainWindowTest, TheStartClearsWhatKilledSavesLeftAndNothingElse)
{
    // The select.ini below is the user's real content and must come through the start unchanged.
    standardCatalogue().write(dir);
    dir.write("select.ini", "[Currency]\nDecimalPlaces=2\n");
    dir.write("pdf/keep.txt", "x");
    // KilledWrite must report more than zero before the test goes on. Afterwards one hidden .tmp
    // file lies beside select.ini and one lies in pdf/, as the counts below check.
    ASSERT_GT(KilledWrite(dir.file("select.ini")), 0);
    ASSERT_GT(KilledWrite(dir.file("pdf/Report.pdf")), 0);
    // User files whose names look like save leftovers: a backup, a name with a random-looking
    // suffix, and a hidden .tmp file with a numeric part.
    const QStringList users = {"select.ini.Backup", "select.ini.Xa3kQ9", ".select.ini.2147483600-1.tmp"};
    for (const QString& u : users)
        dir.write(u, "the user's own");
    // Lists the hidden files that end in .tmp in a folder.
    auto hidden = [&](const QString& folder) {
        return QDir(folder).entryList(QStringList{".*.tmp"}, QDir::Files | QDir::Hidden);
    };
    // Two hidden .tmp files in the program folder: the killed save's and the user's look-alike.
    ASSERT_EQ(hidden(dir.path()).size(), 2);
    ASSERT_EQ(hidden(dir.file("pdf")).size(), 1);
    open();
    EXPECT_FALSE(window->ArchivioMancante());
    // After the start only the user's look-alike is left. The killed save's file is gone.
    EXPECT_EQ(hidden(dir.path()), QStringList{".select.ini.2147483600-1.tmp"});
    EXPECT_TRUE(hidden(dir.file("pdf")).isEmpty());
    // Every user file keeps its exact content.
    for (const QString& u : users)
        EXPECT_EQ(readFile(dir.file(u)), QByteArray("the user's own")) << u.toStdString();
    // The interrupted save leaves select.ini with its earlier content.
    EXPECT_EQ(readFile(dir.file("select.ini")), QByteArray("[Currency]\nDecimalPlaces=2\n"));
}

// Families differing only by case merge into one entry, and the first spelling met ("A", from M1)
// is kept.
TEST_F(MainWindowTest, FamiliesMergeWithoutRegardToCase)
{
    Catalogue c;
    // The second field is the family. M1 and M3 share it in different case, and all three take the
    // default "2 tubi" and "3T".
    c.models = {{"M1", "A"}, {"M2", "B"}, {"M3", "a"}};
    for (const Model& m : c.models)
        c.versions.push_back({m.name, "M", "Con mobile", 1});
    c.write(dir);
    open();
    // Two families, not three: "a" goes into "A".
    EXPECT_EQ(f().ListaFamiglie->Items(), QStringList({"A", "B"}));
    // The family "A" filters its models without regard to case too.
    f().ControllaPagine->SetActivePageIndex(1);
    window->preparaPagina();
    ASSERT_EQ(f().ListaModelli->Count(), 2);
    // The first 19 characters of a model entry hold its name. The rest are the pressure columns.
    EXPECT_EQ(f().ListaModelli->ItemText(0).left(19).trimmed(), "M1");
    EXPECT_EQ(f().ListaModelli->ItemText(1).left(19).trimmed(), "M3");
}

// Each case spoils one part of a freshly written catalogue. The start must stop with exactly one
// message, whose first line tells the kind of failure.
TEST_F(MainWindowTest, MissingOrBrokenCatalogueStopsWithItsMessage)
{
    const QString missing = "ERROR: catalogue file missing\n", damaged = "ERROR: catalogue file damaged\n",
                  empty = "ERROR: the catalogue holds no models\n",
                  noVersions = "ERROR: the catalogue holds no versions\n";
    // Returns a spoiler that runs one SQL statement on one catalogue file, Dati.cds unless told
    // otherwise.
    auto sql = [](const char* statement, const char* file = "Dati.cds") {
        return [statement, file](const ScopedProgramFolder& d) {
            sqlite3* db = nullptr;
            // An ASSERT inside the inner lambda ends only that lambda. The failure is still
            // recorded for the case.
            ASSERT_EQ(sqlite3_open(d.file(QLatin1String(file)).toUtf8().constData(), &db), SQLITE_OK);
            EXPECT_EQ(sqlite3_exec(db, statement, nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        };
    };
    struct Case {
        const char* what;
        std::function<void(const ScopedProgramFolder&)> spoil;
        // Every case here ends its first line with a line break, so every case checks both the
        // prefix and the detail.
        QString starts; // the message's first line, then a detail when it ends in a line break
        QString detail; // a part of the detail
    };
    const Case cases[] = {
        // A missing file is named, and so is a folder in its place.
        {"Param.cds missing", [](const ScopedProgramFolder& d) { QFile::remove(d.file("Param.cds")); }, missing,
         "Param.cds"},
        {"Versioni.cds missing", [](const ScopedProgramFolder& d) { QFile::remove(d.file("Versioni.cds")); }, missing,
         "Versioni.cds"},
        {"a folder in place of Dati.cds",
         [](const ScopedProgramFolder& d) {
             // Dati.cds is replaced by an empty folder of the same name.
             QFile::remove(d.file("Dati.cds"));
             QDir(d.path()).mkdir("Dati.cds");
         },
         missing, "Dati.cds\" is a folder, not a catalogue file"},
        // A link that leads nowhere is told as what it is.
        {"a link loop in place of Versioni.cds",
         [](const ScopedProgramFolder& d) {
             // Versioni.cds points to Loop.cds and Loop.cds points back, so following either link
             // never reaches a file.
             QFile::remove(d.file("Versioni.cds"));
             ASSERT_TRUE(QFile::link(d.file("Loop.cds"), d.file("Versioni.cds")));
             ASSERT_TRUE(QFile::link(d.file("Versioni.cds"), d.file("Loop.cds")));
         },
         missing, "Versioni.cds\" is a link that leads back to itself (a loop of links), not a catalogue file"},
        {"a dangling link in place of Dati.cds",
         [](const ScopedProgramFolder& d) {
             QFile::remove(d.file("Dati.cds"));
             // The target lies in a folder "Gone" that does not exist. Two cases check two parts
             // of the same message.
             ASSERT_TRUE(QFile::link(d.file("Gone/Dati.cds"), d.file("Dati.cds")));
         },
         missing, "Dati.cds\" is a link to \""},
        {"a dangling link in place of Dati.cds, its target named",
         [](const ScopedProgramFolder& d) {
             QFile::remove(d.file("Dati.cds"));
             ASSERT_TRUE(QFile::link(d.file("Gone/Dati.cds"), d.file("Dati.cds")));
         },
         missing, "Gone/Dati.cds\", which does not exist"},
        // Something else in its place is told as what it is, and never read.
        {"a pipe in place of Dati.cds",
         [](const ScopedProgramFolder& d) {
             QFile::remove(d.file("Dati.cds"));
             // A named pipe in place of Dati.cds. Opening one for reading would wait for a writer,
             // so the message must come without the file being read.
             ASSERT_EQ(::mkfifo(QFile::encodeName(d.file("Dati.cds")).constData(), 0600), 0);
         },
         damaged, "Dati.cds\": the file is not a regular file"},
        {"a link to /dev/zero in place of Param.cds",
         [](const ScopedProgramFolder& d) {
             QFile::remove(d.file("Param.cds"));
             // A link to a character device. It is told as not a regular file even though the link
             // itself leads somewhere.
             ASSERT_TRUE(QFile::link("/dev/zero", d.file("Param.cds")));
         },
         damaged, "Param.cds\": the file is not a regular file"},
        {"Dati.cds corrupt", [](const ScopedProgramFolder& d) { d.write("Dati.cds", QByteArray(2048, 'x')); }, damaged,
         "Dati.cds"},
        {"Dati.cds empty file", [](const ScopedProgramFolder& d) { d.write("Dati.cds", QByteArray()); }, damaged,
         "Dati.cds"},
        {"no models", sql("DELETE FROM cdsMacchine"), empty, "Dati.cds"},
        {"a number field without a value", sql("UPDATE cdsMacchine SET PortAria = NULL WHERE rowid = 5"), damaged,
         "record 5, field \"PortAria\""},
        {"an unknown unit code", sql("UPDATE cdsMacchine SET Calcolo = 'X' WHERE rowid = 7"), damaged,
         "record 7, field \"Calcolo\": 'X'"},
        {"a unit type the engine does not know", sql("UPDATE cdsMacchine SET Calcolo = '3Q'"), damaged,
         "field \"Calcolo\": '3Q'"},
        // Values the rating cannot use, and what the loader would build
        // wrong, stop the start the same way.
        {"a negative fan-curve pressure", sql("UPDATE cdsMacchine SET PSA1 = -5 WHERE rowid = 3"), damaged,
         "record 3, field \"PSA1\": '-5' is not a static pressure"},
        {"a speed record twice", sql("INSERT INTO cdsMacchine SELECT * FROM cdsMacchine WHERE rowid = 2"), damaged,
         "records 2 and "},
        {"no versions", sql("DELETE FROM cdsVersioni", "Versioni.cds"), noVersions, "Versioni.cds"},
    };
    // Each case gets its own folder, written from scratch, so one spoiled catalogue never reaches
    // the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.clear();
        ScopedProgramFolder own;
        standardCatalogue().write(own);
        // The English file is present, so the only message is the catalogue one.
        own.write("English.lng", readFile(dataFile("English.lng")));
        c.spoil(own);
        // The window is built directly, not through open(), because the start is expected to stop.
        TDodedaVO w;
        EXPECT_TRUE(w.ArchivioMancante());
        // Exactly one dialog: the catalogue message. No language or settings message comes with
        // it.
        ASSERT_EQ(dialogs.log().size(), 1u);
        const TMessageRequest& m = dialogs.log().front().message;
        // The message has a single space for its caption.
        EXPECT_EQ(m.Caption, " ");
        // Prefix and detail for messages with a second part. Otherwise the whole text must match.
        if (c.starts.endsWith('\n')) {
            EXPECT_TRUE(m.Text.startsWith(c.starts)) << m.Text.toStdString();
            EXPECT_TRUE(m.Text.contains(c.detail)) << m.Text.toStdString();
        } else {
            EXPECT_EQ(m.Text, c.starts);
        }
        // A stopped start loads nothing: no families in the window and no machines in the global
        // list.
        EXPECT_EQ(w.form().ListaFamiglie->Count(), 0);
        EXPECT_EQ(ListaMacchine.Count(), 0);
        // The window w leaves scope at the end of this iteration, so the global pointer to it is
        // cleared first.
        fc::SetMainWindow(nullptr);
    }
}

// A language file whose choice lists are shorter or longer than the
// window's: the window loads whole, every group keeps its choices.
TEST_F(MainWindowTest, ALanguageFileWithShortOrLongChoiceListsLoadsTheWholeWindow)
{
    // Every choice group gets a single-item list, and Calcolo gets 500 items.
    standardCatalogue().write(dir);
    QStringList many;
    // 500 items, far more than the Calcolo group has buttons.
    for (int i = 0; i < 500; ++i)
        many << QStringLiteral("Choice %1").arg(i);
    QByteArray lng = "[Translations]\n";
    // Each of these groups is translated to a single choice.
    for (const char* group : {"Operazione", "Fluido", "Altitudine", "PressioneStatica", "VeloCalcolo",
                              "DatiInRiscalda", "DatiInRaffredda", "TipoReport"})
        lng += QByteArray("DodedaVO.") + group + ".Items=Only one\n";
    lng += "DodedaVO.Calcolo.Items=" + many.join(',').toUtf8() + "\n";
    dir.write("English.lng", lng);
    open();
    // Lists of the wrong length are accepted without any message.
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('|').toStdString();
    EXPECT_FALSE(window->ArchivioMancante());
    // A short list translates only as many choices as it has. The remaining two keep the program's
    // own texts.
    EXPECT_EQ(f().Operazione->Items(), QStringList({"Only one", "Calcolo per resa", "Calcolo per portata aria"}));
    // A long list is cut to the group's five choices: items 0 to 4 are taken and the other 495 are
    // dropped.
    EXPECT_EQ(f().Calcolo->Items().size(), 5);
    EXPECT_EQ(f().Calcolo->Items().at(4), "Choice 4");
    EXPECT_EQ(f().VeloCalcolo->Items().size(), 3);
    // The version list is still filled, so loading went on past the choice groups.
    EXPECT_GT(f().ListaVersion->Count(), 0);
    // The 500 items never reach the window's layout.
    EXPECT_LT(window->sizeHint().height(), 1000);
}

// Where a control lies in the window.
static QRect inWindow(const QWidget* w, const QWidget* window)
{
    // The top-left corner is mapped to window coordinates and paired with the control's own size.
    return QRect(w->mapTo(window, QPoint(0, 0)), w->size());
}

// From the smallest window up to one maximised on a large screen, every
// page takes the height the step captions and the buttons leave (no band
// between the page with its tab bar and the captions), and the drop-down
// lists keep a width their entries can use.
TEST_F(MainWindowTest, ThePagesFillTheWindowAtEverySize)
{
    standardCatalogue().write(dir);
    withEnglish();
    open();
    window->show();
    QCoreApplication::processEvents();
    // Starts at the window's own minimum and rises to a 4K screen.
    for (const QSize size : {window->minimumSizeHint(), QSize(1024, 740), QSize(1280, 800), QSize(1920, 1080), QSize(2560, 1440),
                             QSize(3840, 2160)}) {
        window->resize(size);
        // Each of the five pages is checked at each size.
        for (int page = 0; page < 5; ++page) {
            SCOPED_TRACE(QStringLiteral("%1 x %2, page %3").arg(size.width()).arg(size.height()).arg(page).toStdString());
            f().ControllaPagine->SetActivePageIndex(page);
            QCoreApplication::processEvents();
            // Positions of the page control, the step caption under it, and the forward button.
            const QRect pages = inWindow(f().ControllaPagine, window.get());
            const QRect caption = inWindow(f().Memo1, window.get());
            const QRect avanti = inWindow(f().Avanti, window.get());
            // The step caption starts at most 16 pixels below the page control.
            EXPECT_LE(caption.top() - pages.bottom(), 16) << "a band above the step captions";
            // The forward button ends at most 24 pixels above the window's bottom edge and never
            // runs past its right edge.
            EXPECT_LE(window->height() - avanti.bottom(), 24) << "the buttons at the bottom";
            EXPECT_LE(avanti.right(), window->width());
            const QRect tabs = inWindow(f().ControllaPagine->tabBar(), window.get());
            // The tab bar sits at the foot of the page control, within 4 pixels of its bottom.
            EXPECT_LE(pages.bottom() - tabs.bottom(), 4) << "the tab bar at the foot of the pages";
            for (QWidget* list : {static_cast<QWidget*>(f().ListaFamiglie), static_cast<QWidget*>(f().ListaImpianti),
                                  static_cast<QWidget*>(f().ListaVersion)}) {
                // The family, installation and version lists keep between 200 and 400 pixels at
                // every size.
                EXPECT_GE(list->width(), 200) << list->objectName().toStdString();
                EXPECT_LE(list->width(), 400) << list->objectName().toStdString();
            }
        }
    }
}

// A translated text of any length leaves the window's controls within a
// screen: a control takes at most half again its width with the program's
// own texts, and the window with "<<" and ">>" fits a screen of 1280 by
// 800 pixels whatever the language file says.
TEST_F(MainWindowTest, ALongTranslatedTextKeepsTheWindowWithinAScreen)
{
    standardCatalogue().write(dir);
    open();
    // The size with the program's own texts, shown in the failure output for comparison.
    const QSize own = window->minimumSizeHint();
    // A 100000-character text, far longer than any screen is wide.
    const QByteArray longText(100000, 'W');
    struct Case {
        const char* name;
        QStringList paths;
        // Lookup keys the catalogue's own texts pass through. They are translated under
        // [Messages], not under [Translations].
        QStringList messages; // catalogue texts the window shows through the lookup
    } cases[] = {
        {"a label beside a list", {"Label5.Caption"}, {}},
        {"a group's title", {"Operazione.Caption"}, {}},
        {"a group's choices", {"Calcolo.Items"}, {}},
        {"a check box", {"CheckListino.Caption"}, {}},
        {"a button", {"BitBtnCalc.Caption"}, {}},
        {"a step caption", {"Memo2.Lines"}, {}},
        {"a label of the parameters", {"lblVelocita3.Caption"}, {}},
        {"a label of the cooling page", {"Label15.Caption"}, {}},
        {"a family's description", {"Label5.Caption"}, {"Descrizione"}},
        {"an installation type", {"Label5.Caption"}, {"2 tubi"}},
        {"every text", {}, {"Descrizione", "2 tubi", "Con mobile"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray lng = "[Translations]\n";
        // A case with no paths translates every path the window declares.
        for (const QString& path : c.paths.isEmpty() ? TDodedaVO::LanguagePaths() : c.paths) {
            // A list property gets two long items, so that both items and the separator between
            // them are exercised.
            const QByteArray text = path.endsWith(".Items") ? longText + ',' + longText : longText;
            lng += "DodedaVO." + path.toUtf8() + "=" + text + "\n";
        }
        lng += "[Messages]\n";
        // Each catalogue text is given the long translation.
        for (const QString& message : c.messages)
            lng += message.toUtf8() + "=" + longText + "\n";
        dir.write("English.lng", lng);
        // A new start reads the language file just written.
        reopen();
        const QSize min = window->minimumSizeHint();
        // Whatever the translation, the window's minimum must fit in 1280 by 800.
        EXPECT_LE(min.width(), 1280) << min.width() << " (own texts " << own.width() << ")";
        EXPECT_LE(min.height(), 800) << min.height() << " (own texts " << own.height() << ")";
        // At exactly that screen size, both navigation buttons must lie wholly inside the window.
        window->resize(1280, 800);
        window->show();
        QCoreApplication::processEvents();
        for (QWidget* button : {static_cast<QWidget*>(f().Avanti), static_cast<QWidget*>(f().Indietro)})
            EXPECT_TRUE(window->rect().contains(inWindow(button, window.get())))
                << button->objectName().toStdString() << " at " << inWindow(button, window.get()).x();
    }
}

// The cut of a translated control follows its width with the program's own
// texts: a translation up to half again as wide (or 60 pixels wider) keeps
// the control's designed maximum, a wider one is cut there. The own widths
// are those of a window that no language file translates.
TEST_F(MainWindowTest, TranslatedControlsAreCutFromTheirWidthsWithTheOwnTexts)
{
    standardCatalogue().write(dir);
    // The controls of the paths, as the translation finds them.
    auto controls = [this] {
        QList<QPair<QString, QWidget*>> out;
        for (const QString& path : TDodedaVO::LanguagePaths()) {
            auto* w = qobject_cast<QWidget*>(fc::FindComponent(window.get(), path.split('.')[1]));
            if (w && !qobject_cast<QMenu*>(w))
                out.append({path, w});
        }
        return out;
    };
    // An empty translation section, so that the measured widths are those of the program's own
    // texts.
    dir.write("English.lng", "[Translations]\n");
    open();
    QHash<QString, QPair<int, int>> own; // path: width with the own texts, designed maximum
    QHash<QString, QString> ownText;
    for (const auto& [path, w] : controls()) {
        // A widget named by several paths keeps the widths measured at its first path.
        if (!own.contains(w->objectName()))
            own.insert(w->objectName(), {w->minimumSizeHint().width(), w->maximumWidth()});
        const QString prop = path.split('.')[2];
        const auto property = fc::FindPublishedProperty(w, prop);
        ASSERT_TRUE(property) << path.toStdString();
        // A list is stored joined with commas, which is how a language file writes it.
        ownText.insert(path, property->kind == fc::PropertyKind::StringList ? property->getList(w).join(',')
                                                                            : property->getString(w));
    }
    // Each path's text made longer by a different share: none, a little, up
    // to twice and far beyond, so that every kind of control meets both
    // sides of the limit.
    const char* grow[] = {"", "W", "WWWW", "WWWWWWWWW", "WWWWWWWWWWWWWWWWWWWW", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"};
    QByteArray lng = "[Translations]\n";
    int i = 0;
    for (const QString& path : TDodedaVO::LanguagePaths()) {
        // The paths take the suffixes in turn, cycling through all six.
        const QString extra = QString::fromLatin1(grow[i++ % std::size(grow)]);
        QStringList parts = ownText.value(path).split(',');
        // Each item is trimmed first, matching how the language file's list items are read, and
        // then extended.
        for (QString& p : parts)
            p = p.trimmed() + extra;
        lng += path.toUtf8() + "=" + parts.join(',').toUtf8() + "\n";
    }
    dir.write("English.lng", lng);
    reopen();
    // Places the heads over the model columns now. Without this call the heads keep their unplaced
    // widths until the window is painted.
    window->PreparaTestate(); // the heads over the models, as once the window is painted
    int cut = 0, kept = 0;
    QSet<QWidget*> seen;
    for (const auto& [path, w] : controls()) {
        // A widget named by several paths is checked once.
        if (seen.contains(w))
            continue;
        seen.insert(w);
        SCOPED_TRACE(path.toStdString());
        ASSERT_TRUE(own.contains(w->objectName()));
        const auto [width, designed] = own.value(w->objectName());
        // The limit is the larger of 1.5 times the own width and 60 pixels more. An own width of
        // 100 gives max(150, 160) = 160. An own width of 200 gives max(300, 260) = 300.
        const int limit = std::max(width * 3 / 2, width + 60);
        // Over the limit, the maximum becomes the limit, unless the designed maximum is already
        // smaller.
        if (w->minimumSizeHint().width() > limit) {
            EXPECT_EQ(w->maximumWidth(), std::min(designed, limit)) << "own width " << width;
            ++cut;
        } else {
            // Within the limit, the designed maximum stays untouched.
            EXPECT_EQ(w->maximumWidth(), designed) << "own width " << width;
            ++kept;
        }
    }
    // Both branches must be met by more than five controls, so that the growth amounts really
    // reach both sides of the limit.
    EXPECT_GT(cut, 5);
    EXPECT_GT(kept, 5);
}

// The width remembered for a label before its translation is the one the
// label's own measure gives, for every label of the window in both
// languages. (Labels set up otherwise: the label widget's tests.)
TEST_F(MainWindowTest, TheRememberedWidthOfALabelIsItsMinimumWidth)
{
    standardCatalogue().write(dir);
    // The same checks run with the program's own texts and with the shipped English file.
    for (bool english : {false, true}) {
        SCOPED_TRACE(english ? "English" : "own texts");
        dir.write("English.lng", english ? readFile(dataFile("English.lng")) : QByteArray("[Translations]\n"));
        reopen();
        int labels = 0;
        for (QLabel* l : window->findChildren<QLabel*>()) {
            // A label with no text holds a picture and is skipped.
            if (l->text().isEmpty()) // a picture
                continue;
            SCOPED_TRACE(l->objectName().toStdString() + " \"" + l->text().toStdString() + "\"");
            // The window's labels measure once what QLabel measures.
            ASSERT_TRUE(qobject_cast<TLabel*>(l));
            // The remembered width, the minimum hint and the size hint all equal QLabel's own
            // measures.
            EXPECT_EQ(TDodedaVO::LarghezzaMinima(l), l->QLabel::minimumSizeHint().width());
            EXPECT_EQ(l->minimumSizeHint(), l->QLabel::minimumSizeHint());
            EXPECT_EQ(l->sizeHint(), l->QLabel::sizeHint());
            ++labels;
        }
        // More than 40 labels, so the loop did check the window's labels.
        EXPECT_GT(labels, 40);
    }
}

TEST_F(MainWindowTest, SaveDefaultsRoundTripsWhateverTheSeparators)
{
    standardCatalogue().write(dir);
    // Once with a decimal point and once with a decimal comma on screen. The file must come out
    // the same in both runs.
    for (QChar decimal : {QChar('.'), QChar(',')}) {
        SCOPED_TRACE(QString(decimal).toStdString());
        // The group separator is always the other character, so the two separators never clash.
        ScopedSeparators sep(decimal, decimal == '.' ? ',' : '.');
        // A comment line before the language section must survive the save.
        dir.write("select.ini", "; kept\n[Language]\nmyLang=English.lng\n");
        {
            TDodedaVO w;
            auto& u = w.form();
            u.TBSFreddo->SetValue(22.5);
            u.TempAriaCaldo->SetValue(-3.5);
            u.Moltip->SetValue(0.875);
            w.SaveDefaults1Click();
        }
        const fc::IniFile ini(dir.file("select.ini"));
        // Numbers are written with a decimal comma whichever separator the screen uses.
        EXPECT_EQ(ini.ReadString("Default", "FTABS", ""), "22,5");
        EXPECT_EQ(ini.ReadString("Default", "CTABS", ""), "-3,5");
        // Neither price mode was chosen, and that is written as 0.
        EXPECT_EQ(ini.ReadString("Default", "ScontoMolt", ""), "0");
        EXPECT_EQ(ini.ReadString("Default", "Moltip", ""), "0,875");
        EXPECT_EQ(ini.ReadString("Language", "myLang", ""), "English.lng");
        EXPECT_TRUE(readFile(dir.file("select.ini")).startsWith("; kept\n"));
        TDodedaVO again;
        // A new start reads the values back and shows them with the current decimal separator.
        EXPECT_EQ(again.form().TBSFreddo->text(), QString("22") + decimal + "5");
        EXPECT_EQ(double(again.form().TempAriaCaldo->Value()), -3.5);
        // Clears the pointer left by the window named again before the next loop.
        fc::SetMainWindow(nullptr);
    }
}

TEST_F(MainWindowTest, SaveDefaultsWritesThePriceMode)
{
    standardCatalogue().write(dir);
    open();
    // The multiplier mode is written as 2 and the discount mode as 1, and each save overwrites the
    // last value.
    f().moltiplicatore->setChecked(true);
    window->SaveDefaults1Click();
    EXPECT_EQ(fc::IniFile(dir.file("select.ini")).ReadString("Default", "ScontoMolt", ""), "2");
    f().Sconto->setChecked(true);
    window->SaveDefaults1Click();
    EXPECT_EQ(fc::IniFile(dir.file("select.ini")).ReadString("Default", "ScontoMolt", ""), "1");
}

TEST_F(MainWindowTest, LanguageSelectTranslatesAndStoresTheFileNameOnly)
{
    standardCatalogue().write(dir);
    open();
    dialogs.clear();
    // The program's own text, before any language is chosen.
    EXPECT_EQ(f().LabelVers->text(), "Versione:");
    QTemporaryDir elsewhere;
    QFile lng(elsewhere.filePath("Mine.lng"));
    ASSERT_TRUE(lng.open(QIODevice::WriteOnly));
    // A language file outside the program folder, with one caption, one list and a font charset.
    lng.write( "[Translations]\nDodedaVO.LabelVers.Caption=Variante:\n"
                                "DodedaVO.Operazione.Items=Uno,Due,Tre\n[Charset]\nFont.Charset=$EE\n");
    lng.close();
    // The next file dialog is answered with this path.
    dialogs.answerFile(elsewhere.filePath("Mine.lng"));
    window->S1Click();
    EXPECT_EQ(f().LabelVers->text(), "Variante:");
    EXPECT_EQ(f().Operazione->Items(), QStringList({"Uno", "Due", "Tre"}));
    // The charset written as $EE in the language file is read as the number 0xEE.
    EXPECT_EQ(DatiGlobali.CharsetLingua, 0xEE);
    // Only the file name is stored, without the folder it was chosen from.
    EXPECT_EQ(fc::IniFile(dir.file("select.ini")).ReadString("Language", "myLang", ""), "Mine.lng");
    // Two dialogs: the file chooser, then the message that the file lies outside the program
    // folder.
    ASSERT_EQ(dialogs.log().size(), 2u);
    EXPECT_EQ(dialogs.log()[0].file.Filter, "Language file|*.lng");
    // Mine.lng has no messages: the program's own text says that the next
    // start will not find it.
    EXPECT_EQ(dialogs.log()[1].message.Text,
              "La lingua scelta vale solo per questa sessione: al prossimo avvio il programma cerca il file della "
              "lingua nella propria cartella e non lo trova.\n" +
                  dir.file("Mine.lng"));

    // Cancelled: nothing changes.
    window->S1Click();
    // The second choice changes nothing, so the stored name is still Mine.lng.
    EXPECT_EQ(fc::IniFile(dir.file("select.ini")).ReadString("Language", "myLang", ""), "Mine.lng");
}

TEST_F(MainWindowTest, EnglishTranslatesEveryPathAndEveryPathResolves)
{
    standardCatalogue().write(dir);
    withEnglish();
    open();
    // Read as a language file, the mode the program uses for these files.
    const fc::IniFile lng(dataFile("English.lng"), fc::IniTextMode::LanguageFile);
    for (const QString& path : TDodedaVO::LanguagePaths()) {
        // Every path the window declares has a translation in the shipped English file.
        EXPECT_TRUE(lng.ValueExists("Translations", path)) << path.toStdString();
        const QStringList seg = path.split('.');
        // The first path segment must find the window itself from the application object.
        QObject* c = fc::FindComponent(qApp, seg[0]);
        ASSERT_EQ(c, window.get()) << path.toStdString();
        QObject* comp = fc::FindComponent(c, seg[1]);
        ASSERT_TRUE(comp) << path.toStdString();
        // The third segment must name a published property of that component.
        EXPECT_TRUE(fc::FindPublishedProperty(comp, seg[2])) << path.toStdString();
    }
    EXPECT_EQ(f().Operazione->Items(), QStringList({"Verification", "Selection by capacity", "Selection by air flow"}));
    EXPECT_EQ(f().ControllaPagine->tabText(1), "Parameters");
    EXPECT_EQ(f().Memo4->toPlainText(), "Cooling");
    EXPECT_EQ(f().ListaImpianti->Items(), QStringList({"2 pipes", "4 pipes"}));
}

// The program's own texts ship as a language file too: a user who chose
// English chooses Italian again and gets every text of the window back, as
// a start without any language file shows it, with the menu items the
// layout names in English in Italian.
TEST_F(MainWindowTest, ItalianLanguageFileBringsBackTheProgramsOwnTexts)
{
    standardCatalogue().write(dir);
    // Each translatable text as the window's layout has it.
    auto texts = [this] {
        QStringList out;
        for (const QString& path : TDodedaVO::LanguagePaths()) {
            const QStringList seg = path.split('.');
            QObject* comp = fc::FindComponent(window.get(), seg[1]);
            const auto property = comp ? fc::FindPublishedProperty(comp, seg[2]) : nullptr;
            if (!property) {
                ADD_FAILURE() << path.toStdString();
                continue;
            }
            // A language file's list items are read trimmed ("MIN " of the
            // layout comes back as "MIN").
            QStringList items = property->kind == fc::PropertyKind::StringList ? property->getList(comp) : QStringList();
            for (QString& item : items)
                item = item.trimmed();
            out << path + '=' +
                       (property->kind == fc::PropertyKind::StringList ? items.join(',') : property->getString(comp));
        }
        // Tab captions are listed too, so a tab left untranslated by Italiano.lng would show in
        // the comparison.
        for (int i = 0; i < f().ControllaPagine->count(); ++i)
            out << QStringLiteral("tab %1=%2").arg(i).arg(f().ControllaPagine->tabText(i));
        return out;
    };
    open();
    // The texts of a start without any language file. This is the reference.
    const QStringList own = texts();
    // The first window is closed before English is installed for the next start.
    window.reset();
    fc::SetMainWindow(nullptr);

    withEnglish();
    const QByteArray italiano = readFile(dataFile("Italiano.lng"));
    // When the Italian file is missing, the failure prints the content it would need.
    ASSERT_FALSE(italiano.isEmpty()) << "no Italian language file ships; its content would be:\n"
                                     << own.join('\n').toStdString();
    dir.write("Italiano.lng", italiano);
    open();
    // The start has taken English from the default language name.
    EXPECT_EQ(f().Operazione->Items().at(0), "Verification");
    dialogs.clear();
    dialogs.answerFile(dir.file("Italiano.lng"));
    // Choosing the Italian file from the program folder translates the open window.
    window->S1Click();
    // The menu items the layout names in English come in Italian too.
    QStringList expected = own;
    // Menu captions the layout has in English, with the Italian text the file gives them.
    const std::pair<const char*, const char*> menus[] = {
        {"Language2", "Opzioni"}, {"S1", "Scelta della lingua"}, {"Quit1", "Esci"},
        {"SaveDefaults1", "Salva come predefiniti"}, {"InsertPassword1", "Inserisci password"}};
    for (QString& line : expected)
        for (const auto& [name, italian] : menus)
            if (line.startsWith(QStringLiteral("DodedaVO.%1.Caption=").arg(QLatin1String(name))))
                line = QStringLiteral("DodedaVO.%1.Caption=%2").arg(QLatin1String(name), QString::fromUtf8(italian));
    // The menus make the expected texts differ from the layout's own.
    EXPECT_NE(expected, own);
    EXPECT_EQ(texts().join('\n').toStdString(), expected.join('\n').toStdString());
    EXPECT_EQ(fc::IniFile(dir.file("select.ini")).ReadString("Language", "myLang", ""), "Italiano.lng");
    // Only the file dialog is logged: a file in the program folder needs no message.
    EXPECT_EQ(dialogs.log().size(), 1u) << "the file of the program folder: nothing to tell";
    // And at the next start.
    dialogs.clear();
    // The choice is stored and comes back the same at the next start, with no message.
    reopen();
    EXPECT_EQ(texts().join('\n').toStdString(), expected.join('\n').toStdString());
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('|').toStdString();
}

TEST(EnglishLanguageFile, HasEveryMessageTheShellLooksUp)
{
    // The shipped file, found from the test data folder.
    const fc::IniFile lng(testDataDir() + "../../data/English.lng", fc::IniTextMode::LanguageFile);
    ASSERT_TRUE(lng.Exists());
    const QDir shell(testDataDir() + "../../shell");
    // Captures the literal inside Msg(QStringLiteral("...")), allowing escaped quotes. The key is
    // compared as written in the source, escapes included.
    const QRegularExpression msg(QStringLiteral(R"re(Msg\(\s*QStringLiteral\(\s*"((?:[^"\\]|\\.)*)"\s*\)\s*\))re"));
    int found = 0;
    for (const QString& name : shell.entryList({"*.cpp", "*.h"}, QDir::Files)) {
        const QString text = QString::fromUtf8(readFile(shell.filePath(name)));
        for (auto it = msg.globalMatch(text); it.hasNext();) {
            const QString key = it.next().captured(1);
            // Every key found in every source and header file of the shell must be in the file.
            ++found;
            EXPECT_TRUE(lng.ValueExists("Messages", key)) << name.toStdString() << ": " << key.toStdString();
        }
    }
    // At least two keys must be found. This keeps the check from passing because the pattern
    // matched nothing.
    EXPECT_GE(found, 2);
    // The demo catalogue's Italian texts.
    for (const char* t : {"2 tubi", "4 tubi", "Solo ventilazione", "Ventilconvettore con mobile",
                          "Con mobile, installazione verticale a pavimento o a parete"})
        EXPECT_TRUE(lng.ValueExists("Messages", QString::fromUtf8(t))) << t;
}

TEST_F(MainWindowTest, AbilitaSetsTheModesAUnitTypeAllows)
{
    standardCatalogue().write(dir);
    open();
    TRadioGroup* c = f().Calcolo;
    // One character per mode, '1' for enabled and '0' for greyed. "11100", for example, means
    // modes 3 and 4 are greyed.
    auto enabledItems = [c] {
        QString s;
        for (int i = 0; i < c->Count(); ++i)
            s += c->ItemEnabled(i) ? '1' : '0';
        return s;
    };
    // Start-up ran the installation logic: family T1, "2 tubi".
    EXPECT_EQ(Stato.TipoImpianto, "2");
    EXPECT_EQ(enabledItems(), "11111");
    EXPECT_EQ(c->ItemIndex(), 0);

    // Mode 3 is chosen before the installation changes.
    c->Button(3)->click();
    EXPECT_EQ(c->ItemIndex(), 3);
    chooseInstallation("4 tubi");
    EXPECT_EQ(Stato.TipoImpianto, "4");
    // Four pipes grey modes 3 and 4. The chosen mode 3 moves back to 0.
    EXPECT_EQ(enabledItems(), "11100");
    EXPECT_EQ(c->ItemIndex(), 0);

    struct Row {
        const char* family;
        const char* items;
        int index;
        bool calcolo, op1, fluido, velo;
    };
    // One row per family. The unit codes 3F and 1C allow one mode each. 3A allows none, so the
    // group is disabled and nothing is chosen. The one-speed C1 disables the speed and report
    // choices.
    const Row rows[] = {
        {"F1", "10000", 0, true, true, true, true},
        {"C1", "01000", 1, true, true, true, false},
        {"A1", "00000", -1, false, false, false, true},
        {"T1", "11111", 0, true, true, true, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.family);
        // Fluido is set to 1 before each family, so a reset to 0 can be seen.
        f().Fluido->SetItemIndex(1);
        chooseFamily(r.family);
        EXPECT_EQ(enabledItems(), r.items);
        EXPECT_EQ(c->ItemIndex(), r.index);
        EXPECT_EQ(c->isEnabled(), r.calcolo);
        EXPECT_EQ(f().Operazione->ItemEnabled(1), r.op1);
        EXPECT_EQ(f().Fluido->isEnabled(), r.fluido);
        // When the fluid choice is disabled, both fluid and altitude return to their first choice
        // and the glycol field is greyed.
        if (!r.fluido) {
            EXPECT_EQ(f().Fluido->ItemIndex(), 0);
            EXPECT_EQ(f().Altitudine->ItemIndex(), 0);
            EXPECT_FALSE(f().Glicoperc->isEnabled());
        }
        EXPECT_EQ(f().VeloCalcolo->isEnabled(), r.velo);
        EXPECT_EQ(f().TipoReport->isEnabled(), r.velo);
        // With the speed choice disabled, the speed returns to 2 and the report to 1.
        if (!r.velo) {
            EXPECT_EQ(f().VeloCalcolo->ItemIndex(), 2);
            EXPECT_EQ(f().TipoReport->ItemIndex(), 1);
        }
    }
}

// A family that cannot do the chosen operation moves the choice to one it
// can do: no greyed choice stays selected, and the models can be ticked.
TEST_F(MainWindowTest, AFamilyThatCannotDoTheChosenOperationMovesTheChoice)
{
    standardCatalogue().write(dir);
    open();
    // Operation 1 hides the model list.
    f().Operazione->Button(1)->click();
    ASSERT_EQ(f().Operazione->ItemIndex(), 1);
    ASSERT_TRUE(f().ListaModelli->isHidden());
    // A1 cannot do operation 1 (as the table above shows), so the choice must move to an enabled
    // one.
    chooseFamily("A1");
    const int op = f().Operazione->ItemIndex();
    EXPECT_NE(op, 1);
    ASSERT_GE(op, 0);
    EXPECT_TRUE(f().Operazione->ItemEnabled(op));
    // With the choice moved, the model list shows again and can be used.
    EXPECT_FALSE(f().ListaModelli->isHidden());
    EXPECT_TRUE(f().ListaModelli->isEnabled());
    // Back to a family that can: the choice stays where it went.
    chooseFamily("T1");
    // A family that can do operation 1 does not take the choice back.
    EXPECT_EQ(f().Operazione->ItemIndex(), op);
}

TEST_F(MainWindowTest, ModelTextsShowThePressuresOfTheVersion)
{
    standardCatalogue().write(dir);
    open();
    fancoil three;
    three.Modello = "VT10";
    three.NumVelocita = 3;
    // Pressures are indexed by speed 1 to 3. Index 8 is the point the text shows.
    three.PSA[1][8] = 35.5;
    three.PSA[2][8] = 70.25;
    three.PSA[3][8] = 1234;
    // Version "M" of VT10 has factor 1; halves go to the even neighbour.
    EXPECT_EQ(window->descrizioneModello(three), "VT10                   36    70   1234 ");
    chooseVersion("X/2");
    // Factor 2: 71, 140.5 becomes 140 (the even neighbour), and 2468.
    EXPECT_EQ(window->descrizioneModello(three), "VT10                   71   140   2468 ");
    // A model without the chosen version keeps factor 1.
    three.Modello = "VT20";
    // VT20 has no "X/2" version, so its values are not doubled.
    EXPECT_EQ(window->descrizioneModello(three), "VT20                   36    70   1234 ");

    fancoil one;
    one.Modello = "AE10-LONGNAME-16";
    one.NumVelocita = 1;
    one.PSA[3][8] = 45;
    // A one-speed model shows only the MAX pressure, after a longer padded name.
    EXPECT_EQ(window->descrizioneModello(one), "AE10-LONGNAME-16" + QString(15, ' ') + " 45 ");
    EXPECT_TRUE(f().Label8->isHidden());
    // Pads to three characters. Longer text is returned unchanged.
    EXPECT_EQ(TDodedaVO::allineaDestra("7"), "  7");
    EXPECT_EQ(TDodedaVO::allineaDestra("12345"), "12345");
}

// The heads over the models' pressure columns sit centred over their
// columns, as wide as their own texts make them (a long translation cut
// as any other's), once their page shows: placed when the page first shows
// or, in the program, once the window is painted, not before.
TEST_F(MainWindowTest, TheHeadsOverTheModelsSitOverTheirColumnsWhenTheirPageShows)
{
    standardCatalogue().write(dir);
    QByteArray lng = readFile(dataFile("English.lng"));
    // Label11's English caption is made 200 characters longer, so it must be cut.
    lng.replace("DodedaVO.Label11.Caption=", "DodedaVO.Label11.Caption=" + QByteArray(200, 'W') + " ");
    dir.write("English.lng", lng);
    // Once placed by the page showing, and once placed beforehand as after a paint. The result
    // must be the same.
    for (bool byThePage : {true, false}) {
        SCOPED_TRACE(byThePage ? "placed as the page shows" : "placed after the paint");
        reopen();
        window->show();
        QCoreApplication::processEvents();
        if (!byThePage)
            window->PreparaTestate();
        f().ControllaPagine->SetActivePageIndex(1);
        QCoreApplication::processEvents();
        ASSERT_TRUE(f().TestataModelli->isVisible());
        const QFontMetrics fm(f().ListaModelli->font());
        // Columns are measured in the width of the digit '0' in the list's font.
        const int ch = fm.horizontalAdvance(QLatin1Char('0'));
        // The first column starts after the list's frame, the check box indicator and 14 more
        // pixels.
        const int x0 = f().ListaModelli->frameWidth() +
                       f().ListaModelli->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, f().ListaModelli) +
                       14;
        struct Head {
            QLabel* label;
            const char* own;
            int column, columns, y;
        } heads[] = {{f().Label8, "MIN", 22, 3, 17}, {f().Label9, "MED", 28, 3, 17}, {f().Label10, "MAX", 34, 3, 17},
                     {f().Label11, "Pressione Statica", 22, 15, 0}};
        for (const Head& h : heads) {
            SCOPED_TRACE(h.own);
            QLabel ownText(QString::fromLatin1(h.own));
            ownText.setFont(h.label->font());
            // The width of the program's own text in the label's font.
            const int width = ownText.sizeHint().width();
            const int limit = std::max(width * 3 / 2, width + 60);
            // The label is as wide as its own text, within its maximum.
            EXPECT_EQ(h.label->width(), std::min(width, h.label->maximumWidth()));
            // Only a translation wider than the limit sets a maximum. Otherwise the maximum stays
            // unlimited.
            EXPECT_EQ(h.label->maximumWidth(), h.label->minimumSizeHint().width() > limit ? limit : QWIDGETSIZE_MAX);
            // Centred: the column's start plus half the spare room. When the text is wider than
            // its span, this offset is negative and the head starts left of its column.
            EXPECT_EQ(h.label->pos(), QPoint(x0 + h.column * ch + (h.columns * ch - width) / 2, h.y));
        }
        EXPECT_NE(f().Label11->text(), "Pressione Statica") << "translated";
    }
}

TEST_F(MainWindowTest, VersionCodeWithASlashNamesThePicture)
{
    standardCatalogue().write(dir);
    QDir().mkpath(dir.file("imgs"));
    // The picture's name combines family T1 with the version code, its slash written as '-'.
    ASSERT_TRUE(QImage(40, 30, QImage::Format_RGB32).save(dir.file("imgs/T1_X-2.jpg"), "JPG"));
    open();
    // No picture is shown for the version chosen at start.
    ASSERT_TRUE(f().Immagine->pixmap().isNull());
    chooseVersion("X/2");
    EXPECT_EQ(f().Immagine->pixmap().size(), QSize(191, 150));
    EXPECT_EQ(f().DescVersione->text(), "Versione speciale");
    // The version's factor 2 becomes the pressure factor in use.
    EXPECT_EQ(Stato.FattorePressione, 2);
}

TEST_F(MainWindowTest, CheckedModelsBoundTheStaticPressure)
{
    standardCatalogue().write(dir);
    open();
    // Avanti from the first page leads to the parameters page.
    f().Avanti->click();
    ASSERT_EQ(pageName(), "Parametri");
    TCheckListBox* list = f().ListaModelli;
    // Only the "2 tubi" models of family T1: VT40 has four pipes.
    ASSERT_EQ(list->Count(), 2); // VT10, VT20 ("2 tubi")
    for (int i = 0; i < list->Count(); ++i)
        EXPECT_TRUE(list->Checked(i));
    // The fixture curves run from 0.25 Pa to 70.25 Pa: no free outlet.
    TOvSuperSpin* spin = f().SpinEditVelocita3;
    // The spin's range runs from the lowest to the highest fan-curve pressure of the checked
    // models.
    EXPECT_EQ(double(spin->MaxValue()), 70.25);
    EXPECT_EQ(double(spin->MinValue()), 0.25);
    // The static pressure choice is forced to 1 and greyed, because no checked model has a free
    // outlet.
    EXPECT_EQ(f().PressioneStatica->ItemIndex(), 1);
    EXPECT_FALSE(f().PressioneStatica->isEnabled());
    EXPECT_TRUE(spin->isEnabled());

    // With no model checked, the choice goes back to 0, the spin is greyed and shows its minimum.
    f().UnCheckAll->click();
    EXPECT_EQ(f().PressioneStatica->ItemIndex(), 0);
    EXPECT_FALSE(f().PressioneStatica->isEnabled());
    EXPECT_FALSE(spin->isEnabled());
    EXPECT_EQ(spin->text(), spin->FormatNumber(spin->MinValue()));
    // Setting the value by code did not switch to "Pressione Statica".
    EXPECT_EQ(f().PressioneStatica->ItemIndex(), 0);

    // A range wholly below the old one takes effect.
    spin->SetMaxValue(900);
    spin->SetMinValue(500);
    // Checking all models sets their range even though it lies wholly below the old one, and the
    // value is brought within it.
    f().CheckAll->click();
    EXPECT_EQ(double(spin->MaxValue()), 70.25);
    EXPECT_EQ(double(spin->MinValue()), 0.25);
    EXPECT_LE(double(spin->Value()), 70.25);

    // A user's value above 0 chooses "Pressione Statica".
    f().PressioneStatica->setEnabled(true);
    f().PressioneStatica->SetItemIndex(0);
    spin->setEnabled(true);
    // A value typed into the spin switches the choice to 1.
    spin->setText("12");
    EXPECT_EQ(f().PressioneStatica->ItemIndex(), 1);
}

TEST_F(MainWindowTest, ModesShowTheirPagesAndAvantiSkipsHiddenOnes)
{
    standardCatalogue().write(dir);
    // Water and air conditions that the page checks accept.
    dir.write("select.ini", readFile(dataFile("select.ini")));
    open();
    TPageControl* pc = f().ControllaPagine;
    // Mode 0: cooling only.
    EXPECT_FALSE(pc->TabVisible(2));
    EXPECT_TRUE(pc->TabVisible(3));
    // Two clicks from the first page skip the hidden heating page (tab 2).
    f().Avanti->click();
    f().Avanti->click();
    EXPECT_EQ(pageName(), "Condizionamento");
    f().Indietro->click();
    EXPECT_EQ(pageName(), "Parametri");

    pc->SetActivePageIndex(0);
    // Mode 1 shows heating only. Mode 2 shows both pages.
    f().Calcolo->Button(1)->click();
    EXPECT_TRUE(pc->TabVisible(2));
    EXPECT_FALSE(pc->TabVisible(3));
    f().Calcolo->Button(2)->click();
    EXPECT_TRUE(pc->TabVisible(2));
    EXPECT_TRUE(pc->TabVisible(3));

    // Mode 3 on a two-pipe unit: the heating side is only checked at water temperatures.
    f().DatiInRiscalda->Button(1)->click();
    f().Calcolo->Button(3)->click();
    EXPECT_EQ(f().DatiInRiscalda->ItemIndex(), 0);
    EXPECT_FALSE(f().DatiInRiscalda->isEnabled());
    EXPECT_FALSE(f().TempUscAcquaCaldo->isEnabled());
    // Mode 4: the cooling side is the one checked.
    f().DatiInRaffredda->Button(2)->click();
    // Mode 4 releases the heating choice and forces the cooling one back to 0 in its place.
    f().Calcolo->Button(4)->click();
    EXPECT_TRUE(f().DatiInRiscalda->isEnabled());
    EXPECT_EQ(f().DatiInRaffredda->ItemIndex(), 0);
    EXPECT_FALSE(f().DatiInRaffredda->isEnabled());
    EXPECT_FALSE(f().TempUscAcquaFreddo->isEnabled());

    // Ventilation only: from Parametri straight to Calcola, and round again.
    chooseFamily("A1");
    EXPECT_FALSE(pc->TabVisible(2));
    EXPECT_FALSE(pc->TabVisible(3));
    pc->SetActivePageIndex(1);
    f().Avanti->click();
    // From the parameters page, Avanti skips both hidden pages.
    EXPECT_EQ(pageName(), "Calcola");
    f().Avanti->click();
    // From the last page, Avanti goes round to the first.
    EXPECT_EQ(pageName(), "Operazioni");
    f().Indietro->click();
    EXPECT_EQ(pageName(), "Calcola");
}

TEST_F(MainWindowTest, InputHandlersSwitchTheirFields)
{
    ScopedSeparators sep('.', ',');
    standardCatalogue().write(dir);
    open();
    f().Calcolo->Button(2)->click();
    f().DatiInRiscalda->Button(1)->click();
    // Switching the heating input clears the outlet temperature and the thermal jump to zero,
    // shown with the point separator.
    EXPECT_EQ(f().TempUscAcquaCaldo->text(), "0.0");
    EXPECT_EQ(f().SalTerAcquaCaldo->text(), "0.0");
    EXPECT_FALSE(f().TempUscAcquaCaldo->isEnabled());
    EXPECT_TRUE(f().PortAcquaRichiesta->isEnabled());
    EXPECT_FALSE(f().PDCCaldo->isEnabled());
    f().DatiInRiscalda->Button(0)->click();
    EXPECT_TRUE(f().TempUscAcquaCaldo->isEnabled());
    // Switching back enables the field again and leaves it at zero.
    EXPECT_EQ(f().TempUscAcquaCaldo->text(), "0.0");

    f().Operazione->Button(1)->click();
    EXPECT_TRUE(f().ListaModelli->isHidden());
    EXPECT_TRUE(f().ResaRichFreddoKcal->isEnabled());
    EXPECT_TRUE(f().ResaRichCaldoWatt->isEnabled());
    f().ResaRichFreddoKcal->SetValue(1000);
    f().ResaRichFreddoKcal->DoExit();
    // 1000 kcal/h becomes 1163 W, a factor of 1.163.
    EXPECT_EQ(double(f().ResaRichFreddoWatt->Value()), 1163.0);
    f().ResaRichCaldoWatt->SetValue(1000);
    f().ResaRichCaldoWatt->DoExit();
    // 1000 W becomes 860 kcal/h, a factor of 0.86.
    EXPECT_EQ(double(f().ResaRichCaldoKcal->Value()), 860.0);
    f().Operazione->Button(2)->click();
    f().MetriCubiOra->SetValue(500);
    f().Operazione->Button(0)->click();
    // Returning to operation 0 clears the air flow typed under operation 2.
    EXPECT_EQ(double(f().MetriCubiOra->Value()), 0.0);
    EXPECT_FALSE(f().ListaModelli->isHidden());

    f().Fluido->Button(1)->click();
    EXPECT_TRUE(f().Glicoperc->isEnabled());
    f().Glicoperc->SetValue(30);
    f().Fluido->Button(0)->click();
    EXPECT_FALSE(f().Glicoperc->isEnabled());
    // The glycol share is cleared and greyed again for plain water.
    EXPECT_EQ(double(f().Glicoperc->Value()), 0.0);
    f().Altitudine->Button(1)->click();
    EXPECT_TRUE(f().Altitud->isEnabled());
    EXPECT_TRUE(f().Altitud1->isEnabled());
    f().VeloCalcolo->Button(0)->click();
    // The first speed choice is stored as 1.
    EXPECT_EQ(Stato.VeloCalcolo, 1);

    // Enter in a field moves on without pressing a button; keys clear the results.
    window->SGRisultati.SetRowCount(5);
    // Character 13 is Enter.
    QChar enter(13);
    window->TBSFreddoKeyPress(f().TBSFreddo, enter);
    // The handler consumes the key by setting it to the null character.
    EXPECT_TRUE(enter.isNull());
    // Only one row is left in the results grid.
    EXPECT_EQ(window->SGRisultati.RowCount(), 1);
}

TEST_F(MainWindowTest, PriceModesAndTheDiscountCap)
{
    standardCatalogue().write(dir);
    // Discount mode, with 10 and 5 percent discounts and a 0,8 multiplier.
    dir.write("select.ini", "[Default]\nScontoMolt=1\nSconto1=10\nSconto2=5\nSconto3=0\nMoltip=0,8\n");
    open();
    // Before the price page is prepared, the discount controls are greyed. The list price check
    // box is not.
    EXPECT_FALSE(f().CheckSconto->isEnabled());
    EXPECT_FALSE(f().Sconto1->isEnabled());
    EXPECT_TRUE(f().CheckListino->isEnabled());
    EXPECT_EQ(f().TipoReport->parentWidget()->objectName(), "Calcola");

    // Page 4 is the price page, prepared as a tab click does.
    f().ControllaPagine->SetActivePageIndex(4);
    window->preparaPagina(); // as a click on the tab
    EXPECT_TRUE(f().Sconto->isChecked());
    EXPECT_EQ(double(f().Sconto1->Value()), 10.0);
    EXPECT_EQ(double(f().Sconto2->Value()), 5.0);
    EXPECT_TRUE(f().CheckSconto->isEnabled());
    EXPECT_TRUE(f().CheckNetto->isEnabled());
    EXPECT_FALSE(f().CheckMoltiplica->isEnabled());

    f().Sconto1->SetValue(60);
    f().Sconto2->SetValue(30);
    f().Sconto3->SetValue(20);
    f().Sconto3->DoExit();
    // 60 + 30 + 20 makes 110. The field left is cut to 10, so that the total is exactly 100.
    EXPECT_EQ(double(f().Sconto3->Value()), 10.0);
    f().Sconto3->SetValue(10);
    f().Sconto3->DoExit();
    EXPECT_EQ(double(f().Sconto3->Value()), 10.0); // exactly 100 is accepted
    // The other two already make 100 or more: the field left becomes 0, never negative.
    f().Sconto1->SetValue(100);
    f().Sconto3->SetValue(5);
    f().Sconto3->DoExit();
    // 100 + 30 already reach 100, so the field left becomes 0.
    EXPECT_EQ(double(f().Sconto3->Value()), 0.0);

    f().CheckSconto->setChecked(true);
    // The multiplier mode clears and greys the discounts and their check box, and brings back the
    // stored multiplier.
    f().moltiplicatore->click();
    EXPECT_FALSE(f().Sconto->isChecked());
    EXPECT_EQ(double(f().Sconto1->Value()), 0.0);
    EXPECT_FALSE(f().Sconto1->isEnabled());
    EXPECT_FALSE(f().CheckSconto->isChecked());
    EXPECT_FALSE(f().CheckSconto->isEnabled());
    EXPECT_TRUE(f().Moltip->isEnabled());
    EXPECT_EQ(double(f().Moltip->Value()), 0.8);
    f().Sconto->click();
    // Back in discount mode, Sconto1 shows the stored 10, not the 100 typed. The multiplier
    // returns to 1 and is greyed.
    EXPECT_EQ(double(f().Sconto1->Value()), 10.0); // the stored discounts, not the typed ones
    EXPECT_EQ(double(f().Moltip->Value()), 1.0);
    EXPECT_FALSE(f().Moltip->isEnabled());
}

TEST_F(MainWindowTest, NoPriceModeLeavesOnlyTheListPrice)
{
    standardCatalogue().write(dir);
    open();
    f().ControllaPagine->SetActivePageIndex(4);
    window->preparaPagina();
    EXPECT_FALSE(f().Sconto->isChecked());
    EXPECT_FALSE(f().moltiplicatore->isChecked());
    // With no price mode, every discount and multiplier control is greyed.
    for (QWidget* w : std::initializer_list<QWidget*>{f().CheckSconto, f().CheckMoltiplica, f().CheckNetto, f().Sconto1,
                                                      f().Moltip})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(f().CheckListino->isEnabled());
}

TEST_F(MainWindowTest, EnterInAFieldMovesToTheNextWithoutPressingAButton)
{
    standardCatalogue().write(dir);
    open();
    window->show();
    // The window must be active for focus changes to happen.
    QApplication::setActiveWindow(window.get());
    f().ControllaPagine->SetActivePageIndex(3);
    int clicks = 0;
    // Counts any press of the calculate button caused by Enter.
    QObject::connect(f().BitBtnCalc, &QPushButton::clicked, [&] { ++clicks; });
    // Values inside the fields' ranges: leaving one out of range takes the focus back.
    f().TBSFreddo->SetValue(27);
    f().TBUFreddo->SetValue(19);
    f().TBSFreddo->setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), f().TBSFreddo);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    // A real Return key press, unlike the direct handler call in the earlier test.
    QCoreApplication::sendEvent(f().TBSFreddo, &press);
    QCoreApplication::processEvents();
    // The failure output names the widget that has the focus, and its class.
    EXPECT_EQ(QApplication::focusWidget(), f().TBUFreddo) << QApplication::focusWidget()->objectName().toStdString() << " " << QApplication::focusWidget()->metaObject()->className();
    EXPECT_EQ(clicks, 0);
}

// Pictures of every page, for a person to look at: FC_SCREENSHOT_DIR=folder.
TEST_F(MainWindowTest, Screenshots)
{
    // Without the variable the test is skipped, and nothing is written.
    const QString out = qEnvironmentVariable("FC_SCREENSHOT_DIR");
    if (out.isEmpty())
        GTEST_SKIP() << "pictures for a person to look at: set FC_SCREENSHOT_DIR to a folder to have them";
    dir.write("select.ini", readFile(dataFile("select.ini")));
    withEnglish();
    // The demo catalogue and its pictures are copied from the folder FC_DEMO_CATALOGUE names.
    QDir demo(qEnvironmentVariable("FC_DEMO_CATALOGUE"));
    for (const char* n : {"Dati.cds", "Versioni.cds", "Param.cds"})
        QFile::copy(demo.filePath(n), dir.file(n));
    QDir().mkpath(dir.file("imgs"));
    for (const QString& n : QDir(demo.filePath("imgs")).entryList(QDir::Files))
        QFile::copy(demo.filePath("imgs/" + n), dir.file("imgs/" + n));
    open();
    window->show();
    // Mode 2 shows both condition pages.
    f().Calcolo->Button(2)->click();
    for (int i = 0; i < 5; ++i) {
        f().ControllaPagine->SetActivePageIndex(i);
        window->preparaPagina();
        QCoreApplication::processEvents();
        window->grab().save(out + QStringLiteral("/page%1.png").arg(i));
    }
    f().ControllaPagine->SetActivePageIndex(0);
    // Operation 1 shows the models page without its list.
    f().Operazione->Button(1)->click();
    f().ControllaPagine->SetActivePageIndex(1);
    window->preparaPagina();
    window->grab().save(out + QStringLiteral("/page1-resa.png"));
    f().Operazione->Button(0)->click();
    // Family names of the demo catalogue.
    chooseFamily("CANAL");
    window->preparaPagina();
    window->grab().save(out + QStringLiteral("/page1-canal.png"));
    chooseFamily("AEROTERMO");
    window->preparaPagina();
    window->grab().save(out + QStringLiteral("/page1-aerotermo.png"));
    chooseFamily("VENTO");
    // From the smallest window up to a maximised one on a large screen.
    for (const QSize size : {window->minimumSize(), QSize(1024, 740), QSize(1280, 800), QSize(1920, 1080), QSize(3840, 2160)}) {
        window->resize(size);
        for (int i = 0; i < 5; ++i) {
            f().ControllaPagine->SetActivePageIndex(i);
            window->preparaPagina();
            QCoreApplication::processEvents();
            window->grab().save(
                out + QStringLiteral("/size%1x%2-page%3.png").arg(window->width()).arg(window->height()).arg(i));
        }
    }
}
