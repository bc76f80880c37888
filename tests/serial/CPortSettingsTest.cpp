/*
 * Checks how port settings convert to and from texts, how a port stores and loads its settings in
 * INI files and under registry keys, and how serial ports are listed from the registry. Each Port
 * is named "comport", and that name becomes both the INI section and the registry subkey its
 * settings go under. ComErrorOf turns a raised EComPort into a code pair, so each failure can be
 * compared in one expression. The registry tests share the key below TestKey and delete its parent
 * before and after use, so leftovers from an earlier run cannot change a result.
 */
#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <utility>

#include "classlib/runtime/Registry.h"
#include "serial/CPort.h"
#include "tests/support/SerialPeer.h"
#include "tests/support/TempDir.h"

namespace {

// Owns a port that has no owner component. The name set here is what the stored settings are filed
// under, as the expected "[comport]" section and "\comport" subkey show.
struct Port {
    std::unique_ptr<TComPort> p{new TComPort(nullptr)};
    Port() { p->SetName("comport"); }
    TComPort* operator->() const { return p.get(); }
};

// The path is relative to a root. The tests add a root name in front of it when they pass it to
// the port, and a leading backslash when they open it with TRegistry's default root.
const char* const TestKey = "Software\\BrimletTest\\Settings";

// The code and Windows code of the EComPort that f raises; {0, 0} when it raises none.
template <class F>
std::pair<int, int> ComErrorOf(F f) {
    // Only EComPort is caught; any other exception leaves the helper and fails the test.
    try {
        f();
    } catch (const EComPort& e) {
        return {e.Code(), e.WinCode()};
    }
    return {0, 0};
}

// Deletes the parent of TestKey under TRegistry's default root, which is the same root the
// current-user tests read back from.
void DeleteTestKey() {
    TRegistry reg;
    reg.DeleteKey("\\Software\\BrimletTest");
}

}  // namespace

TEST(ComSettingsTexts, CharactersOutsidePrintableAsciiAreWrittenAsCodes) {
    // Characters from '!' up to 127 are written as themselves and every other one as '#' plus its
    // decimal code. A space therefore becomes #32, and char 200 comes out as #200 rather than as a
    // negative number.
    EXPECT_EQ(ComCharToStr(17), "#17");
    EXPECT_EQ(ComCharToStr(' '), "#32");
    EXPECT_EQ(ComCharToStr('A'), "A");
    EXPECT_EQ(ComCharToStr(127), "\x7f");
    EXPECT_EQ(ComCharToStr(static_cast<char>(200)), "#200");
    // An empty text reads as 0 and a lone '#' as the character itself. '#' followed by digits is a
    // code, and any other text gives its first character. A code that is not a number, or that is
    // above 255, raises EConvertError.
    EXPECT_EQ(ComStrToChar(""), 0);
    EXPECT_EQ(ComStrToChar("#"), '#');
    EXPECT_EQ(ComStrToChar("#19"), 19);
    EXPECT_EQ(ComStrToChar("xyz"), 'x');
    EXPECT_THROW(ComStrToChar("#x"), EConvertError);
    EXPECT_THROW(ComStrToChar("#256"), EConvertError);
}

TEST(ComSettingsTexts, EnumerationsReadWithoutRegardToCaseAndUnknownTextsGiveTheDefaults) {
    // Names match regardless of case, and a text that matches nothing falls back to a default:
    // 12345 gives 9600, 3 stop bits give one, and 9 data bits give eight. An empty flow-control
    // text gives fcCustom, and "Toggle" gives dtrDisable because DTR has no toggle mode.
    EXPECT_EQ(StrToBaudRate("115200"), br115200);
    EXPECT_EQ(StrToBaudRate("cUSTom"), brCustom);
    EXPECT_EQ(StrToBaudRate("12345"), br9600);
    EXPECT_EQ(StrToStopBits("1.5"), sbOne5StopBits);
    EXPECT_EQ(StrToStopBits("3"), sbOneStopBit);
    EXPECT_EQ(StrToDataBits("9"), dbEight);
    EXPECT_EQ(StrToParity("even"), prEven);
    EXPECT_EQ(StrToParity("?"), prNone);
    EXPECT_EQ(StrToFlowControl("hardware"), fcHardware);
    EXPECT_EQ(StrToFlowControl(""), fcCustom);
    EXPECT_EQ(StrToRTS("TOGGLE"), rtsToggle);
    EXPECT_EQ(StrToRTS("x"), rtsDisable);
    EXPECT_EQ(StrToDTR("Toggle"), dtrDisable);
    // "1" is not read as true.
    EXPECT_TRUE(ComStrToBool("yes"));
    EXPECT_FALSE(ComStrToBool("1"));
    EXPECT_EQ(BaudRateToStr(br256000), "256000");
}

