// Reading a TrueType font for embedding: the glyph of each character and
// its width, from fonts made here with the character maps of well-made and
// of damaged files.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <optional>

#include "TrueTypeBuilder.h"
#include "platform/TrueTypeFace.h"

using namespace fc;
using fc::test::BuildTrueType;
using fc::test::TrueTypeSpec;

namespace {

std::shared_ptr<const TrueTypeFace> LoadBuilt(const TrueTypeSpec& spec)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Built-Regular.ttf"));
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(BuildTrueType(spec)) < 0)
        return nullptr;
    f.close();
    return TrueTypeFace::Load(file);
}

// Codes and the glyph each must give; 0 for none.
using Expected = std::vector<std::pair<char32_t, int>>;

void ExpectGlyphs(const TrueTypeFace& face, const Expected& expected)
{
    for (const auto& [code, glyph] : expected)
        EXPECT_EQ(face.GlyphOf(code), glyph) << "U+" << std::hex << unsigned(code);
}

} // namespace

// A well-made font: its maps give their glyphs, every other code none, and
// widths come in thousandths of the size.
TEST(TrueTypeFace, AWellMadeFontGivesTheGlyphsOfItsMapsAndTheirWidths)
{
    TrueTypeSpec spec;
    spec.format4 = {{'A', 'C', 1 - 'A'}, {0x0411, 0x0411, qint16(4 - 0x0411)}};
    spec.format12 = {{'A', 'C', 1}, {0x0411, 0x0411, 4}, {0x1F600, 0x1F600, 2}};
    const struct {
        const char* what;
        bool format4, format12;
        Expected glyphs;
    } cases[] = {
        {"basic plane only", true, false,
         {{'A', 1}, {'B', 2}, {'C', 3}, {'D', 0}, {'@', 0}, {0x0411, 4}, {0x0412, 0}, {0x1F600, 0}, {0xFFFF, 0}}},
        {"every plane", false, true,
         {{'A', 1}, {'C', 3}, {'D', 0}, {0x0411, 4}, {0x1F600, 2}, {0x1F601, 0}, {0x10FFFF, 0}, {0x110000, 0}}},
        {"both, the one of every plane read", true, true,
         {{'A', 1}, {'C', 3}, {'D', 0}, {0x0411, 4}, {0x1F600, 2}, {0x1F5FF, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TrueTypeSpec s = spec;
        if (!c.format4)
            s.format4.clear();
        if (!c.format12)
            s.format12.clear();
        const auto face = LoadBuilt(s);
        ASSERT_TRUE(face);
        ExpectGlyphs(*face, c.glyphs);
        EXPECT_EQ(face->GlyphCount(), 5);
        // 1100 units of 2048 a size.
        EXPECT_EQ(face->Width(1), 537);
        EXPECT_EQ(face->Width(4), 684);
        EXPECT_EQ(face->Width(5), 0);
        EXPECT_EQ(face->Width(-1), 0);
        EXPECT_EQ(face->Ascent, 905);
        EXPECT_EQ(face->Descent, -212);
    }
}

// A damaged character map (maps that overlap, come out of order, are cut,
// or name glyphs the font does not have) is read at once, each code
// mapped the first way the file maps it, or it is not used: a map of
// every plane that is not in order is not read (the basic plane's is, when
// there is one), and a font with no map to read is refused.
TEST(TrueTypeFace, ADamagedCharacterMapIsReadAtOnceOrNotUsed)
{
    const TrueTypeSpec::Segment basic{'A', 'C', 1 - 'A'};
    auto wholePlanes = [](int groups) {
        std::vector<TrueTypeSpec::Group> g;
        for (int i = 0; i < groups; ++i)
            g.push_back({0, 0x10FFFF, quint32(1 + i % 4)});
        return g;
    };
    std::vector<TrueTypeSpec::Segment> overlappingSegments;
    for (int i = 0; i < 30000; ++i)
        overlappingSegments.push_back({0x20, 0xFFFE, qint16(1 - 0x20 + i % 3)});
    std::vector<TrueTypeSpec::Group> manyInOrder;
    for (quint32 i = 0; i < 20000; ++i)
        manyInOrder.push_back({0x20 + 3 * i, 0x20 + 3 * i, 1 + i % 4});

    const struct {
        const char* what;
        std::vector<TrueTypeSpec::Segment> format4;
        std::vector<TrueTypeSpec::Group> format12;
        quint32 declared;
        std::optional<Expected> glyphs; // none: the font is refused
    } cases[] = {
        {"20,000 groups over every plane", {}, wholePlanes(20000), 0, std::nullopt},
        {"100,000 groups over every plane", {}, wholePlanes(100000), 0, std::nullopt},
        {"20,000 groups over every plane beside a basic plane map", {basic}, wholePlanes(20000), 0,
         Expected{{'A', 1}, {'C', 3}, {'D', 0}, {0x1F600, 0}}},
        {"groups out of order", {basic}, {{'E', 'E', 4}, {'B', 'B', 2}}, 0, Expected{{'B', 2}, {'E', 0}}},
        {"a group that ends before it starts", {basic}, {{'Z', 'B', 2}}, 0, Expected{{'B', 2}, {'Z', 0}}},
        {"more groups declared than the file holds", {basic}, {{'B', 'B', 4}}, 0x7FFFFFFF,
         Expected{{'B', 2}}},
        {"more groups declared than the file holds, no other map", {}, {{'B', 'B', 4}}, 0x10000000, std::nullopt},
        {"30,000 overlapping segments of the basic plane", overlappingSegments, {}, 0,
         Expected{{0x20, 1}, {'!', 2}, {'#', 4}, {'$', 0}, {0xFFFE, 0}, {0x1F600, 0}}},
        {"overlapping segments, the first one holds a code", {{'B', 'C', 2 - 'B'}, {'A', 'D', 1 - 'A'}}, {}, 0,
         Expected{{'A', 1}, {'B', 2}, {'C', 3}, {'D', 4}}},
        {"20,000 groups in order, three codes apart", {}, manyInOrder, 0,
         Expected{{0x20, 1}, {0x21, 0}, {0x23, 2}, {0x20 + 3 * 19999, 4}, {0x20 + 3 * 20000, 0}}},
        {"glyph numbers beyond 16 bits and beyond the font", {},
         {{'A', 'A', 0x10001}, {'B', 'C', 4}, {0x10000, 0x10000, 0x7FFFFFFF}, {0x10001, 0x10001, 0xFFFFFFFF}},
         0, Expected{{'A', 0}, {'B', 4}, {'C', 0}, {0x10000, 0}, {0x10001, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TrueTypeSpec spec;
        spec.format4 = c.format4;
        spec.format12 = c.format12;
        spec.format12DeclaredGroups = c.declared;
        const auto face = LoadBuilt(spec);
        if (!c.glyphs) {
            EXPECT_FALSE(face);
            continue;
        }
        ASSERT_TRUE(face);
        ExpectGlyphs(*face, *c.glyphs);
    }
}
