// The content adapters as a form's skin provider gives them out: a virtual tree's header painter when the provider
// goes and its form stays, and the MDI main form's own controls over its client while a child is maximized.
#include "ContentFixture.h"
#include "VirtualTreeDouble.h"

#include "classlib/runtime/Finally.h"
#include "classlib/visual/ExtCtrls.h"
#include "skin/adapters/acEditWnd.h"
#include "skin/adapters/acMDIWnd.h"
#include "skin/engine/sVclUtils.h"
#include "skin/forms/sSkinProvider.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

// A panel that counts its paints.
class TCountingPanel : public TPanel {
    CLASS_INFO(TCountingPanel, TPanel)
public:
    using TPanel::TPanel;
    int Paints = 0;

protected:
    void WndProc(TMessage& Message) override {
        if (Message.Msg == WM_PAINT) ++Paints;
        TPanel::WndProc(Message);
    }
};

// Ends the program with Message when it is not let go within Seconds: a message loop that never returns would
// otherwise hold the whole test program until its time runs out.
class TWatchdog {
public:
    TWatchdog(int Seconds, const char* Message)
        : FThread([this, Seconds, Message] {
              std::unique_lock<std::mutex> lock(FMutex);
              if (!FDone.wait_for(lock, std::chrono::seconds(Seconds), [this] { return FLetGo; })) {
                  std::fprintf(stderr, "%s\n", Message);
                  std::fflush(stderr);
                  std::_Exit(3);
              }
          }) {}
    ~TWatchdog() {
        {
            std::lock_guard<std::mutex> lock(FMutex);
            FLetGo = true;
        }
        FDone.notify_all();
        FThread.join();
    }

private:
    std::mutex FMutex;
    std::condition_variable FDone;
    bool FLetGo = false;
    std::thread FThread;
};

TsSkinProvider* AddProvider(TForm* Form) {
    auto* provider = new TsSkinProvider(Form);
    provider->AfterConstruction();
    Form->AfterConstruction();
    return provider;
}

}  // namespace