TEST(ComSettingsIni, TheDefaultsWriteTheBasicSection) {
    // The default groups hold only sgBasic, so six keys are written, in this order, with CRLF line
    // ends.
    TempDir dir;
    Port port;
    port->StoreSettings(ssIniFile, dir.File("a.ini"));
    EXPECT_EQ(
        ReadFileBytes(dir.File("a.ini")),
        "[comport]\r\nPort=COM1\r\nBaudRate=9600\r\nStopBits=1\r\nDataBits=8\r\nParity=None\r\nFlowControl=None\r\n");
}

TEST(ComSettingsIni, EveryGroupWritesItsKeysInOrderAndReadsBack) {
    TempDir dir;
    std::string file = dir.File("all.ini");
    // Whatever the file already holds, including a comment and another section, stays ahead of the
    // port's section.
    WriteFileBytes(file, "; mine\r\n[other]\r\nkey = value\r\n\r\n");
    Port a;
    // The groups are given in a different order from the output, so the key order comes from the
    // port: basic, others, parity, buffer, timeouts, flow control.
    a->SetSettingGroups({sgBasic, sgOthers, sgParity, sgBuffer, sgTimeouts, sgFlowControl});
    a->SetPort("COM7");
    a->SetBaudRate(brCustom);
    a->SetCustomBaudRate(31250);
    a->SetStopBits(sbTwoStopBits);
    a->SetDataBits(dbSeven);
    a->Parity()->SetBits(prMark);
    a->Parity()->SetCheck(true);
    a->Parity()->SetReplaceChar(' ');
    a->SetEventChar('A');
    a->SetDiscardNull(true);
    a->Buffer()->SetInputSize(4096);
    a->Buffer()->SetOutputSize(2048);
    a->Timeouts()->SetReadInterval(5);
    a->Timeouts()->SetWriteTotalMultiplier(7);
    a->FlowControl()->SetControlRTS(rtsToggle);
    a->FlowControl()->SetControlDTR(dtrHandshake);
    a->FlowControl()->SetOutCTSFlow(true);
    a->FlowControl()->SetXonChar(1);
    a->StoreSettings(ssIniFile, file);
    // CustomBaudRate appears because the rate is brCustom, and the space replacement character is
    // stored as #32. The summary reads Custom because a toggled RTS matches no common combination,
    // and Buffer writes its output size before its input size.
    EXPECT_EQ(
        ReadFileBytes(file),
        "; mine\r\n[other]\r\nkey = value\r\n\r\n[comport]\r\nPort=COM7\r\nBaudRate=Custom\r\nCustomBaudRate=31250\r\n"
        "StopBits=2\r\nDataBits=7\r\nParity=Mark\r\nFlowControl=Custom\r\nEventChar=A\r\nDiscardNull=Yes\r\n"
        "Parity.Check=Yes\r\nParity.Replace=No\r\nParity.ReplaceChar=#32\r\nBuffer.OutputSize=2048\r\n"
        "Buffer.InputSize=4096\r\nTimeouts.ReadInterval=5\r\nTimeouts.ReadTotalConstant=0\r\n"
        "Timeouts.ReadTotalMultiplier=0\r\nTimeouts.WriteTotalConstant=1000\r\nTimeouts.WriteTotalMultiplier=7\r\n"
        "FlowControl.ControlRTS=Toggle\r\nFlowControl.ControlDTR=Handshake\r\nFlowControl.DSRSensitivity=No\r\n"
        "FlowControl.OutCTSFlow=Yes\r\nFlowControl.OutDSRFlow=No\r\nFlowControl.TxContinueOnXoff=No\r\n"
        "FlowControl.XonXoffIn=No\r\nFlowControl.XonXoffOut=No\r\nFlowControl.XoffChar=#19\r\n"
        "FlowControl.XonChar=#1\r\n");

    Port b;
    // A load reads only the keys of the port's own groups, so b takes a's groups before loading.
    b->SetSettingGroups(a->SettingGroups());
    b->LoadSettings(ssIniFile, file);
    EXPECT_EQ(b->Port(), "COM7");
    EXPECT_EQ(b->BaudRate(), brCustom);
    EXPECT_EQ(b->CustomBaudRate(), 31250);
    EXPECT_EQ(b->StopBits(), sbTwoStopBits);
    EXPECT_EQ(b->DataBits(), dbSeven);
    EXPECT_EQ(b->Parity()->Bits(), prMark);
    EXPECT_TRUE(b->Parity()->Check());
    EXPECT_EQ(b->Parity()->ReplaceChar(), ' ');
    EXPECT_EQ(b->EventChar(), 'A');
    EXPECT_TRUE(b->DiscardNull());
    EXPECT_EQ(b->Buffer()->InputSize(), 4096);
    EXPECT_EQ(b->Buffer()->OutputSize(), 2048);
    EXPECT_EQ(b->Timeouts()->ReadInterval(), 5);
    EXPECT_EQ(b->Timeouts()->WriteTotalMultiplier(), 7);
    EXPECT_EQ(b->FlowControl()->ControlRTS(), rtsToggle);
    EXPECT_EQ(b->FlowControl()->ControlDTR(), dtrHandshake);
    EXPECT_TRUE(b->FlowControl()->OutCTSFlow());
    EXPECT_EQ(b->FlowControl()->XonChar(), 1);
    EXPECT_EQ(b->FlowControl()->FlowControl(), fcCustom);
}

