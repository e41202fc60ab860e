/*
 * Reads one table of an SQLite catalogue file, read-only, into a TDataset that holds it wholly in
 * memory, column by column, and serves it through a cursor over an optional filter. load() checks
 * the file, opens it through Db, matches the table's columns by position to the TDatasetDef's
 * fields, reads every record with its values checked, sorts the records by the definition's index
 * fields and then shrinks each column's storage. It builds all of this in locals, so a failure
 * leaves the dataset empty and inactive. The texts of every column share one list, texts_, whose
 * entry 0 is null, and text columns hold indexes into it. SetFilter() and SetFiltered() rebuild
 * view_, the rows in index order that pass, which First(), Next() and the TField readers then
 * walk; every failure throws, EFileError naming the file and, for a bad value, the record and
 * field.
 */
#include "Dataset.h"

#include <QDir>
#include <QHash>
#include <QFileInfo>
#include <QUrl>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <sqlite3.h>

#include "AtomicFile.h"
#include "Numbers.h"

namespace {

// load() matches columns by position, so this order is the order the table's columns must have: 21
// named fields, then QA1 to PSA8, then n, m and p, 40 in all.
TDatasetDef makeMacchineDef()
{
    using T = TFieldType;
    TDatasetDef d;
    d.TableName = QStringLiteral("cdsMacchine");
    d.Fields = {
        {"Tipo", T::String, 24},         {"Descr", T::String, 36},
        {"Impianto", T::String, 24},     {"Modello", T::String, 24},
        {"AssElettr", T::Integer},       {"CorrAss", T::Float},
        {"PortAcquaRisc", T::Integer},   {"PDCNomRisc", T::Float},
        {"PortAcquaRaffr", T::Integer},  {"PDCNomRaffr", T::Float},
        {"Velocita", T::String, 10},     {"PortAria", T::Integer},
        {"PressStat", T::Integer},       {"CoeffResaTerm", T::Float},
        {"CoeffResaFrigTot", T::Float},  {"CoeffResaFrigSens", T::Float},
        {"LivSondBA", T::Float},         {"LivSonNC", T::Float},
        {"LivSonNR", T::Float},          {"Posizione", T::Integer},
        {"Calcolo", T::String, 3},
    };
    // The two kinds alternate: QA1, PSA1, QA2, PSA2 and so on up to PSA8.
    for (int j = 1; j <= 8; ++j) {
        d.Fields.push_back({QStringLiteral("QA%1").arg(j), T::Integer});
        d.Fields.push_back({QStringLiteral("PSA%1").arg(j), T::Float});
    }
    d.Fields.push_back({"n", T::Float});
    d.Fields.push_back({"m", T::Float});
    d.Fields.push_back({"p", T::Float});
    // Records are sorted by Posizione and, where that ties, by Velocita; records that tie on both
    // keep their read order.
    d.IndexFields = {QStringLiteral("Posizione"), QStringLiteral("Velocita")};
    return d;
}

// Nine fields and no index fields, so load() leaves these records in read order.
TDatasetDef makeVersioniDef()
{
    using T = TFieldType;
    TDatasetDef d;
    d.TableName = QStringLiteral("cdsVersioni");
    d.Fields = {
        {"Modello", T::String, 24},           {"CodiceVersione", T::String, 10},
        {"DescrizioneVersione", T::String, 100}, {"FattorePressione", T::Integer},
        {"Lunghezza", T::Integer},            {"Larghezza", T::Integer},
        {"Spessore", T::Integer},             {"Peso", T::Float},
        {"PrezzoListino", T::Float},
    };
    return d;
}

// Posizione followed by 19 floating-point fields, 20 in all, sorted by Posizione alone.
TDatasetDef makeParamDef()
{
    using T = TFieldType;
    TDatasetDef d;
    d.TableName = QStringLiteral("CDSParam");
    d.Fields.push_back({"Posizione", T::Integer});
    // The columns the corrections use, then those that enter no calculation.
    for (const char* name : {"PotTermGlic", "PortMiscela", "PDCMiscela", "PotTermAlt", "PotFrigTotAlt",
                             "PotFrigSensAlt", "CoeffPDC", "PortataAria", "PotTermica", "PotFrigTot",
                             "PotFrigSens", "PercGlicole", "PotFrigTotGlic", "PotFrigSensGlic", "Altitudine",
                             "Pressione", "PressionePortata", "PortataPrevalenza", "TMediaAcqua"})
        d.Fields.push_back({QString::fromLatin1(name), T::Float});
    d.IndexFields = {QStringLiteral("Posizione")};
    return d;
}

// The word for a field's kind used in the column-type and binary-data messages.
QString typeName(TFieldType t)
{
    switch (t) {
    case TFieldType::String: return QStringLiteral("text");
    case TFieldType::Integer: return QStringLiteral("integer");
    case TFieldType::Float: return QStringLiteral("floating-point");
    }
    return {};
}

// The column kind an SQLite declared type gives (its affinity rules).
bool declaredTypeFits(const QString& declared, TFieldType t)
{
    // Tested in SQLite's order, INT before the text words and both before the real ones:
    // "VARCHAR(24)" is text, but "FLOATING POINT" holds INT, counts as integer and is refused for
    // a Float field. A type naming none of these, such as "NUMERIC" or an empty one, fits no
    // field.
    const QString d = declared.toUpper();
    const bool isInt = d.contains("INT");
    const bool isText = !isInt && (d.contains("CHAR") || d.contains("CLOB") || d.contains("TEXT"));
    const bool isReal = !isInt && !isText && (d.contains("REAL") || d.contains("FLOA") || d.contains("DOUB"));
    switch (t) {
    case TFieldType::String: return isText;
    case TFieldType::Integer: return isInt;
    case TFieldType::Float: return isReal;
    }
    return false;
}

// Doubles each quote inside, so a name a"b becomes "a""b" and cannot close the identifier early in
// the SQL built from it.
QString quoted(const QString& identifier)
{
    QString q = identifier;
    q.replace('"', "\"\"");
    return '"' + q + '"';
}

QString catalogueError(const QString& file, const QString& what)
{
    return QStringLiteral("Catalogue file \"%1\": %2").arg(QDir::toNativeSeparators(file), what);
}

// load() passes records counted from 1 in the order the table is read.
QString recordError(int record, const QString& field, const QString& what)
{
    return QStringLiteral("record %1, field \"%2\": %3").arg(record).arg(field, what);
}

// Whether a file (of any kind, a link too) lies at path + suffix.
bool beside(const QString& path, const char* suffix)
{
    // lstat, not stat: a dangling link at that name still counts as being there.
    struct stat st {};
    return ::lstat(QFile::encodeName(path + QLatin1String(suffix)).constData(), &st) == 0;
}

// Holds one read-only connection, closed on destruction; its fail methods throw instead of
// returning, so callers go on only after success.
class Db {
public:
    explicit Db(const QString& file) : file_(file) {}
    ~Db()
    {
        if (db_)
            sqlite3_close(db_);
    }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    [[noreturn]] void fail(const QString& what) const
    {
        throw EFileError(catalogueError(file_, what));
    }
    [[noreturn]] void failSqlite(int rc) const
    {
        // This extended code can only match here, before rc is masked below; it reports a journal
        // of an unfinished change that a read-only connection may not roll back.
        if (rc == SQLITE_READONLY_ROLLBACK)
            fail(QStringLiteral("the file is in the middle of a change: \"%1\" beside it holds a change that was "
                                "not finished, which only a program that writes the catalogue may undo")
                     .arg(QDir::toNativeSeparators(real_ + QStringLiteral("-journal"))));
        // Every busy variant counts, whatever its extended part; the mask below then brings the
        // other codes to their primary one, so any corruption variant reads as damage.
        if (rc == SQLITE_BUSY || (rc & 0xff) == SQLITE_BUSY)
            fail(QStringLiteral("the file is in the middle of a change by another program; try again once it is done"));
        rc &= 0xff;
        if (rc == SQLITE_NOTADB)
            fail(QStringLiteral("the file is not a catalogue database"));
        if (rc == SQLITE_CORRUPT)
            fail(QStringLiteral("the file is damaged"));
        // A log is read through the index of its changes ("-shm") that the
        // first reader makes beside it; where none was made and none can be,
        // the engine tells only that it cannot open the file.
        if (rc == SQLITE_CANTOPEN && beside(real_, "-wal") && !beside(real_, "-shm")) {
            // The folder is tested only in this case; when this account can write there, the
            // engine's own message below is given instead.
            const QString folder = QFileInfo(real_).absolutePath();
            if (::access(QFile::encodeName(folder).constData(), W_OK) != 0)
                fail(QStringLiteral("the file is whole, but its log of recent changes \"%1\" cannot be read from a "
                                    "folder you cannot write: open the catalogue once from an account that can "
                                    "write in \"%2\", or copy that folder to one you can write and open the copy")
                         .arg(QDir::toNativeSeparators(real_ + QStringLiteral("-wal")),
                              QDir::toNativeSeparators(folder)));
        }
        // A failed open may leave db_ unset, and the text then comes from the code alone.
        fail(QStringLiteral("cannot be read (%1)")
                 .arg(QString::fromUtf8(db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc))));
    }

