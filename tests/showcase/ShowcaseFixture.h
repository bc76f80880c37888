#pragma once
// What the showcase's test programs share: the showcase shown under a skin manager of its own for every test, and
// the probe that looks at a modal window (a message box, a standard dialog, a popup menu) and closes it.
#include "tests/showcase/ShowcaseForms.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

class Showcase : public ::testing::Test, protected ShowcaseForms {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    void Load(const std::string& Name);
    void Remove();
    // Every window repainted now, frames and children too.
    void Repaint();
    // The window's picture from the screen, kept for a person when BRIMLET_SHOTS_DIR names a folder.
    std::unique_ptr<TBitmap> Shot(HWND Wnd, const std::string& Name);

    static inline TempDir* Dir = nullptr;
    std::unique_ptr<TsSkinManager> Manager;
};

// Runs Open, which shows a modal window of class Class and returns when it closes; true when Inspect saw it. A
// timer of the modal loop ticks every Period milliseconds; Inspect looks at the window Delay ticks after it showed,
// and the window is closed at the tick after that (EndMenu for a menu, Cancel for a dialog).
bool Probe(const std::string& Class, const std::function<void()>& Open, const std::function<void(HWND)>& Inspect,
           UINT Period = 100, int Delay = 4);