TEST(ComSettingsIni, UnknownTextsGiveTheDefaultsAndMissingKeysKeepTheCurrentValues) {
    TempDir dir;
    std::string file = dir.File("u.ini");
    // Spaces around '=' are accepted. There is no Port or Parity key, so those keep the values set
    // below, while each unknown text resets its setting to the default.
    WriteFileBytes(file, "[comport]\r\nBaudRate = 12345\r\nStopBits=4\r\nDataBits=eight\r\nFlowControl=hardware\r\n");
    Port port;
    port->Parity()->SetBits(prOdd);
    port->SetPort("COM4");
    port->SetStopBits(sbTwoStopBits);
    port->SetDataBits(dbSix);
    port->LoadSettings(ssIniFile, file);
    EXPECT_EQ(port->BaudRate(), br9600);
    EXPECT_EQ(port->StopBits(), sbOneStopBit);
    EXPECT_EQ(port->DataBits(), dbEight);
    EXPECT_EQ(port->Parity()->Bits(), prOdd);
    EXPECT_EQ(port->Port(), "COM4");
    EXPECT_EQ(port->FlowControl()->FlowControl(), fcHardware);
}

TEST(ComSettingsIni, ABadCharacterEndsTheLoadWithCode17AndKeepsWhatWasRead) {
    TempDir dir;
    std::string file = dir.File("bad.ini");
    // EventChar belongs to sgOthers, which is read after sgBasic. Port has therefore already been
    // taken from the file when the bad code ends the load with code 17 and no Windows code (-1).
    WriteFileBytes(file, "[comport]\r\nPort=COM9\r\nEventChar=#x\r\n");
    Port port;
    port->SetSettingGroups({sgBasic, sgOthers});
    EXPECT_EQ(ComErrorOf([&] { port->LoadSettings(ssIniFile, file); }), std::make_pair(17, -1));
    EXPECT_EQ(port->Port(), "COM9");
}

TEST(ComSettingsIni, NoGroupsWriteNothingAndAMissingFolderFailsWithCode16) {
    TempDir dir;
    Port port;
    // With no groups nothing is written and the file is not even created. With a group, a path in
    // a folder that does not exist fails with code 16.
    port->SetSettingGroups({});
    port->StoreSettings(ssIniFile, dir.File("none.ini"));
    EXPECT_EQ(GetFileAttributesA(dir.File("none.ini").c_str()), INVALID_FILE_ATTRIBUTES);
    port->SetSettingGroups({sgBasic});
    EXPECT_EQ(ComErrorOf([&] { port->StoreSettings(ssIniFile, dir.File("missing\\x.ini")); }), std::make_pair(16, -1));
}

