// Memory for the row store's columns. A small column lives in the C heap; on Linux a column
// past kLargeBlock is pages of its own, grown by remapping (no copy) and made resident a couple of
// megabytes ahead, so a million-row load does not fault page by page. Elsewhere every column
// lives in the C heap. The only system calls of the row store are here.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "RowStore.h"

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace rm {

namespace detail {

#ifdef __linux__

namespace {

void* MapPages(std::size_t bytes) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
        throw std::bad_alloc();
    }
    return p;
}

}  // namespace

void* ResizeBlock(void* block, std::size_t oldBytes, std::size_t newBytes) {
    if (newBytes < kLargeBlock) {
        void* p = std::realloc(block, newBytes);
        if (p == nullptr) {
            throw std::bad_alloc();
        }
        return p;
    }
    if (block == nullptr || oldBytes < kLargeBlock) {
        void* p = MapPages(newBytes);
        if (block != nullptr) {
            std::memcpy(p, block, oldBytes);
            std::free(block);
        }
        return p;
    }
    void* p = mremap(block, oldBytes, newBytes, MREMAP_MAYMOVE);
    if (p == MAP_FAILED) {
        throw std::bad_alloc();
    }
    return p;
}

std::size_t Prepare(void* block, std::size_t ready, std::size_t want,
                    std::size_t capacity) noexcept {
    if (capacity < kLargeBlock) {
        return capacity;  // malloc's: it faults its pages in as they come
    }
    constexpr std::size_t kPage = 4096;
    constexpr std::size_t kAhead = std::size_t{2} << 20;
    const std::size_t begin = ready / kPage * kPage;
    const std::size_t end = std::min(capacity, (want + kAhead + kPage - 1) / kPage * kPage);
#ifdef MADV_POPULATE_WRITE
    // Without it (a kernel before 5.14) the pages fault in one by one, as anywhere else.
    madvise(static_cast<char*>(block) + begin, end - begin, MADV_POPULATE_WRITE);
#endif
    return std::max(end, want);
}

void FreeBlock(void* block, std::size_t bytes) noexcept {
    if (block == nullptr) {
        return;
    }
    if (bytes < kLargeBlock) {
        std::free(block);
    } else {
        munmap(block, bytes);
    }
}

#else

void* ResizeBlock(void* block, std::size_t, std::size_t newBytes) {
    void* p = std::realloc(block, newBytes);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}

std::size_t Prepare(void*, std::size_t, std::size_t, std::size_t capacity) noexcept {
    return capacity;
}

void FreeBlock(void* block, std::size_t) noexcept {
    std::free(block);
}

#endif

}  // namespace detail

}  // namespace rm
