// The Liberation faces as read for embedding give every character the glyph
// the rasteriser the screen draws with gives it, and the widths it gives.
#include <gtest/gtest.h>

#include <QRawFont>
#include <QVector>

#include "platform/ProgramFonts.h"
#include "platform/TrueTypeFace.h"

using namespace fc;

TEST(TrueTypeFace, LiberationFacesGiveTheScreensGlyphsAndWidths)
{
    QString codes;
    // Every code but the TAB, which the rasteriser's caller draws as a
    // blank whatever the font maps it to.
    for (char32_t c = 0; c < 0x10000; ++c)
        if (!QChar::isSurrogate(c) && c != u'\t')
            codes += QChar(c);
    for (char32_t c : {0x1F600u, 0x10000u, 0x1D400u, 0x10FFFDu})
        codes += QString::fromUcs4(&c, 1);
    for (int index = 0; index < 12; ++index) {
        const auto face = ProgramFace(index);
        ASSERT_TRUE(face) << "the Liberation fonts are installed";
        SCOPED_TRACE(face->PostScriptName.toStdString());
        const QRawFont raw(ProgramFaceFile(index), 1000);
        ASSERT_TRUE(raw.isValid());
        int count = int(codes.size());
        QVector<quint32> glyphs(count);
        ASSERT_TRUE(raw.glyphIndexesForChars(codes.constData(), int(codes.size()), glyphs.data(), &count));
        glyphs.resize(count);
        int i = 0, mapped = 0, differ = 0;
        for (const char32_t code : codes.toUcs4()) {
            const int ours = face->GlyphOf(code);
            mapped += ours != 0;
            if (ours != int(glyphs[i]) && ++differ <= 5)
                ADD_FAILURE() << "U+" << std::hex << unsigned(code) << ": " << std::dec << ours << " against "
                              << glyphs[i];
            ++i;
        }
        EXPECT_EQ(differ, 0);
        EXPECT_GT(mapped, 2000);
        // Advances at 1000 pixels a size are the widths in thousandths.
        const QVector<QPointF> advances = raw.advancesForGlyphIndexes(QVector<quint32>{1, 36, 68, 100, 500});
        int k = 0;
        for (int glyph : {1, 36, 68, 100, 500})
            EXPECT_NEAR(face->Width(glyph), advances[k++].x(), 1.0) << glyph;
    }
}