TEST(ComSettingsRegistry, ARoundTripUnderTheCurrentUser) {
    DeleteTestKey();
    Port a;
    a->SetSettingGroups({sgBasic, sgOthers, sgParity, sgBuffer, sgTimeouts, sgFlowControl});
    a->SetPort("COM12");
    a->SetBaudRate(br115200);
    a->Parity()->SetBits(prEven);
    a->FlowControl()->SetFlowControl(fcSoftware);
    a->Timeouts()->SetReadTotalConstant(250);
    // The root name is matched regardless of case, and the port adds its "comport" subkey under
    // the given path.
    a->StoreSettings(ssRegistry, std::string("hkey_current_user\\") + TestKey);

    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(std::string("\\") + TestKey + "\\comport", false));
    // Enumerations and characters are stored as strings and timeouts as integers. CustomBaudRate
    // is absent because the rate is not custom, and the default XonChar 17 is written as #17
    // because it is below '!'.
    EXPECT_EQ(reg.ReadString("BaudRate"), "115200");
    EXPECT_EQ(reg.ReadString("FlowControl"), "Software");
    EXPECT_EQ(reg.ReadString("FlowControl.XonChar"), "#17");
    EXPECT_EQ(reg.ReadInteger("Timeouts.ReadTotalConstant"), 250);
    EXPECT_FALSE(reg.ValueExists("CustomBaudRate"));
    reg.CloseKey();

    Port b;
    b->SetSettingGroups(a->SettingGroups());
    // A trailing backslash on the load path is accepted, and fcSoftware comes back with its
    // XonXoffIn field set.
    b->LoadSettings(ssRegistry, std::string("HKEY_CURRENT_USER\\") + TestKey + "\\");
    EXPECT_EQ(b->Port(), "COM12");
    EXPECT_EQ(b->BaudRate(), br115200);
    EXPECT_EQ(b->Parity()->Bits(), prEven);
    EXPECT_EQ(b->FlowControl()->FlowControl(), fcSoftware);
    EXPECT_TRUE(b->FlowControl()->XonXoffIn());
    EXPECT_EQ(b->Timeouts()->ReadTotalConstant(), 250);
    DeleteTestKey();
}

TEST(ComSettingsRegistry, TheLocalMachineRootIsTakenAndACustomFlowKeepsTheFlowFieldsItFinds) {
    auto deleteMachineKey = [] {
        TRegistry reg;
        // Deletes under the local-machine root, which DeleteTestKey does not reach.
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        reg.DeleteKey("\\Software\\BrimletTest");
    };
    deleteMachineKey();
    DeleteTestKey();
    Port a;
    a->SetPort("COM21");
    a->FlowControl()->SetControlRTS(rtsToggle);
    a->StoreSettings(ssRegistry, std::string("hkey_local_machine\\") + TestKey);
    TRegistry machine;
    machine.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(machine.OpenKey(std::string("\\") + TestKey + "\\comport", false));
    EXPECT_EQ(machine.ReadString("Port"), "COM21");
    EXPECT_EQ(machine.ReadString("FlowControl"), "Custom");
    machine.CloseKey();
    TRegistry user;
    // The data went only to the local-machine root, so nothing exists under the default root.
    EXPECT_FALSE(user.OpenKey(std::string("\\") + TestKey + "\\comport", false));
    // "Custom" names no flow of its own: what the port has stays, whatever it was.
    Port b;
    // b keeps only the default sgBasic group, so the one flow value it reads is the summary.
    // "Custom" sets no field, so RTS stays enabled and XonXoffOut stays set.
    b->FlowControl()->SetControlRTS(rtsEnable);
    b->FlowControl()->SetXonXoffOut(true);
    b->LoadSettings(ssRegistry, std::string("HKEY_LOCAL_MACHINE\\") + TestKey);
    EXPECT_EQ(b->Port(), "COM21");
    EXPECT_EQ(b->FlowControl()->ControlRTS(), rtsEnable);
    EXPECT_TRUE(b->FlowControl()->XonXoffOut());
    EXPECT_FALSE(b->FlowControl()->XonXoffIn());
    EXPECT_FALSE(b->FlowControl()->OutCTSFlow());
    deleteMachineKey();
}

