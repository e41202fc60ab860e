/*
 * Parses a TrueType font file held whole in memory. Load checks the table directory and the tables
 * the rest of the code reads, scales the metrics to a 1000-unit em, and builds the
 * character-to-glyph map through ReadCmap. Basic-plane codes are looked up in a flat array of
 * 65536 entries; higher codes go through format 12 groups kept in order for a binary search.
 * Subset writes a new font file that keeps outline data only for the requested glyphs and their
 * composite parts, while every glyph number stays valid. It copies hinting and metric tables and
 * rebuilds glyf, loca, head and the directory with new checksums.
 */
#include "TrueTypeFace.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <map>

namespace fc {

namespace {

// Big-endian reads return 0 for any offset that does not fit, so truncated tables read as zeros
// instead of reading past the buffer.
quint16 U16(const QByteArray& d, qsizetype at)
{
    if (at < 0 || at + 2 > d.size())
        return 0;
    return quint16((quint8(d[at]) << 8) | quint8(d[at + 1]));
}
qint16 S16(const QByteArray& d, qsizetype at) { return qint16(U16(d, at)); }
// Each half follows that rule on its own, so a read that straddles the end keeps whichever half
// fits.
quint32 U32(const QByteArray& d, qsizetype at) { return (quint32(U16(d, at)) << 16) | U16(d, at + 2); }

// Precondition: at + 1 must be inside d, because these writes do not grow the array.
void Put16(QByteArray& d, qsizetype at, quint16 v)
{
    d[at] = char(v >> 8);
    d[at + 1] = char(v & 0xFF);
}
void Put32(QByteArray& d, qsizetype at, quint32 v)
{
    Put16(d, at, quint16(v >> 16));
    Put16(d, at + 2, quint16(v & 0xFFFF));
}
void Append16(QByteArray& d, quint16 v)
{
    d.append(char(v >> 8));
    d.append(char(v & 0xFF));
}
void Append32(QByteArray& d, quint32 v)
{
    Append16(d, quint16(v >> 16));
    Append16(d, quint16(v & 0xFFFF));
}

// Sums big-endian 32-bit words, wrapping around, with the last word padded by zero bytes: the
// three bytes 01 02 03 count as 0x01020300.
quint32 CheckSum(const QByteArray& d)
{
    quint32 sum = 0;
    for (qsizetype i = 0; i < d.size(); i += 4) {
        quint32 word = 0;
        for (int k = 0; k < 4; ++k)
            word = (word << 8) | (i + k < d.size() ? quint8(d[i + k]) : 0);
        sum += word;
    }
    return sum;
}

// Composite glyph flags.
constexpr quint16 kArgsAreWords = 0x0001;
constexpr quint16 kHaveScale = 0x0008;
constexpr quint16 kMoreComponents = 0x0020;
constexpr quint16 kHaveXYScale = 0x0040;
constexpr quint16 kHaveTwoByTwo = 0x0080;

} // namespace

std::shared_ptr<const TrueTypeFace> TrueTypeFace::Load(const QString& File)
{
    QFile f(File);
    // No font file of the Liberation families comes near this size.
    constexpr qint64 kMaxFontFile = 32 * 1024 * 1024;
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxFontFile)
        return nullptr;
    auto face = std::shared_ptr<TrueTypeFace>(new TrueTypeFace);
    QByteArray& d = face->FData;
    d = f.readAll();
    const quint32 version = U32(d, 0);
    if (version != 0x00010000 && version != 0x74727565) // 1.0 or 'true'
        return nullptr;
    // Each 16-byte entry after the 12-byte header holds a tag, a checksum, an offset and a length.
    // Any entry that lies beyond the file, or points outside it, rejects the whole font.
    const int tables = U16(d, 4);
    for (int i = 0; i < tables; ++i) {
        const qsizetype at = 12 + 16 * i;
        Table t{U32(d, at + 8), U32(d, at + 12)};
        // The length is compared with the bytes remaining after the offset, so the check cannot
        // wrap the way offset + length could.
        if (at + 16 > d.size() || t.offset > quint32(d.size()) || t.length > quint32(d.size()) - t.offset)
            return nullptr;
        face->FTables.emplace_back(d.mid(at, 4), t);
    }
    // Find returns zero length for an absent tag, so a missing or empty required table rejects the
    // font.
    for (const char* needed : {"head", "hhea", "hmtx", "loca", "glyf", "maxp", "cmap"}) {
        if (face->Find(needed).length == 0)
            return nullptr;
    }
    const Table head = face->Find("head"), hhea = face->Find("hhea"), maxp = face->Find("maxp");
    face->FUnitsPerEm = U16(d, head.offset + 18);
    // Scaled divides by this value, so zero is refused.
    if (face->FUnitsPerEm == 0)
        return nullptr;
    face->FLongLoca = S16(d, head.offset + 50) == 1;
    face->FGlyphCount = U16(d, maxp.offset + 4);
    face->FHMetrics = U16(d, hhea.offset + 34);
    // These are the most that Width and GlyphData read: FHMetrics entries of 4 bytes each, and
    // FGlyphCount + 1 offsets.
    if (face->FHMetrics == 0 || face->Find("hmtx").length < quint32(4 * face->FHMetrics) ||
        face->Find("loca").length < quint32((face->FLongLoca ? 4 : 2) * (face->FGlyphCount + 1)))
        return nullptr;
    for (int k = 0; k < 4; ++k)
        face->BBox[k] = face->Scaled(S16(d, head.offset + 36 + 2 * k));
    face->Ascent = face->Scaled(S16(d, hhea.offset + 4));
    face->Descent = face->Scaled(S16(d, hhea.offset + 6));
    // The cap height falls back to the ascent unless an OS/2 table of version 2 or later provides
    // it.
    face->CapHeight = face->Ascent;
    const Table os2 = face->Find("OS/2");
    if (os2.length >= 90 && U16(d, os2.offset) >= 2)
        face->CapHeight = face->Scaled(S16(d, os2.offset + 88));
    const Table post = face->Find("post");
    if (post.length >= 16) {
        face->ItalicAngle = S16(d, post.offset + 4);
        face->FixedPitch = U32(d, post.offset + 12) != 0;
    }
    // The name comes from the file's base name, not from the font's own tables.
    face->PostScriptName = QFileInfo(File).completeBaseName();
    face->FHmtx = face->Find("hmtx");
    face->FLoca = face->Find("loca");
    face->FGlyf = face->Find("glyf");
    if (!face->ReadCmap())
        return nullptr;
    return face;
}

