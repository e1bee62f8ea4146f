#pragma once

#include <atomic>
#include <cstddef>

/** Counts heap allocations made by the calling thread while a ScopedAllocationCount is alive.
    The test binary replaces the global operator new to feed it. */
namespace AllocationCounter
{
    void begin() noexcept;
    std::size_t end() noexcept;

    struct Scope
    {
        Scope() noexcept { begin(); }
        ~Scope() noexcept { if (! ended) end(); }
        std::size_t finish() noexcept { ended = true; return end(); }
        bool ended = false;
    };
}
