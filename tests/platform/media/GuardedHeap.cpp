/*
 * Replaces the global operator new and delete. Each block is taken from malloc with a Header in
 * front and kGuardSize pattern bytes behind it. bytesWrittenPast inspects that guard, and every
 * delete records the largest overrun it sees before freeing the block.
 */
#include "tests/platform/media/GuardedHeap.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace media {
namespace {

constexpr std::uint8_t kPattern = 0xA5;
constexpr std::uint64_t kMagic = 0x9A4D'ED1A'6C0F'FEE5;

// Sits before every block and keeps operator new's 16-byte alignment.
struct alignas(16) Header {
  std::size_t size;
  std::uint64_t magic;
};

std::atomic<std::size_t> largestOverrun{0};

const Header* headerOf(const void* block) {
  return static_cast<const Header*>(block) - 1;
}

void* allocate(std::size_t size) {
  // The returned block starts right after the header, so a size of 0 still gets a header and a
  // full guard.
  auto* header = static_cast<Header*>(std::malloc(sizeof(Header) + size + GuardedHeap::kGuardSize));
  if (header == nullptr)
    return nullptr;
  header->size = size;
  header->magic = kMagic;
  auto* block = reinterpret_cast<std::uint8_t*>(header + 1);
  std::memset(block + size, kPattern, GuardedHeap::kGuardSize);
  return block;
}

void* allocateOrThrow(std::size_t size) {
  if (void* block = allocate(size))
    return block;
  throw std::bad_alloc();
}

void release(void* block) {
  if (block == nullptr)
    return;
  std::size_t overrun = GuardedHeap::bytesWrittenPast(block);
  std::size_t seen = largestOverrun.load();
  // compare_exchange_weak reloads seen when it fails, so the loop stops once the stored maximum is
  // at least overrun.
  while (overrun > seen && !largestOverrun.compare_exchange_weak(seen, overrun)) {
  }
  std::free(const_cast<Header*>(headerOf(block)));
}

}  // namespace

std::size_t GuardedHeap::bytesWrittenPast(const void* block) {
  const Header* header = headerOf(block);
  if (header->magic != kMagic)
    std::abort();  // not a block of this heap, or its header was overwritten
  const auto* guard = static_cast<const std::uint8_t*>(block) + header->size;
  // Scanning from the far end finds the farthest changed byte. If only the first guard byte
  // differs the result is 1; if the tenth does, it is 10.
  for (std::size_t i = kGuardSize; i > 0; --i) {
    if (guard[i - 1] != kPattern)
      return i;
  }
  return 0;
}

std::size_t GuardedHeap::largestOverrunDeleted() {
  return largestOverrun.load();
}

}  // namespace media

// The aligned forms are left to the runtime: they are a family of their own.
void* operator new(std::size_t size) {
  return media::allocateOrThrow(size);
}
void* operator new[](std::size_t size) {
  return media::allocateOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return media::allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return media::allocate(size);
}
void operator delete(void* block) noexcept {
  media::release(block);
}
void operator delete[](void* block) noexcept {
  media::release(block);
}
// The size is unused, because release finds the malloc'd start from the header's position.
void operator delete(void* block, std::size_t) noexcept {
  media::release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  media::release(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
  media::release(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
  media::release(block);
}