    void open()
    {
        // The engine names a database's journal and log after the file its
        // path leads to, through every link: they are looked for there, and
        // that file is the one opened, whatever the link leads to later.
        const QFileInfo info(file_);
        // canonicalFilePath() is empty when the path leads to nothing; the absolute path is then
        // used for the journal and log names and messages.
        real_ = info.canonicalFilePath();
        if (real_.isEmpty())
            real_ = info.absoluteFilePath();
        // immutable: no locks, no journal, nothing written to the file. A
        // journal or a write-ahead log beside the file holds a change that
        // is part of it: the file is then read as any reader gets it, the
        // committed content, or refused while a change is unfinished.
        const bool changing = beside(real_, "-journal") || beside(real_, "-wal");
        // mode=ro still takes locks and reads a journal's or log's committed state; immutable=1
        // skips locks and journals, which is right only while nothing changes the file.
        const QByteArray uri = QUrl::fromLocalFile(real_).toEncoded() + (changing ? "?mode=ro" : "?immutable=1");
        const int rc = sqlite3_open_v2(uri.constData(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        if (rc != SQLITE_OK)
            failSqlite(rc);
        // Codes after the open keep their extended part, which failSqlite() needs for the rollback
        // case.
        sqlite3_extended_result_codes(db_, 1);
        // A writer's commit holds the file for a moment.
        sqlite3_busy_timeout(db_, 5000);
        // The file is data, not code: no triggers or views from it run.
        sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    }

    // A half-made statement is finalized before the throw, so a failed prepare leaves nothing
    // open; on success the caller owns the statement, here always through Stmt.
    sqlite3_stmt* prepare(const QString& sql) const
    {
        sqlite3_stmt* st = nullptr;
        const QByteArray u = sql.toUtf8();
        const int rc = sqlite3_prepare_v2(db_, u.constData(), int(u.size()), &st, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(st);
            failSqlite(rc);
        }
        return st;
    }

    sqlite3* handle() const { return db_; }

private:
    QString file_;
    QString real_; // the file the name leads to
    sqlite3* db_ = nullptr;
};

// Finalizes the statement on every way out of its scope, the throws of Db::fail included.
struct Stmt {
    sqlite3_stmt* st;
    ~Stmt() { sqlite3_finalize(st); }
};

// The text is fetched before its byte count so the count matches the UTF-8 form; SQL NULL gives a
// null QString.
QString columnText(sqlite3_stmt* st, int i)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(st, i)) : QString();
}

} // namespace

