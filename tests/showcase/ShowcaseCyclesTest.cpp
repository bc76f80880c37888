// The showcase's skin cycles: loaded, changed, modal windows opened and closed under the skin, and removed, again and
// again; the process must hold after them exactly what it held before, but for what the system's own dialogs keep.
//
// The hundred cycles are spread over runs of this program side by side: CTest tells each run its part
// (BRIMLET_TEST_PART "k/n"), and the run does its share of the cycles after a warm-up of its own. Every part has
// enough cycles that one object (a GDI object, a user object, an adapter or a heap block of a few KiB) left behind
// by each of them exceeds what its bounds allow. BRIMLET_SHOWCASE_CYCLES sets another count in all.
#include "tests/showcase/ShowcaseFixture.h"

#include "skin/adapters/acSBUtils.h"
#include "skin/engine/sSkinManager.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/ProcessInfo.h"
#include "tests/support/SyntheticInput.h"
#include "tests/skin/CountedAllocations.h"

#include "classlib/visual/Forms.h"
#include "classlib/visual/Menus.h"
#include "classlib/visual/StdCtrls.h"

#include <gtest/gtest.h>
#include <commdlg.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// Committed private memory of the process (what Task Manager calls private bytes), walked region by region.
size_t PrivateBytes() {
    size_t total = 0;
    MEMORY_BASIC_INFORMATION info{};
    for (auto* p = static_cast<char*>(nullptr); VirtualQuery(p, &info, sizeof info) == sizeof info;
         p = static_cast<char*>(info.BaseAddress) + info.RegionSize) {
        if (info.State == MEM_COMMIT && info.Type == MEM_PRIVATE)
            total += info.RegionSize;
        if (static_cast<char*>(info.BaseAddress) + info.RegionSize <= p)
            break;
    }
    return total;
}

struct ProcessUse {
    long Gdi = 0, User = 0;
    size_t HeapBytes = 0, WorkingSet = 0, Private = 0;
    long Allocations = 0;
    int Adapters = 0;
};

ProcessUse UseNow() {
    ProcessUse u;
    u.Gdi = GdiObjectsHeld();
    u.User = UserObjectsHeld();
    u.HeapBytes = HeapBytesInUse();
    u.Allocations = liveAllocations;
    PROCESS_MEMORY_COUNTERS m{};
    m.cb = sizeof m;
    if (GetProcessMemoryInfo(GetCurrentProcess(), &m, sizeof m))
        u.WorkingSet = m.WorkingSetSize;
    u.Private = PrivateBytes();
    u.Adapters = TacMainWnd::LiveCount();
    return u;
}

// The cycles of this run: part k of n (BRIMLET_TEST_PART "k/n", k from 1) of the whole count.
struct CycleRange {
    int First = 0, Count = 0, Part = 1, Parts = 1;
};

CycleRange CyclesOfThisRun() {
    const char* total = std::getenv("BRIMLET_SHOWCASE_CYCLES");
    int all = total && *total ? std::atoi(total) : 100;
    CycleRange r;
    if (const char* part = std::getenv("BRIMLET_TEST_PART"); part && *part)
        std::sscanf(part, "%d/%d", &r.Part, &r.Parts);
    if (r.Parts < 1 || r.Part < 1 || r.Part > r.Parts)
        throw Exception("BRIMLET_TEST_PART must be k/n with 1 <= k <= n");
    r.First = all * (r.Part - 1) / r.Parts;
    r.Count = all * r.Part / r.Parts - r.First;
    return r;
}

// What a kind of cycle does with the skin: loads and changes it, and after the modal windows removes it (the
// manager's Active turned off where Remove is empty).
struct CycleKind {
    std::string What;
    std::function<void()> LoadAndChange;
    std::function<void()> Remove;
};

}  // namespace

