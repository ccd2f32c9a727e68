// Memory for the row store's columns. A small column lives in the C heap; where the system has
// paged blocks (platform::PagedBlocks), a column past kLargeBlock is pages of its own, grown and
// shrunk by remapping (no copy) and made resident a couple of megabytes ahead, so a million-row
// load does not fault page by page. Elsewhere every column lives in the C heap.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "goodslist/RowStore.h"
#include "platform/Platform.h"

namespace rm::detail {

namespace {

bool Paged(std::size_t bytes) {
    return bytes >= kLargeBlock && platform::PagedBlocks();
}

void* HeapResize(void* block, std::size_t bytes) {
    void* p = std::realloc(block, bytes);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}

}  // namespace

void* ResizeBlock(void* block, std::size_t oldBytes, std::size_t newBytes) {
    const bool wasPaged = block != nullptr && Paged(oldBytes);
    const bool paged = Paged(newBytes);
    if (wasPaged && paged) {
        return platform::RemapBlock(block, oldBytes, newBytes);
    }
    if (!wasPaged && !paged) {
        return HeapResize(block, newBytes);
    }
    // Between the heap and pages of its own, either way: a copy.
    void* p = paged ? platform::MapBlock(newBytes) : HeapResize(nullptr, newBytes);
    if (block != nullptr) {
        std::memcpy(p, block, std::min(oldBytes, newBytes));
        FreeBlock(block, oldBytes);
    }
    return p;
}

std::size_t Prepare(void* block, std::size_t ready, std::size_t want,
                    std::size_t capacity) noexcept {
    if (!Paged(capacity)) {
        return capacity;  // malloc's: it faults its pages in as they come
    }
    constexpr std::size_t kPage = 4096;
    constexpr std::size_t kAhead = std::size_t{2} << 20;
    const std::size_t begin = ready / kPage * kPage;
    const std::size_t end = std::min(capacity, (want + kAhead + kPage - 1) / kPage * kPage);
    platform::PopulateBlock(static_cast<char*>(block) + begin, end - begin);
    return std::max(end, want);
}

void FreeBlock(void* block, std::size_t bytes) noexcept {
    if (block == nullptr) {
        return;
    }
    if (Paged(bytes)) {
        platform::UnmapBlock(block, bytes);
    } else {
        std::free(block);
    }
}

}  // namespace rm::detail
