/*
 * Counts heap allocations by replacing every global operator new and delete form and, on glibc
 * builds without a sanitizer, the C allocation functions as well. Each replacement calls
 * noteAllocation, which adds to one shared atomic total only when the calling thread's flag is on.
 * begin() zeroes the total and sets the caller's flag, and end() clears that flag and reads the
 * total. In between, a ThreadScope sets the flag on another thread. Operator new counts for itself
 * only when malloc is not counted, so each new adds one.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// Clang reports the sanitizers through __has_feature and GCC through the __SANITIZE_ macros below;
// either way the sanitizer runtime provides malloc, so the C replacements are left out.
#define OLVEX_SANITIZER_OWNS_MALLOC 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define OLVEX_SANITIZER_OWNS_MALLOC 1
#endif

#if defined(__GLIBC__) && ! defined(OLVEX_SANITIZER_OWNS_MALLOC)
// The C replacements need glibc's __libc_ entry points to hand on to, so they are built only
// there.
#define OLVEX_COUNT_C_ALLOCATIONS 1
#else
#define OLVEX_COUNT_C_ALLOCATIONS 0
#endif

namespace
{
// The flag is per thread, so allocations on a thread that never called begin() or made a
// ThreadScope add nothing, while the total is shared by all threads.
thread_local bool counting = false;
std::atomic<std::size_t> count { 0 };

inline void noteAllocation() noexcept
{
    if (counting)
        count.fetch_add (1, std::memory_order_relaxed);
}
}

namespace AllocationCounter
{
void begin() noexcept
{
    count.store (0);
    counting = true;
}

std::size_t end() noexcept
{
    counting = false;
    return count.load();
}

bool countsCAllocations() noexcept
{
    return OLVEX_COUNT_C_ALLOCATIONS != 0;
}

ThreadScope::ThreadScope() noexcept { counting = true; }
ThreadScope::~ThreadScope() noexcept { counting = false; }
}

#if OLVEX_COUNT_C_ALLOCATIONS
// glibc lets a program replace its allocation functions; these count and hand on to glibc's own.
extern "C"
{
    // These are glibc's own implementations, called directly so that the replacements below do not
    // call themselves.
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void __libc_free (void*);

    void* malloc (std::size_t size)
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t n, std::size_t size)
    {
        noteAllocation();
        return __libc_calloc (n, size);
    }

    void* realloc (void* p, std::size_t size)
    {
        // A realloc counts as one allocation whether it grows, shrinks or moves the block.
        noteAllocation();
        return __libc_realloc (p, size);
    }

    void* memalign (std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        // Alignment must be a power of two and a multiple of the pointer size: 64 passes, while 24
        // fails the second test because 24 & 23 is 16.
        if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
            return 22;   // EINVAL

        void* p = __libc_memalign (alignment, size);
        if (p == nullptr)
            return 12;   // ENOMEM

        *result = p;
        return 0;
    }

    void free (void* p)
    {
        __libc_free (p);
    }
}
#endif

namespace
{
// operator new goes through malloc; where malloc itself is counted, counting here again would
// count every new twice.
void* allocate (std::size_t size)
{
    if (! OLVEX_COUNT_C_ALLOCATIONS)
        noteAllocation();

    // A zero-size request is made one byte so that each new still returns a distinct non-null
    // pointer; a failed malloc throws, as operator new must.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (! OLVEX_COUNT_C_ALLOCATIONS)
        noteAllocation();

    const auto a = static_cast<std::size_t> (alignment);
    // std::aligned_alloc wants a size that is a multiple of the alignment: 100 bytes at 64 rounds
    // up to 128, and 0 becomes 64.
    const auto rounded = ((size == 0 ? 1 : size) + a - 1) / a * a;

    if (void* p = std::aligned_alloc (a, rounded))
        return p;

    throw std::bad_alloc();
}
}

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
// The nothrow forms turn the bad_alloc from allocate into a null pointer.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
// Every delete form frees with std::free, since both allocate and allocateAligned take their
// memory from the malloc family; the size and alignment arguments are ignored.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