TEST_F(Showcase, CyclesOfLoadChangeAndRemoveKeepTheProcessWhereItWas) {
    const CycleRange range = CyclesOfThisRun();
    ASSERT_GT(range.Count, 8) << "too few cycles in this part for its bounds to catch one object left by each";
    auto load = [&](const std::string& Name) {
        Manager->SetSkinName(Name);
        Manager->SetActive(true);
        EXPECT_TRUE(Manager->Active()) << Name;
    };
    // A button of the form whose own click changes or removes the skin: the skin goes from under the control
    // whose message is being handled.
    TButton* own = nullptr;
    for (int k = 0; k < Form->ControlCount() && !own; ++k)
        own = dynamic_cast<TButton*>(Form->Controls(k));
    ASSERT_NE(own, nullptr);
    auto clickOwn = [&](const std::function<void()>& Action) {
        bool ran = false;
        own->OnClick = [&](TObject*) {
            ran = true;
            Action();
        };
        SetForegroundWindow(Form->Handle());
        TPoint p = own->ClientToScreen(TPoint(own->Width() / 2, own->Height() / 2));
        ClickAt(p.x, p.y);
        EXPECT_TRUE(PumpMessagesUntil([&] { return ran; })) << "the button's click";
        own->OnClick = nullptr;
        ParkPointer();
    };
    auto hue = [&] { Manager->SetHueOffset(Manager->HueOffset() ? 0 : 60); };
    // The kinds of cycle, one row each; kindOf says which cycle is of which kind (a new kind is a new row there).
    const std::vector<CycleKind> kinds = {
        {"the sample skin from its folder, its hue changed",
         [&] {
             load("SAMPLE");
             hue();
         },
         nullptr},
        {"the sample skin packed, changed to the flat form skin",
         [&] {
             load("SAMPLEPACKED");
             load("FLATFORM");
         },
         nullptr},
        {"the sample skin packed, changed to the flat form skin by a button's own click",
         [&] {
             load("SAMPLEPACKED");
             clickOwn([&] { Manager->SetSkinName("FLATFORM"); });
         },
         nullptr},
        {"the sample skin from its folder, its hue changed, removed by a button's own click",
         [&] {
             load("SAMPLE");
             hue();
         },
         [&] { clickOwn([&] { Manager->SetActive(false); }); }},
    };
    // Folder and hue in even cycles, packed and another skin in odd ones; in one cycle of ten a button's own click
    // changes the skin, in another it removes it.
    auto kindOf = [](int i) { return i % 10 == 5 ? 2 : i % 10 == 8 ? 3 : i % 2; };

    char file[MAX_PATH] = {};
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = Form->Handle();
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    ofn.Flags = OFN_EXPLORER;
    auto openFile = [&] { GetOpenFileNameA(&ofn); };
    int missed = 0, keptUnderTheSkin = 0, keptAfterTheSkin = 0;
    // Each is closed on the tick after the one that saw it shown: the hook has skinned it and it has painted. The
    // dialogs are skinned where the skin has their section (the flat form skin has none).
    auto openAndClose = [&](const std::string& Class, const std::function<void()>& Open) {
        bool skinnable = Class == "#32768" || Manager->GetSkinIndex("DIALOG") >= 0;
        bool seen = Probe(
            Class, Open,
            [&](HWND Wnd) { missed += skinnable && !GetSkinCmdBool(Wnd, scIsSkinned) ? 1 : 0; }, 15, 1);
        missed += seen ? 0 : 1;
    };
    int adaptersWithoutSkin = -1;
    auto cycle = [&](int i) {
        const CycleKind& kind = kinds[static_cast<size_t>(kindOf(i))];
        kind.LoadAndChange();
        const int live = TacMainWnd::LiveCount();
        openAndClose("#32770", [&] { MessageBoxA(Form->Handle(), "A cycle.", "Showcase", MB_OKCANCEL); });
        openAndClose("#32770", openFile);
        openAndClose("#32768", [&] { Popup->Popup(200, 200); });
        // What the closed windows had goes while the skin stays, each cycle: a leak is not hidden by a later free.
        if (!PumpMessagesUntil([&] { return TacMainWnd::LiveCount() == live; }, 2000))
            ++keptUnderTheSkin;
        if (kind.Remove)
            kind.Remove();
        else
            Manager->SetActive(false);
        EXPECT_FALSE(Manager->Active()) << kind.What;
        if (adaptersWithoutSkin >= 0 &&
            !PumpMessagesUntil([&] { return TacMainWnd::LiveCount() == adaptersWithoutSkin; }, 2000))
            ++keptAfterTheSkin;
    };
    // Warm-up: fonts, caches and the system's own first-use objects are made once, by every kind of cycle.
    for (int i : {0, 1, 2, 3, 5, 8})
        cycle(i);
    Repaint();
    adaptersWithoutSkin = TacMainWnd::LiveCount();
    // The system's own open dialog keeps user objects at every opening (Wine's keeps one, skin or none): each of
    // three openings without the skin must keep the same, so that what a cycle may keep is known exactly. Of the
    // heap it keeps a few bytes at some openings. (The first opening without the skin makes things of its own once.)
    Probe("#32770", openFile, [](HWND) {}, 15, 1);
    std::vector<long> plain, plainHeap;
    long before = UserObjectsHeld(), heapBefore = static_cast<long>(HeapBytesInUse());
    for (int k = 0; k < 3; ++k) {
        Probe("#32770", openFile, [](HWND) {}, 15, 1);
        long now = UserObjectsHeld(), heapNow = static_cast<long>(HeapBytesInUse());
        plain.push_back(now - before);
        plainHeap.push_back(heapNow - heapBefore);
        before = now;
        heapBefore = heapNow;
    }
    ASSERT_TRUE(plain[0] == plain[1] && plain[1] == plain[2])
        << "three openings of the open dialog kept " << plain[0] << ", " << plain[1] << " and " << plain[2]
        << " user objects";
    const long systemsOwn = plain[0], systemsOwnHeap = std::max({0L, plainHeap[0], plainHeap[1], plainHeap[2]});
    // A few bytes at most, or the cycles' heap bound could not catch a block of a few KiB left by each. (Under Wine's
    // heap checking freed blocks stay in use for a while, and the heap says nothing: the program's own blocks and
    // every other bound still count.)
    const bool heapSays = !HeapCheckingOn();
    if (heapSays)
        ASSERT_LE(systemsOwnHeap, 256) << "three openings of the open dialog kept " << plainHeap[0] << ", "
                                   << plainHeap[1] << " and " << plainHeap[2] << " bytes of the heap";
    const ProcessUse start = UseNow();
    DWORD began = GetTickCount();
    for (int i = 0; i < range.Count; ++i)
        cycle(range.First + i);
    DWORD cyclesMs = GetTickCount() - began;
    Repaint();
    const ProcessUse end = UseNow();
    std::printf("cycles %d to %d (part %d of %d) in %lu ms: GDI objects %+ld, user objects %+ld (the open dialog keeps "
                "%ld and %ld heap bytes an opening), adapters %d -> %d, blocks of the program %+ld, heap in use %+ld "
                "bytes, working set %+ld KiB, private bytes %+ld KiB\n",
                range.First, range.First + range.Count - 1, range.Part, range.Parts, cyclesMs, end.Gdi - start.Gdi,
                end.User - start.User, systemsOwn, systemsOwnHeap, start.Adapters, end.Adapters,
                end.Allocations - start.Allocations,
                static_cast<long>(end.HeapBytes) - static_cast<long>(start.HeapBytes),
                (static_cast<long>(end.WorkingSet) - static_cast<long>(start.WorkingSet)) / 1024,
                (static_cast<long>(end.Private) - static_cast<long>(start.Private)) / 1024);
    EXPECT_EQ(missed, 0) << "windows of the cycles that never showed or that the hook did not skin";
    EXPECT_EQ(keptUnderTheSkin, 0) << "cycles whose closed windows kept their adapters while the skin stayed";
    EXPECT_EQ(keptAfterTheSkin, 0) << "cycles after which adapters stayed without the skin";
    EXPECT_EQ(end.Adapters, start.Adapters);
    // Each bound below is smaller than the cycles of a part: one object of its kind left by every cycle exceeds it.
    EXPECT_LE(end.Gdi, start.Gdi + 2);
    EXPECT_LE(end.User, start.User + 2 + systemsOwn * range.Count)
        << "the open dialog keeps " << systemsOwn << " itself";
    // The blocks the program allocates: the two kinds of cycle end with a few of their own (the skin's name...).
    EXPECT_LE(end.Allocations, start.Allocations + 8);
    // Every heap of the process, Wine's too: a cycle leaves some 3.4 KiB there today (twelve blocks of 280 bytes
    // that each hold a font description, none of them the program's own), so a block of 4 KiB more a cycle shows.
    if (heapSays)
        EXPECT_LE(static_cast<long>(end.HeapBytes - start.HeapBytes),
                  (4 * 1024 + systemsOwnHeap) * range.Count + 8 * 1024)
            << "the open dialog keeps " << systemsOwnHeap << " bytes itself";
    // The committed memory grows only by whole pages or more, so a small leak shows in the heap's bound above.
    EXPECT_LE(end.Private, start.Private + 1024u * 1024);
    EXPECT_LE(end.WorkingSet, start.WorkingSet + 1024u * 1024);
}
