#pragma once
// A small TrueType font made in memory, with the tables an embedded font
// needs and a Unicode character map of the caller's choosing: a format 4
// subtable (the basic plane) and a format 12 one (every plane), each as
// given, overlapping or out of order if the caller wants a damaged file.
#include <QByteArray>
#include <QtGlobal>
#include <map>
#include <vector>

namespace fc::test {

struct TrueTypeSpec {
    int unitsPerEm = 2048;
    // Advance width of each glyph in font units; their number is the
    // font's glyph count. Glyph 1 has a one-point outline, the others none.
    std::vector<int> advances{1000, 1100, 1200, 1300, 1400};
    // Format 4 segments: codes first..last to glyph code + delta (16-bit).
    struct Segment {
        quint16 first, last;
        qint16 delta;
    };
    std::vector<Segment> format4;
    // Format 12 groups: codes first..last to glyphs from startGlyph on; a
    // declared count above the groups given makes a cut subtable.
    struct Group {
        quint32 first, last, startGlyph;
    };
    std::vector<Group> format12;
    quint32 format12DeclaredGroups = 0; // 0: the number of groups given
};

namespace truetype_detail {
inline void Put16(QByteArray& d, quint32 v)
{
    d.append(char((v >> 8) & 0xFF));
    d.append(char(v & 0xFF));
}
inline void Put32(QByteArray& d, quint32 v)
{
    Put16(d, v >> 16);
    Put16(d, v & 0xFFFF);
}
} // namespace truetype_detail

inline QByteArray BuildTrueType(const TrueTypeSpec& spec)
{
    using truetype_detail::Put16;
    using truetype_detail::Put32;
    const int glyphs = int(spec.advances.size());

    // glyf: glyph 1 one contour of one on-curve point at (0, 0).
    QByteArray glyf;
    Put16(glyf, 1);                  // contours
    for (int i = 0; i < 4; ++i)      // bounding box
        Put16(glyf, 0);
    Put16(glyf, 0);                  // last point of the contour
    Put16(glyf, 0);                  // no instructions
    glyf.append(char(0x01));         // on curve, 16-bit coordinates
    Put16(glyf, 0);
    Put16(glyf, 0);
    while (glyf.size() % 4)
        glyf.append('\0');
    QByteArray loca; // long offsets
    for (int g = 0; g <= glyphs; ++g)
        Put32(loca, g >= 2 ? quint32(glyf.size()) : 0);

    QByteArray head;
    Put32(head, 0x00010000);
    Put32(head, 0x00010000);
    Put32(head, 0);          // checksum adjustment
    Put32(head, 0x5F0F3CF5); // magic
    Put16(head, 0);
    Put16(head, quint32(spec.unitsPerEm));
    for (int i = 0; i < 4; ++i)
        Put32(head, 0); // created, modified
    Put16(head, quint32(-100) & 0xFFFF);
    Put16(head, quint32(-400) & 0xFFFF);
    Put16(head, 1800);
    Put16(head, 1900);
    Put16(head, 0);  // mac style
    Put16(head, 8);  // smallest readable size
    Put16(head, 2);  // direction hint
    Put16(head, 1);  // long loca
    Put16(head, 0);  // glyph data format

    QByteArray hhea;
    Put32(hhea, 0x00010000);
    Put16(hhea, 1854);                       // ascent
    Put16(hhea, quint32(-434) & 0xFFFF);     // descent
    Put16(hhea, 67);                         // line gap
    for (int i = 0; i < 12; ++i)
        Put16(hhea, 0);
    Put16(hhea, quint32(glyphs)); // every glyph has its own metrics
    QByteArray hmtx;
    for (int a : spec.advances) {
        Put16(hmtx, quint32(a));
        Put16(hmtx, 0);
    }
    QByteArray maxp;
    Put32(maxp, 0x00005000);
    Put16(maxp, quint32(glyphs));

    QByteArray format4;
    if (!spec.format4.empty()) {
        std::vector<TrueTypeSpec::Segment> segments = spec.format4;
        segments.push_back({0xFFFF, 0xFFFF, 1});
        const quint32 n = quint32(segments.size());
        Put16(format4, 4);
        Put16(format4, quint32(16 + 8 * n) & 0xFFFF);
        Put16(format4, 0);
        Put16(format4, 2 * n);
        Put16(format4, 0);
        Put16(format4, 0);
        Put16(format4, 0);
        for (const auto& s : segments)
            Put16(format4, s.last);
        Put16(format4, 0);
        for (const auto& s : segments)
            Put16(format4, s.first);
        for (const auto& s : segments)
            Put16(format4, quint32(s.delta) & 0xFFFF);
        for (size_t i = 0; i < segments.size(); ++i)
            Put16(format4, 0);
    }
    QByteArray format12;
    if (!spec.format12.empty()) {
        const quint32 declared = spec.format12DeclaredGroups ? spec.format12DeclaredGroups
                                                              : quint32(spec.format12.size());
        Put16(format12, 12);
        Put16(format12, 0);
        Put32(format12, 16 + 12 * quint32(spec.format12.size()));
        Put32(format12, 0);
        Put32(format12, declared);
        for (const auto& g : spec.format12) {
            Put32(format12, g.first);
            Put32(format12, g.last);
            Put32(format12, g.startGlyph);
        }
    }
    QByteArray cmap;
    const quint32 subtables = quint32(!format4.isEmpty()) + quint32(!format12.isEmpty());
    Put16(cmap, 0);
    Put16(cmap, subtables);
    quint32 at = 4 + 8 * subtables;
    if (!format4.isEmpty()) {
        Put16(cmap, 3);
        Put16(cmap, 1);
        Put32(cmap, at);
        at += quint32(format4.size());
    }
    if (!format12.isEmpty()) {
        Put16(cmap, 3);
        Put16(cmap, 10);
        Put32(cmap, at);
    }
    cmap += format4;
    cmap += format12;

    // Tags in ascending order.
    const std::map<QByteArray, QByteArray> tables{{"cmap", cmap}, {"glyf", glyf}, {"head", head}, {"hhea", hhea},
                                                  {"hmtx", hmtx}, {"loca", loca}, {"maxp", maxp}};
    QByteArray out;
    Put32(out, 0x00010000);
    Put16(out, quint32(tables.size()));
    Put16(out, 64);
    Put16(out, 2);
    Put16(out, quint32(16 * tables.size() - 64));
    quint32 offset = quint32(12 + 16 * tables.size());
    for (const auto& [tag, bytes] : tables) {
        out.append(tag);
        Put32(out, 0); // checksum, which no reader here checks
        Put32(out, offset);
        Put32(out, quint32(bytes.size()));
        offset += quint32((bytes.size() + 3) & ~qsizetype(3));
    }
    for (const auto& [tag, bytes] : tables) {
        out.append(bytes);
        while (out.size() % 4)
            out.append('\0');
    }
    return out;
}

} // namespace fc::test
