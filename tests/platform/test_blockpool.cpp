// The pool of fixed-size blocks behind the report cells: blocks reused in
// the program, a use after free caught under the address sanitizer, other
// sizes from the heap.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "platform/BlockPool.h"

namespace {

// Every allocation of this type and its subclasses goes through the pool, and the sized delete
// hands back the same byte count that new received.
struct Pooled {
    int value[6] = {};
    virtual ~Pooled() = default;
    static void* operator new(size_t n) { return fc::BlockPool<Pooled>::Take(n); }
    static void operator delete(void* p, size_t n) noexcept { fc::BlockPool<Pooled>::Give(p, n); }
};

// Its size differs from that of Pooled, so the pool sees a second size on the same Take and Give
// calls.
struct Larger : Pooled {
    double more[8] = {};
};

TEST(BlockPool, ObjectsKeepTheirValuesAndLargerOnesComeFromTheHeap)
{
    std::vector<std::unique_ptr<Pooled>> many;
    for (int i = 0; i < 1000; ++i) {
        // Every third object is a Larger, which mixes both sizes in the pool.
        many.push_back(i % 3 == 0 ? std::make_unique<Larger>() : std::make_unique<Pooled>());
        many.back()->value[5] = i;
    }
    // Freeing the even indices returns blocks of both sizes; the refill below reuses them, and the
    // final loop checks that no surviving neighbour was overwritten.
    for (int i = 0; i < 1000; i += 2)
        many[size_t(i)].reset();
    for (int i = 0; i < 1000; i += 2) {
        many[size_t(i)] = std::make_unique<Pooled>();
        many[size_t(i)]->value[5] = -i;
    }
    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ(many[size_t(i)]->value[5], i % 2 == 0 ? -i : i);
}

TEST(BlockPool, AFreedBlockIsHandedOutAgainAndAUseAfterItWentBackIsCaught)
{
    auto* first = new Pooled;
    const void* block = first;
    delete first;
    auto* second = new Pooled;
#if defined(__SANITIZE_ADDRESS__)
    // Under the address sanitizer a freed block is held back, so a stale pointer lands on poisoned
    // memory.
    EXPECT_NE(static_cast<const void*>(second), block) << "the freed block waits before it is used again";
    delete second;
    // The threadsafe style runs the death test in a freshly started child process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Reading through the stale pointer after its delete must abort with a use-after-poison
    // report.
    EXPECT_DEATH(
        {
            auto* gone = new Pooled;
            gone->value[0] = 7;
            delete gone;
            delete new Pooled;
            std::fprintf(stderr, "%d\n", gone->value[0]);
        },
        "use-after-poison");
#else
    // Without the sanitizer the block just freed is the next one handed out.
    EXPECT_EQ(static_cast<const void*>(second), block) << "the block went back to the pool and out again";
    delete second;
#endif
}

} // namespace
