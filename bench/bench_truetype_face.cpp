// Loading a font file whose character map is damaged: 20,000 and 100,000
// groups, each over every plane, overlapping (the file a damaged or hostile
// font gives), beside a font with as many groups in order, each one code
// (a large well-made map), and 32,000 overlapping segments of the basic
// plane's map. The time is that of one TrueTypeFace::Load,
// which the first preview, print or PDF of a text in that face waits on;
// the bound is half a second a face in the release build. "loaded" is 1
// when the face is read, 0 when it is refused; the label is the file's size.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/TrueTypeFace.h"
#include "tests/support/TrueTypeBuilder.h"

namespace {

enum class Map { OverlappingGroups, GroupsInOrder, OverlappingSegments };

QByteArray DamagedFont(int groups, Map map)
{
    fc::test::TrueTypeSpec spec;
    if (map == Map::OverlappingSegments) {
        for (int i = 0; i < groups; ++i)
            spec.format4.push_back({0x20, 0xFFFE, qint16(1 - 0x20 + i % 3)});
        return fc::test::BuildTrueType(spec);
    }
    const bool overlapping = map == Map::OverlappingGroups;
    for (int i = 0; i < groups; ++i) {
        if (overlapping)
            spec.format12.push_back({0, 0x10FFFF, quint32(1 + i % 4)});
        else
            spec.format12.push_back({quint32(0x20 + 2 * i), quint32(0x20 + 2 * i), quint32(1 + i % 4)});
    }
    return fc::test::BuildTrueType(spec);
}

void Load(benchmark::State& state, Map map)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Damaged-Regular.ttf"));
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    f.write(DamagedFont(int(state.range(0)), map));
    f.close();
    bool loaded = false;
    for (auto _ : state)
        loaded = fc::TrueTypeFace::Load(file) != nullptr;
    state.counters["loaded"] = loaded ? 1 : 0;
    state.SetLabel(QStringLiteral("%1 KB").arg(QFileInfo(file).size() / 1024).toStdString());
}

void BM_LoadOverlappingGroups(benchmark::State& state) { Load(state, Map::OverlappingGroups); }
BENCHMARK(BM_LoadOverlappingGroups)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_LoadGroupsInOrder(benchmark::State& state) { Load(state, Map::GroupsInOrder); }
BENCHMARK(BM_LoadGroupsInOrder)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The map of the basic plane allows 32,767 segments, here all overlapping.
void BM_LoadOverlappingSegments(benchmark::State& state) { Load(state, Map::OverlappingSegments); }
BENCHMARK(BM_LoadOverlappingSegments)->Arg(32000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