// A form's first show holds the painting of every skinned window until its fade is done, and the form's OnShow runs
// inside that. An OnShow that runs the message loop returns all the same, while a skinned edit and the client of a
// skinned MDI form elsewhere wait to be painted, and both are painted afterwards.
TEST_F(ContentAdapters, AnOnShowThatRunsTheMessageLoopReturnsAndWhatWaitedIsPaintedAfterwards) {
    ASSERT_TRUE(Manager->AnimEffects()->FormShow()->Active());
    Manager->ThirdLists(0)->SetText("TEdit");
    auto* other = new TfrmContentTest(nullptr);
    auto freeOther = Finally([&] { other->Free(); });
    other->SetFormStyle(fsMDIForm);
    other->SetPosition(poDesigned);
    other->SetBounds(480, 40, 300, 220);
    auto* edit = new TEdit(other);
    edit->SetParent(other);
    edit->SetAlign(alTop);
    edit->SetHeight(30);
    AddProvider(other);
    other->Show();
    Settle();
    ASSERT_TRUE(dynamic_cast<TacEditWnd*>(GetAdapterOfWnd(edit->Handle())));
    ASSERT_TRUE(dynamic_cast<TacMDIWnd*>(GetAdapterOfWnd(other->ClientHandle())));
    ASSERT_GT(CountOf(ScreenCopyOf(edit->Handle()).get(), FlatFrameColor("EDIT", 0)), 100);

    auto* main = new TfrmContentTest(nullptr);
    auto freeMain = Finally([&] { main->Free(); });
    main->SetPosition(poDesigned);
    main->SetBounds(40, 40, 400, 300);
    AddProvider(main);
    int shows = 0;
    bool held = false;
    main->OnShow = [&](TObject*) {
        held = acAnimInProgress;
        // Something the application does makes the other form repaint its edit and its client.
        RedrawWindow(edit->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
        RedrawWindow(other->ClientHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
        Application->ProcessMessages();
        ++shows;
    };
    {
        TWatchdog watchdog(20, "An OnShow that runs the message loop never returned");
        main->Show();
    }
    EXPECT_EQ(shows, 1);
    EXPECT_TRUE(held);
    EXPECT_FALSE(acAnimInProgress);
    Settle();
    RECT waiting;
    EXPECT_FALSE(GetUpdateRect(other->ClientHandle(), &waiting, FALSE));
    EXPECT_FALSE(GetUpdateRect(edit->Handle(), &waiting, FALSE));
    EXPECT_GT(CountOf(ScreenCopyOf(edit->Handle()).get(), FlatFrameColor("EDIT", 0)), 100);
}

TEST_F(ContentAdapters, AVirtualTreeKeepsNoPainterOfAnAdapterThatWentWithItsProvider) {
    Manager->ThirdLists(12)->SetText("TVirtualExplorerTree");
    auto* form = new TfrmContentTest(nullptr);
    form->SetBounds(300, 40, 300, 200);
    auto* tree = new TVirtualExplorerTree(form);
    tree->SetParent(form);
    tree->SetBounds(10, 10, 150, 100);
    auto* provider = new TsSkinProvider(form);
    provider->AfterConstruction();
    form->AfterConstruction();
    form->Show();
    Settle();
    ASSERT_TRUE(static_cast<bool>(tree->OnAdvancedHeaderDraw));
    ASSERT_TRUE(tree->Header->Opts.Contains(hoOwnerDraw));
    // The provider goes while its form stays: its adapters go with it, and the tree's header is its own again.
    provider->Free();
    Settle();
    EXPECT_FALSE(static_cast<bool>(tree->OnAdvancedHeaderDraw));
    EXPECT_FALSE(static_cast<bool>(tree->OnHeaderDrawQueryElements));
    EXPECT_FALSE(tree->Header->Opts.Contains(hoOwnerDraw));
    if (tree->OnAdvancedHeaderDraw) {
        auto bmp = MakeBmp(60, 20, clFuchsia);
        TacHeaderPaintInfo info;
        info.DC = bmp->Canvas()->Handle();
        info.R = TRect(0, 0, 60, 20);
        tree->OnAdvancedHeaderDraw(tree, info);
    }
    form->Free();
}

TEST_F(ContentAdapters, WithAMaximizedChildTheMDIFormsOwnControlsOverItsClientArePaintedAgain) {
    auto* main = new TfrmContentTest(nullptr);
    main->SetFormStyle(fsMDIForm);
    main->SetBounds(40, 40, 400, 300);
    auto* bar = new TCountingPanel(main);
    bar->SetParent(main);
    bar->SetAlign(alTop);
    bar->SetHeight(30);
    auto* cover = new TCountingPanel(main);
    cover->SetParent(main);
    cover->SetBounds(120, 100, 80, 40);
    auto* provider = new TsSkinProvider(main);
    provider->AfterConstruction();
    main->AfterConstruction();
    main->Show();
    Settle();
    HWND client = main->ClientHandle();
    ASSERT_TRUE(dynamic_cast<TacMDIWnd*>(GetAdapterOfWnd(client)));
    HWND child = CreateMDIChild(client);
    ASSERT_TRUE(child);
    SendMessageW(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(child), 0);
    Settle();
    BOOL maximized = FALSE;
    SendMessageW(client, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximized));
    ASSERT_TRUE(maximized);
    // The client erases its background under the maximized child (Wine sends no erase to a client that the
    // child covers whole, so it is sent here as the system sends it): the control that lies over the client paints
    // itself again, the aligned one beside the client does not.
    int coverPaints = cover->Paints, barPaints = bar->Paints;
    HDC dc = GetDC(client);
    EXPECT_EQ(SendMessageW(client, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 1);
    ReleaseDC(client, dc);
    Settle();
    EXPECT_GT(cover->Paints, coverPaints);
    EXPECT_EQ(bar->Paints, barPaints);
    main->Free();
}
