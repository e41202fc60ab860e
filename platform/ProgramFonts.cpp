#include "ProgramFonts.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <vector>
#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "Font.h"
#include "TrueTypeFace.h"

namespace fc {

int ProgramFaceIndex(const QString& FontName, bool Bold, bool Italic)
{
    // The families the screen's font names resolve to (the text measurer
    // resolves them the same way); any other name is drawn in Sans.
    const QString n = FontName.trimmed().toLower();
    int family = 1;
    if (n == QLatin1String("courier new") || n == QLatin1String("courier") || n == QLatin1String("fixedsys")
        || n == QLatin1String("liberation mono"))
        family = 0;
    else if (n == QLatin1String("times new roman") || n == QLatin1String("times") || n == QLatin1String("ms serif")
             || n == QLatin1String("liberation serif"))
        family = 2;
    return family * 4 + (Bold ? 1 : 0) + (Italic ? 2 : 0);
}

int ProgramFaceIndex(const TFont& Font) { return ProgramFaceIndex(Font.Name, Font.Bold(), Font.Italic()); }

namespace {

const char* const kFileFamilies[] = {"LiberationMono", "LiberationSans", "LiberationSerif"};
const char* const kFileStyles[] = {"Regular", "Bold", "Italic", "BoldItalic"};
const char* const kFamilies[] = {"Liberation Mono", "Liberation Sans", "Liberation Serif"};

// The folders where distributions keep the Liberation files, for a system
// whose fontconfig does not know them.
QStringList UsualFolders()
{
    QStringList dirs{QStringLiteral("/usr/share/fonts/truetype/liberation2"),
                     QStringLiteral("/usr/share/fonts/truetype/liberation"),
                     QStringLiteral("/usr/share/fonts/liberation2"), QStringLiteral("/usr/share/fonts/liberation")};
    dirs << QStandardPaths::standardLocations(QStandardPaths::FontsLocation);
    return dirs;
}

// Fontconfig loads its configuration at the first call of a process that
// has drawn no text yet, and its parser leaves a few of its allocations
// unreferenced then, which are not the program's to free: the sanitizer
// build's leak check leaves out what is allocated inside a call.
class FontconfigCall {
public:
    FontconfigCall()
    {
#if defined(__SANITIZE_ADDRESS__)
        __lsan_disable();
#endif
    }
    ~FontconfigCall()
    {
#if defined(__SANITIZE_ADDRESS__)
        __lsan_enable();
#endif
    }
    FontconfigCall(const FontconfigCall&) = delete;
    FontconfigCall& operator=(const FontconfigCall&) = delete;
};

// The few calls of fontconfig the look-up makes, taken from the library
// when a face is first looked up: Qt has it loaded by then, and a program
// that names it among its own libraries makes the dynamic linker search it
// for every symbol it binds at start. Null when the system has none.
struct Fontconfig {
    decltype(&::FcPatternCreate) PatternCreate = nullptr;
    decltype(&::FcPatternAddString) PatternAddString = nullptr;
    decltype(&::FcPatternAddInteger) PatternAddInteger = nullptr;
    decltype(&::FcObjectSetBuild) ObjectSetBuild = nullptr;
    decltype(&::FcFontList) FontList = nullptr;
    decltype(&::FcPatternGetString) PatternGetString = nullptr;
    decltype(&::FcPatternGetInteger) PatternGetInteger = nullptr;
    decltype(&::FcFontSetDestroy) FontSetDestroy = nullptr;
    decltype(&::FcObjectSetDestroy) ObjectSetDestroy = nullptr;
    decltype(&::FcPatternDestroy) PatternDestroy = nullptr;
    decltype(&::FcInitReinitialize) InitReinitialize = nullptr;
};

// Called under the faces' lock.
const Fontconfig* TheFontconfig()
{
    static const std::optional<Fontconfig> library = []() -> std::optional<Fontconfig> {
        void* handle = ::dlopen("libfontconfig.so.1", RTLD_LAZY | RTLD_LOCAL);
        if (!handle)
            return std::nullopt;
        Fontconfig f;
        bool all = true;
        auto take = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(handle, name));
            all = all && fn;
        };
        take(f.PatternCreate, "FcPatternCreate");
        take(f.PatternAddString, "FcPatternAddString");
        take(f.PatternAddInteger, "FcPatternAddInteger");
        take(f.ObjectSetBuild, "FcObjectSetBuild");
        take(f.FontList, "FcFontList");
        take(f.PatternGetString, "FcPatternGetString");
        take(f.PatternGetInteger, "FcPatternGetInteger");
        take(f.FontSetDestroy, "FcFontSetDestroy");
        take(f.ObjectSetDestroy, "FcObjectSetDestroy");
        take(f.PatternDestroy, "FcPatternDestroy");
        take(f.InitReinitialize, "FcInitReinitialize");
        if (!all)
            return std::nullopt; // the library stays loaded: Qt uses it anyway
        return f;
    }();
    return library ? &*library : nullptr;
}

