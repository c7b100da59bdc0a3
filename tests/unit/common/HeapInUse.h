#pragma once
// Bytes the heap holds now beside SQLite's own (its page cache, bounded, fills as rows are
// read), for tests that a piece of work keeps nothing per row. The sanitizer's allocator
// keeps its own account.

#include <cstddef>

#include <dlfcn.h>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's runtime has it; GCC ships no header that declares it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

inline size_t HeapInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    const size_t heap = __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    const size_t heap = info.uordblks + info.hblkhd;
#endif
    // SQLite is libhost's, loaded with it.
    using MemoryUsed = long long (*)();
    static const auto sqliteUsed = reinterpret_cast<MemoryUsed>(dlsym(RTLD_DEFAULT, "sqlite3_memory_used"));
    return heap - (sqliteUsed ? static_cast<size_t>(sqliteUsed()) : 0);
}