namespace fc {
const TDatasetDef& MacchineDef()
{
    // Built once, on first use, and shared by every dataset made from it.
    static const TDatasetDef d = makeMacchineDef();
    return d;
}
const TDatasetDef& VersioniDef()
{
    static const TDatasetDef d = makeVersioniDef();
    return d;
}
const TDatasetDef& ParamDef()
{
    static const TDatasetDef d = makeParamDef();
    return d;
}
} // namespace fc

TDataset::TDataset(TDatasetDef def) : def_(std::move(def)) {}

void TDataset::SetActive(bool active)
{
    // Activating an active dataset does not reload it: to read the file again it must be
    // deactivated first.
    if (active == active_)
        return;
    // Everything of the last load goes first, so a load that throws below leaves the dataset
    // inactive and empty.
    columns_.clear();
    texts_.clear();
    rowCount_ = 0;
    recordNumbers_.clear();
    view_.clear();
    textIndexes_.clear();
    cursor_ = 0;
    active_ = false;
    loadSerial_ = 0;
    if (active) {
        // load() fills columns_ only at its end; prepareFilter() must follow the setting of
        // active_, as it does nothing while inactive.
        load();
        // A process-wide counter: each successful activation gets a number no earlier one had, and
        // 0 marks an inactive dataset.
        static std::atomic<std::uint64_t> serials{0};
        loadSerial_ = ++serials;
        active_ = true;
        prepareFilter();
        rebuildView();
    }
}

