#pragma once

#include <cstddef>

/** Counts heap allocations (operator new in all its forms, and malloc, calloc, realloc,
    aligned_alloc, posix_memalign and memalign, which JUCE's AudioBuffer, HeapBlock and Array use)
    made on the threads that count, from begin() to end(). The thread that calls begin() counts;
    another thread the test drives joins with a ThreadScope. The test binary replaces the
    allocation functions to feed it. Under AddressSanitizer or ThreadSanitizer, whose runtimes own
    the C allocation functions, only operator new is counted. */
namespace AllocationCounter
{
void begin() noexcept;
std::size_t end() noexcept;

/** Whether malloc and its family are counted in this build. */
bool countsCAllocations() noexcept;

struct Scope
{
    Scope() noexcept { begin(); }
    ~Scope() noexcept
    {
        if (! ended)
            end();
    }
    std::size_t finish() noexcept
    {
        ended = true;
        return end();
    }
    bool ended = false;
};

/** While alive, the allocations of the thread that made it count too (into the total of the
    running begin() .. end()). */
struct ThreadScope
{
    ThreadScope() noexcept;
    ~ThreadScope() noexcept;
};
}
