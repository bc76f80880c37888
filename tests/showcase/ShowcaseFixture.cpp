#include "tests/showcase/ShowcaseFixture.h"

#include "skin/forms/acSkinLibrary.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/ScreenPictures.h"
#include "tests/support/SyntheticInput.h"

#include <vector>

void Showcase::SetUpTestSuite() {
    // As a program that uses the library starts it.
    StartSkinLibrary();
    Dir = new TempDir;
    WriteShowcaseSkins(Dir->Path());
}

void Showcase::TearDownTestSuite() {
    delete Dir;
    Dir = nullptr;
}

void Showcase::SetUp() {
    // Far from every window, so that no control shows a hot state in one picture and not in the other.
    ParkPointer();
    Manager = std::make_unique<TsSkinManager>(nullptr);
    ASSERT_EQ(DefaultManager, Manager.get());
    Manager->SetSkinDirectory(Dir->Path());
    Manager->SetSkinnedPopups(true);
    // The class-name lists as an application fills them: the class library's controls by kind.
    SetShowcaseClassLists(Manager.get());
    // The MDI parent is made first: only the application's main form can hold MDI children.
    BuildMdiForms();
    BuildMainForm();
    PumpMessagesFor(300);
}

void Showcase::TearDown() {
    FreeForms();
    Manager.reset();
    PumpMessagesFor(50);
}

void Showcase::Load(const std::string& Name) {
    Manager->SetSkinName(Name);
    Manager->SetActive(true);
    ASSERT_TRUE(Manager->Active()) << Name;
    PumpMessagesFor(100);
}

void Showcase::Remove() {
    Manager->SetActive(false);
    PumpMessagesFor(100);
}

void Showcase::Repaint() {
    for (HWND top : Tops)
        RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    PumpMessagesFor(200);
}

std::unique_ptr<TBitmap> Showcase::Shot(HWND Wnd, const std::string& Name) {
    auto bmp = ScreenCopyOf(Wnd, clFuchsia);
    KeepShot(bmp.get(), Name);
    return bmp;
}

namespace {

struct ModalProbe {
    std::string Class;
    std::function<void(HWND)> Inspect;
    int Delay = 4;
    HWND Found = nullptr;
    int Ticks = 0, SeenAt = 0;
    bool Inspected = false;
};
ModalProbe* CurrentProbe = nullptr;

BOOL CALLBACK FindProbeWindow(HWND Wnd, LPARAM Param) {
    auto* probe = reinterpret_cast<ModalProbe*>(Param);
    char name[64] = {};
    GetClassNameA(Wnd, name, sizeof name);
    if (IsWindowVisible(Wnd) && probe->Class == name) {
        probe->Found = Wnd;
        return FALSE;
    }
    return TRUE;
}

void CALLBACK ProbeTick(HWND, UINT, UINT_PTR, DWORD) {
    try {
        ModalProbe* p = CurrentProbe;
        if (!p)
            return;
        ++p->Ticks;
        if (!p->Found) {
            EnumThreadWindows(GetCurrentThreadId(), FindProbeWindow, reinterpret_cast<LPARAM>(p));
            p->SeenAt = p->Ticks;
            return;
        }
        if (!p->Inspected && p->Ticks >= p->SeenAt + p->Delay) {
            p->Inspected = true;
            p->Inspect(p->Found);
        }
        // Closed after the look, and again later should the first request not reach it.
        if (p->Inspected && (p->Ticks == p->SeenAt + p->Delay + 1 || p->Ticks == p->SeenAt + p->Delay + 60) &&
            IsWindow(p->Found)) {
            if (p->Class == "#32768")
                EndMenu();
            else
                PostMessageA(p->Found, WM_COMMAND, IDCANCEL, 0);
        }
    } catch (...) {
        ADD_FAILURE() << "looking at the modal window failed";
    }
}

}  // namespace

bool Probe(const std::string& Class, const std::function<void()>& Open, const std::function<void(HWND)>& Inspect,
           UINT Period, int Delay) {
    ModalProbe probe;
    probe.Class = Class;
    probe.Inspect = Inspect;
    probe.Delay = Delay;
    CurrentProbe = &probe;
    UINT_PTR id = SetTimer(nullptr, 0, Period, ProbeTick);
    Open();
    KillTimer(nullptr, id);
    CurrentProbe = nullptr;
    return probe.Inspected;
}