TrueTypeFace::Table TrueTypeFace::Find(const char* Tag) const
{
    for (const auto& [tag, t] : FTables)
        if (tag == Tag)
            return t;
    return {};
}

QByteArray TrueTypeFace::TableBytes(const char* Tag) const
{
    const Table t = Find(Tag);
    return FData.mid(t.offset, t.length);
}

int TrueTypeFace::Scaled(int Units) const
{
    return int(Units >= 0 ? (Units * 1000 + FUnitsPerEm / 2) / FUnitsPerEm
                          : -((-Units * 1000 + FUnitsPerEm / 2) / FUnitsPerEm));
}

// Records the last format 12 subtable and the first format 4 subtable among the accepted
// encodings. Format 12 is used when it validates, otherwise format 4; a font with neither fails to
// load.
bool TrueTypeFace::ReadCmap()
{
    const QByteArray& d = FData;
    const Table cmap = Find("cmap");
    const int count = U16(d, cmap.offset + 2);
    quint32 format4 = 0, format12 = 0;
    for (int i = 0; i < count; ++i) {
        const qsizetype at = qsizetype(cmap.offset) + 4 + 8 * i;
        const quint16 platform = U16(d, at), encoding = U16(d, at + 2);
        const qint64 sub = qint64(cmap.offset) + U32(d, at + 4);
        // A subtable whose offset runs past the file is skipped; the font is not rejected for it.
        if (sub + 2 > d.size())
            continue;
        const quint16 format = U16(d, sub);
        if (platform == 3 && encoding == 10 && format == 12)
            format12 = quint32(sub);
        else if ((platform == 3 && encoding == 1) || platform == 0) {
            if (format == 4 && !format4)
                format4 = quint32(sub);
        }
    }
    // Text is looked up a character at a time: the basic plane at once.
    FBmp.assign(0x10000, 0);
    // ReadFormat12 validates before it writes anything, so on failure FBmp is still all zero for
    // format 4.
    if (format12 && ReadFormat12(format12))
        return true;
    return format4 && ReadFormat4(format4);
}

bool TrueTypeFace::ReadFormat12(quint32 At)
{
    // The groups come in order of their codes, apart, as the format has
    // them; a map that does not is damaged and is not read (as the
    // rasteriser the screen draws with does not read it).
    const QByteArray& d = FData;
    const quint32 groups = U32(d, At + 12);
    const qint64 first = qint64(At) + 16;
    if (groups == 0 || first + 12 * qint64(groups) > d.size())
        return false;
    for (quint32 g = 0; g < groups; ++g) {
        const qint64 at = first + 12 * qint64(g);
        const quint32 from = U32(d, at), to = U32(d, at + 4);
        // Groups 0x20–0x7E followed by 0x7F–0xFF pass. A second group starting at 0x7E or lower
        // fails, since at - 8 reads the previous group's last code.
        if (from > to || (g > 0 && from <= U32(d, at - 8)))
            return false;
    }
    for (quint32 g = 0; g < groups; ++g) {
        const qint64 at = first + 12 * qint64(g);
        const Group group{U32(d, at), U32(d, at + 4), U32(d, at + 8)};
        // Codes below 0x10000 go into the flat array. A group reaching past the plane is also kept
        // whole for LookUp.
        for (char32_t c = group.first; c <= group.last && c < 0x10000; ++c)
            FBmp[c] = quint16(GlyphIn(group, c));
        if (group.last >= 0x10000)
            FGroups.push_back(group);
    }
    return true;
}