// Fontconfig's files of a face, the newest version first.
QStringList FontconfigFiles(int Face)
{
    const Fontconfig* fc = TheFontconfig();
    if (!fc)
        return {};
    const FontconfigCall call;
    FcPattern* pattern = fc->PatternCreate();
    fc->PatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(kFamilies[Face / 4]));
    fc->PatternAddInteger(pattern, FC_WEIGHT, Face % 2 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    fc->PatternAddInteger(pattern, FC_SLANT, Face % 4 >= 2 ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcObjectSet* objects = fc->ObjectSetBuild(FC_FILE, FC_FONTVERSION, nullptr);
    FcFontSet* fonts = fc->FontList(nullptr, pattern, objects);
    std::vector<std::pair<int, QString>> found;
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcChar8* file = nullptr;
        int version = 0;
        if (fc->PatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
            continue;
        fc->PatternGetInteger(fonts->fonts[i], FC_FONTVERSION, 0, &version);
        found.emplace_back(version, QFile::decodeName(reinterpret_cast<const char*>(file)));
    }
    if (fonts)
        fc->FontSetDestroy(fonts);
    fc->ObjectSetDestroy(objects);
    fc->PatternDestroy(pattern);
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    QStringList files;
    for (const auto& f : found)
        files << f.second;
    return files;
}

struct Faces {
    // A face is looked up once, whichever of the preview, the print or a
    // PDF export asks first; later looks cost no lock.
    struct Slot {
        std::atomic<bool> read{false};
        std::shared_ptr<const TrueTypeFace> face;
        QString file;
    };
    std::array<Slot, 12> faceSlots;
    std::mutex lock; // the look-ups, fontconfig's included
    std::optional<QStringList> folders;
};

Faces& TheFaces()
{
    static Faces faces;
    return faces;
}

const Faces::Slot& FaceSlot(int Face)
{
    Faces& faces = TheFaces();
    Faces::Slot& slot = faces.faceSlots[size_t(Face)];
    if (slot.read.load(std::memory_order_acquire))
        return slot;
    std::lock_guard<std::mutex> hold(faces.lock);
    if (slot.read.load(std::memory_order_relaxed))
        return slot;
    const QString name =
        QStringLiteral("%1-%2.ttf").arg(QLatin1String(kFileFamilies[Face / 4]), QLatin1String(kFileStyles[Face % 4]));
    QStringList files = FontconfigFiles(Face);
    for (const QString& dir : faces.folders ? *faces.folders : UsualFolders())
        files << dir + u'/' + name;
    for (const QString& file : files) {
        if (QFileInfo(file).isFile() && (slot.face = TrueTypeFace::Load(file))) {
            slot.file = file;
            break;
        }
    }
    slot.read.store(true, std::memory_order_release);
    return slot;
}

const std::shared_ptr<const TrueTypeFace>& FaceRef(int Face)
{
    static const std::shared_ptr<const TrueTypeFace> none;
    if (Face < 0 || Face >= 12)
        return none;
    return FaceSlot(Face).face;
}

} // namespace

std::shared_ptr<const TrueTypeFace> ProgramFace(int Face) { return FaceRef(Face); }

QString ProgramFaceFile(int Face) { return Face < 0 || Face >= 12 ? QString() : FaceSlot(Face).file; }

void ReloadProgramFontsForTests(std::optional<QStringList> Folders)
{
    Faces& faces = TheFaces();
    std::lock_guard<std::mutex> hold(faces.lock);
    if (const Fontconfig* fc = TheFontconfig()) {
        const FontconfigCall call;
        fc->InitReinitialize();
    }
    faces.folders = std::move(Folders);
    for (Faces::Slot& slot : faces.faceSlots) {
        slot.read.store(false, std::memory_order_release);
        slot.face.reset();
        slot.file.clear();
    }
}

