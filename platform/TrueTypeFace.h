#pragma once
// A TrueType font file read for embedding: the glyph of a character, its
// advance width, and a copy of the file that holds only the glyphs a
// document draws (the others left empty, so that glyph numbers stay).

#include <QByteArray>
#include <QString>
#include <memory>
#include <set>
#include <vector>

namespace fc {

class TrueTypeFace {
public:
    // The face in File, or nullptr when the file cannot be read or is not a
    // TrueType font with the tables an embedded font needs.
    static std::shared_ptr<const TrueTypeFace> Load(const QString& File);

    // The glyph of a character, 0 when the font has none.
    int GlyphOf(char32_t Code) const;
    // Advance width of a glyph in 1/1000 of the font size.
    int Width(int Glyph) const;
    int GlyphCount() const { return FGlyphCount; }

    // The font file with the outlines of Glyphs only (and of glyph 0 and the
    // parts composite glyphs are made of); every other table the reader
    // needs is copied.
    QByteArray Subset(const std::set<int>& Glyphs) const;

    // The PostScript name (the file's base name, as the Liberation files
    // are named) and the descriptor's metrics in 1/1000 of the font size.
    QString PostScriptName;
    int Ascent = 0, Descent = 0, CapHeight = 0, ItalicAngle = 0;
    int BBox[4] = {0, 0, 0, 0};
    bool FixedPitch = false;

private:
    struct Table {
        quint32 offset = 0, length = 0;
    };
    Table Find(const char* Tag) const;
    QByteArray TableBytes(const char* Tag) const;
    int Scaled(int Units) const;
    bool ReadCmap();
    bool ReadFormat12(quint32 At);
    bool ReadFormat4(quint32 At);
    // Glyph Glyph's outline bytes within the file.
    Table GlyphData(int Glyph) const;
    int LookUp(char32_t Code) const;

    QByteArray FData;
    std::vector<std::pair<QByteArray, Table>> FTables;
    // The tables a width or an outline is read from, found at load.
    Table FHmtx, FLoca, FGlyf;
    int FUnitsPerEm = 1000;
    int FGlyphCount = 0;
    int FHMetrics = 0;
    bool FLongLoca = false;
    std::vector<quint16> FBmp; // the glyph of every code of the basic plane
    // The groups of the map of every plane beyond the basic one, in order
    // of their codes and apart: codes first..last to glyphs from glyph on.
    struct Group {
        char32_t first, last;
        quint32 glyph;
    };
    std::vector<Group> FGroups;
    int GlyphIn(const Group& G, char32_t Code) const;
};

} // namespace fc