bool TrueTypeFace::ReadFormat4(quint32 At)
{
    const QByteArray& d = FData;
    // The count field is halved. The ends array is followed by a 2-byte pad, which the +2 skips,
    // and then the starts, deltas and range offsets.
    const int segments = U16(d, At + 6) / 2;
    const qsizetype ends = qsizetype(At) + 14, starts = ends + 2 * segments + 2, deltas = starts + 2 * segments,
                    offsets = deltas + 2 * segments;
    // A code is the first segment's that holds it, in whatever order and
    // however overlapping the segments come: each code is given once.
    // next[c] leads to the first code from c on that no segment gave yet.
    std::vector<quint32> next(0x10001);
    // next forms a disjoint-set chain: a code that has been given points past itself. notGiven
    // follows the chain and halves it, so overlapping segments cost little.
    for (quint32 c = 0; c <= 0x10000; ++c)
        next[c] = c;
    auto notGiven = [&next](quint32 c) {
        while (next[c] != c) {
            next[c] = next[next[c]];
            c = next[c];
        }
        return c;
    };
    bool any = false;
    for (int s = 0; s < segments; ++s) {
        const quint16 first = U16(d, starts + 2 * s), last = U16(d, ends + 2 * s);
        const qint16 delta = S16(d, deltas + 2 * s);
        const quint16 rangeOffset = U16(d, offsets + 2 * s);
        // Empty or reversed segments, and the closing segment that starts at 0xFFFF, give nothing.
        if (first > last || first == 0xFFFF)
            continue;
        any = true;
        for (quint32 c = notGiven(first); c <= last; c = notGiven(c)) {
            // Code 0x41 with delta -29 gives glyph 0x24. The sum wraps at 16 bits, so 0xFFF0 with
            // delta 0x20 gives 0x10.
            int glyph = (int(c) + delta) & 0xFFFF;
            if (rangeOffset) {
                // A nonzero range offset counts from this segment's own entry in the offsets
                // array, plus twice the code's distance from the segment start. A zero glyph found
                // there stays missing.
                glyph = U16(d, offsets + 2 * s + rangeOffset + 2 * qsizetype(c - first));
                if (glyph != 0)
                    glyph = (glyph + delta) & 0xFFFF;
            }
            // A glyph number at or past the face's glyph count maps to glyph 0.
            FBmp[c] = quint16(glyph < FGlyphCount ? glyph : 0);
            next[c] = c + 1;
        }
    }
    return any;
}

int TrueTypeFace::GlyphOf(char32_t Code) const
{
    // After Load, FBmp has 65536 entries, so this test separates basic-plane codes from the rest.
    if (Code < FBmp.size())
        return FBmp[Code];
    return LookUp(Code);
}

int TrueTypeFace::LookUp(char32_t Code) const
{
    // The first group that ends at or after the code holds it, if any does.
    const auto it = std::lower_bound(FGroups.begin(), FGroups.end(), Code,
                                     [](const Group& g, char32_t c) { return g.last < c; });
    // With groups 0x10000–0x1000F and 0x1F600–0x1F64F, code 0x10020 lands on the second group,
    // which starts after it, so it gets 0.
    return it != FGroups.end() && it->first <= Code ? GlyphIn(*it, Code) : 0;
}

int TrueTypeFace::GlyphIn(const Group& G, char32_t Code) const
{
    // The sum is taken in 64 bits so it cannot wrap back into range; anything at or past the glyph
    // count is glyph 0.
    const quint64 glyph = quint64(G.glyph) + (Code - G.first);
    return glyph < quint64(FGlyphCount) ? int(glyph) : 0;
}

int TrueTypeFace::Width(int Glyph) const
{
    if (Glyph < 0 || Glyph >= FGlyphCount)
        return 0;
    // Glyphs past the last full metric entry share that entry's advance.
    const int i = qMin(Glyph, FHMetrics - 1);
    return Scaled(U16(FData, FHmtx.offset + 4 * qsizetype(i)));
}