namespace {
// Code page 1252 at 0x80..0x9F; 0 where it has no character.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// The byte of every UTF-16 unit, looked up at once: the unit's high byte
// picks a row of 256 bytes (row 0 is all -1), its low byte the entry.
struct WinAnsiTable {
    quint8 row[256];
    qint16 bytes[6][256];
};

constexpr WinAnsiTable MakeWinAnsiTable()
{
    WinAnsiTable t{};
    for (auto& r : t.bytes)
        for (qint16& b : r)
            b = -1;
    int rows = 1;
    auto put = [&](char16_t u, int byte) {
        const int high = u >> 8;
        if (t.row[high] == 0)
            t.row[high] = quint8(rows++);
        t.bytes[t.row[high]][u & 0xFF] = qint16(byte);
    };
    for (int u = 0; u < 0x80; ++u)
        put(char16_t(u), u);
    for (int u = 0xA0; u <= 0xFF; ++u)
        put(char16_t(u), u);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] != 0)
            put(kCp1252High[i], 0x80 + i);
    // The space-like thousands separators are drawn as a blank.
    for (char16_t u : {char16_t(0x00A0), char16_t(0x2007), char16_t(0x2009), char16_t(0x202F)})
        put(u, 0x20);
    return t;
}

constexpr WinAnsiTable kWinAnsi = MakeWinAnsiTable();
} // namespace

int WinAnsiByte(char16_t U) { return kWinAnsi.bytes[kWinAnsi.row[U >> 8]][U & 0xFF]; }

char32_t WinAnsiChar(int Byte)
{
    if (Byte < 0 || Byte > 0xFF)
        return 0;
    return Byte >= 0x80 && Byte < 0xA0 ? kCp1252High[Byte - 0x80] : char32_t(Byte);
}

int ProgramGlyph(const QString& Text, qsizetype Index, int Face)
{
    const QChar c = Text.at(Index);
    if (c.isLowSurrogate() && Index > 0 && Text.at(Index - 1).isHighSurrogate())
        return kDrawnAsByte;
    char32_t code = c.unicode();
    if (c.isHighSurrogate() && Index + 1 < Text.size() && Text.at(Index + 1).isLowSurrogate())
        code = QChar::surrogateToUcs4(c, Text.at(Index + 1));
    else if (c.isSurrogate())
        return kNoProgramFont;
    else if (WinAnsiByte(c.unicode()) >= 0)
        return kDrawnAsByte;
    const TrueTypeFace* face = FaceRef(Face).get();
    return face ? face->GlyphOf(code) : kNoProgramFont;
}

namespace {
// The first unit beyond code page 1252's first half and Latin-1, or -1:
// text without one is drawn as it is.
qsizetype FirstBeyondLatin1(const QString& Text)
{
    const QChar* p = Text.constData();
    for (qsizetype i = 0, n = Text.size(); i < n; ++i)
        if (p[i].unicode() >= 0x80 && (p[i].unicode() < 0xA0 || p[i].unicode() > 0xFF))
            return i;
    return -1;
}

QString Replaced(const QString& Text, qsizetype From, int Face)
{
    // Letters the faces hold (€, Greek, Cyrillic) leave the text as it is.
    while (From < Text.size() && ProgramGlyph(Text, From, Face) != kNoProgramFont)
        ++From;
    if (From == Text.size())
        return Text;
    QString out = Text.left(From);
    out.reserve(Text.size());
    for (qsizetype i = From, n = Text.size(); i < n; ++i) {
        if (ProgramGlyph(Text, i, Face) != kNoProgramFont) {
            out += Text.at(i);
            continue;
        }
        out += u'?';
        if (Text.at(i).isHighSurrogate() && i + 1 < n && Text.at(i + 1).isLowSurrogate())
            ++i;
    }
    return out;
}
} // namespace

QString ProgramFontsText(const QString& Text, int Face)
{
    const qsizetype from = FirstBeyondLatin1(Text);
    return from < 0 ? Text : Replaced(Text, from, Face);
}

QString ProgramFontsText(const QString& Text, const TFont& Font)
{
    const qsizetype from = FirstBeyondLatin1(Text);
    return from < 0 ? Text : Replaced(Text, from, ProgramFaceIndex(Font));
}

} // namespace fc
