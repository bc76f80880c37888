#pragma once
// What the running process holds, for tests and benchmarks that look for leaks.

#include <windows.h>

#include <cstddef>

// Open handles of this process (Wine's GetProcessHandleCount always says 0; the system's handle list is right).
int CountProcessHandles();
// Threads of this process.
int CountProcessThreads();
// Processor time (user and kernel) this process has used so far, in seconds.
double ProcessCpuSeconds();
// CPU time (kernel and user) one thread has used, in seconds; -1 when it cannot be read.
double ThreadCpuSeconds(HANDLE thread);
// The most memory this process has had in its working set so far, in bytes.
size_t PeakWorkingSetBytes();

// What the process holds of GDI objects (regions, bitmaps, DCs...) and of user objects (menus, windows, icons...).
// Where the system counts them (GetGuiResources), its counts; under Wine, which answers 0, the room left taken from
// a fixed size: as many objects of the kind as the process can still make are made until the system refuses, then
// freed. That is exact, since Wine's handle tables have a fixed size and take every handle back on deletion, but a
// user object made meanwhile by another process of the same wine server shows too. Only differences between two
// answers mean something. Each takes some tens of milliseconds.
long GdiObjectsHeld();
long UserObjectsHeld();
// Whether Wine checks this process's heaps (WINEDEBUG=warn+heap): it then holds freed blocks back for a while, so
// the bytes in use say nothing about what the program keeps.
bool HeapCheckingOn();
// Bytes in the blocks in use of every heap of the process (the C runtime's, the system's and Wine's own), or of one
// heap: a leaked block of a few bytes shows at once, where the committed memory grows only by whole pages or more.
size_t HeapBytesInUse();
size_t HeapBytesInUse(HANDLE Heap);