void TDataset::load()
{
    const QString& file = fileName_;
    // Made before the checks so that each of them fails through Db::fail, with the file's name in
    // the message.
    Db db(file);
    if (file.isEmpty())
        throw EFileError(QStringLiteral("Catalogue file: no file name given"));
    const QFileInfo info(file);
    // QFileInfo follows links, so a dangling link reports that the file does not exist.
    if (!info.exists())
        db.fail(QStringLiteral("the file does not exist"));
    if (!info.isFile())
        db.fail(fc::NotARegularFileText());
    if (!info.isReadable())
        db.fail(QStringLiteral("the file cannot be read"));
    db.open();

    // The table, looked up by name (SQLite compares names ignoring case).
    {
        // The name is bound as a parameter, so it needs no quoting here.
        Stmt q{db.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?1 "
                                         "COLLATE NOCASE"))};
        const QByteArray name = def_.TableName.toUtf8();
        sqlite3_bind_text(q.st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(q.st);
        if (rc == SQLITE_DONE)
            db.fail(QStringLiteral("the table \"%1\" is missing").arg(def_.TableName));
        if (rc != SQLITE_ROW)
            db.failSqlite(rc);
    }

    // Columns by position: each with its name and a declared type that
    // stores the field's kind. Columns after the last field are ignored.
    {
        // table_info gives one row per column in declared order; its fields 1 and 2 are the
        // column's name and declared type.
        Stmt q{db.prepare(QStringLiteral("PRAGMA table_info(%1)").arg(quoted(def_.TableName)))};
        int pos = 0;
        int rc;
        // The position test comes after the step, so once every field is matched one more row may
        // have been fetched and is dropped; rc is then SQLITE_ROW, which the check below accepts.
        while ((rc = sqlite3_step(q.st)) == SQLITE_ROW && pos < FieldCount()) {
            const TFieldDef& f = def_.Fields[size_t(pos)];
            const QString name = columnText(q.st, 1);
            const QString type = columnText(q.st, 2);
            if (name.compare(f.Name, Qt::CaseInsensitive) != 0)
                db.fail(QStringLiteral("column %1 of table \"%2\" is \"%3\", expected \"%4\"")
                            .arg(pos)
                            .arg(def_.TableName, name, f.Name));
            if (!declaredTypeFits(type, f.Type))
                db.fail(QStringLiteral("column %1 \"%2\" of table \"%3\" has type \"%4\", expected %5")
                            .arg(pos)
                            .arg(f.Name, def_.TableName, type, typeName(f.Type)));
            ++pos;
        }
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            db.failSqlite(rc);
        // A table with fewer columns than fields is refused, naming the first absent one.
        if (pos < FieldCount())
            db.fail(QStringLiteral("column %1 \"%2\" of table \"%3\" is missing")
                        .arg(pos)
                        .arg(def_.Fields[size_t(pos)].Name, def_.TableName));
    }

    QStringList cols;
    for (const TFieldDef& f : def_.Fields)
        cols << quoted(f.Name);
    Stmt q{db.prepare(QStringLiteral("SELECT %1 FROM %2").arg(cols.join(','), quoted(def_.TableName)))};
    // The record count first, so that every column is allocated once at
    // its size: a large catalogue then never holds two copies of a column.
    size_t expected = 0;
    {
        // Only a hint for the reservations: if the count fails, the vectors start empty and grow
        // as records come.
        Stmt c{db.prepare(QStringLiteral("SELECT count(*) FROM %1").arg(quoted(def_.TableName)))};
        if (sqlite3_step(c.st) == SQLITE_ROW)
            expected = size_t(std::max<sqlite3_int64>(0, sqlite3_column_int64(c.st, 0)));
    }
    // Read in file order; equal texts share one entry of texts_.
    std::vector<Column> cols_(static_cast<size_t>(FieldCount()));
    // Text columns keep only indexes into texts; number columns keep a value and a null flag per
    // record.
    for (int i = 0; i < FieldCount(); ++i) {
        Column& col = cols_[size_t(i)];
        switch (def_.Fields[size_t(i)].Type) {
        case TFieldType::String: col.texts.reserve(expected); break;
        case TFieldType::Integer: col.ints.reserve(expected); col.nulls.reserve(expected); break;
        case TFieldType::Float: col.floats.reserve(expected); col.nulls.reserve(expected); break;
        }
    }
    // Entry 0 is kept for null and is never put in textIndex, so no stored text maps to it.
    std::vector<QString> texts{QString()};
    QHash<QString, std::uint32_t> textIndex;
    int rc;
    int rowNo = 0;
    while ((rc = sqlite3_step(q.st)) == SQLITE_ROW) {
        // Counts from 1 in read order; bad values are reported with this number.
        ++rowNo;
        for (int i = 0; i < FieldCount(); ++i) {
            const TFieldDef& f = def_.Fields[size_t(i)];
            Column& col = cols_[size_t(i)];
            const int kind = sqlite3_column_type(q.st, i);
            if (kind == SQLITE_NULL) {
                switch (f.Type) {
                case TFieldType::String: col.texts.push_back(0); break;
                case TFieldType::Integer: col.ints.push_back(0); col.nulls.push_back(true); break;
                case TFieldType::Float: col.floats.push_back(0); col.nulls.push_back(true); break;
                }
                continue;
            }
            auto bad = [&](const QString& what) {
                db.fail(recordError(rowNo, f.Name, what));
            };
            // Binary data is refused for every kind of field.
            if (kind == SQLITE_BLOB)
                bad(QStringLiteral("binary data, expected %1").arg(typeName(f.Type)));
            switch (f.Type) {
            case TFieldType::String: {
                QString text = columnText(q.st, i);
                if (text.size() > MaxTextLength)
                    bad(QStringLiteral("a text of %1 characters, more than the %2 a text may hold")
                            .arg(text.size())
                            .arg(MaxTextLength));
                auto it = textIndex.constFind(text);
                if (it == textIndex.constEnd()) {
                    it = textIndex.insert(text, std::uint32_t(texts.size()));
                    texts.push_back(std::move(text));
                }
                col.texts.push_back(it.value());
                break;
            }
            case TFieldType::Integer: {
                qint64 v = 0;
                // An integer field takes an integer or a whole real within int range: 3.0 becomes
                // 3, while 3.5 and the text "3" are refused.
                if (kind == SQLITE_INTEGER) {
                    v = sqlite3_column_int64(q.st, i);
                } else {
                    const double d = sqlite3_column_double(q.st, i);
                    if (kind != SQLITE_FLOAT || d != std::trunc(d) || std::abs(d) > 2147483647.0)
                        bad(QStringLiteral("'%1' is not a valid integer value").arg(columnText(q.st, i)));
                    v = qint64(d);
                }
                // Stored integers are 64-bit and must fit int: 2147483648 is refused.
                if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
                    bad(QStringLiteral("'%1' is not a valid integer value").arg(v));
                col.ints.push_back(std::int32_t(v));
                col.nulls.push_back(false);
                break;
            }
            case TFieldType::Float: {
                double d = 0;
                // A text is accepted when it parses after trimming: " 2.5 " gives 2.5, while "2,5"
                // is refused.
                if (kind == SQLITE_INTEGER || kind == SQLITE_FLOAT) {
                    d = sqlite3_column_double(q.st, i);
                } else {
                    bool ok = false;
                    d = columnText(q.st, i).trimmed().toDouble(&ok);
                    if (!ok)
                        bad(QStringLiteral("'%1' is not a valid floating point value").arg(columnText(q.st, i)));
                }
                // Infinite and NaN values are refused, whichever way they were stored.
                if (!std::isfinite(d))
                    bad(QStringLiteral("the value is not a finite number"));
                col.floats.push_back(d);
                col.nulls.push_back(false);
                break;
            }
            }
        }
    }
    if (rc != SQLITE_DONE)
        db.failSqlite(rc);
    // The lookup is done with; the texts themselves stay in texts.
    textIndex.clear();

    // The index: a stable sort on its fields, null first, numbers by value,
    // texts by code unit. Texts are ranked once, so that records compare
    // as integers.
    const int n = rowNo;
    // order[j] becomes the read position of the record that takes place j; it starts as the
    // identity, which stays when there are no index fields.
    std::vector<int> order(static_cast<size_t>(n));
    for (int r = 0; r < n; ++r)
        order[size_t(r)] = r;
    if (!def_.IndexFields.isEmpty()) {
        std::vector<std::uint32_t> byText(texts.size());
        for (size_t t = 0; t < byText.size(); ++t)
            byText[t] = std::uint32_t(t);
        // The null text (index 0) stays first: it sorts before every text.
        std::sort(byText.begin() + 1, byText.end(),
                  [&](std::uint32_t a, std::uint32_t b) { return texts[a].compare(texts[b]) < 0; });
        // rank[t] is text t's place in sorted order: texts null, "b", "A", "a" give byText 0, 2,
        // 3, 1 and so rank 0, 3, 1, 2, since "A" sorts before "a" by code unit.
        std::vector<std::uint32_t> rank(texts.size());
        for (size_t k = 0; k < byText.size(); ++k)
            rank[byText[k]] = std::uint32_t(k);
        std::vector<int> keys;
        for (const QString& k : def_.IndexFields)
            keys.push_back(FieldIndex(k));
        // Stable, so records equal on every key keep their read order.
        std::stable_sort(order.begin(), order.end(), [&](int ra, int rb) {
            for (int k : keys) {
                const Column& c = cols_[size_t(k)];
                int cmp = 0;
                switch (def_.Fields[size_t(k)].Type) {
                case TFieldType::String: {
                    const std::uint32_t x = rank[c.texts[size_t(ra)]], y = rank[c.texts[size_t(rb)]];
                    cmp = x < y ? -1 : (x > y ? 1 : 0);
                    break;
                }
                case TFieldType::Integer:
                case TFieldType::Float: {
                    const bool na = c.null(size_t(ra)), nb = c.null(size_t(rb));
                    if (na || nb) {
                        // Null sorts first: a null against a value gives -1, and two nulls tie,
                        // leaving it to the next key.
                        cmp = int(!na) - int(!nb);
                        break;
                    }
                    const bool isInt = def_.Fields[size_t(k)].Type == TFieldType::Integer;
                    const double x = isInt ? c.integer(size_t(ra)) : c.real(size_t(ra));
                    const double y = isInt ? c.integer(size_t(rb)) : c.real(size_t(rb));
                    cmp = x < y ? -1 : (x > y ? 1 : 0);
                    break;
                }
                }
                if (cmp != 0)
                    return cmp < 0;
            }
            return false;
        });
    }
    // Each column put into index order where it stands, cycle by cycle of
    // the permutation, so that no second copy of it is ever made.
    std::vector<bool> placed(static_cast<size_t>(n));
    // Applies order to one vector in place, so that v[j] ends holding what v[order[j]] held. With
    // order 2, 0, 1 the cycle from 0 moves v[2] to 0, v[1] to 2 and the saved v[0] to 1, giving
    // v2, v0, v1; each element moves once.
    const auto permute = [&](auto& v) {
        // Vectors a column does not use, such as the flags of a text column, are empty and
        // skipped.
        if (v.empty())
            return;
        placed.assign(size_t(n), false);
        for (int start = 0; start < n; ++start) {
            if (placed[size_t(start)])
                continue;
            // The element's own type: for vector<bool>, auto would be a
            // reference into the vector that the moves below overwrite.
            const typename std::remove_cvref_t<decltype(v)>::value_type first = v[size_t(start)];
            int j = start;
            for (;;) {
                placed[size_t(j)] = true;
                const int k = order[size_t(j)];
                if (k == start) {
                    v[size_t(j)] = first;
                    break;
                }
                v[size_t(j)] = v[size_t(k)];
                j = k;
            }
        }
    };
    // All four vectors take the same permutation, so a record's value and its null flag stay at
    // the same place.
    for (Column& c : cols_) {
        permute(c.floats);
        permute(c.ints);
        permute(c.texts);
        permute(c.nulls);
    }
    // Only after sorting: the comparisons above read the columns as loaded.
    for (int i = 0; i < FieldCount(); ++i)
        cols_[size_t(i)].compact(def_.Fields[size_t(i)].Type);
    columns_ = std::move(cols_);
    texts.shrink_to_fit();
    texts_ = std::move(texts);
    rowCount_ = n;
    recordNumbers_.clear();
    recordNumbers_.reserve(size_t(n));
    // Maps a sorted place back to the record's number in read order, the number load's messages
    // use: order 2, 0, 1 gives 3, 1, 2.
    for (int r : order)
        recordNumbers_.push_back(r + 1);
}

