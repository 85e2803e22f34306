// An allocator whose every allocation is a mapping of its own, given back to
// the system whole when it is freed. For large blocks that come and go by the
// hundred: they never pass through the heap, which would keep them or hand
// them back in one long call holding its lock (the program keeps freed heap
// for reuse and sends large blocks to the heap too).
#pragma once

#include <cstddef>
#include <new>
#include <sys/mman.h>

template <class T>
struct TMappedAllocator {
    using value_type = T;

    TMappedAllocator() = default;
    template <class U>
    TMappedAllocator(const TMappedAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t Count)
    {
        if (Count > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        void* Block = mmap(nullptr, Count * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (Block == MAP_FAILED)
            throw std::bad_alloc();
        return static_cast<T*>(Block);
    }
    void deallocate(T* Block, std::size_t Count) noexcept { munmap(Block, Count * sizeof(T)); }

    template <class U>
    bool operator==(const TMappedAllocator<U>&) const noexcept
    {
        return true;
    }
};
