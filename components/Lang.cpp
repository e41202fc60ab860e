#include "Lang.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QProperty>
#include <memory>
#include <vector>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include "platform/AtomicFile.h"
#include "platform/Components.h"
#include "platform/Errors.h"
#include "platform/IniFile.h"
#include "platform/Numbers.h"
#include "platform/PublishedProperties.h"

namespace {

// Trim as the component always did: every control character and blank.
QString trimText(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 0x20)
        ++b;
    while (e > b && s[e - 1].unicode() <= 0x20)
        --e;
    return s.mid(b, e - b);
}

} // namespace

namespace {

// What tells that a file changed: size, times and identity.
struct FileStamp {
    bool exists = false;
    qint64 size = -1, modified = 0, changed = 0, inode = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

FileStamp stampOf(const QString& path)
{
    FileStamp s;
#ifdef Q_OS_UNIX
    struct stat st;
    const QByteArray native = QFile::encodeName(path);
    if (!native.isEmpty() && ::stat(native.constData(), &st) == 0 && S_ISREG(st.st_mode)) {
        s.exists = true;
        s.size = st.st_size;
        s.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        s.changed = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
        s.inode = qint64(st.st_ino);
    }
#else
    const QFileInfo info(path);
    if (info.isFile()) {
        s.exists = true;
        s.size = info.size();
        s.modified = info.lastModified().toMSecsSinceEpoch();
        s.changed = info.metadataChangeTime().toMSecsSinceEpoch();
    }
#endif
    return s;
}

// Why a language file as read cannot serve, or empty: it could not be read
// (the reader also refuses a text that is not single bytes or UTF-8), or it
// has none of a language file's sections.
QString problemOf(const fc::IniFile& ini)
{
    if (!ini.ReadProblem().isEmpty())
        return ini.ReadProblem();
    if (!ini.Exists())
        return {};
    auto refuse = [&](const QString& why) {
        return QStringLiteral("Cannot read \"%1\": %2").arg(QDir::toNativeSeparators(ini.FileName()), why);
    };
    if (!ini.SectionExists(QStringLiteral("Translations")) && !ini.SectionExists(QStringLiteral("Messages")) &&
        !ini.SectionExists(QStringLiteral("Charset")))
        return refuse(QStringLiteral("it is not a language file (no [Translations], [Messages] or [Charset] section)"));
    return {};
}

} // namespace

QString TLanguage::ProblemOf(const QString& fileName)
{
    return problemOf(fc::IniFile(fileName, fc::IniTextMode::LanguageFile));
}

// The components of each owner that a translation has looked into, listed
// once per translation instead of once per path segment and indexed by
// their folded names. Names are matched as they stand at each lookup: a
// rename (seen through the name's property notifier, which fires even
// while the component's signals are blocked) indexes that owner's names
// again; a component gone meanwhile is passed over.
struct TLanguage::ComponentLists {
    struct Owned {
        QPointer<QObject> owner;
        QList<QPointer<QObject>> components;
        // Key of a folded name -> its first component; next[i] is the next
        // component after i with the same key, or -1.
        QHash<size_t, qsizetype> first;
        std::vector<qsizetype> next;
        bool stale = true;
        std::vector<QPropertyNotifier> watches;
    };
    QHash<QObject*, std::shared_ptr<Owned>> lists;

    // A key of the name with every character case folded: names that
    // QString::compare(..., Qt::CaseInsensitive) finds equal have the same
    // key (a pair of surrogates is folded as the one character it is).
    // Other names may share a key; the compare decides.
    static size_t key(QStringView name)
    {
        size_t h = 14695981039346656037ULL;
        auto mix = [&h](char32_t c) { h = (h ^ c) * 1099511628211ULL; };
        const char16_t* in = name.utf16();
        const qsizetype n = name.size();
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t u = in[i];
            if (u < 0x80)
                mix((u >= u'A' && u <= u'Z') ? char32_t(u + (u'a' - u'A')) : char32_t(u));
            else if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(in[i + 1]))
                mix(QChar::toCaseFolded(QChar::surrogateToUcs4(u, in[++i])));
            else
                mix(QChar::toCaseFolded(char32_t(u)));
        }
        return h;
    }

    QObject* find(QObject* owner, const QString& name)
    {
        auto it = lists.find(owner);
        if (it == lists.end() || (*it)->owner != owner) {
            auto o = std::make_shared<Owned>();
            o->owner = owner;
            Owned* raw = o.get();
            const QList<QObject*> owned = fc::OwnedComponents(owner);
            o->components.reserve(owned.size());
            o->watches.reserve(size_t(owned.size()));
            for (QObject* c : owned) {
                o->components.append(c);
                o->watches.push_back(c->bindableObjectName().addNotifier([raw] { raw->stale = true; }));
            }
            it = lists.insert(owner, std::move(o));
        }
        Owned& o = **it;
        if (o.stale) {
            // Backwards, so that each key's chain runs in the owner's order.
            o.first.clear();
            o.next.assign(size_t(o.components.size()), -1);
            for (qsizetype i = o.components.size() - 1; i >= 0; --i)
                if (const QObject* c = o.components[i]) {
                    const size_t k = key(c->objectName());
                    o.next[size_t(i)] = o.first.value(k, -1);
                    o.first.insert(k, i);
                }
            o.stale = false;
        }
        for (qsizetype i = o.first.value(key(name), -1); i >= 0; i = o.next[size_t(i)]) {
            QObject* c = o.components[i];
            if (!c)
                continue;
            const QString n = c->objectName();
            if (n == name || (n.size() == name.size() && n.compare(name, Qt::CaseInsensitive) == 0))
                return c;
        }
        return nullptr;
    }
};