// Shrinks a loaded, sorted column; loading and sorting read and push ints, floats and nulls, so
// this runs after both.
void TDataset::Column::compact(TFieldType type)
{
    // A column with no null drops its flags, so an empty nulls means no null, as HasNull() reads
    // it.
    if (std::find(nulls.begin(), nulls.end(), true) == nulls.end())
        std::vector<bool>().swap(nulls);
    // Integers that all fit 16 bits move to shorts; an empty column moves as well.
    const auto narrow = [this] {
        if (std::all_of(ints.begin(), ints.end(), [](std::int32_t v) {
                return v >= std::numeric_limits<std::int16_t>::min() && v <= std::numeric_limits<std::int16_t>::max();
            })) {
            shorts.assign(ints.begin(), ints.end());
            std::vector<std::int32_t>().swap(ints);
        }
    };
    if (type == TFieldType::Integer) {
        narrow();
        return;
    }
    if (type != TFieldType::Float || floats.empty())
        return;
    // The fewest decimals that give every value back exactly, the way real()
    // reads it: the integer over the power of ten, compared bit for bit.
    for (double p : {1.0, 10.0, 100.0, 1000.0, 10000.0}) {
        // For 2.5: p = 1 gives 3, not 2.5; p = 10 gives 25 and 25 / 10 is 2.5 bit for bit, so the
        // column becomes 25 with scale 10. A -0.0 never comes back bit for bit, so a column
        // holding one stays in doubles, as does one needing more than four decimals.
        const bool exact = std::all_of(floats.begin(), floats.end(), [p](double d) {
            const double x = d * p;
            // Also false for values too large for int at this power, which keeps such a column in
            // doubles.
            if (!(std::fabs(x) < 2147483647.0))
                return false;
            const double back = double(std::int32_t(std::llround(x))) / p;
            return std::memcmp(&back, &d, sizeof d) == 0;
        });
        if (!exact)
            continue;
        ints.reserve(floats.size());
        for (double d : floats)
            ints.push_back(std::int32_t(std::llround(d * p)));
        std::vector<double>().swap(floats);
        scale = p;
        narrow();
        return;
    }
}

