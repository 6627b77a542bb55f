#pragma once

// The bytes the process's allocator has handed out and not got back: the
// sanitizers' allocator in a sanitizer build, malloc's otherwise. Freed
// blocks that the allocator keeps for later do not count.

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's own count (declared here: not every compiler
// installs the sanitizers' headers).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();

inline std::size_t HeapInUse()
{
    return __sanitizer_get_current_allocated_bytes();
}
#else
#include <malloc.h>

inline std::size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}
#endif