TrueTypeFace::Table TrueTypeFace::GlyphData(int Glyph) const
{
    const Table& loca = FLoca;
    const Table& glyf = FGlyf;
    quint32 from, to;
    if (FLongLoca) {
        // Callers pass a Glyph below FGlyphCount, which keeps these reads inside the loca length
        // that Load checked.
        from = U32(FData, loca.offset + 4 * Glyph);
        to = U32(FData, loca.offset + 4 * (Glyph + 1));
    } else {
        // Short offsets are stored halved: 0x0010 means byte 32.
        from = 2u * U16(FData, loca.offset + 2 * Glyph);
        to = 2u * U16(FData, loca.offset + 2 * (Glyph + 1));
    }
    // A reversed range, or one past the glyf table, gives an empty glyph.
    if (to < from || to > glyf.length)
        return {};
    return {glyf.offset + from, to - from};
}

QByteArray TrueTypeFace::Subset(const std::set<int>& Glyphs) const
{
    // The glyphs asked for, glyph 0 (drawn for a missing one), and every
    // part of a composite glyph, however deep.
    std::set<int> keep;
    std::vector<int> todo(Glyphs.begin(), Glyphs.end());
    todo.push_back(0);
    while (!todo.empty()) {
        const int g = todo.back();
        todo.pop_back();
        // insert fails for a glyph already handled, which also stops cycles among composites.
        if (g < 0 || g >= FGlyphCount || !keep.insert(g).second)
            continue;
        const Table t = GlyphData(g);
        // Only a negative contour count marks a composite; its component records start after the
        // 10-byte header.
        if (t.length < 10 || S16(FData, t.offset) >= 0)
            continue;
        qsizetype at = t.offset + 10;
        const qsizetype end = t.offset + t.length;
        for (;;) {
            if (at + 4 > end)
                break;
            const quint16 flags = U16(FData, at);
            // A record holds flags and a glyph index, then byte or word arguments, then an
            // optional transform. Word arguments with an x and y scale take 4 + 4 + 4 = 12 bytes.
            todo.push_back(U16(FData, at + 2));
            at += 4 + ((flags & kArgsAreWords) ? 4 : 2);
            if (flags & kHaveScale)
                at += 2;
            else if (flags & kHaveXYScale)
                at += 4;
            else if (flags & kHaveTwoByTwo)
                at += 8;
            if (!(flags & kMoreComponents))
                break;
        }
    }

    QByteArray glyf, loca;
    // Every glyph gets a loca entry. Dropped glyphs have equal consecutive offsets and no outline.
    for (int g = 0; g < FGlyphCount; ++g) {
        Append32(loca, quint32(glyf.size()));
        if (keep.count(g)) {
            const Table t = GlyphData(g);
            glyf.append(FData.mid(t.offset, t.length));
            // Each glyph is padded to four bytes.
            while (glyf.size() % 4)
                glyf.append('\0');
        }
    }
    Append32(loca, quint32(glyf.size()));
    QByteArray head = TableBytes("head");
    Put32(head, 8, 0);  // checkSumAdjustment, set below
    Put16(head, 50, 1); // long offsets

    // Tags in ascending order, as the directory wants them.
    std::map<QByteArray, QByteArray> tables{{"glyf", glyf}, {"head", head}, {"loca", loca}};
    // No cmap is written, so the glyphs of the result are reached by number only.
    for (const char* copied : {"cvt ", "fpgm", "hhea", "hmtx", "maxp", "prep"}) {
        const QByteArray bytes = TableBytes(copied);
        if (!bytes.isEmpty())
            tables[copied] = bytes;
    }
    const int n = int(tables.size());
    int power = 1, log2 = 0;
    // power is the largest power of two not above n. Eight tables give power 8, log2 3, search
    // range 128 and shift 0; nine tables give shift 16.
    while (power * 2 <= n) {
        power *= 2;
        ++log2;
    }
    QByteArray out;
    Append32(out, 0x00010000);
    Append16(out, quint16(n));
    Append16(out, quint16(16 * power));
    Append16(out, quint16(log2));
    Append16(out, quint16(16 * n - 16 * power));
    // Table data starts after the header and the directory entries, and each offset advances by
    // the table's length rounded up to four.
    quint32 offset = quint32(12 + 16 * n);
    qsizetype headAt = 0;
    for (const auto& [tag, bytes] : tables) {
        out.append(tag);
        Append32(out, CheckSum(bytes));
        Append32(out, offset);
        Append32(out, quint32(bytes.size()));
        if (tag == "head")
            headAt = offset;
        offset += quint32((bytes.size() + 3) & ~qsizetype(3));
    }
    // The data is written in the same map order as the directory, so each table lands at its
    // recorded offset.
    for (const auto& [tag, bytes] : tables) {
        out.append(bytes);
        while (out.size() % 4)
            out.append('\0');
    }
    // The adjustment field was zeroed above, so this sum covers the finished file except for the
    // field itself. It receives the format's constant minus that sum.
    Put32(out, headAt + 8, 0xB1B0AFBAu - CheckSum(out));
    return out;
}

} // namespace fc
