// The serial port's messages through a German catalogue that lies beside this test.
#include "serial/CPort.h"
#include "serial/CPortSetup.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The texts are translated once, the first time the serial unit is used: choose the language before that.
class GermanEnvironment : public ::testing::Environment {
public:
    // Runs once before any test. The three variables are emptied so that a value inherited from
    // the environment cannot outrank LANG, which then alone picks the German catalogue.
    void SetUp() override {
        _putenv("LANGUAGE=");
        _putenv("LC_ALL=");
        _putenv("LC_MESSAGES=");
        _putenv("LANG=de");
    }
};
const auto* const german = ::testing::AddGlobalTestEnvironment(new GermanEnvironment);

TEST(ComPortCatalogue, CodeOneComesOutInGermanWithTheTranslatedSuffix) {
    // The literal is closed after the byte escape and started again because a hex escape takes in
    // every hex digit that follows it, and the next letters are hex digits. The Windows-code
    // suffix is translated too.
    EXPECT_EQ(EComPort(1, 2).Message(), "Der COM-Port kann nicht ge\xF6""ffnet werden (Windows-Fehlercode: 2)");
    EXPECT_EQ(EComPort::CreateNoWinCode(1).Message(), "Der COM-Port kann nicht ge\xF6""ffnet werden");
}

TEST(ComPortCatalogue, OpeningAnAbsentPortReportsInGerman) {
    TComPort port(nullptr);
    port.SetPort("COM250");
    try {
        port.Open();
        FAIL() << "opened an absent port";
    } catch (const EComPort& e) {
        EXPECT_EQ(e.Code(), 1);
        EXPECT_EQ(e.Message(), "Der COM-Port kann nicht ge\xF6""ffnet werden (Windows-Fehlercode: 2)");
    }
}

TEST(ComPortCatalogue, APercentSignInATranslationStaysAsWritten) {
    // The translated text is used as it stands: its %s is not read as a format directive and
    // nothing is put in its place.
    EXPECT_EQ(EComPort(7, 87).Message(), "SetCommState zu 100%s fehlgeschlagen (Windows-Fehlercode: 87)");
}

TEST(ComPortCatalogue, TextsWithoutATranslationStayEnglish) {
    EXPECT_EQ(EComPort::CreateNoWinCode(14).Message(), "Cannot set property while connected");
}

TEST(ComPortCatalogue, TheSetupDialogIsTranslatedButItsListsKeepTheSettingValues) {
    // AfterConstruction is called by hand to run the step that translates the captions. List items
    // such as Combo5's stay in English.
    auto* form = new TComSetupFrm(nullptr);
    form->AfterConstruction();
    EXPECT_EQ(form->Caption(), "Einrichtung");
    EXPECT_EQ(form->GroupBox1->Caption(), " Einstellungen ");
    EXPECT_EQ(form->Label2->Caption(), "Baudrate");
    EXPECT_EQ(form->Button2->Caption(), "Abbrechen");
    EXPECT_EQ(form->Combo5->Items()->Strings(0), "None");
    EXPECT_EQ(form->Combo5->Text(), "None");
    form->Free();
}

}  // namespace
