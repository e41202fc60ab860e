/*
 * Checks how the catalogue is loaded. Each test writes the model and version files from SQL into a
 * temporary folder, opens the two datasets on them and runs caricaDati or caricaMacchine, which
 * fill the global registries ListaMacchine and ListaVersioni and the shared Stato. The tests cover
 * how records map to speeds and models, and how keys, texts and the chosen version are read. They
 * also cover how a value the rating cannot use is refused with its file, record and field, leaving
 * both registries empty. A fake main window stands in for the shell and records what the loader
 * asks of it.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QSet>
#include <functional>

#include "CatalogueFixture.h"
#include "ModelliProva.h"
#include "TestSupport.h"
#include "engine/Calcoli.h"
#include "engine/Catalogo.h"
#include "engine/Correzioni.h"
#include "engine/Records.h"
#include "platform/Dataset.h"
#include "platform/MainWindowLink.h"
#include "platform/Numbers.h"

using namespace fc::test;

namespace {

class Catalogo : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Engine records and both registries are reset before every test, and the fake window is
        // pointed at the fixture's two datasets.
        ResetEngineRecords();
        ListaMacchine.Clear();
        ListaVersioni.Clear();
        window.macchine = &macchine;
        window.versioni = &versioni;
    }
    void TearDown() override
    {
        // Cleared again after the test, so no model built from this test's files stays in the
        // global registries.
        ListaMacchine.Clear();
        ListaVersioni.Clear();
    }

    void open(const QString& dati, const QString& vers)
    {
        // Both files get their table definition followed by the given SQL, and both datasets are
        // then opened on them. A test that calls this again in a loop closes both datasets first.
        makeDatabase(folder.file("Dati.cds"), createTableSql(fc::MacchineDef()) + dati);
        makeDatabase(folder.file("Versioni.cds"), createTableSql(fc::VersioniDef()) + vers);
        macchine.SetFileName(folder.file("Dati.cds"));
        macchine.Open();
        versioni.SetFileName(folder.file("Versioni.cds"));
        versioni.Open();
    }

    // A three-speed model: records in the given speed order.
    static QString model3(const QString& name, int pos, int base, QStringList speeds = {"MIN", "MED", "MAX"},
                          const QString& tipo = "T1")
    {
        // One record per speed name, with bases base, base + 1 and so on. With the default order,
        // model3("A", 1, 1) stores MIN with base 1, MED with base 2 and MAX with base 3 as rows 1
        // to 3.
        QString sql;
        for (int i = 0; i < speeds.size(); ++i)
            sql += insertMacchina(
                {.modello = name, .velocita = speeds[i], .posizione = pos, .base = base + i, .tipo = tipo});
        return sql;
    }

    static QStringList names()
    {
        // Registry keys in the registry's own order.
        QStringList out;
        for (int i = 0; i < ListaMacchine.Count(); ++i)
            out << ListaMacchine.Strings(i);
        return out;
    }

    // The temporary program folder that holds the catalogue files.
    ScopedProgramFolder folder;
    ScopedFakeMainWindow window;
    TDataset macchine{fc::MacchineDef()};
    TDataset versioni{fc::VersioniDef()};
};

} // namespace

TEST_F(Catalogo, SpeedsComeFromVelocitaWhateverTheRecordOrder)
{
    // Stored MIN (base 1), MED (2), MAX (3); the index reads them MAX, MED, MIN.
    open(model3("A", 1, 1), {});
    caricaDati();
    ASSERT_EQ(ListaMacchine.Count(), 1);
    const fancoil& f = *ListaMacchine.Objects(0);
    struct Case {
        int speed, base;
    } cases[] = {{1, 1}, {2, 2}, {3, 3}};
    // Speed s holds the record of base s whatever order the records are read in. The helpers
    // derive each field from the base and the column: for example, QA2 of speed 2 is 2 * 1000 - 20
    // = 1980 at PSA 10.25.
    for (const Case& c : cases) {
        const int s = c.speed;
        EXPECT_EQ(f.AssElettr[s], intValue(c.base, 4)) << s;
        EXPECT_DOUBLE_EQ(f.CorrAss[s], floatValue(c.base, 5)) << s;
        EXPECT_EQ(f.PortAria[s], intValue(c.base, 11)) << s;
        EXPECT_DOUBLE_EQ(f.CoeffResaTerm[s], floatValue(c.base, 13)) << s;
        EXPECT_DOUBLE_EQ(f.CoeffResaFrigTot[s], floatValue(c.base, 14)) << s;
        EXPECT_DOUBLE_EQ(f.CoeffResaFrigSens[s], floatValue(c.base, 15)) << s;
        EXPECT_DOUBLE_EQ(f.LivSondBA[s], floatValue(c.base, 16)) << s;
        EXPECT_DOUBLE_EQ(f.LivSonNC[s], floatValue(c.base, 17)) << s;
        EXPECT_DOUBLE_EQ(f.LivSonNR[s], floatValue(c.base, 18)) << s;
        for (int j = 1; j <= 8; ++j) {
            EXPECT_EQ(f.QA[s][j], c.base * 1000 - 10 * j) << s << j;
            EXPECT_DOUBLE_EQ(f.PSA[s][j], 10 * (j - 1) + 0.25) << s << j;
        }
    }
    // Model fields come from its first record in index order: MAX.
    EXPECT_DOUBLE_EQ(f.PDCNomRisc, floatValue(3, 7));
    EXPECT_DOUBLE_EQ(f.PDCNomRaffr, floatValue(3, 9));
    EXPECT_DOUBLE_EQ(f.n, floatValue(3, 37));
    EXPECT_DOUBLE_EQ(f.m, floatValue(3, 38));
    EXPECT_DOUBLE_EQ(f.p, floatValue(3, 39));
    EXPECT_EQ(f.NumVelocita, 3);
    EXPECT_EQ(f.TipoCalcolo, QChar('T'));
    EXPECT_EQ(f.Modello, "A");
    EXPECT_FALSE(f.selezionato);
}

TEST_F(Catalogo, ModelsInFirstAppearanceOrderAndOneSpeedModels)
{
    // B is stored MAX, MED, MIN with bases 1, 2, 3, so its MAX speed, speed 3, reads base 1.
    QString dati = model3("B", 1, 1, {"MAX", "MED", "MIN"}) +
                   insertMacchina({.modello = "  U1 ", .posizione = 2, .calcolo = "1C", .base = 7}) + model3("A", 3, 4);
    // "b" met again further on, outside its block: passed over record by record.
    dati += model3("b", 4, 9);
    open(dati, {});
    caricaDati();
    // Keys are trimmed and compared without regard to case: no separate "b" appears, and
    // Find("u1") finds U1 below.
    EXPECT_EQ(names(), QStringList({"B", "U1", "A"}));
    const fancoil& b = *ListaMacchine.Find("B");
    EXPECT_EQ(b.PortAria[3], intValue(1, 11)) << "the later block did not overwrite the model";

    const fancoil& u = *ListaMacchine.Find("u1");
    // A one-speed model fills speed 3 only; the other speeds and their curves stay 0.
    EXPECT_EQ(u.NumVelocita, 1);
    EXPECT_EQ(u.TipoCalcolo, QChar('C'));
    EXPECT_EQ(u.Modello, "U1");
    EXPECT_EQ(u.PortAria[3], intValue(7, 11));
    EXPECT_EQ(u.PortAria[1], 0);
    EXPECT_EQ(u.PortAria[2], 0);
    EXPECT_EQ(u.QA[1][1], 0);
    EXPECT_EQ(u.PSA[2][8], 0.0);
}

TEST_F(Catalogo, FamilyFromTheFirstFilteredRecordAndFilterBackOn)
{
    open(model3("A", 1, 1, {"MIN", "MED", "MAX"}, "T1") +
             insertMacchina({.modello = "H", .posizione = 2, .calcolo = "1C", .tipo = "H1"}),
         {});
    caricaDati();
    // After the load the models dataset is filtered again, and the fake window has recorded one
    // abilita call, with A's type T and three speeds.
    EXPECT_TRUE(macchine.Filtered());
    ASSERT_EQ(window.abilitaCalls.size(), 1u);
    EXPECT_EQ(window.abilitaCalls[0].tipoCalcolo, QChar('T'));
    EXPECT_EQ(window.abilitaCalls[0].numVelocita, 3);

    // The version change under the family filter of the shell.
    macchine.SetFilter({{"Velocita", "MAX"}, {"Tipo", "h1"}});
    caricaMacchine();
    EXPECT_EQ(Stato.TipoCalcolo, QChar('C'));
    EXPECT_EQ(Stato.NumVelocita, 1);
    EXPECT_EQ(window.abilitaCalls.back().numVelocita, 1);
    EXPECT_EQ(names(), QStringList({"A", "H"})) << "every family's models are loaded";
    EXPECT_TRUE(macchine.Filtered());
    // One record: the filter is back on, leaving H's single MAX record.
    EXPECT_EQ(macchine.RecordCount(), 1);
}

TEST_F(Catalogo, VersionsAndTheChosenVersionsFactorAndLabel)
{
    // The first version reads back as length 800, width 801 and thickness 802, weight 21.5 and
    // price 512.25, with its model, code and description trimmed.
    const QString versSql = insertVersione(" A ", " V1 ", " Prima  ", 2, 800, 21.5, 512.25) +
                         insertVersione("A", "V2", "Seconda", 0) + insertVersione("B", "V1", "Di B", 1) +
                         insertVersione("A", "V1", "Ultima", 3);
    open(model3("A", 1, 1) + model3("B", 2, 4), versSql);
    // -7 is a factor no version carries, so a case that leaves the factor can be told from one
    // that sets it.
    Stato.FattorePressione = -7;

    window.versionText = "";
    caricaDati();
    // All four version records load, keyed by model name, including the two A/V1 records.
    ASSERT_EQ(ListaVersioni.Count(), 4);
    EXPECT_EQ(ListaVersioni.Strings(0), "A");
    const vers& v = *ListaVersioni.Objects(0);
    EXPECT_EQ(v.Modello, "A");
    EXPECT_EQ(v.CodiceVersione, "V1");
    EXPECT_EQ(v.DescrizioneVersione, "Prima");
    EXPECT_EQ(v.FattorePressione, 2);
    EXPECT_EQ(v.Lunghezza, 800);
    EXPECT_EQ(v.Larghezza, 801);
    EXPECT_EQ(v.Spessore, 802);
    EXPECT_DOUBLE_EQ(v.Peso, 21.5);
    EXPECT_DOUBLE_EQ(v.PrezzoListino, 512.25);
    EXPECT_EQ(Stato.FattorePressione, -7) << "an empty code leaves the factor";
    EXPECT_EQ(window.versionCaption, "");
    EXPECT_EQ(window.labelWidth, 0);

    struct Case {
        QString code;
        int factor;
        QString caption;
    } cases[] = {
        {"zz", -7, ""},          // no version with this code: unchanged
        {" V1 ", 1, "Di B"},     // the code is trimmed; the last model's last match wins
        {"V2", 0, "Seconda"},
        {"v2", 0, "Seconda"},    // codes compare exactly: nothing changes
    };
    // The cases run in order on the same state, so a case that changes nothing shows the previous
    // case's factor and caption.
    for (const Case& c : cases) {
        window.versionText = c.code;
        caricaMacchine();
        EXPECT_EQ(Stato.FattorePressione, c.factor) << c.code.toStdString();
        EXPECT_EQ(window.versionCaption, c.caption) << c.code.toStdString();
        EXPECT_EQ(ListaMacchine.Count(), 2);
    }
    // The label's size, checked after a version has been found.
    EXPECT_EQ(window.labelWidth, 230);
    EXPECT_EQ(window.labelHeight, 40);
}

TEST_F(Catalogo, ParameterTablesAndLimits)
{
    open(model3("A", 1, 1), {});
    caricaDati();
    // Samples of the parameter tables and all ten limit ranges, Limiti[1] to Limiti[10], as the
    // load leaves them.
    EXPECT_DOUBLE_EQ(DatiGlobali.CoeffPDC[7], 1.0);
    EXPECT_DOUBLE_EQ(DatiGlobali.CoeffPDC[33], 0.47);
    EXPECT_DOUBLE_EQ(DatiGlobali.PDCMiscela[6], 1.468);
    EXPECT_DOUBLE_EQ(DatiGlobali.PotFrigSensAlt[5], 0.87);
    const double expected[10][2] = {{0, 120}, {0, 120},  {1, 119}, {-20, 50}, {-10, 25},
                                    {-10, 25}, {1, 34}, {5, 40},  {5, 95},   {-2.3, 39.3}};
    for (int i = 1; i <= 10; ++i) {
        EXPECT_DOUBLE_EQ(Limiti[i].Min, expected[i - 1][0]) << i;
        EXPECT_DOUBLE_EQ(Limiti[i].Max, expected[i - 1][1]) << i;
    }
}

TEST_F(Catalogo, TextsAreTrimmedAndCut)
{
    const QString longName = "MODELLO-LUNGHISSIMO-X";  // 21 characters
    open(insertMacchina({.modello = "  " + longName, .calcolo = "1T", .tipo = " FAMIGLIA-DAL-NOME-LUNGO ",
                         .impianto = "Solo ventilazione", .descr = QString(120, 'd')}),
         {});
    caricaDati();
    ASSERT_EQ(ListaMacchine.Count(), 1);
    EXPECT_EQ(ListaMacchine.Strings(0), longName) << "the key is the whole trimmed name";
    const fancoil& f = *ListaMacchine.Objects(0);
    EXPECT_EQ(f.Modello, longName) << "the model keeps the name it is listed and keyed under";
    // The family is cut to its first 20 characters after trimming and the description to 100,
    // while the 21-character model name is kept whole.
    EXPECT_EQ(f.Tipo.toStdString(), "FAMIGLIA-DAL-NOME-LU");
    EXPECT_EQ(f.Impianto, "Solo ventilazione");
    EXPECT_EQ(f.Descr.size(), 100);
}

// What the engine cannot use is refused before anything is built, with the
// file, the record as stored in the file and the field named. The bad
// record is stored third but sorts first.
TEST_F(Catalogo, ACalcoloTheEngineDoesNotKnowIsRefusedWithItsPlace)
{
    // Refused codes: empty, a leading space, a count other than 1 or 3, an unknown or lower-case
    // letter, a third character, or the two characters in reverse order.
    const QString bad[] = {"XT", "", " 3T", "2T", "0T", "3X", "3t", "3", "3TT", "T3"};
    for (const QString& calcolo : bad) {
        SCOPED_TRACE(calcolo.toStdString());
        open(insertMacchina({.modello = "A", .posizione = 2}) +
                 insertMacchina({.modello = "B", .posizione = 3}) +
                 insertMacchina({.modello = "C", .posizione = 1, .calcolo = calcolo}),
             {});
        // The load must throw before building anything, so both registries stay empty.
        try {
            caricaDati();
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Catalogue file \"%1\": record 3, field \"Calcolo\": '%2' is not a "
                                                  "unit code (\"1\" or \"3\", then A, F, C or T)")
                                       .arg(QDir::toNativeSeparators(folder.file("Dati.cds")), calcolo));
        }
        EXPECT_EQ(ListaMacchine.Count(), 0);
        EXPECT_EQ(ListaVersioni.Count(), 0);
        // Both datasets are closed before the next case writes their files again.
        macchine.Close();
        versioni.Close();
    }
    // Accepted codes, one of them with a trailing space. A code starting with 1 gets only its MAX
    // record, and the load still succeeds.
    for (const char* calcolo : {"1A", "1F", "3C", "3T", "3T "}) {
        // A model of three speeds has a record of each.
        QString sql;
        for (const char* v : {"MIN", "MED", "MAX"})
            if (calcolo[0] == '3' || QLatin1String(v) == QLatin1String("MAX"))
                sql += insertMacchina({.modello = "A", .velocita = v, .calcolo = calcolo});
        open(sql, {});
        EXPECT_NO_THROW(caricaDati()) << calcolo;
        macchine.Close();
        versioni.Close();
    }
}

TEST_F(Catalogo, ANumberFieldWithoutAValueIsRefusedWithItsPlace)
{
    struct Case {
        const char* table;
        const char* field;
        const char* file;
    } cases[] = {
        {"cdsMacchine", "PortAria", "Dati.cds"},     {"cdsMacchine", "CorrAss", "Dati.cds"},
        {"cdsMacchine", "QA8", "Dati.cds"},          {"cdsMacchine", "PSA1", "Dati.cds"},
        {"cdsMacchine", "n", "Dati.cds"},            {"cdsMacchine", "PressStat", "Dati.cds"},
        {"cdsMacchine", "Posizione", "Dati.cds"},    {"cdsVersioni", "FattorePressione", "Versioni.cds"},
        {"cdsVersioni", "PrezzoListino", "Versioni.cds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // Sets one field of row 2 to NULL. The versions table gets two rows so that row 2 exists
        // there too.
        const QString unset = QStringLiteral("UPDATE %1 SET \"%2\" = NULL WHERE rowid = 2;\n").arg(c.table, c.field);
        const bool inModels = QLatin1String(c.table) == QLatin1String("cdsMacchine");
        const QString vers = insertVersione("A", "M", "Mobile", 1) + insertVersione("B", "M", "Mobile", 1);
        // The NULL goes into whichever table the field belongs to.
        open(model3("A", 1, 1) + (inModels ? unset : QString()), vers + (inModels ? QString() : unset));
        try {
            caricaDati();
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Catalogue file \"%1\": record 2, field \"%2\": no value, expected a "
                                                  "number")
                                       .arg(QDir::toNativeSeparators(folder.file(c.file)), c.field));
        }
        macchine.Close();
        versioni.Close();
    }
    // Texts may be empty.
    open(model3("A", 1, 1) + "UPDATE cdsMacchine SET Descr = NULL;\n", {});
    EXPECT_NO_THROW(caricaDati());
}

// Values that read as numbers but that the rating cannot use: each damaged
// record is told with its file, record and field (or records), and nothing
// is loaded.
TEST_F(Catalogo, ValuesTheRatingCannotUseAreRefusedWithTheirPlace)
{
    const QString dati = QDir::toNativeSeparators(folder.file("Dati.cds"));
    const QString versFile = QDir::toNativeSeparators(folder.file("Versioni.cds"));
    // The expected message: file, record number, field, then the reason.
    auto at = [](const QString& file, int record, const char* field, const QString& what) {
        return QStringLiteral("Catalogue file \"%1\": record %2, field \"%3\": %4").arg(file).arg(record).arg(
            QLatin1String(field), what);
    };
    // Record 2 is the MED record of model A (base 2: QAj = 2000 - 10 j,
    // PSAj = 10 (j - 1) + 0.25); B is a second model of three speeds.
    auto set = [](const QString& assignments) {
        return QStringLiteral("UPDATE cdsMacchine SET %1 WHERE rowid = 2;\n").arg(assignments);
    };
    struct Case {
        const char* name;
        QString dati;     // added to the models' SQL
        QString versioni; // added to the versions' SQL
        QString message;
    };
    // Every curve point at 0; the first one, QA1, is the one reported.
    const QString allZero = "QA1 = 0, PSA1 = 0, QA2 = 0, PSA2 = 0, QA3 = 0, PSA3 = 0, QA4 = 0, PSA4 = 0, QA5 = 0, "
                            "PSA5 = 0, QA6 = 0, PSA6 = 0, QA7 = 0, PSA7 = 0, QA8 = 0, PSA8 = 0";
    // In the steep case the slope is (1990 - 100) / (11 - 10) = 1890 per Pa, so going back 10 Pa
    // to 0 Pa gives 100 - 18900, below 0. In the overflow case QA1 of record 2 is 1990 and
    // PortAria is 1, and 1990 to the 40th is about 10^132. The duplicate is record 7 because A and
    // B take rows 1 to 6.
    const Case cases[] = {
        {"negative nominal air flow", set("PortAria = -100"), {},
         at(dati, 2, "PortAria", "'-100' is not an air flow (m3/h, 1 to 1000000)")},
        {"zero nominal air flow", set("PortAria = 0"), {}, at(dati, 2, "PortAria", "'0' is not an air flow (m3/h, 1 to 1000000)")},
        {"negative curve flow", set("QA1 = -99"), {}, at(dati, 2, "QA1", "'-99' is not an air flow (m3/h, 1 to 1000000)")},
        {"a curve of zeros", set(allZero), {}, at(dati, 2, "QA1", "'0' is not an air flow (m3/h, 1 to 1000000)")},
        {"negative curve pressure", set("PSA1 = -5"), {},
         at(dati, 2, "PSA1", "'-5' is not a static pressure (Pa, 0 to 100000)")},
        {"curve pressures out of order", set("PSA3 = 5"), {},
         at(dati, 2, "PSA3", "'5' is below PSA2 ('10.25'): the fan curve's pressures cannot fall from one point to "
                             "the next")},
        {"curve flow rising from the first point so steeply that it is below 0 at 0 Pa",
         set("PSA1 = 10, PSA2 = 11, QA1 = 100, QA2 = 1990"), {},
         at(dati, 2, "QA2", "'1990' rises from QA1 ('100') so steeply that the fan curve, extended below PSA1 to 0 "
                            "Pa, gives an air flow below 0")},
        {"no heating coefficient in a unit that heats", set("CoeffResaTerm = 0"), {},
         at(dati, 2, "CoeffResaTerm", "'0' is not a capacity coefficient of a unit that heats (0.001 to 1000000)")},
        {"negative cooling coefficient", set("CoeffResaFrigSens = -3"), {},
         at(dati, 2, "CoeffResaFrigSens", "'-3' is not a capacity coefficient of a unit that cools (0.001 to 1000000)")},
        {"negative exponent", set("n = -0.65"), {},
         at(dati, 2, "n", "'-0.65' is not an exponent of the air-flow factor of a unit that cools (above 0, at most 100)")},
        {"no heating exponent", set("p = 0"), {},
         at(dati, 2, "p", "'0' is not an exponent of the air-flow factor of a unit that heats (above 0, at most 100)")},
        {"no cooling coil coefficient", set("PDCNomRaffr = 0"), {},
         at(dati, 2, "PDCNomRaffr", "'0' is not a coil flow coefficient of a unit that cools (0.01 to 100000)")},
        {"negative coefficient of a coil the unit has not", set("Calcolo = '3F', PDCNomRisc = -1"), {},
         at(dati, 2, "PDCNomRisc", "'-1' is not a coil flow coefficient (0, or 0.01 to 100000)")},
        // Magnitudes no rating prints: each bound is far past any fan coil.
        {"nominal air flow above the bound", set("PortAria = 1000001"), {},
         at(dati, 2, "PortAria", "'1000001' is not an air flow (m3/h, 1 to 1000000)")},
        {"negative flow at the curve's end", set("QA8 = -1"), {},
         at(dati, 2, "QA8", "'-1' is not an air flow (m3/h, 0 to 1000000)")},
        {"curve pressure beyond the bound", set("PSA8 = 1e308"), {},
         at(dati, 2, "PSA8", "'1E308' is not a static pressure (Pa, 0 to 100000)")},
        {"cooling coefficient that overflows", set("CoeffResaFrigTot = 1e308"), {},
         at(dati, 2, "CoeffResaFrigTot", "'1E308' is not a capacity coefficient of a unit that cools (0.001 to "
                                         "1000000)")},
        {"coefficients too small to give a printed capacity",
         set("CoeffResaTerm = 5e-324, CoeffResaFrigTot = 5e-324, CoeffResaFrigSens = 5e-324"), {},
         at(dati, 2, "CoeffResaTerm", "'" + fc::FloatToStr(5e-324) +
                                          "' is not a capacity coefficient of a unit that heats (0.001 to 1000000)")},
        {"coil flow coefficient that prints 0.0 kPa", set("PDCNomRaffr = 1e308"), {},
         at(dati, 2, "PDCNomRaffr", "'1E308' is not a coil flow coefficient of a unit that cools (0.01 to 100000)")},
        {"exponent above the bound", set("n = 150"), {},
         at(dati, 2, "n", "'150' is not an exponent of the air-flow factor of a unit that cools (above 0, at most "
                          "100)")},
        {"exponent whose power of the flow ratio overflows", set("PortAria = 1, m = 40"), {},
         at(dati, 2, "m", "'40' takes the air-flow ratio QA1 / PortAria (1990) above 1E100")},
        {"sound level beyond any", set("LivSondBA = 1e308"), {},
         at(dati, 2, "LivSondBA", "'1E308' is not a sound level (dB(A), 0 to 194)")},
        {"negative sound level", set("LivSondBA = -40"), {},
         at(dati, 2, "LivSondBA", "'-40' is not a sound level (dB(A), 0 to 194)")},
        {"NC value beyond any", set("LivSonNC = 200"), {}, at(dati, 2, "LivSonNC", "'200' is not a sound level (NC, 0 to 194)")},
        {"negative NR value", set("LivSonNR = -1"), {}, at(dati, 2, "LivSonNR", "'-1' is not a sound level (NR, 0 to 194)")},
        {"negative electrical input", set("AssElettr = -5"), {},
         at(dati, 2, "AssElettr", "'-5' is not an electrical input (W, 0 to 1000000)")},
        {"negative current", set("CorrAss = -0.5"), {}, at(dati, 2, "CorrAss", "'-0.5' is not a current (A, 0 to 10000)")},
        {"coefficient of a coil the unit has not, beyond the bound", set("Calcolo = '3F', CoeffResaTerm = 1e300"), {},
         at(dati, 2, "CoeffResaTerm", "'1E300' is not a capacity coefficient (0, or 0.001 to 1000000)")},
        {"negative pressure factor", {}, "UPDATE cdsVersioni SET FattorePressione = -1 WHERE rowid = 2;\n",
         at(versFile, 2, "FattorePressione", "'-1' is not a pressure factor (0 to 100)")},
        {"negative list price", {}, "UPDATE cdsVersioni SET PrezzoListino = -480 WHERE rowid = 1;\n",
         at(versFile, 1, "PrezzoListino", "'-480' is not a price (0 to 1000000)")},
        // What the model list and the reports print of a version: each
        // bound is far past any fan coil, and within it the value prints as
        // a number that keeps to its column.
        {"pressure factor that scales the listed pressures to twelve digits", {},
         "UPDATE cdsVersioni SET FattorePressione = 2147483647 WHERE rowid = 2;\n",
         at(versFile, 2, "FattorePressione", "'2147483647' is not a pressure factor (0 to 100)")},
        {"list price that prints cut", {}, "UPDATE cdsVersioni SET PrezzoListino = 1e308 WHERE rowid = 1;\n",
         at(versFile, 1, "PrezzoListino", "'1E308' is not a price (0 to 1000000)")},
        {"weight beyond any", {}, "UPDATE cdsVersioni SET Peso = 1e308 WHERE rowid = 2;\n",
         at(versFile, 2, "Peso", "'1E308' is not a weight (kg, 0 to 100000)")},
        {"negative weight", {}, "UPDATE cdsVersioni SET Peso = -0.5 WHERE rowid = 2;\n",
         at(versFile, 2, "Peso", "'-0.5' is not a weight (kg, 0 to 100000)")},
        {"length beyond any", {}, "UPDATE cdsVersioni SET Lunghezza = 2147483647 WHERE rowid = 1;\n",
         at(versFile, 1, "Lunghezza", "'2147483647' is not a length (mm, 0 to 100000)")},
        {"width beyond any", {}, "UPDATE cdsVersioni SET Larghezza = 100001 WHERE rowid = 1;\n",
         at(versFile, 1, "Larghezza", "'100001' is not a width (mm, 0 to 100000)")},
        {"negative thickness", {}, "UPDATE cdsVersioni SET Spessore = -220 WHERE rowid = 1;\n",
         at(versFile, 1, "Spessore", "'-220' is not a thickness (mm, 0 to 100000)")},
        // Texts the window and the reports lay out at their fields' lengths.
        {"a version description longer than its field", {},
         QStringLiteral("UPDATE cdsVersioni SET DescrizioneVersione = '  %1  ' WHERE rowid = 2;\n").arg(QString(101, u'd')),
         at(versFile, 2, "DescrizioneVersione", "a text of 101 characters, more than the 100 the field holds")},
        {"a version code longer than its field", {}, "UPDATE cdsVersioni SET CodiceVersione = 'VERTPAV-100' WHERE rowid = 1;\n",
         at(versFile, 1, "CodiceVersione", "a text of 11 characters, more than the 10 the field holds")},
        {"a speed record twice", insertMacchina({.modello = "A", .velocita = "MED", .posizione = 1, .base = 9}), {},
         QStringLiteral("Catalogue file \"%1\": records 2 and 7: model \"A\", speed \"MED\" and position 1 twice")
             .arg(dati)},
        {"a speed record missing", "DELETE FROM cdsMacchine WHERE rowid = 2;\n", {},
         // The model's first record in index order ("MAX" before "MIN").
         QStringLiteral("Catalogue file \"%1\": record 2, model \"A\": no record of the speed MED, though its "
                        "Calcolo \"3T\" gives it three speeds")
             .arg(dati)},
        {"a one-speed model on a lower speed",
         insertMacchina({.modello = "H", .velocita = "MIN", .posizione = 3, .calcolo = "1C", .base = 9}), {},
         QStringLiteral("Catalogue file \"%1\": record 7, model \"H\": no record of the speed MAX, though its "
                        "Calcolo \"1C\" gives it one speed")
             .arg(dati)},
    };
    // Both models get a version, and the versions table has a row 2 for the cases that change it.
    const QString vers = insertVersione("A", "M", "Mobile", 1) + insertVersione("B", "M", "Mobile", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(model3("A", 1, 1) + model3("B", 2, 4) + c.dati, vers + c.versioni);
        // MessageOf gives the thrown message, or "<no exception>" when the call returns.
        EXPECT_EQ(MessageOf([] { caricaDati(); }).toStdString(), c.message.toStdString());
        // A refused catalogue leaves both registries empty.
        EXPECT_EQ(ListaMacchine.Count(), 0);
        EXPECT_EQ(ListaVersioni.Count(), 0);
        macchine.Close();
        versioni.Close();
    }
    // What a unit type does not use may be 0: a ventilation unit has no
    // coil, a unit heater no cooling side.
    open(model3("A", 1, 1) +
             "UPDATE cdsMacchine SET Calcolo = '3A', CoeffResaTerm = 0, CoeffResaFrigTot = 0, CoeffResaFrigSens = 0, "
             "n = 0, m = 0, p = 0, PDCNomRisc = 0, PDCNomRaffr = 0;\n" +
             insertMacchina({.modello = "H", .posizione = 3, .calcolo = "1C", .base = 9}) +
             "UPDATE cdsMacchine SET CoeffResaFrigTot = 0, CoeffResaFrigSens = 0, n = 0, m = 0, PDCNomRaffr = 0 "
             "WHERE Modello = 'H';\n",
         vers + QStringLiteral("UPDATE cdsVersioni SET CodiceVersione = ' VERTPAV-10 ', DescrizioneVersione = "
                               "'%1 ' WHERE rowid = 2;\n")
                    .arg(QString(100, u'd')) +
             // A version's numbers at their bounds.
             "UPDATE cdsVersioni SET FattorePressione = 100, Lunghezza = 100000, Larghezza = 0, Spessore = 100000, "
             "Peso = 100000, PrezzoListino = 1000000 WHERE rowid = 1;\n"
             "UPDATE cdsVersioni SET FattorePressione = 0, Lunghezza = 0, Larghezza = 100000, Spessore = 0, "
             "Peso = 0, PrezzoListino = 0 WHERE rowid = 2;\n");
    // Zeros where the unit type does not use a field, a 100-character description and a
    // 10-character code once trimmed, and every version number at its bound all load without an
    // error.
    EXPECT_EQ(MessageOf([] { caricaDati(); }).toStdString(), "<no exception>");
    EXPECT_EQ(ListaMacchine.Count(), 2);
    ASSERT_EQ(ListaVersioni.Count(), 2);
    EXPECT_EQ(ListaVersioni.Objects(1)->DescrizioneVersione.size(), 100);
}

// A message writes the value and its bounds with the program's one decimal
// separator, as the user's desktop writes numbers: never "0,0005" beside
// "0.001" in one sentence.
TEST_F(Catalogo, AMessageWritesTheValueAndItsBoundsWithOneDecimalSeparator)
{
    const QString dati = QDir::toNativeSeparators(folder.file("Dati.cds"));
    const QString versFile = QDir::toNativeSeparators(folder.file("Versioni.cds"));
    struct Case {
        const char* name;
        QString dati, versioni;
        const char* field;
        const char* comma; // decimal comma
        const char* point; // decimal point
    } cases[] = {
        {"a coefficient below its bound", "UPDATE cdsMacchine SET CoeffResaFrigTot = 0.0005 WHERE rowid = 2;\n", {},
         "CoeffResaFrigTot", "'0,0005' is not a capacity coefficient of a unit that cools (0,001 to 1000000)",
         "'0.0005' is not a capacity coefficient of a unit that cools (0.001 to 1000000)"},
        {"a coil coefficient below its bound", "UPDATE cdsMacchine SET PDCNomRisc = 0.005 WHERE rowid = 2;\n", {},
         "PDCNomRisc", "'0,005' is not a coil flow coefficient of a unit that heats (0,01 to 100000)",
         "'0.005' is not a coil flow coefficient of a unit that heats (0.01 to 100000)"},
        {"a ratio", "UPDATE cdsMacchine SET PortAria = 4, QA1 = 1234, m = 50 WHERE rowid = 2;\n", {}, "m",
         "'50' takes the air-flow ratio QA1 / PortAria (308,5) above 1E100",
         "'50' takes the air-flow ratio QA1 / PortAria (308.5) above 1E100"},
        {"a weight", {}, "UPDATE cdsVersioni SET Peso = 100000.5 WHERE rowid = 1;\n", "Peso",
         "'100000,5' is not a weight (kg, 0 to 100000)", "'100000.5' is not a weight (kg, 0 to 100000)"},
    };
    const QString vers = insertVersione("A", "M", "Mobile", 1);
    for (const Case& c : cases) {
        for (bool comma : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (comma ? ", decimal comma" : ", decimal point"));
            // The decimal and group separators are set for the scope of the case: a comma with
            // point grouping, then the reverse.
            ScopedSeparators separators(comma ? QChar(',') : QChar('.'), comma ? QChar('.') : QChar(','));
            // Models are reported at record 2; versions are reported at record 1.
            open(model3("A", 1, 1) + c.dati, vers + c.versioni);
            // The set separator must appear in the value, the bounds and the ratio alike; the
            // ratio case gives 1234 / 4 = 308.5.
            EXPECT_EQ(MessageOf([] { caricaDati(); }).toStdString(),
                      QStringLiteral("Catalogue file \"%1\": record %2, field \"%3\": %4")
                          .arg(c.versioni.isEmpty() ? dati : versFile)
                          .arg(c.versioni.isEmpty() ? 2 : 1)
                          .arg(QLatin1String(c.field), QLatin1String(comma ? c.comma : c.point))
                          .toStdString());
            macchine.Close();
            versioni.Close();
        }
    }
}

// What the rating can use loads, however unusual, and is rated: a curve
// that ends at its shut-off point, flows that rise with the pressure, a
// first pair of points at one pressure, values at their bounds, and the
// benchmark's generated record.
TEST_F(Catalogo, BorderlineValuesTheRatingCanUseLoadAndAreRated)
{
    auto set = [](const QString& assignments) {
        return QStringLiteral("UPDATE cdsMacchine SET %1 WHERE rowid = 2;\n").arg(assignments);
    };
    // The benchmark catalogue's MED record: every number 10 + position + 1,
    // the integers 100 + position + 1, QAj = 600 - 40 (j - 1), PSAj = 5 (j - 1).
    QStringList bench;
    // Column c is a field's position in the definition. Columns 10, 19, 20 and the curve fields
    // keep what model3 wrote, and 4, 6, 8, 11 and 12 are the integer columns.
    for (int c = 4; c < 40; ++c) {
        const QString& name = fc::MacchineDef().Fields[size_t(c)].Name;
        if (c == 10 || c == 19 || c == 20 || name.startsWith("QA") || name.startsWith("PSA"))
            continue;
        const bool integer = c == 4 || c == 6 || c == 8 || c == 11 || c == 12;
        bench << QStringLiteral("\"%1\" = %2").arg(name).arg(integer ? 100 + c + 1 : 10 + c + 1);
    }
    // QA1 = 600 at 0 Pa down to QA8 = 320 at 35 Pa.
    for (int j = 1; j <= 8; ++j)
        bench << QStringLiteral("QA%1 = %2, PSA%1 = %3").arg(j).arg(600 - 40 * (j - 1)).arg(5 * (j - 1));
    struct Case {
        const char* name;
        QString dati;
        double pressione; // at which the record's speed is rated
        double portata;   // the air flow the fan curve gives there
    } cases[] = {
        {"a curve ending at its shut-off point", set("QA8 = 0, PSA8 = 80"), 70.125, 1930.0 / 2},
        {"the same at the shut-off point: no air, nothing rated", set("QA8 = 0, PSA8 = 80"), 80, 0},
        {"air flows rising with the pressure", set("QA3 = 1950, QA4 = 1960"), 25.25, 1955},
        {"air flows rising from the first point, still above 0 at 0 Pa", set("QA2 = 2100"), 0, 1987.25},
        {"the first two points at one pressure, below them", set("PSA1 = 3.6, PSA2 = 3.6"), 0, 1990},
        {"the same with one flow", set("PSA1 = 3.6, PSA2 = 3.6, QA2 = 1990"), 0, 1990},
        {"the same, the second flow above the first", set("PSA1 = 3.6, PSA2 = 3.6, QA2 = 2500"), 0, 1990},
        {"a second pair at one pressure", set("PSA3 = 10.25"), 10.25, 1980},
        {"bounds", set("PortAria = 1000000, QA1 = 1000000, PSA8 = 100000, CoeffResaTerm = 1000000, CoeffResaFrigTot = 0.001, "
                       "n = 100, PDCNomRisc = 0.01, PDCNomRaffr = 100000, LivSondBA = 194, LivSonNC = 0, LivSonNR = 0, "
                       "AssElettr = 0, CorrAss = 10000"),
         0, 1000000},
        {"the benchmark's record", set(bench.join(", ")), 0, 600},
    };
    // On record 2, QA7 = 1930 sits at 60.25 Pa; with QA8 = 0 at 80 Pa the midpoint 70.125 gives
    // 965. QA3 = 1950 at 20.25 and QA4 = 1960 at 30.25 give 1955 at 25.25. With QA2 = 2100 at
    // 10.25 the line rises 11 per Pa, so 0 Pa gives 1990 - 0.25 * 11 = 1987.25. PSA3 = PSA2 =
    // 10.25 meets QA2 = 1980 there.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so that Find returns this case's model.
        ListaMacchine.Clear();
        open(model3("A", 1, 1) + c.dati, insertVersione("A", "M", "Mobile", 1));
        ASSERT_EQ(MessageOf([] { caricaDati(); }).toStdString(), "<no exception>");
        fancoil& a = *ListaMacchine.Find("A");
        // The conditions are reset after the load, and speed 2, the record's MED speed, is rated
        // at the case's pressure.
        fc::test::condizioniProva();
        Stato.PressioneDisponibile[2] = c.pressione;
        EXPECT_EQ(MessageOf([&] { calcolaFreddoTemperature(a, 2); }).toStdString(), "<no exception>");
        EXPECT_DOUBLE_EQ(a.PortataAriaEff[2], c.portata);
        // Zero air flow is expected to leave the speed unrated; any other flow must rate it with a
        // finite, positive capacity.
        EXPECT_EQ(a.NonCalcolatoFreddo[2], c.portata == 0);
        if (c.portata > 0) {
            EXPECT_TRUE(std::isfinite(a.ResaTotW[2]) && a.ResaTotW[2] > 0) << a.ResaTotW[2];
        }
        macchine.Close();
        versioni.Close();
    }
}

// A text is bounded where it is read: a description of 20,000 characters
// is told with its place and nothing is loaded; one of the bound's length
// loads.
TEST_F(Catalogo, ATextBeyondTheBoundIsRefusedWithItsPlace)
{
    const QString dati = QDir::toNativeSeparators(folder.file("Dati.cds"));
    // 20000, and one past the bound. The letter è is outside ASCII, and the message counts
    // characters.
    for (int length : {20000, TDataset::MaxTextLength + 1}) {
        SCOPED_TRACE(length);
        makeDatabase(folder.file("Dati.cds"), createTableSql(fc::MacchineDef()) + model3("A", 1, 1) +
                                                  QStringLiteral("UPDATE cdsMacchine SET Descr = '%1' WHERE rowid = 2;\n")
                                                      .arg(QString(length, QChar(u'\u00e8'))));
        macchine.SetFileName(folder.file("Dati.cds"));
        // Open itself refuses the text and leaves the dataset closed.
        EXPECT_EQ(MessageOf([&] { macchine.Open(); }).toStdString(),
                  QStringLiteral("Catalogue file \"%1\": record 2, field \"Descr\": a text of %2 characters, more than "
                                 "the 1000 a text may hold")
                      .arg(dati)
                      .arg(length)
                      .toStdString());
        EXPECT_FALSE(macchine.Active());
    }
    // A description exactly MaxTextLength characters long opens.
    makeDatabase(folder.file("Dati.cds"), createTableSql(fc::MacchineDef()) + model3("A", 1, 1) +
                                              QStringLiteral("UPDATE cdsMacchine SET Descr = '%1';\n")
                                                  .arg(QString(TDataset::MaxTextLength, QChar(u'x'))));
    EXPECT_EQ(MessageOf([&] { macchine.Open(); }).toStdString(), "<no exception>");
}

TEST_F(Catalogo, AModelWithFewerRecordsThanItsCalcoloKeepsItsNeighbourIntact)
{
    // "A" claims three speeds but has two; "B" follows.
    open(insertMacchina({.modello = "A", .velocita = "MAX", .posizione = 1, .base = 1}) +
             insertMacchina({.modello = "A", .velocita = "MIN", .posizione = 1, .base = 2}) + model3("B", 2, 5) +
             insertMacchina({.modello = "C", .velocita = "MAX", .posizione = 3, .base = 8}) +
             insertMacchina({.modello = "C", .velocita = "MED", .posizione = 3, .base = 9}),
         {});
    // The loader itself: the start-up check refuses such a catalogue (below).
    caricaDatiControllati();
    // A has MAX base 1 and MIN base 2 but no MED, so speeds 3 and 1 take them and speed 2 stays 0.
    // B, read right after, keeps its own records.
    EXPECT_EQ(names(), QStringList({"A", "B", "C"}));
    const fancoil& a = *ListaMacchine.Find("A");
    EXPECT_EQ(a.PortAria[3], intValue(1, 11));
    EXPECT_EQ(a.PortAria[1], intValue(2, 11));
    EXPECT_EQ(a.PortAria[2], 0);
    const fancoil& b = *ListaMacchine.Find("B");
    EXPECT_EQ(b.PortAria[1], intValue(5, 11));
    EXPECT_EQ(b.PortAria[3], intValue(7, 11));
    const fancoil& c = *ListaMacchine.Find("C"); // short at the end of the data
    EXPECT_EQ(c.PortAria[3], intValue(8, 11));
    EXPECT_EQ(c.PortAria[2], intValue(9, 11));
    EXPECT_EQ(c.PortAria[1], 0);
}

#ifdef FC_DEMO_CATALOGUE_DIR
// The catalogue the program ships with, as the build laid it out.
TEST_F(Catalogo, TheDemoCatalogueLoadsWithItsFamilies)
{
    // Opens the shipped catalogue on the fixture's datasets. The parameter file is opened
    // separately from the same folder.
    fc::test::apriCatalogoDemo(macchine, versioni);
    const QString dir = QStringLiteral(FC_DEMO_CATALOGUE_DIR);
    TDataset param(fc::ParamDef());
    param.SetFileName(dir + "Param.cds");
    param.Open();
    EXPECT_EQ(param.RecordCount(), 33);

    caricaDati();
    EXPECT_EQ(ListaMacchine.Count(), 24);
    EXPECT_EQ(ListaVersioni.Count(), 61);

    QMap<QString, QChar> letter;
    QMap<QString, int> perFamily;
    QSet<QString> installations;
    QMap<QString, int> versionCount;
    for (int i = 0; i < ListaVersioni.Count(); ++i)
        ++versionCount[ListaVersioni.Strings(i)];
    bool oneLacking = false;
    for (int i = 0; i < ListaMacchine.Count(); ++i) {
        const fancoil& f = *ListaMacchine.Objects(i);
        ++perFamily[f.Tipo];
        letter[f.Tipo] = f.TipoCalcolo;
        installations << f.Impianto;
        // Every model has two to four versions, and at least one VENTO model has exactly two.
        const int nv = versionCount.value(f.Modello);
        EXPECT_GE(nv, 2) << f.Modello.toStdString();
        EXPECT_LE(nv, 4) << f.Modello.toStdString();
        oneLacking = oneLacking || (nv == 2 && f.Tipo == "VENTO");
        // Only the speeds the model has: just 3 for a one-speed model (4 - 1), and 1 to 3 for
        // three speeds.
        for (int s = 4 - f.NumVelocita; s <= 3; ++s) {
            // Each curve starts at 0 Pa, with pressures rising and flows falling point by point.
            EXPECT_EQ(f.PSA[s][1], 0.0) << f.Modello.toStdString();
            for (int j = 2; j <= 8; ++j) {
                EXPECT_GT(f.PSA[s][j], f.PSA[s][j - 1]) << f.Modello.toStdString();
                EXPECT_LT(f.QA[s][j], f.QA[s][j - 1]) << f.Modello.toStdString();
            }
            EXPECT_GT(f.PortAria[s], 0);
            EXPECT_GT(f.AssElettr[s], 0);
        }
        // Nominal ratings at MAX: 27/19 degC air, 7/12 degC water for cooling;
        // 20 degC air, 70/60 degC water for heating.
        if (f.TipoCalcolo == 'T' || f.TipoCalcolo == 'F') {
            // Total capacity at MAX in kW: the coefficient times 9.5 K (wet bulb 19 against mean
            // water 9.5) gives kcal/h, which is then divided by 0.86 and by 1000.
            const double kw = f.CoeffResaFrigTot[3] * (19 - 9.5) / 0.86 / 1000;
            EXPECT_GE(kw, 0.9);
            EXPECT_LE(kw, 10.5);
            EXPECT_LT(f.CoeffResaFrigSens[3] * (27 - 9.5), f.CoeffResaFrigTot[3] * (19 - 9.5));
            // The water flow is the same capacity over the 5 K rise.
            const double dp = perditaCarico(9.5, f.CoeffResaFrigTot[3] * 9.5 / 5, f.PDCNomRaffr);
            EXPECT_GE(dp, 10) << f.Modello.toStdString();
            EXPECT_LE(dp, 40) << f.Modello.toStdString();
        }
        if (f.TipoCalcolo == 'T' || f.TipoCalcolo == 'C') {
            // Heating at 45 K, mean water 65 against air 20, with the water's 10 K drop.
            const double dp = perditaCarico(65, f.CoeffResaTerm[3] * 45 / 10, f.PDCNomRisc);
            EXPECT_GE(dp, 10) << f.Modello.toStdString();
            EXPECT_LE(dp, 40) << f.Modello.toStdString();
        }
    }
    EXPECT_TRUE(oneLacking);
    EXPECT_EQ(letter, (QMap<QString, QChar>{{"VENTO", 'T'}, {"CANAL", 'F'}, {"AEROTERMO", 'C'}, {"RICAMBIO", 'A'}}));
    for (auto it = perFamily.begin(); it != perFamily.end(); ++it) {
        EXPECT_GE(it.value(), 5) << it.key().toStdString();
        EXPECT_LE(it.value(), 8) << it.key().toStdString();
    }
    // The model keeps 16 characters of its installation text.
    EXPECT_EQ(installations, (QSet<QString>{"2 tubi", "4 tubi", "Solo ventilazione"}));
    EXPECT_EQ(ListaMacchine.Find("AT 20")->NumVelocita, 1);

    // The shell's filters: one MAX record per model of a family and installation.
    struct Filter {
        TFilter filter;
        int records;
    } filters[] = {
        {{{"Velocita", "MAX"}, {"Tipo", "VENTO"}}, 8},
        {{{"Velocita", "MAX"}, {"Tipo", "VENTO"}, {"Impianto", "4 tubi"}}, 2},
        {{{"Velocita", "MAX"}, {"Tipo", "AEROTERMO"}}, 5},
        {{{"Velocita", "MAX"}, {"Tipo", "RICAMBIO"}, {"Impianto", "Solo ventilazione"}}, 5},
    };
    for (const Filter& f : filters) {
        macchine.SetFilter(f.filter);
        // Each filter selects one MAX record per matching model; the message names the family, the
        // filter's second entry.
        EXPECT_EQ(macchine.RecordCount(), f.records) << f.filter[1].Value.toStdString();
    }

    // The parameter file holds the rows the program carries.
    param.First();
    // Row i of the parameter file holds position i and the engine's values for i: CoeffPDC on all
    // 33 rows, PDCMiscela on the first 6 and PotFrigTotAlt on the first 5.
    for (int i = 1; i <= 33; ++i, param.Next()) {
        EXPECT_EQ(param.FieldByName("Posizione").AsInteger(), i);
        EXPECT_DOUBLE_EQ(param.FieldByName("CoeffPDC").AsFloat(), DatiGlobali.CoeffPDC[i]);
        if (i <= 6) {
            EXPECT_DOUBLE_EQ(param.FieldByName("PDCMiscela").AsFloat(), DatiGlobali.PDCMiscela[i]);
        }
        if (i <= 5) {
            EXPECT_DOUBLE_EQ(param.FieldByName("PotFrigTotAlt").AsFloat(), DatiGlobali.PotFrigTotAlt[i]);
        }
    }
}
#endif

// Each rebuild gives the models of the records open now, as loaded: a new
// opening of the file (on the same dataset, or another), a cleared registry
// and whatever a run wrote into the models do not carry over.
TEST_F(Catalogo, EveryRebuildGivesTheOpenRecordsModelsAsLoaded)
{
    open(model3("A", 1, 1) + model3("B", 2, 4), insertVersione("A", "V1", "Prima", 2));
    window.versionText = "V1";
    caricaDati();
    ASSERT_EQ(names(), QStringList({"A", "B"}));
    const fancoil* a = ListaMacchine.Find("A");
    // Loaded values, kept to compare after the rebuild.
    const double psa = a->PSA[3][8];
    const int portAria = a->PortAria[2];
    {
        // Run results and the selection are written into the first model; the rebuild must discard
        // them.
        fancoil& w = *ListaMacchine.Objects(0);
        w.selezionato = true;
        w.ResaTotW[3] = 1234;
        w.FattoreTot[1] = 0.5;
        w.NonCalcolatoCaldo[2] = true;
    }
    // The rebuild keeps applying the window's version code V1, so the factor stays 2 and the
    // caption "Prima".
    caricaMacchine();
    ASSERT_EQ(names(), QStringList({"A", "B"}));
    {
        const fancoil& m = *ListaMacchine.Find("A");
        EXPECT_FALSE(m.selezionato);
        EXPECT_EQ(m.ResaTotW[3], 0.0);
        EXPECT_EQ(m.FattoreTot[1], 0.0);
        EXPECT_FALSE(m.NonCalcolatoCaldo[2]);
        EXPECT_EQ(m.PSA[3][8], psa);
        EXPECT_EQ(m.PortAria[2], portAria);
        EXPECT_EQ(m.Modello, "A");
        EXPECT_EQ(Stato.FattorePressione, 2);
        EXPECT_EQ(window.versionCaption, "Prima");
    }

    struct Case {
        const char* what;
        std::function<void()> change;
        QStringList names;
        int portAria; // of the first model's MED speed
    } cases[] = {
        {"the same dataset opened on another file",
         [&] {
             makeDatabase(folder.file("Dati2.cds"),
                          createTableSql(fc::MacchineDef()) + model3("C", 1, 7) + model3("A", 2, 1));
             macchine.Close();
             macchine.SetFileName(folder.file("Dati2.cds"));
             macchine.Open();
         },
         {"C", "A"}, intValue(8, 11)},
        {"the same file opened again", [&] { macchine.Close(); macchine.Open(); }, {"C", "A"}, intValue(8, 11)},
        {"the registry cleared", [&] { ListaMacchine.Clear(); }, {"C", "A"}, intValue(8, 11)},
        {"another model added to the registry",
         [&] { ListaMacchine.Add("Z", std::make_unique<fancoil>()); }, {"C", "A"}, intValue(8, 11)},
    };
    // The changes accumulate. From the first case on, the dataset holds Dati2, where C comes first
    // with bases 7 to 9, so the first model's MED speed is base 8 every time. Z, added to the
    // registry by hand, is absent from the rebuilt list.
    for (const Case& c : cases) {
        c.change();
        caricaMacchine();
        EXPECT_EQ(names(), c.names) << c.what;
        EXPECT_EQ(ListaMacchine.Objects(0)->PortAria[2], c.portAria) << c.what;
        // Each rebuild leaves the models dataset filtered.
        EXPECT_TRUE(macchine.Filtered()) << c.what;
    }
}