struct TLanguage::Cache {
    QString fileName;
    FileStamp stamp;
    std::unique_ptr<fc::IniFile> ini;
};

TLanguage::TLanguage(QObject* owner)
    : QObject(owner), cache_(std::make_unique<Cache>())
{
}

TLanguage::~TLanguage() = default;

void TLanguage::SetSeparator(const QString& separator)
{
    separator_ = trimText(separator).isEmpty() ? QStringLiteral(",") : separator;
}

const fc::IniFile& TLanguage::file()
{
    // One stat per call instead of one parse: the answers are those of
    // reading the file every time.
    const FileStamp stamp = stampOf(languageFile_);
    Cache& c = *cache_;
    if (!c.ini || c.fileName != languageFile_ || !(c.stamp == stamp)) {
        c.ini = std::make_unique<fc::IniFile>(languageFile_, fc::IniTextMode::LanguageFile);
        c.fileName = languageFile_;
        c.stamp = stamp;
    }
    return *c.ini;
}

QString TLanguage::Translation(const QString& path)
{
    return file().ReadString(QStringLiteral("Translations"), path, QString());
}

void TLanguage::TranslateForm(QObject* form, std::initializer_list<QObject*> controls)
{
    const QString prefix = form->objectName() + QLatin1Char('.');
    if (const QString v = Translation(prefix + QStringLiteral("Caption")); !v.isEmpty())
        form->setProperty("windowTitle", v);
    for (QObject* c : controls)
        if (const QString v = Translation(prefix + c->objectName() + QStringLiteral(".Caption")); !v.isEmpty())
            c->setProperty("text", v);
}

QString TLanguage::Locale()
{
    return file().ReadString(QStringLiteral("Charset"), QStringLiteral("Locale"), QString()).trimmed();
}

void TLanguage::Translate()
{
    if (OnBeforeTranslation)
        OnBeforeTranslation(this);
    const fc::IniFile& ini = file();
    // A file that cannot serve translates nothing, as a missing one; unlike
    // a missing one it is reported.
    const QString problem = problemOf(ini);
    // The system's reasons in failures' messages follow the language too.
    QHash<QString, QString> reasons;
    if (problem.isEmpty())
        for (const QString& english : fc::TranslatableReasons()) {
            const QString translated = ini.ReadString(QStringLiteral("Reasons"), english, QString());
            if (!translated.isEmpty())
                reasons.insert(english, translated);
        }
    fc::SetReasonTranslations(reasons);
    ComponentLists components;
    const qsizetype count = problem.isEmpty() ? properties_.size() : 0;
    for (qsizetype i = 0; i < count; ++i) {
        if (i >= properties_.size()) // a handler shortened the list
            throw EListError::IndexOutOfBounds(int(i));
        const QString line = properties_[i];
        if (trimText(line).isEmpty())
            continue;
        translateProperty(line, ini.ReadString(QStringLiteral("Translations"), line, QString()), &components);
    }
    if (OnAfterTranslation)
        OnAfterTranslation(this);
    if (!problem.isEmpty())
        throw EFileError(problem);
}

void TLanguage::TranslateProperty(const QString& path, const QString& value)
{
    translateProperty(path, value, nullptr);
}

void TLanguage::translateProperty(const QString& path, const QString& value, ComponentLists* components)
{
    QString rest = trimText(path);
    if (rest.isEmpty())
        return;
    QObject* current = QCoreApplication::instance();
    qsizetype dot;
    while ((dot = rest.indexOf(u'.')) >= 0) {
        const QString segment = trimText(rest.left(dot));
        rest = trimText(rest.mid(dot + 1));
        if (current)
            current = components ? components->find(current, segment) : fc::FindComponent(current, segment);
    }
    const QString propertyName = rest;
    if (!current || value.isEmpty())
        return;

    const auto property = fc::FindPublishedProperty(current, propertyName);
    QString newValue = value;
    if (OnTranslate) {
        const QString oldValue =
            property && property->kind == fc::PropertyKind::String ? property->getString(current) : QString();
        OnTranslate(this, current, propertyName, oldValue, newValue);
    }
    if (!property)
        return;
    switch (property->kind) {
    case fc::PropertyKind::String:
        property->setString(current, newValue);
        break;
    case fc::PropertyKind::Integer:
        property->setInteger(current, fc::StrToInt(newValue));
        break;
    case fc::PropertyKind::StringList: {
        QStringList items = SplitList(newValue, separator_);
        // The choices of a group or list are the program's: a translation
        // renames them, it never adds or drops one.
        if (propertyName.compare(QLatin1String("Items"), Qt::CaseInsensitive) == 0 && property->getList) {
            QStringList choices = property->getList(current);
            for (qsizetype i = 0; i < choices.size() && i < items.size(); ++i)
                choices[i] = items[i];
            items = choices;
        }
        property->setList(current, items);
        break;
    }
    }
}

QStringList TLanguage::SplitList(const QString& text, const QString& separator)
{
    QStringList items;
    QString rest = text;
    if (!separator.isEmpty()) {
        qsizetype p;
        while ((p = rest.indexOf(separator)) >= 0) {
            items.append(trimText(rest.left(p)));
            rest = rest.mid(p + separator.size());
        }
    }
    const QString last = trimText(rest);
    if (!last.isEmpty())
        items.append(last);
    return items;
}

QString TLanguage::Msg(const QString& text)
{
    if (text.isEmpty())
        return text;
    return file().ReadString(QStringLiteral("Messages"), text, text);
}
