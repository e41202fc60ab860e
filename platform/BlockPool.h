#pragma once
// Fixed-size blocks for the many small objects of one class (a report's
// cells, made by the hundred thousand and freed together): carved from
// slabs that are never given back; a freed object's block is the next one
// handed out. Per thread, since the pool takes no lock; a block freed on
// another thread joins that thread's list. Under the address sanitizer
// every block in the pool is poisoned, and a freed block waits in a
// quarantine behind the blocks freed after it before it is handed out
// again, so that an object used after it went back is caught as on the
// plain heap; the sanitizer builds otherwise run the very code the program
// runs.
//
// A class uses it by its own operator new and delete:
//   static void* operator new(size_t n) { return fc::BlockPool<T>::Take(n); }
//   static void operator delete(void* p, size_t n) noexcept { fc::BlockPool<T>::Give(p, n); }
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <deque>
#include <mutex>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace fc {

template <class T>
class BlockPool {
public:
    // A block for an object of size bytes (another size, e.g. a derived
    // class's, comes from the heap).
    static void* Take(std::size_t size)
    {
        if (size != sizeof(T))
            return ::operator new(size);
        return local().take();
    }
    static void Give(void* p, std::size_t size) noexcept
    {
        if (!p)
            return;
        if (size != sizeof(T)) {
            ::operator delete(p);
            return;
        }
        local().give(p);
    }

    // The blocks carved so far on every thread: the memory the pool holds,
    // since its slabs are never given back.
    static std::size_t Made() { return made().load(std::memory_order_relaxed); }

private:
    struct FreeBlock {
        FreeBlock* next;
    };
#if defined(__SANITIZE_ADDRESS__)
    static void poison(void* p, std::size_t n) { __asan_poison_memory_region(p, n); }
    static void unpoison(void* p, std::size_t n) { __asan_unpoison_memory_region(p, n); }
    static constexpr std::size_t kQuarantine = 8192;
#else
    static void poison(void*, std::size_t) {}
    static void unpoison(void*, std::size_t) {}
    static constexpr std::size_t kQuarantine = 0;
#endif
    static constexpr std::size_t kBlock =
        (std::max(sizeof(T), sizeof(FreeBlock)) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t)
        * alignof(std::max_align_t);

    void* take()
    {
        if (!free_) {
            constexpr std::size_t kPerSlab = 256;
            auto* slab = static_cast<char*>(::operator new(kBlock * kPerSlab));
            keepSlab(slab);
            made().fetch_add(kPerSlab, std::memory_order_relaxed);
            for (std::size_t i = kPerSlab; i-- > 0;) {
                auto* b = reinterpret_cast<FreeBlock*>(slab + i * kBlock);
                b->next = free_;
                free_ = b;
                poison(b, kBlock);
            }
        }
        FreeBlock* b = free_;
        unpoison(b, kBlock);
        free_ = b->next;
        return b;
    }
    void give(void* p)
    {
        if constexpr (kQuarantine > 0) {
            poison(p, kBlock);
            quarantine_.push_back(p);
            if (quarantine_.size() <= kQuarantine)
                return;
            p = quarantine_.front();
            quarantine_.pop_front();
            unpoison(p, kBlock);
        }
        auto* b = static_cast<FreeBlock*>(p);
        b->next = free_;
        free_ = b;
        poison(b, kBlock);
    }
    // Every slab stays reachable from one list that outlives the threads:
    // the leak checker reads neither the poisoned blocks that hold the free
    // lists nor a thread's pool once the thread has ended.
    static void keepSlab(void* slab)
    {
        static std::mutex lock;
        static auto* slabs = new std::vector<void*>;
        const std::lock_guard<std::mutex> hold(lock);
        slabs->push_back(slab);
    }
    static std::atomic<std::size_t>& made()
    {
        static std::atomic<std::size_t> n{0};
        return n;
    }
    static BlockPool& local()
    {
        thread_local BlockPool pool;
        return pool;
    }

    FreeBlock* free_ = nullptr;
    // Oldest first; empty outside the sanitizer builds.
    std::deque<void*> quarantine_;
};

} // namespace fc
