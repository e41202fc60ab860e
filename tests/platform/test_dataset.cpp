/*
 * Exercises TDataset, a cursor over one table of a catalogue database file: how it orders records,
 * how it filters them, how it reads typed field values, and which messages it gives for bad files.
 * Each test builds a file with makeDatabase from createTableSql and the insert helpers. It opens
 * the file with SetFileName followed by SetActive(true) or Open, then walks records with First,
 * Next and Eof. Later tests check that opening leaves the file's bytes, time and folder as they
 * were. They also check how a write-ahead log or unfinished journal is treated, whether it lies
 * beside the file or beside the file a link leads to. A forked child that cannot write the folder
 * checks the message for a log it cannot read.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cstring>

#include "CatalogueFixture.h"
#include "TestSupport.h"
#include "platform/Dataset.h"
#include "platform/Errors.h"

using namespace fc::test;

namespace {

// Returns the EFileError message that opening gives, or the marker "(opened)" when opening
// succeeds. On failure it also checks that the dataset stayed inactive. Any other exception passes
// to the caller. openErrorAsAnotherAccount compares against the exact marker text.
QString openError(TDataset& ds)
{
    try {
        ds.SetActive(true);
    } catch (const EFileError& e) {
        EXPECT_FALSE(ds.Active());
        return e.Message();
    }
    return QStringLiteral("(opened)");
}

// Starts with First, so it covers the whole current view, filtered or not. It returns the text of
// the field at index field for each record and leaves the cursor at Eof. Indices are zero-based:
// in the models table, 3 is Modello and 10 is Velocita.
QStringList column(TDataset& ds, int field)
{
    QStringList out;
    for (ds.First(); !ds.Eof(); ds.Next())
        out << ds.Fields(field).AsString();
    return out;
}

// A small models table, stored out of index order.
class DatasetFixture : public ::testing::Test {
protected:
    // The rows go in out of index order, so the test on ordering proves the dataset sorts them.
    // Both Tipo texts differ only in letter case, and the one lowercase "max" speed is what the
    // case-insensitive filter cases rely on. The dataset is opened last, so every test starts with
    // it active.
    void SetUp() override
    {
        QString sql = createTableSql(fc::MacchineDef());
        sql += insertMacchina({.modello = "B", .velocita = "MIN", .posizione = 2, .tipo = "Ària"});
        sql += insertMacchina({.modello = "A", .velocita = "MIN", .posizione = 1});
        sql += insertMacchina({.modello = "A", .velocita = "MAX", .posizione = 1});
        sql += insertMacchina({.modello = "B", .velocita = "MAX", .posizione = 2, .tipo = "àRIA"});
        sql += insertMacchina({.modello = "A", .velocita = "MED", .posizione = 1});
        sql += insertMacchina({.modello = "C", .velocita = "max", .posizione = 3, .impianto = "4 tubi"});
        makeDatabase(folder.file("Dati.cds"), sql);
        ds.SetFileName(folder.file("Dati.cds"));
        ds.SetActive(true);
    }
    // Declared before ds, so it is built before ds and destroyed after it.
    ScopedProgramFolder folder;
    TDataset ds{fc::MacchineDef()};
};

} // namespace

// The sort is by position and then by the speed text. The three position-1 rows read MAX, MED,
// MIN, the two position-2 rows read MAX, MIN, and the lone position-3 row keeps its lowercase
// "max".
TEST_F(DatasetFixture, RecordsFollowTheIndexOnPositionThenSpeed)
{
    ASSERT_TRUE(ds.Active());
    EXPECT_EQ(ds.RecordCount(), 6);
    EXPECT_EQ(column(ds, 3), QStringList({"A", "A", "A", "B", "B", "C"}));
    EXPECT_EQ(column(ds, 10), QStringList({"MAX", "MED", "MIN", "MAX", "MIN", "max"}));
}

// Each case turns filtering on with its own filter. Terms combine as AND, and field names match in
// any case ("velocita"). Values compare case-insensitively, with Unicode case but without folding
// accents. A numeric field compares by its text. An empty filter passes every record. Rows not
// given a Tipo or Impianto hold the insert helper's defaults, and the "2 TUBI" and "T1" cases
// depend on those defaults.
TEST_F(DatasetFixture, FilterIsAConjunctionIgnoringCase)
{
    struct Case {
        TFilter filter;
        QStringList models;
    } cases[] = {
        {{{"Velocita", "MAX"}}, {"A", "B", "C"}},
        {{{"velocita", "max"}, {"Impianto", "2 TUBI"}}, {"A", "B"}},
        {{{"Tipo", "ÀRIA"}}, {"B", "B"}},   // Unicode case: "À" matches "à"
        {{{"Tipo", "aria"}}, {}},            // but an accent is not a case
        {{{"Velocita", "MAX"}, {"Tipo", "T1"}, {"Impianto", "4 tubi"}}, {"C"}},
        {{{"Posizione", "2"}}, {"B", "B"}}, // numbers compare by their text
        {{}, {"A", "A", "A", "B", "B", "C"}},
    };
    for (const Case& c : cases) {
        ds.SetFilter(c.filter);
        ds.SetFiltered(true);
        // Only the first term's value labels a failure; the empty filter gets an empty label.
        EXPECT_EQ(column(ds, 3), c.models) << (c.filter.empty() ? "" : c.filter[0].Value.toStdString());
        EXPECT_EQ(ds.RecordCount(), c.models.size());
    }
}

// A filter set while filtering is off is stored but has no effect on RecordCount. In the MAX view
// the records are A, B, C, so one Next after the view opens lands on B. While filtering is on, a
// new filter takes effect at once: MED leaves one record.
TEST_F(DatasetFixture, FilteringOffShowsAllRecordsAndBackOnReturnsToTheFirst)
{
    ds.SetFilter({{"Velocita", "MAX"}});
    EXPECT_EQ(ds.RecordCount(), 6) << "the filter applies only while Filtered is on";
    ds.SetFiltered(true);
    ds.Next();
    EXPECT_EQ(ds.Fields(3).AsString(), "B");
    ds.SetFiltered(false);
    EXPECT_EQ(ds.RecordCount(), 6);
    EXPECT_EQ(ds.Fields(10).AsString(), "MAX");
    ds.SetFiltered(true);
    EXPECT_EQ(ds.Fields(3).AsString(), "A") << "switching the filter goes back to the first record";
    ds.SetFilter({{"Velocita", "MED"}});
    EXPECT_EQ(ds.RecordCount(), 1);

    // A filter naming a field the table lacks raises EDatabaseError naming that field. It is
    // rejected as a whole, so the MED filter stays in force.
    try {
        ds.SetFilter({{"Velocita", "MAX"}, {"Colore", "rosso"}});
        FAIL() << "unknown field accepted";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Field 'Colore' not found");
    }
    EXPECT_EQ(ds.RecordCount(), 1) << "a rejected filter leaves the old one";
}

// ScopedSeparators sets the separators used in number text; here the decimal comma shows in
// "105,5". AsInteger on the float 105.5 gives 106, since half goes to the even neighbour.
// FieldByName matches names in any case and returns the field with the spelling the definition
// gives.
TEST_F(DatasetFixture, FieldsReadAsStringIntegerOrFloat)
{
    ScopedSeparators sep(',', '.');
    ds.First();
    // Integer column 4, float column 5 (base 1: 104 and 105.5).
    EXPECT_EQ(ds.Fields(4).AsInteger(), 104);
    EXPECT_EQ(ds.Fields(4).AsString(), "104");
    EXPECT_DOUBLE_EQ(ds.Fields(4).AsFloat(), 104.0);
    EXPECT_DOUBLE_EQ(ds.Fields(5).AsFloat(), 105.5);
    EXPECT_EQ(ds.Fields(5).AsString(), "105,5");
    EXPECT_EQ(ds.Fields(5).AsInteger(), 106) << "floats round half to even";
    EXPECT_EQ(ds.FieldByName("calcolo").AsString(), "3T");
    EXPECT_EQ(ds.FieldByName("Calcolo").FieldName(), "Calcolo");

    // Column 20 holds the text "3T", which is also what FieldByName("calcolo") reads. A conversion
    // error quotes the text it failed on.
    try {
        ds.Fields(20).AsInteger();
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'3T' is not a valid integer value");
    }
    try {
        ds.Fields(3).AsFloat();
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'A' is not a valid floating point value");
    }
    // The models table has 40 fields (0 to 39), so index 40 is out of range and raises EListError
    // with the index in the message.
    try {
        ds.Fields(40);
        FAIL();
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), "List index out of bounds (40)");
    }
    EXPECT_THROW(ds.FieldByName("Colore"), EDatabaseError);
}

// Next past the end does not move the cursor on: Eof stays true and the fields still read the last
// record. In a view with no records every field is null. Null reads as "" for text and as 0 for
// integer and float, but AsInteger on a text field still throws, because "" is no integer. A
// closed dataset has 0 records and reports Eof.
TEST_F(DatasetFixture, PastTheEndFieldsReadTheLastRecordAndAnEmptyViewIsNull)
{
    ds.First();
    for (int i = 0; i < 10; ++i)
        ds.Next();
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.Fields(3).AsString(), "C");

    ds.SetFilter({{"Modello", "Z"}});
    ds.SetFiltered(true);
    EXPECT_TRUE(ds.Eof());
    EXPECT_TRUE(ds.Fields(3).IsNull());
    EXPECT_EQ(ds.Fields(3).AsString(), "");
    EXPECT_EQ(ds.Fields(4).AsInteger(), 0);
    EXPECT_EQ(ds.Fields(5).AsFloat(), 0.0);
    EXPECT_THROW(ds.Fields(20).AsInteger(), EConvertError) << "an empty text is no integer";

    ds.SetActive(false);
    EXPECT_FALSE(ds.Active());
    EXPECT_EQ(ds.RecordCount(), 0);
    EXPECT_TRUE(ds.Eof());
}

// The versions table keeps the order in which its rows were inserted (Z, A, M). The parameters
// table sorts by Posizione, so CoeffPDC reads 1.1, 1, 0.9; the value 1.0 prints as "1". A column
// the inserts never set reads as null.
TEST(Dataset, VersionsKeepStoredOrderAndParametersFollowPosition)
{
    ScopedProgramFolder folder;
    makeDatabase(folder.file("Versioni.cds"),
                 createTableSql(fc::VersioniDef()) + insertVersione("Z", "b", "", 1) + insertVersione("A", "a", "", 1) +
                     insertVersione("M", "c", "", 0));
    TDataset v(fc::VersioniDef());
    v.SetFileName(folder.file("Versioni.cds"));
    v.Open();
    EXPECT_EQ(column(v, 0), QStringList({"Z", "A", "M"}));

    makeDatabase(folder.file("Param.cds"), createTableSql(fc::ParamDef()) +
                                               "INSERT INTO CDSParam (Posizione, CoeffPDC) VALUES (3, 0.9);"
                                               "INSERT INTO CDSParam (Posizione, CoeffPDC) VALUES (1, 1.1);"
                                               "INSERT INTO CDSParam (Posizione, CoeffPDC) VALUES (2, 1.0);");
    TDataset p(fc::ParamDef());
    p.SetFileName(folder.file("Param.cds"));
    p.Open();
    EXPECT_EQ(column(p, p.FieldIndex("CoeffPDC")), QStringList({"1.1", "1", "0.9"}));
    p.First();
    EXPECT_TRUE(p.FieldByName("PotTermGlic").IsNull());
}

// The file is made read-only for owner and group before opening. Identical bytes and modification
// time show that nothing was written through filtering, closing and opening again. The folder
// listing shows that no journal, log or index file was left beside it.
TEST(Dataset, OpeningNeverWritesTheFile)
{
    ScopedProgramFolder folder;
    makeDatabase(folder.file("Dati.cds"),
                 createTableSql(fc::MacchineDef()) + insertMacchina({.modello = "A"}));
    const QByteArray before = readFile(folder.file("Dati.cds"));
    const QDateTime stamp = QFileInfo(folder.file("Dati.cds")).lastModified();
    QFile::setPermissions(folder.file("Dati.cds"), QFile::ReadOwner | QFile::ReadGroup);
    {
        TDataset ds(fc::MacchineDef());
        ds.SetFileName(folder.file("Dati.cds"));
        ds.Open();
        ds.SetFilter({{"Modello", "A"}});
        ds.SetFiltered(true);
        EXPECT_EQ(ds.RecordCount(), 1);
        ds.Close();
        ds.Open();
    }
    EXPECT_EQ(readFile(folder.file("Dati.cds")), before);
    EXPECT_EQ(QFileInfo(folder.file("Dati.cds")).lastModified(), stamp);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList({"Dati.cds"})) << "no journal left";
}

TEST(Dataset, FolderNamesWithBlanksAndSignsOpen)
{
    ScopedProgramFolder folder;
    // These names hold non-ASCII letters, a blank, and the signs '%', '#', '?' and '=', which have
    // meaning in URI syntax. They must still open as plain paths.
    for (const QString& sub : {QStringLiteral("Catalogo à 100%/"), QStringLiteral("a#b?c=d/")}) {
        QDir().mkpath(folder.file(sub));
        const QString path = folder.file(sub + "Dati.cds");
        makeDatabase(path, createTableSql(fc::MacchineDef()) + insertMacchina({.modello = "A"}));
        TDataset ds(fc::MacchineDef());
        ds.SetFileName(path);
        ASSERT_NO_THROW(ds.Open()) << sub.toStdString();
        EXPECT_EQ(ds.RecordCount(), 1);
    }
}

// Each message is prefixed with "Catalogue file" and the quoted path. When sql is empty, the raw
// bytes are written instead. Record numbers in the messages count from 1 (B is record 2), and
// column numbers count from 0. The column-39 message shows that createTableSql(def, 1) leaves the
// last column out. A 1e999 literal is stored by SQLite as infinity, which is reported as not
// finite.
TEST(Dataset, BadFilesRaiseAFileErrorNamingTheFileAndTheFault)
{
    ScopedProgramFolder folder;
    const TDatasetDef& def = fc::MacchineDef();
    struct Case {
        const char* name;
        QString sql;      // empty: bytes below
        QByteArray bytes;
        const char* message;
    } cases[] = {
        {"missing.cds", {}, {}, "the file does not exist"},
        {"text.cds", {}, "Tipo;Descr;Impianto\nT;x;2 tubi\n", "the file is not a catalogue database"},
        {"cut.cds", {}, QByteArray("SQLite format 3\0", 16) + QByteArray(200, 'x'), "the file is not a catalogue database"},
        {"empty.cds", {}, QByteArray(""), "the table \"cdsMacchine\" is missing"},
        {"othertable.cds", "CREATE TABLE Modelli (Tipo TEXT);", {}, "the table \"cdsMacchine\" is missing"},
        {"short.cds", createTableSql(def, 1), {}, "column 39 \"p\" of table \"cdsMacchine\" is missing"},
        {"renamed.cds", createTableSql(def).replace("Velocita", "Speed"), {},
         "column 10 of table \"cdsMacchine\" is \"Speed\", expected \"Velocita\""},
        {"retyped.cds", createTableSql(def).replace("PortAria INTEGER", "PortAria REAL"), {},
         "column 11 \"PortAria\" of table \"cdsMacchine\" has type \"REAL\", expected integer"},
        {"badvalue.cds",
         createTableSql(def) + insertMacchina({.modello = "A"}) + insertMacchina({.modello = "B"}) +
             "UPDATE cdsMacchine SET PortAria = 'molta' WHERE Modello = 'B';",
         {}, "record 2, field \"PortAria\": 'molta' is not a valid integer value"},
        {"blob.cds",
         createTableSql(def) + insertMacchina({.modello = "A"}) + "UPDATE cdsMacchine SET CorrAss = x'00ff';", {},
         "record 1, field \"CorrAss\": binary data, expected floating-point"},
        {"huge.cds",
         createTableSql(def) + insertMacchina({.modello = "A"}) + "UPDATE cdsMacchine SET CorrAss = 1e999;", {},
         "record 1, field \"CorrAss\": the value is not a finite number"},
    };
    for (const Case& c : cases) {
        const QString path = folder.file(c.name);
        // QByteArray() is null and QByteArray("") is not: missing.cds gets no file at all, while
        // empty.cds gets a file of zero bytes, which is read as a database without the table.
        if (!c.sql.isEmpty())
            makeDatabase(path, c.sql);
        else if (!c.bytes.isNull())
            folder.write(c.name, c.bytes);
        TDataset ds(def);
        ds.SetFileName(path);
        EXPECT_EQ(openError(ds), QStringLiteral("Catalogue file \"%1\": %2").arg(path, c.message)) << c.name;
    }

    // A directory, a pipe or a device in place of the file, and no name at all.
    TDataset ds(def);
    // A FIFO with no writer would block a plain open for reading. The FIFO, the link to a device
    // and the folder must each be refused as not a regular file.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.file("pipe.cds")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link("/dev/zero", folder.file("zero.cds")));
    for (const QString& path : {folder.path(), folder.file("pipe.cds"), folder.file("zero.cds")}) {
        ds.SetFileName(path);
        EXPECT_EQ(openError(ds), QStringLiteral("Catalogue file \"%1\": the file is not a regular file").arg(path));
    }
    // With no file name the message carries no quoted path.
    ds.SetFileName({});
    EXPECT_EQ(openError(ds), "Catalogue file: no file name given");
}

// The table gets an extra Note column after p, and the row a value for it. FieldCount still
// follows the definition's 40 fields. Both replace calls rely on the helpers ending each statement
// with ");\n".
TEST(Dataset, ColumnsAfterTheLastFieldAreIgnored)
{
    ScopedProgramFolder folder;
    QString sql = createTableSql(fc::MacchineDef());
    sql.replace(");\n", ", Note TEXT);\n");
    sql += insertMacchina({.modello = "A"}).replace(");\n", ", 'nota');\n");
    makeDatabase(folder.file("Dati.cds"), sql);
    TDataset ds(fc::MacchineDef());
    ds.SetFileName(folder.file("Dati.cds"));
    ds.Open();
    EXPECT_EQ(ds.FieldCount(), 40);
    EXPECT_EQ(ds.Fields(39).AsString(), "1.3"); // p: base + 0.3
}

// Every number comes back as the file holds it, to the bit, whatever its
// kind: short decimals and integers (which the dataset keeps narrow), values
// no short decimal gives back, signed zero, tiny and huge values, integers
// beyond 16 bits, and nulls among values.
TEST(Dataset, NumbersComeBackToTheBit)
{
    // The rows cover negative zero, the smallest subnormal, a value near the largest double,
    // decimals that do not round-trip in short form, and integers around 16-bit limits and beyond
    // (40000, 70000). Nulls are scattered among them.
    ScopedProgramFolder folder;
    const QStringList rows = {
        "(1, 0.1, 0, 1e-7, 1e15, 1.5, NULL, 0, 3, 42.26)",
        "(2, 0.25, -0.0, 1.23456, 2147483.647, -2.25, 7, 40000, -32768, 65.159)",
        "(70000, 0.3333333333333333, 0.0, 5e-324, -1.7976931348623157e308, 3, 8.5, -40000, 32767, 0.65)",
        "(4, 0.30000000000000004, 1, 123456.7891, 214748.3648, 0.001, NULL, 32768, -32769, 28.887)",
        "(-3, 1e-5, 2.5, 0.00001, 99999.9999, 10000, 1, 12, 0, 1e-4)",
        "(NULL, NULL, 4, NULL, 1, NULL, NULL, NULL, NULL, 1)",
    };
    QString sql = createTableSql(fc::ParamDef());
    for (const QString& r : rows)
        sql += "INSERT INTO CDSParam (Posizione, PotTermGlic, PortMiscela, PDCMiscela, PotTermAlt, PotFrigTotAlt, "
               "PotFrigSensAlt, CoeffPDC, PortataAria, PotTermica) VALUES " + r + ";";
    makeDatabase(folder.file("Param.cds"), sql);
    TDataset p(fc::ParamDef());
    p.SetFileName(folder.file("Param.cds"));
    p.Open();
    ASSERT_EQ(p.RecordCount(), rows.size());

    // What the file holds, in the dataset's order.
    sqlite3* db = nullptr;
    // Reads the same file directly with SQLite, ordered by Posizione as the dataset orders it.
    // SQLite sorts NULL first in ascending order, so the row with a NULL Posizione is compared
    // first. SELECT * is assumed to give the columns in field order.
    ASSERT_EQ(sqlite3_open(folder.file("Param.cds").toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT * FROM CDSParam ORDER BY Posizione", -1, &st, nullptr), SQLITE_OK);
    p.First();
    int n = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        ASSERT_FALSE(p.Eof());
        for (int i = 0; i < p.FieldCount(); ++i) {
            SCOPED_TRACE(testing::Message() << "record " << n << ", field " << p.Fields(i).FieldName().toStdString());
            const bool null = sqlite3_column_type(st, i) == SQLITE_NULL;
            ASSERT_EQ(p.Fields(i).IsNull(), null);
            if (null)
                continue;
            // sqlite3_column_double also converts integer values, so integer fields are checked as
            // doubles too. For Integer fields, AsInteger is compared with the integer SQLite
            // returns as well.
            const double want = sqlite3_column_double(st, i);
            const double got = p.Fields(i).AsFloat();
            // Comparing bytes treats -0.0 and 0.0 as different, and so catches any last-bit
            // rounding that == would let pass.
            EXPECT_EQ(std::memcmp(&want, &got, sizeof got), 0) << got << " instead of " << want;
            if (p.Fields(i).DataType() == TFieldType::Integer) {
                EXPECT_EQ(p.Fields(i).AsInteger(), sqlite3_column_int(st, i));
            }
        }
        p.Next();
        ++n;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    EXPECT_EQ(n, rows.size());
    EXPECT_TRUE(p.Eof());
}

// The filtered view holds exactly the records a test of every record
// passes, in index order, whichever terms, texts and cases the filter has;
// also after a filter set before opening and after opening another file.
TEST_F(DatasetFixture, FilteredViewIsEveryPassingRecordInIndexOrder)
{
    // The expected view: with filtering off, keep each record whose fields equal every term's
    // value, ignoring case. Qt's comparison uses Unicode case, as the dataset does. This leaves
    // filtering off, so callers set the filter and turn filtering on only after calling it.
    const auto expected = [&](const TFilter& filter) {
        QList<int> out;
        ds.SetFiltered(false);
        for (ds.First(); !ds.Eof(); ds.Next()) {
            bool pass = true;
            for (const TFilterTerm& t : filter)
                pass = pass && ds.FieldByName(t.Field).AsString().compare(t.Value, Qt::CaseInsensitive) == 0;
            if (pass)
                out << ds.RecordNumber();
        }
        return out;
    };
    // Record numbers of the current view, read from First to Eof.
    const auto view = [&] {
        QList<int> out;
        for (ds.First(); !ds.Eof(); ds.Next())
            out << ds.RecordNumber();
        return out;
    };
    // The list includes duplicate and contradictory terms on one field, an empty value, a filter
    // with no text field, and one that no record passes.
    const TFilter filters[] = {
        {{"Velocita", "MAX"}},                              // two texts: "MAX" and "max"
        {{"Velocita", "mAx"}, {"Tipo", "ària"}},
        {{"Tipo", "ÀRIA"}, {"Velocita", "MAX"}},
        {{"Impianto", "4 TUBI"}, {"Velocita", "max"}},
        {{"Modello", "A"}, {"Posizione", "1"}},
        {{"Posizione", "2"}},                               // no text term
        {{"Modello", "Z"}},                                 // no text passes
        {{"Modello", "A"}, {"Modello", "B"}},
        {{"Descr", ""}},
        {{"Velocita", "MAX"}, {"Velocita", "max"}, {"Tipo", "T1"}},
    };
    // The expectation is computed before SetFilter, because computing it turns filtering off.
    const auto check = [&](const char* when) {
        for (const TFilter& f : filters) {
            const QList<int> want = expected(f);
            ds.SetFilter(f);
            ds.SetFiltered(true);
            EXPECT_EQ(view(), want) << when << ' ' << f[0].Field.toStdString() << '=' << f[0].Value.toStdString();
            EXPECT_EQ(ds.RecordCount(), want.size());
        }
    };
    check("first opening");

    // Another file on the same dataset, opened with a filter already set.
    QString sql = createTableSql(fc::MacchineDef());
    // Thirty rows with positions from 40 down to 11, so they are stored in reverse of index order.
    // Values cycle with periods 7, 4, 3 and 5, so the terms overlap in mixed ways, and "MAX" and
    // "Max" differ only in case.
    for (int i = 0; i < 30; ++i)
        sql += insertMacchina({.modello = QStringLiteral("M%1").arg(i % 7),
                               .velocita = QStringList{"MIN", "MED", "MAX", "Max"}[i % 4],
                               .posizione = 40 - i,
                               .tipo = i % 3 ? "Ària" : "T1",
                               .impianto = i % 5 ? "2 tubi" : "4 TUBI"});
    makeDatabase(folder.file("Altri.cds"), sql);
    // The filter is set and turned on while the dataset is closed. Open must build the view from
    // it, and the non-empty check makes sure the comparison covers some records.
    ds.Close();
    ds.SetFileName(folder.file("Altri.cds"));
    ds.SetFilter({{"Velocita", "max"}, {"Tipo", "ària"}});
    ds.SetFiltered(true);
    ds.Open();
    const QList<int> opened = view();
    EXPECT_EQ(opened, expected({{"Velocita", "max"}, {"Tipo", "ària"}}));
    EXPECT_FALSE(opened.isEmpty());
    check("another file");
}

namespace {

// Runs sql on an open connection.
void exec(sqlite3* db, const char* sql)
{
    // Reports SQLite's error text next to the statement. sqlite3_free accepts a null pointer, so
    // it runs whether or not an error was set.
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    EXPECT_EQ(rc, SQLITE_OK) << sql << ": " << (err ? err : "");
    sqlite3_free(err);
}

// Copies, as a crash would leave them, the catalogue at from and whatever
// lies beside it into the folder to.
void snapshot(const QString& from, const QString& to)
{
    // Copies the file and any -journal or -wal file beside it under the name Dati.cds. The -shm
    // index is not copied, so a copied log comes without its index; the unwritable-folder test
    // relies on this.
    QDir().mkpath(to);
    for (const char* suffix : {"", "-journal", "-wal"}) {
        const QString source = from + QLatin1String(suffix);
        if (QFileInfo::exists(source)) {
            ASSERT_TRUE(QFile::copy(source, to + "/Dati.cds" + QLatin1String(suffix)));
        }
    }
}

// A catalogue of 300 models, enough pages for a change to spill to the file.
QString makeLargeCatalogue(const QString& file)
{
    // Model names are zero-padded (M000 to M299) and positions run from 1 to 300.
    QString sql = createTableSql(fc::MacchineDef());
    for (int i = 0; i < 300; ++i)
        sql += insertMacchina({.modello = QStringLiteral("M%1").arg(i, 3, 10, QChar('0')), .posizione = i + 1});
    makeDatabase(file, sql);
    return file;
}

// Another program's change of a copy of original, caught halfway through as
// a crash would leave it, in the folder to.
void caughtChange(const QString& original, const char* change, const char* after, const QString& to)
{
    // Changes a copy beside the original, removed first so the helper can run more than once. The
    // snapshot is taken while the connection still holds the change in progress. The after
    // statements (such as ROLLBACK) run only on the copy, so the original and the snapshot keep
    // their state.
    const QString copy = QFileInfo(original).absolutePath() + "/changed.cds";
    QFile::remove(copy);
    ASSERT_TRUE(QFile::copy(original, copy));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(copy).constData(), &db), SQLITE_OK);
    exec(db, change);
    snapshot(copy, to);
    exec(db, after);
    sqlite3_close(db);
}

// A change committed to the write-ahead log, not yet written back (every
// air flow 777).
const char* const kCommittedToLog = "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; "
                                    "UPDATE cdsMacchine SET PortAria = 777;";
// A change under way, part of it already in the file.
const char* const kUnfinished = "PRAGMA cache_size=2; BEGIN; UPDATE cdsMacchine SET PortAria = -1;";

// Opens file in a new dataset and returns the distinct PortAria texts. A file that fails to open
// throws, which fails the calling test.
QSet<QString> portAria(const QString& file)
{
    TDataset ds(fc::MacchineDef());
    ds.SetFileName(file);
    ds.Open();
    QSet<QString> values;
    for (ds.First(); !ds.Eof(); ds.Next())
        values << ds.FieldByName("PortAria").AsString();
    return values;
}

// file is the name the dataset was given, and real is the file whose journal is reported, which
// differs when file is a link.
QString unfinishedChangeText(const QString& file, const QString& real)
{
    return QStringLiteral("Catalogue file \"%1\": the file is in the middle of a change: \"%2-journal\" beside it "
                          "holds a change that was not finished, which only a program that writes the catalogue "
                          "may undo")
        .arg(file, real);
}

} // namespace

// Another program changing the catalogue leaves a journal or a write-ahead
// log beside it. The catalogue is what the database holds: a change
// committed to the log is part of it; a change that did not finish (a hot
// journal, which the file's pages may already carry) is not, and is told.
TEST(Dataset, AJournalOrLogBesideTheFileIsReadAsTheDatabaseHoldsIt)
{
    // The original must not already hold 777, so reading 777 from the log copy proves the log was
    // applied. After the hot copy is refused, its journal must still exist, showing the reader did
    // not roll it back. The final listing matches Dati.cds* in the top folder, so any -journal,
    // -wal or -shm file left beside the original fails the test.
    ScopedProgramFolder folder;
    const QString original = makeLargeCatalogue(folder.file("Dati.cds"));
    const QSet<QString> committed = portAria(original);
    ASSERT_FALSE(committed.contains("777"));

    caughtChange(original, kCommittedToLog, "", folder.file("wal"));
    ASSERT_TRUE(QFileInfo::exists(folder.file("wal/Dati.cds-wal")));
    caughtChange(original, kUnfinished, "ROLLBACK;", folder.file("hot"));
    ASSERT_TRUE(QFileInfo::exists(folder.file("hot/Dati.cds-journal")));

    EXPECT_EQ(portAria(folder.file("wal/Dati.cds")), QSet<QString>{"777"});
    TDataset hot(fc::MacchineDef());
    hot.SetFileName(folder.file("hot/Dati.cds"));
    EXPECT_EQ(openError(hot), unfinishedChangeText(folder.file("hot/Dati.cds"), folder.file("hot/Dati.cds")));
    EXPECT_TRUE(QFileInfo::exists(folder.file("hot/Dati.cds-journal"))) << "the journal is left for its writer";
    // Without anything beside it the file is read as before, and left alone.
    EXPECT_EQ(portAria(original), committed);
    EXPECT_EQ(QDir(folder.path()).entryList({"Dati.cds*"}, QDir::Files), QStringList{"Dati.cds"});
}

// The database engine names a catalogue's journal and log after the file a
// link leads to, however the link is made: the reader looks for them there,
// and only there.
TEST(Dataset, ThroughALinkTheJournalOrLogBesideTheFileItLeadsToCounts)
{
    // For each case and each kind (wal, hot), the test makes a link at caseN/<kind>/Dati.cds that
    // leads to linkTo. When a case has a via link it is made first; it is shared with later cases
    // and made only once, as the isSymLink check ensures. Relative targets resolve from the link's
    // own folder. The last case gives the intermediate link a different name, so only the final
    // target's name locates the journal or log.
    ScopedProgramFolder folder;
    const QString original = makeLargeCatalogue(folder.file("Dati.cds"));
    const QSet<QString> committed = portAria(original);
    caughtChange(original, kCommittedToLog, "", folder.file("store/wal"));
    caughtChange(original, kUnfinished, "ROLLBACK;", folder.file("store/hot"));
    ASSERT_TRUE(QFileInfo::exists(folder.file("store/wal/Dati.cds-wal")));
    ASSERT_TRUE(QFileInfo::exists(folder.file("store/hot/Dati.cds-journal")));

    auto link = [](const QString& target, const QString& at) {
        QDir().mkpath(QFileInfo(at).absolutePath());
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()), 0) << at.toStdString();
    };
    const struct {
        const char* how;
        QString linkTo; // the link at <kind>/Dati.cds leads here, <kind> being wal or hot
        const char* via; // a link made first, which linkTo may go through
        const char* viaTo;
    } cases[] = {
        {"an absolute link", folder.file("store/%1/Dati.cds"), nullptr, nullptr},
        {"a relative link", QStringLiteral("../../store/%1/Dati.cds"), nullptr, nullptr},
        {"a link to a link", folder.file("chain/%1/Dati.cds"), "chain/%1/Dati.cds", "../../store/%1/Dati.cds"},
        {"a link through a linked folder", folder.file("dirlink/%1/Dati.cds"), "dirlink", "store"},
        {"a link to a link named otherwise", folder.file("chain/%1/Catalogo"), "chain/%1/Catalogo",
         "../../store/%1/Dati.cds"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        const QString at = folder.file(QStringLiteral("case%1/").arg(++n)) + "%1/Dati.cds";
        // Takes the pattern by value, so replacing every "%1" leaves the case data unchanged.
        auto of = [](QString pattern, const QString& kind) { return pattern.replace("%1", kind); };
        for (const QString kind : {"wal", "hot"}) {
            if (c.via && !QFileInfo(folder.file(of(c.via, kind))).isSymLink())
                link(of(c.viaTo, kind), folder.file(of(c.via, kind)));
            link(of(c.linkTo, kind), of(at, kind));
        }
        const QString wal = of(at, "wal"), hot = of(at, "hot");
        // isFile follows the link, so this also checks that the chain reaches an existing file.
        ASSERT_TRUE(QFileInfo(wal).isSymLink() && QFileInfo(wal).isFile());
        // Nothing lies beside the links themselves.
        ASSERT_EQ(QDir(QFileInfo(wal).absolutePath()).entryList(QDir::Files | QDir::System), QStringList{"Dati.cds"});

        EXPECT_EQ(portAria(wal).values().join(',').toStdString(), "777") << "the change committed to the log is read";
        TDataset ds(fc::MacchineDef());
        ds.SetFileName(hot);
        // The expected message names the link as given and puts the journal beside
        // store/hot/Dati.cds, the file the chain ends at.
        EXPECT_EQ(openError(ds).toStdString(), unfinishedChangeText(hot, folder.file("store/hot/Dati.cds")).toStdString());
    }
    EXPECT_TRUE(QFileInfo::exists(folder.file("store/hot/Dati.cds-journal"))) << "the journal is left for its writer";

    // A journal beside the link's own name belongs to no database: the file
    // it leads to is read as it is.
    link(original, folder.file("plain/Dati.cds"));
    QFile stray(folder.file("plain/Dati.cds-journal"));
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.write(QByteArray(512, 'j'));
    stray.close();
    EXPECT_EQ(portAria(folder.file("plain/Dati.cds")), committed);
}

namespace {

// What opening file gives in a child process that cannot write in the
// catalogue's folder: another account when the test runs as root (who
// writes anywhere), else the test's own account.
QString openErrorAsAnotherAccount(const QString& file)
{
    // The child writes its result into a pipe. The parent reads until end of file, which comes
    // only once every write end is closed. That is why the parent closes its own copy first and
    // the child exits after writing. Under root the child switches group before user, since setgid
    // fails once root is given up. If that switch fails it reports a marker instead. _exit skips
    // exit handlers and static destructors in the forked copy.
    int out[2];
    if (::pipe(out) != 0)
        return QStringLiteral("(no pipe)");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(out[0]);
        QByteArray message = "(cannot become another account)";
        if (::geteuid() != 0 || (::setgid(65534) == 0 && ::setuid(65534) == 0)) {
            TDataset ds(fc::MacchineDef());
            ds.SetFileName(file);
            message = openError(ds).toUtf8();
            // On success the child also reports the PortAria values it read, joined by commas, so
            // the caller can check the log was applied.
            if (message == "(opened)")
                message += ' ' + QStringList(portAria(file).values()).join(',').toUtf8();
        }
        (void)!::write(out[1], message.constData(), size_t(message.size()));
        ::_exit(0);
    }
    ::close(out[1]);
    QByteArray message;
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, n);
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return QString::fromUtf8(message);
}

} // namespace

// A write-ahead log can be read only beside its index of changes, which
// the first reader makes in the catalogue's folder. In a folder the user
// cannot write, where no reader made one, the file is whole and the
// message says why it cannot be read and what to do.
TEST(Dataset, ALogInAFolderTheUserCannotWriteIsToldWithWhatToDo)
{
    // The top folder is 0755 so another account can pass through it. The shared copy holds the log
    // but no index, and its files are made readable by all. The folder is then set to 0555, so no
    // one but root can write there. mine/Dati.cds is a relative link to the shared file.
    ScopedProgramFolder folder;
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
    const QString original = makeLargeCatalogue(folder.file("Dati.cds"));
    caughtChange(original, kCommittedToLog, "", folder.file("shared"));
    ASSERT_TRUE(QFileInfo::exists(folder.file("shared/Dati.cds-wal")));
    ASSERT_FALSE(QFileInfo::exists(folder.file("shared/Dati.cds-shm")));
    QDir().mkpath(folder.file("mine"));
    ASSERT_EQ(::symlink("../shared/Dati.cds", QFile::encodeName(folder.file("mine/Dati.cds")).constData()), 0);
    for (const char* file : {"shared/Dati.cds", "shared/Dati.cds-wal"})
        ASSERT_EQ(::chmod(QFile::encodeName(folder.file(file)).constData(), 0644), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder.file("shared")).constData(), 0555), 0);

    // The first probe tells whether a child can run as another account. If not, the folder is made
    // writable again before skipping, so the test folder can still be removed.
    if (openErrorAsAnotherAccount(folder.file("shared/Dati.cds")) == "(cannot become another account)") {
        ASSERT_EQ(::chmod(QFile::encodeName(folder.file("shared")).constData(), 0755), 0);
        GTEST_SKIP() << "run as root where no other account may be taken (uid 65534), which a folder "
                        "the user cannot write needs";
    }
    for (const QString& file : {folder.file("shared/Dati.cds"), folder.file("mine/Dati.cds")}) {
        SCOPED_TRACE(file.toStdString());
        // The message names the file as given, the log beside the file the link leads to, and the
        // folder that has to be writable.
        EXPECT_EQ(openErrorAsAnotherAccount(file).toStdString(),
                  QStringLiteral("Catalogue file \"%1\": the file is whole, but its log of recent changes \"%2-wal\" "
                                 "cannot be read from a folder you cannot write: open the catalogue once from an "
                                 "account that can write in \"%3\", or copy that folder to one you can write and "
                                 "open the copy")
                      .arg(file, folder.file("shared/Dati.cds"), folder.file("shared"))
                      .toStdString());
    }
    // Only the file and its log remain: the refused reader created no index there.
    EXPECT_EQ(QDir(folder.file("shared")).entryList(QDir::Files), QStringList({"Dati.cds", "Dati.cds-wal"}));

    // Once an account that may write there has opened it, the log is read
    // by everyone.
    ASSERT_EQ(::chmod(QFile::encodeName(folder.file("shared")).constData(), 0755), 0);
    // Only as root does the child truly run under another account. The parent opens the file once
    // while the folder is writable, which per the test's comment makes the index. The folder is
    // then made unwritable again, and the other account reads 777 through the link.
    if (::geteuid() == 0) {
        EXPECT_EQ(portAria(folder.file("shared/Dati.cds")), QSet<QString>{"777"});
        ASSERT_EQ(::chmod(QFile::encodeName(folder.file("shared")).constData(), 0555), 0);
        EXPECT_EQ(openErrorAsAnotherAccount(folder.file("mine/Dati.cds")).toStdString(), "(opened) 777");
        ASSERT_EQ(::chmod(QFile::encodeName(folder.file("shared")).constData(), 0755), 0);
    }
}