// Compares names ignoring case and takes the first match; -1 when none matches.
int TDataset::FieldIndex(const QString& name) const
{
    for (int i = 0; i < FieldCount(); ++i)
        if (def_.Fields[size_t(i)].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TDataset::SetFilter(const TFilter& filter)
{
    // Every term is resolved before anything changes, so an unknown field throws and leaves the
    // old filter in place.
    std::vector<int> fields;
    for (const TFilterTerm& t : filter) {
        const int i = FieldIndex(t.Field);
        if (i < 0)
            throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(t.Field));
        fields.push_back(i);
    }
    filter_ = filter;
    filterFields_ = std::move(fields);
    // Works while inactive too: the text tables stay empty until the next activation fills them.
    prepareFilter();
    rebuildView();
}

// Built on a field's first use and kept until SetActive() clears textIndexes_: each distinct text
// of the field, in the order of its first record, with its records in rising order, which is index
// order. Its callers pass text fields only.
const TDataset::TextIndex& TDataset::textIndex(int field)
{
    if (textIndexes_.size() != def_.Fields.size())
        textIndexes_.resize(def_.Fields.size());
    std::unique_ptr<TextIndex>& index = textIndexes_[size_t(field)];
    if (!index) {
        index = std::make_unique<TextIndex>();
        // slot maps a text's index to its entry, -1 until the text is first seen.
        std::vector<int> slot(texts_.size(), -1);
        const std::vector<std::uint32_t>& column = columns_[size_t(field)].texts;
        for (int r = 0; r < rowCount_; ++r) {
            const std::uint32_t text = column[size_t(r)];
            if (slot[text] < 0) {
                slot[text] = int(index->texts.size());
                index->texts.push_back(text);
                index->rows.emplace_back();
            }
            index->rows[size_t(slot[text])].push_back(r);
        }
        // Kept for the dataset's life: no room left over from the growth.
        for (std::vector<int>& rows : index->rows)
            rows.shrink_to_fit();
    }
    return *index;
}

void TDataset::prepareFilter()
{
    // A text term is decided once per distinct text of its field, not once
    // per record.
    filterTexts_.assign(filter_.size(), {});
    if (!active_)
        return;
    for (size_t t = 0; t < filter_.size(); ++t) {
        const int field = filterFields_[t];
        if (def_.Fields[size_t(field)].Type != TFieldType::String)
            continue;
        std::vector<bool>& pass = filterTexts_[t];
        pass.assign(texts_.size(), false);
        // Only texts that occur in the field are decided; the rest stay false and are never looked
        // up for this field.
        for (std::uint32_t k : textIndex(field).texts)
            pass[k] = texts_[k].compare(filter_[t].Value, Qt::CaseInsensitive) == 0;
    }
}

void TDataset::SetFiltered(bool filtered)
{
    // The view always follows the filter and the flag: setting the flag it
    // already has gives the same view, only back on its first record.
    if (filtered == filtered_) {
        cursor_ = 0;
        return;
    }
    filtered_ = filtered;
    rebuildView();
}

// The value as the filter compares it: null gives an empty string, numbers go through
// QString::number or fc::FloatToStr.
QString TDataset::filterText(int row, int index) const
{
    if (isNull(row, index))
        return {};
    const Column& c = columns_[size_t(index)];
    switch (def_.Fields[size_t(index)].Type) {
    case TFieldType::String: return texts_[c.texts[size_t(row)]];
    case TFieldType::Integer: return QString::number(c.integer(size_t(row)));
    case TFieldType::Float: return fc::FloatToStr(c.real(size_t(row)));
    }
    return {};
}

// Every term must match; a text term is one table lookup, a number term a case-insensitive
// comparison of formatted text.
bool TDataset::passes(int row) const
{
    for (size_t t = 0; t < filter_.size(); ++t) {
        const int i = filterFields_[t];
        if (!filterTexts_[t].empty()) {
            if (!filterTexts_[t][columns_[size_t(i)].texts[size_t(row)]])
                return false;
            continue;
        }
        // Full Unicode case folding: "À" matches "à".
        if (filterText(row, i).compare(filter_[t].Value, Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

void TDataset::rebuildView()
{
    view_.clear();
    cursor_ = 0;
    // Filtering needs both the flag and at least one term.
    const bool useFilter = filtered_ && !filter_.empty();
    if (!useFilter) {
        view_.resize(size_t(rowCount_));
        for (int r = 0; r < rowCount_; ++r)
            view_[size_t(r)] = r;
        return;
    }
    // The records a text term can pass, from its field's index: those of
    // the term with the fewest, in index order, each then tested whole.
    // Without a text term every record is tested.
    const std::vector<int>* only = nullptr;
    std::vector<int> merged;
    // fewest starts above any count, so the first text term is always taken, even with no records;
    // a tie keeps the earlier term.
    size_t fewest = size_t(rowCount_) + 1;
    for (size_t t = 0; t < filter_.size(); ++t) {
        if (filterTexts_[t].empty())
            continue;
        const TextIndex& index = textIndex(filterFields_[t]);
        std::vector<const std::vector<int>*> lists;
        size_t n = 0;
        for (size_t k = 0; k < index.texts.size(); ++k)
            if (filterTexts_[t][index.texts[k]]) {
                lists.push_back(&index.rows[k]);
                n += index.rows[k].size();
            }
        if (n >= fewest)
            continue;
        fewest = n;
        // A single list is used where it lies in the cached index, without a copy.
        if (lists.size() == 1) {
            only = lists.front();
            continue;
        }
        // One term's lists are disjoint, as each record has one text in the field, so merged has
        // no repeats and after sorting is in index order. A term passing no text leaves merged
        // empty, and the view is then empty without a scan.
        merged.clear();
        for (const std::vector<int>* l : lists)
            merged.insert(merged.end(), l->begin(), l->end());
        std::sort(merged.begin(), merged.end());
        only = &merged;
    }
    // With terms passing 300 and 12 records, only those 12 are tested, each against every term.
    if (only) {
        for (int r : *only)
            if (passes(r))
                view_.push_back(r);
    } else {
        for (int r = 0; r < rowCount_; ++r)
            if (passes(r))
                view_.push_back(r);
    }
    view_.shrink_to_fit();
}

void TDataset::First() { cursor_ = 0; }

// Stops one past the last record, where Eof() is true.
void TDataset::Next()
{
    if (cursor_ < int(view_.size()))
        ++cursor_;
}

bool TDataset::Eof() const { return cursor_ >= int(view_.size()); }

// Past the end it stays on the last record, so fields read after Eof() give that record's values;
// -1 only for an empty view.
int TDataset::currentRow() const
{
    if (view_.empty())
        return -1;
    return view_[size_t(std::min(cursor_, int(view_.size()) - 1))];
}

bool TDataset::isNull(int row, int index) const
{
    // With no current record every field reads as null.
    if (row < 0)
        return true;
    const Column& c = columns_[size_t(index)];
    if (def_.Fields[size_t(index)].Type == TFieldType::String)
        return c.texts[size_t(row)] == 0;
    return c.null(size_t(row));
}

// Names the current record's number in read order, not its place in the view.
void TDataset::RaiseFieldError(int index, const QString& what) const
{
    throw EFileError(catalogueError(fileName_, recordError(RecordNumber(), Fields(index).FieldName(), what)));
}

void TDataset::RaiseFieldErrorAt(int row, int index, const QString& what) const
{
    throw EFileError(catalogueError(fileName_, recordError(RecordNumberAt(row), Fields(index).FieldName(), what)));
}

// Relies on compact() having emptied the flags of every number column without a null.
bool TDataset::HasNull(int index) const
{
    const Column& c = columns_[size_t(index)];
    if (def_.Fields[size_t(index)].Type == TFieldType::String)
        return std::find(c.texts.begin(), c.texts.end(), 0u) != c.texts.end();
    return !c.nulls.empty();
}

void TDataset::RaiseError(const QString& what) const { throw EFileError(catalogueError(fileName_, what)); }

// Clamped like currentRow(); 0 when the view is empty.
int TDataset::RecordNumber() const
{
    if (view_.empty())
        return 0;
    return recordNumbers_[size_t(view_[size_t(std::min(cursor_, int(view_.size()) - 1))])];
}

// An index outside the fields throws instead of reading past the definition.
TField TDataset::Fields(int index) const
{
    if (index < 0 || index >= FieldCount())
        throw EListError::IndexOutOfBounds(index);
    return TField(*this, index);
}

TField TDataset::FieldByName(const QString& name) const
{
    const int i = FieldIndex(name);
    if (i < 0)
        throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(name));
    return TField(*this, i);
}

QString TField::FieldName() const { return ds_.def_.Fields[size_t(index_)].Name; }

TFieldType TField::DataType() const { return ds_.def_.Fields[size_t(index_)].Type; }

bool TField::IsNull() const { return ds_.isNull(ds_.currentRow(), index_); }

QString TField::AsString() const
{
    // As the filter reads it: numbers in the general format, null "".
    const int row = ds_.currentRow();
    return row < 0 ? QString() : ds_.filterText(row, index_);
}

// A text field goes through fc::StrToInt, with null read as an empty string; number fields give 0
// for null.
int TField::AsInteger() const
{
    const int row = ds_.currentRow();
    const bool null = ds_.isNull(row, index_);
    const TDataset::Column* c = row < 0 ? nullptr : &ds_.columns_[size_t(index_)];
    switch (DataType()) {
    case TFieldType::String: return fc::StrToInt(null ? QString() : ds_.texts_[c->texts[size_t(row)]]);
    case TFieldType::Integer: return null ? 0 : c->integer(size_t(row));
    case TFieldType::Float: {
        if (null)
            return 0;
        const double v = c->real(size_t(row));
        const qint64 r = fc::Round(v);
        // A rounded real outside int range throws, naming the value as the filter prints it.
        if (r < std::numeric_limits<int>::min() || r > std::numeric_limits<int>::max())
            throw EConvertError::NotInteger(fc::FloatToStr(v));
        return int(r);
    }
    }
    return 0;
}

// Integers widen to double exactly; number fields give 0 for null.
double TField::AsFloat() const
{
    const int row = ds_.currentRow();
    const bool null = ds_.isNull(row, index_);
    const TDataset::Column* c = row < 0 ? nullptr : &ds_.columns_[size_t(index_)];
    switch (DataType()) {
    case TFieldType::String: return fc::StrToFloat(null ? QString() : ds_.texts_[c->texts[size_t(row)]]);
    case TFieldType::Integer: return null ? 0 : c->integer(size_t(row));
    case TFieldType::Float: return null ? 0 : c->real(size_t(row));
    }
    return 0;
}
