#pragma once

#include <cstddef>

// Asks the system to back a large buffer with huge pages where it can, so that filling hundreds of
// megabytes of fresh memory takes hundreds of page faults instead of tens of thousands. Small buffers
// are left alone; the contents are untouched either way.
void AdviseLargeMemory(void* Data, size_t Size);

// Gives the whole pages within Data .. Data + Size back to the system; they read as zeros afterwards.
void ReleaseMemoryPages(void* Data, size_t Size);

// Keeps the pages of a buffer that holds secrets out of swap and out of core dumps, where the system
// allows it (the lock counts against RLIMIT_MEMLOCK) and the buffer is at most 64 MiB; where not,
// nothing changes and nothing fails. Pages that other buffers share are locked as a whole.
void LockSecretMemory(void* Data, size_t Size);
// Lets the pages go again before the buffer is freed.
void UnlockSecretMemory(void* Data, size_t Size);
