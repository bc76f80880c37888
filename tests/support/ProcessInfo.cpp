/*
 * Measures what the current process holds (handles, threads, CPU time, peak working set, GDI and
 * user objects, heap bytes) so leak checks can compare two readings. Handles come from the
 * system-wide handle list and threads from a toolhelp snapshot, each filtered by our process id.
 * When GetGuiResources answers 0, GDI and user counts become a negated room-left figure from
 * RoomFor. The argument-free HeapBytesInUse enumerates the heaps and sums the per-heap walk.
 */
#include "tests/support/ProcessInfo.h"

#include <windows.h>
#include <winternl.h>

#include <psapi.h>
#include <tlhelp32.h>

#include <cstring>
#include <vector>

namespace {

// The layout of SystemHandleInformation (class 16).
struct HandleEntry {
    ULONG OwnerPid;
    BYTE ObjectType;
    BYTE HandleFlags;
    USHORT HandleValue;
    PVOID ObjectPointer;
    ULONG AccessMask;
};
struct HandleList {
    ULONG Count;
    HandleEntry Handles[1];
};
const auto SystemHandleInformationClass = static_cast<SYSTEM_INFORMATION_CLASS>(16);

}  // namespace

int CountProcessHandles() {
    // Starts at 1 MiB and doubles after any nonzero status until the call succeeds, giving up with
    // -1 once the buffer is 256 MiB (eight doublings).
    std::vector<char> buffer(1 << 20);
    for (;;) {
        ULONG needed = 0;
        NTSTATUS status = NtQuerySystemInformation(SystemHandleInformationClass, buffer.data(),
                                                   static_cast<ULONG>(buffer.size()), &needed);
        if (status == 0)
            break;
        if (buffer.size() >= (1u << 28))
            return -1;
        buffer.resize(buffer.size() * 2);
    }
    auto* list = reinterpret_cast<const HandleList*>(buffer.data());
    int mine = 0;
    // Entries of every process are listed, so only those owned by our process id are counted.
    for (ULONG i = 0; i < list->Count; ++i)
        if (list->Handles[i].OwnerPid == GetCurrentProcessId())
            ++mine;
    return mine;
}

int CountProcessThreads() {
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snap == INVALID_HANDLE_VALUE)
        return -1;
    THREADENTRY32 entry{};
    // dwSize must be set before Thread32First, and the snapshot covers all processes, hence the
    // filter.
    entry.dwSize = sizeof entry;
    int n = 0;
    for (BOOL ok = Thread32First(snap, &entry); ok; ok = Thread32Next(snap, &entry))
        if (entry.th32OwnerProcessID == GetCurrentProcessId())
            ++n;
    CloseHandle(snap);
    return n;
}

double ThreadCpuSeconds(HANDLE thread) {
    FILETIME created, exited, kernel, user;
    if (!GetThreadTimes(thread, &created, &exited, &kernel, &user))
        return -1;
    // FILETIME counts 100-ns units, so 25,000,000 ticks give 2.5 s.
    auto ticks = [](FILETIME f) { return (static_cast<unsigned long long>(f.dwHighDateTime) << 32) | f.dwLowDateTime; };
    return static_cast<double>(ticks(kernel) + ticks(user)) / 1e7;
}

double ProcessCpuSeconds() {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
        return -1;
    auto ticks = [](FILETIME f) { return (static_cast<unsigned long long>(f.dwHighDateTime) << 32) | f.dwLowDateTime; };
    return static_cast<double>(ticks(kernel) + ticks(user)) / 1e7;
}

size_t PeakWorkingSetBytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return 0;
    return counters.PeakWorkingSetSize;
}

namespace {

template <class Make, class Free>
long RoomFor(Make make, Free free) {
    std::vector<decltype(make())> made;
    made.reserve(70000);
    // Stops at 200000 objects or at the first null handle, and frees every object before returning
    // the count.
    while (made.size() < 200000) {
        auto h = make();
        if (!h)
            break;
        made.push_back(h);
    }
    for (auto h : made)
        free(h);
    return static_cast<long>(made.size());
}

}  // namespace

long GdiObjectsHeld() {
    if (DWORD n = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS))
        return static_cast<long>(n);
    // Negated so that holding more objects, which leaves less room, gives a larger answer, as a
    // real count would.
    return -RoomFor([] { return CreateRectRgn(0, 0, 1, 1); }, [](HRGN h) { DeleteObject(h); });
}

long UserObjectsHeld() {
    if (DWORD n = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS))
        return static_cast<long>(n);
    return -RoomFor([] { return CreatePopupMenu(); }, [](HMENU h) { DestroyMenu(h); });
}

size_t HeapBytesInUse() {
    std::vector<HANDLE> heaps(64);
    for (;;) {
        DWORD n = GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
        // GetProcessHeaps returns the full count even when the buffer is too small, so the vector
        // is grown with slack for heaps created meanwhile and the call is repeated.
        if (n <= heaps.size()) {
            heaps.resize(n);
            break;
        }
        heaps.resize(n + 16);
    }
    size_t total = 0;
    for (HANDLE heap : heaps)
        total += HeapBytesInUse(heap);
    return total;
}

bool HeapCheckingOn() {
    char value[256] = "";
    DWORD n = GetEnvironmentVariableA("WINEDEBUG", value, sizeof value);
    // A value of 256 or more characters makes n the size needed, so it is rejected rather than
    // searched truncated.
    return n > 0 && n < sizeof value && std::strstr(value, "heap") != nullptr;
}

size_t HeapBytesInUse(HANDLE Heap) {
    // The lock keeps other threads from changing the heap during the walk, and the zeroed entry
    // makes HeapWalk start at the first block.
    if (!HeapLock(Heap))
        return 0;
    size_t total = 0;
    PROCESS_HEAP_ENTRY entry{};
    while (HeapWalk(Heap, &entry))
        if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)
            total += entry.cbData;
    HeapUnlock(Heap);
    return total;
}
