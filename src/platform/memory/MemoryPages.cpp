#include "platform/memory/MemoryPages.h"

#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

void AdviseLargeMemory(void* Data, size_t Size)
{
    constexpr uintptr_t HugePage = 2 * 1024 * 1024;
    // From 4 MiB on, at least one aligned 2 MiB page fits, wherever Data starts.
    if (Size < 2 * HugePage)
        return;
    const uintptr_t Begin = (reinterpret_cast<uintptr_t>(Data) + HugePage - 1) & ~(HugePage - 1);
    const uintptr_t End = (reinterpret_cast<uintptr_t>(Data) + Size) & ~(HugePage - 1);
#ifdef MADV_HUGEPAGE
    // Only advice: where huge pages are off or short, the buffer simply keeps ordinary pages.
    if (End > Begin)
        (void)::madvise(reinterpret_cast<void*>(Begin), End - Begin, MADV_HUGEPAGE);
#endif
}

void ReleaseMemoryPages(void* Data, size_t Size)
{
    const uintptr_t Page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    // Rounding inwards spares neighbours on shared pages: with 4096-byte pages, Data 5000 and Size
    // 8000 release 8192 to 12288.
    const uintptr_t Begin = (reinterpret_cast<uintptr_t>(Data) + Page - 1) & ~(Page - 1);
    const uintptr_t End = (reinterpret_cast<uintptr_t>(Data) + Size) & ~(Page - 1);
    if (End > Begin)
        (void)::madvise(reinterpret_cast<void*>(Begin), End - Begin, MADV_DONTNEED);
}

void LockSecretMemory(void* Data, size_t Size)
{
    // Locking faults every page in at once, which costs time for buffers of hundreds of megabytes that
    // no ordinary limit would let be locked anyway; passwords, keys and notes are far smaller.
    constexpr size_t MostLocked = size_t{64} << 20;
    if (Data == nullptr || Size == 0 || Size > MostLocked)
        return;
    (void)::mlock(Data, Size);
#ifdef MADV_DONTDUMP
    const uintptr_t Page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const uintptr_t Begin = (reinterpret_cast<uintptr_t>(Data) + Page - 1) & ~(Page - 1);
    const uintptr_t End = (reinterpret_cast<uintptr_t>(Data) + Size) & ~(Page - 1);
    // Only pages of the buffer's own: advice on a page it shares would hide the neighbour's bytes too.
    if (End > Begin)
        (void)::madvise(reinterpret_cast<void*>(Begin), End - Begin, MADV_DONTDUMP);
#endif
}

void UnlockSecretMemory(void* Data, size_t Size)
{
    if (Data != nullptr && Size != 0 && Size <= (size_t{64} << 20))
        (void)::munlock(Data, Size);
}
