/*
 * Checks that the allocation counter sees each kind of allocation the tests rely on. Each case
 * runs first on the thread that calls begin(), then on a worker that joins with a ThreadScope. A
 * worker that does not join must add nothing. C-function cases are skipped in builds that count
 * only operator new.
 */
#include <gtest/gtest.h>

#include "support/AllocationCounter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace
{
// Keeps the compiler from pairing an allocation with its release and dropping both.
void* volatile sink = nullptr;
}

// A counter that cannot see an allocation would let every "allocates nothing" test pass.
TEST (AllocationCounter, SeesEveryWayOfAllocatingOnEveryThreadThatCounts)
{
    struct Case
    {
        const char* name;
        std::size_t expected;
        void (*allocate)();
    };
    // Expected values are minimums: realloc also counts the malloc before it, and a library call
    // may allocate more than once.
    const Case cases[] = {
        { "new", 1, []
          { auto p = std::make_unique<int> (1); sink = p.get(); } },
        { "vector", 1, []
          { std::vector<double> v (64); sink = v.data(); } },
        { "malloc", 1, []
          { sink = std::malloc (32); std::free (sink); } },
        { "calloc", 1, []
          { sink = std::calloc (4, 8); std::free (sink); } },
        { "realloc", 2, []
          { void* p = std::malloc (8); sink = p = std::realloc (p, 4096); std::free (p); } },
        { "aligned_alloc", 1, []
          { sink = std::aligned_alloc (64, 128); std::free (sink); } },
        { "posix_memalign", 1, []
          { void* p = nullptr; if (posix_memalign (&p, 64, 128) == 0) { sink = p; std::free (p); } } },
        { "AudioBuffer::setSize", 1, []
          { juce::AudioBuffer<float> b; b.setSize (2, 512); sink = b.getWritePointer (0); } },
    };

    for (const auto& c : cases)
    {
        const std::string name (c.name);
        // Only these two go solely through operator new, which every build counts.
        const bool isCFunction = name != "new" && name != "vector";
        if (isCFunction && ! AllocationCounter::countsCAllocations())
            continue;

        AllocationCounter::Scope scope;
        c.allocate();
        EXPECT_GE (scope.finish(), c.expected) << c.name;

        // On a thread the test drives, once it joins; nothing while it does not. The threads are
        // started and joined outside the counted span (starting one allocates).
        const auto countOnAnotherThread = [&c] (bool join)
        {
            // Stage 0 holds the worker until begin() has run, 1 lets it allocate, and 2 tells the
            // main thread the worker is done, so end() reads a total that includes all of the
            // worker's work.
            std::atomic<int> stage { 0 };
            std::thread worker ([&]
                                {
                while (stage.load() == 0) {}
                {
                    // make_unique allocates the ThreadScope before its constructor turns counting
                    // on, so the scope itself is not counted; the inner block destroys it before
                    // stage 2.
                    std::unique_ptr<AllocationCounter::ThreadScope> joined;
                    if (join)
                        joined = std::make_unique<AllocationCounter::ThreadScope>();
                    c.allocate();
                }
                stage.store (2); });

            AllocationCounter::begin();
            stage.store (1);
            while (stage.load() != 2) {}
            const auto counted = AllocationCounter::end();
            worker.join();
            return counted;
        };

        const std::size_t joined = countOnAnotherThread (true);
        const std::size_t notJoined = countOnAnotherThread (false);

        EXPECT_GE (joined, c.expected) << c.name << " on another thread";
        EXPECT_EQ (notJoined, 0u) << c.name << " on a thread that does not count";
    }
}