TEST(ComSettingsRegistry, AMissingTextGivesTheDefaultAndAMissingIntegerFails) {
    DeleteTestKey();
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(std::string("\\") + TestKey + "\\comport", true));
        reg.WriteString("Port", "COM3");
    }
    Port port;
    port->Parity()->SetBits(prOdd);
    // An unrecognised root name falls back to the default root, where COM3 was written. Missing
    // texts take their defaults even over values set earlier, so the baud rate becomes 9600 and
    // parity none.
    port->LoadSettings(ssRegistry, std::string("SomeOtherRoot\\") + TestKey);
    EXPECT_EQ(port->Port(), "COM3");
    EXPECT_EQ(port->BaudRate(), br9600);
    EXPECT_EQ(port->Parity()->Bits(), prNone);
    // Buffer sizes are integers, and a missing integer fails the load with code 17.
    port->SetSettingGroups({sgBuffer});
    EXPECT_EQ(ComErrorOf([&] { port->LoadSettings(ssRegistry, std::string("HKEY_CURRENT_USER\\") + TestKey); }).first,
              17);
    DeleteTestKey();
}

TEST(ComSettingsRegistry, AKeyWithoutABackslashOpensNothingAndFails) {
    Port port;
    // A path without a backslash has no root part and opens nothing, so the store fails with code
    // 16.
    EXPECT_EQ(ComErrorOf([&] { port->StoreSettings(ssRegistry, "Software"); }), std::make_pair(16, -1));
}

TEST(ComPortList, ValuesAreListedSortedWithoutRegardToCase) {
    DeleteTestKey();
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(std::string("\\") + TestKey, true));
        // Value names play no part: only the data of each value is listed.
        reg.WriteString("\\Device\\Serial0", "COM3");
        reg.WriteString("\\Device\\Serial1", "COM10");
        reg.WriteString("\\Device\\Serial2", "com1");
        // Data written without its terminating zero is still taken whole.
        ASSERT_EQ(RegSetValueExA(reg.CurrentKey(), "Raw", 0, REG_SZ, reinterpret_cast<const BYTE*>("COM2"), 4),
                  ERROR_SUCCESS);
    }
    TStringList ports;
    // The stale entry is gone afterwards, so the list is emptied before it is filled.
    ports.Add("stale");
    EnumComPortsIn(HKEY_CURRENT_USER, TestKey, &ports);
    // Sorting is by text and ignores case, so com1 comes first and COM10 sorts before COM2.
    EXPECT_EQ(ports.Text(), "com1\r\nCOM10\r\nCOM2\r\nCOM3\r\n");
    DeleteTestKey();
}

TEST(ComPortList, AMissingKeyRaisesCode23WithTheResult) {
    TStringList ports;
    // The result of the failing registry call is passed on as the Windows code.
    EXPECT_EQ(ComErrorOf([&] { EnumComPortsIn(HKEY_CURRENT_USER, "Software\\BrimletTest\\NoSuchKey", &ports); }),
              std::make_pair(23, int{ERROR_FILE_NOT_FOUND}));
}

TEST(ComPortList, PtysConfiguredAsCom7AndCom10AreListedInTextOrderAndOpen) {
    // The test environment configures both numbers for the system's list; the peers put ptys behind them.
    SerialPeer com7(7), com10(10);
    TStringList ports;
    EnumComPorts(&ports);
    std::cout << "ports: " << ports.CommaText() << "\n";
    // Each pair of neighbours is compared without regard to case, which puts the whole list in
    // text order; COM10 therefore comes before COM7.
    for (int i = 1; i < ports.Count(); ++i) EXPECT_LE(AnsiCompareText(ports[i - 1], ports[i]), 0);
    int at10 = ports.IndexOf("COM10"), at7 = ports.IndexOf("COM7");
    ASSERT_GE(at10, 0);
    ASSERT_GE(at7, 0);
    EXPECT_LT(at10, at7);
    // Each listed name is opened and written to, and the peer behind it must receive exactly that
    // name's bytes.
    for (auto [name, peer] : {std::pair{ports[at7], &com7}, std::pair{ports[at10], &com10}}) {
        TComPort port(nullptr);
        port.SetPort(name);
        port.Open();
        EXPECT_EQ(port.WriteStr(name), static_cast<int>(name.size()));
        EXPECT_EQ(peer->Read(name.size()), name);
    }
}
