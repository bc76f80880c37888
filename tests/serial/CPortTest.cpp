// The serial port component, against a real pseudo-terminal mapped as a COM port.
#include "serial/CPort.h"

#include "classlib/runtime/ExceptionHandler.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/ProcessInfo.h"
#include "tests/support/SerialPeer.h"
#include "tests/support/TempDir.h"
#include "tests/support/UnixCommand.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Opens up what the tests drive directly: the dispatch, the window and the configuration calls.
class TTestPort : public TComPort {
public:
    using TComPort::TComPort;
    using TCustomComPort::FireEvents;
    using TCustomComPort::FDeviceCalls;
    using TCustomComPort::SendEventsToWindow;
    using TCustomComPort::Window;
};

// Bit fields have no address, so the DWORD holding all of the DCB's flags, right after BaudRate,
// is copied out whole. The tests then compare it with masks such as 0x1 for fBinary or 0x800 for
// fNull.
DWORD RawFlags(const DCB& dcb) {
    DWORD flags;
    std::memcpy(&flags, reinterpret_cast<const char*>(&dcb) + offsetof(DCB, BaudRate) + sizeof(DWORD), sizeof flags);
    return flags;
}

// The far end sends bytes; returns once the port has them all queued (a port without an event thread).
void SendAndWaitQueued(SerialPeer& peer, TCustomComPort& port, const std::string& bytes) {
    // Writes at the far end and then polls InputCount for up to 5000 ms, because a port without an
    // event thread has nothing else that notices the arrival.
    peer.Write(bytes);
    WaitUntil([&] { return port.InputCount() >= static_cast<int>(bytes.size()); }, 5000);
}

// An OnRxChar handler that reads what was announced and appends it to received.
TRxCharEvent Collect(TCustomComPort& port, std::string& received) {
    // The port and the string are captured by reference, so both must outlive the handler. Reading
    // count bytes empties exactly what was just announced.
    return [&port, &received](TObject*, int count) {
        std::string chunk;
        port.ReadStr(chunk, count);
        received += chunk;
    };
}

// Returns the EComPort code, or 0 when f raises nothing. The Windows code is stored only when a
// place for it is given, and other exception types pass through.
template <class F>
int ErrorCode(F&& f, int* winCode = nullptr) {
    try {
        f();
    } catch (const EComPort& e) {
        if (winCode)
            *winCode = e.WinCode();
        return e.Code();
    }
    return 0;
}

// ------------------------------------------------------------------------------------------------------------
// Errors

TEST(ComPortErrors, ACodeWithoutWindowsCodeIsTheTextAlone) {
    // Without a Windows code, the message is the catalogue text alone and WinCode reads -1.
    EComPort e = EComPort::CreateNoWinCode(14);
    EXPECT_STREQ(e.what(), "Cannot set property while connected");
    EXPECT_EQ(e.WinCode(), -1);
    EXPECT_EQ(e.Code(), 14);
    EXPECT_STREQ(e.ClassName(), "EComPort");
}

TEST(ComPortErrors, AWindowsCodeIsAppendedAsTheSuffix) {
    // With a Windows code, the message gets a suffix carrying the number: here 87, after the
    // SetCommState text of code 7.
    EComPort e(7, 87);
    EXPECT_EQ(e.Message(), "SetCommState function failed (win error code: 87)");
    EXPECT_EQ(e.WinCode(), 87);
    EXPECT_EQ(e.Code(), 7);
}

TEST(ComPortErrors, EveryCodeHasItsEnglishTextAndUnknownCodesStillSaySomething) {
    EXPECT_EQ(ComErrorMessage(1), "Unable to open com port");
    EXPECT_EQ(ComErrorMessage(18), "Link (un)registration failed");
    EXPECT_EQ(ComErrorMessage(23), "Registry error");
    // Codes 1 to 23 all have texts. Code 0 has an empty one, and an unknown code such as 99 still
    // gets a generic message with its number.
    for (int code = 1; code <= 23; ++code)
        EXPECT_FALSE(ComErrorMessage(code).empty()) << code;
    EXPECT_EQ(ComErrorMessage(0), "");
    EXPECT_EQ(EComPort::CreateNoWinCode(99).Message(), "Serial port error 99");
}

// ------------------------------------------------------------------------------------------------------------
// Settings and the DCB (no device)

TEST(ComPortSettings, ANewPortHasTheDefaults) {
    TComPort port(nullptr);
    EXPECT_EQ(port.Port(), "COM1");
    EXPECT_EQ(port.BaudRate(), br9600);
    EXPECT_EQ(port.CustomBaudRate(), 9600);
    EXPECT_EQ(port.DataBits(), dbEight);
    EXPECT_EQ(port.Parity()->Bits(), prNone);
    EXPECT_EQ(port.StopBits(), sbOneStopBit);
    // AllComEvents maps to 0x5FF, which is the nine event bits 0x1 to 0x100 plus 0x400: ten events
    // in all.
    EXPECT_EQ(port.Events(), AllComEvents);
    EXPECT_EQ(ComEventsToMask(port.Events()), 0x5FFu);
    EXPECT_EQ(port.Buffer()->InputSize(), 1024);
    EXPECT_EQ(port.Buffer()->OutputSize(), 1024);
    // A read interval of -1 is sent to the device as MAXDWORD. Together with zero read totals,
    // that makes a read return at once with whatever is queued.
    EXPECT_EQ(port.Timeouts()->ReadInterval(), -1);
    EXPECT_EQ(port.Timeouts()->ReadTotalMultiplier(), 0);
    EXPECT_EQ(port.Timeouts()->ReadTotalConstant(), 0);
    EXPECT_EQ(port.Timeouts()->WriteTotalMultiplier(), 100);
    EXPECT_EQ(port.Timeouts()->WriteTotalConstant(), 1000);
    EXPECT_EQ(port.FlowControl()->XonChar(), 17);
    EXPECT_EQ(port.FlowControl()->XoffChar(), 19);
    EXPECT_EQ(port.FlowControl()->FlowControl(), fcNone);
    EXPECT_EQ(port.SyncMethod(), smThreadSync);
    EXPECT_EQ(port.SettingGroups(), TSettingGroups{sgBasic});
    EXPECT_TRUE(port.AnnounceRxChar());
    EXPECT_EQ(port.ThreadPriority(), tpNormal);
    EXPECT_FALSE(port.Connected());
    EXPECT_EQ(port.Handle(), INVALID_HANDLE_VALUE);
    EXPECT_TRUE(port.InheritsFrom("TCustomComPort"));
    // Each sub-object points back to the port that owns it.
    EXPECT_EQ(port.Buffer()->ComPort(), &port);
}

TEST(ComPortSettings, OddPositiveBufferSizesAreLoweredToEven) {
    TComPort port(nullptr);
    // Odd positive sizes drop by one to the even size below: 1025 becomes 1024 and 7 becomes 6. A
    // negative size is stored unchanged.
    port.Buffer()->SetInputSize(1025);
    EXPECT_EQ(port.Buffer()->InputSize(), 1024);
    port.Buffer()->SetInputSize(7);
    EXPECT_EQ(port.Buffer()->InputSize(), 6);
    port.Buffer()->SetOutputSize(-3);
    EXPECT_EQ(port.Buffer()->OutputSize(), -3);
}

TEST(ComPortSettings, EventMasksConvertBothWays) {
    // Each event maps to its EV_ bit: 0x1 receive, 0x2 flag character, 0x4 transmit empty, 0x8,
    // 0x10 and 0x20 the CTS, DSR and RLSD lines, 0x40 break, 0x80 error, 0x100 ring, and 0x400
    // buffer 80% full.
    EXPECT_EQ(ComEventsToMask({evRxChar}), 0x1u);
    EXPECT_EQ(ComEventsToMask({evRxFlag, evTxEmpty}), 0x6u);
    EXPECT_EQ(ComEventsToMask({evRing, evRx80Full}), 0x500u);
    EXPECT_EQ(ComEventsToMask({evCTS, evDSR, evRLSD}), 0x38u);
    EXPECT_EQ(ComEventsToMask({evBreak, evError}), 0xC0u);
    EXPECT_EQ(MaskToComEvents(0x5FF), AllComEvents);
    // 0x4C7 is 0x400|0x80|0x40|0x4|0x2|0x1, which is the six events listed. A bit with no event of
    // the port's own is ignored.
    EXPECT_EQ(MaskToComEvents(0x4C7), (TComEvents{evRxChar, evRxFlag, evTxEmpty, evBreak, evError, evRx80Full}));
    EXPECT_EQ(MaskToComEvents(0x200), TComEvents());  // EV_EVENT1 is not one of ours
}

TEST(ComPortDCB, TheDefaultsGiveAPlainBinaryLine) {
    TComPort port(nullptr);
    DCB dcb = port.BuildDCB();
    // 28 is the size of a DCB. The flags hold only fBinary, and both flow limits are the default
    // input buffer divided by four: 1024/4 = 256.
    EXPECT_EQ(dcb.DCBlength, 28u);
    EXPECT_EQ(RawFlags(dcb), 0x1u);
    EXPECT_EQ(dcb.BaudRate, 9600u);
    EXPECT_EQ(dcb.ByteSize, 8);
    EXPECT_EQ(dcb.Parity, NOPARITY);
    EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
    EXPECT_EQ(dcb.XonLim, 256);
    EXPECT_EQ(dcb.XoffLim, 256);
    EXPECT_EQ(dcb.XonChar, 17);
    EXPECT_EQ(dcb.XoffChar, 19);
    EXPECT_EQ(dcb.ErrorChar, 0);
    EXPECT_EQ(dcb.EofChar, 0);
    EXPECT_EQ(dcb.EvtChar, 0);
    EXPECT_EQ(dcb.wReserved, 0);
}

TEST(ComPortDCB, LimitsAreAQuarterOfTheInputBuffer) {
    TComPort port(nullptr);
    // 10240/4 = 2560. 400000/4 = 100000 does not fit the 16-bit field, so the limit is held at
    // 0xFFFF instead of wrapping to 34464.
    port.Buffer()->SetInputSize(10240);
    EXPECT_EQ(port.BuildDCB().XonLim, 2560);
    EXPECT_EQ(port.BuildDCB().XoffLim, 2560);
    port.Buffer()->SetInputSize(400000);  // would wrap in 16 bits
    EXPECT_EQ(port.BuildDCB().XonLim, 0xFFFF);
}

TEST(ComPortDCB, BaudRatesComeFromTheTableOrTheCustomRate) {
    TComPort port(nullptr);
    // The table is indexed by the enum value, and index 0 is never reached because the loop starts
    // at br110. The custom rate 12345 stays set throughout but takes effect only with brCustom.
    const DWORD table[] = {0,     110,   300,   600,   1200,  2400,   4800,   9600,
                           14400, 19200, 38400, 56000, 57600, 115200, 128000, 256000};
    port.SetCustomBaudRate(12345);
    for (int b = br110; b <= br256000; ++b) {
        port.SetBaudRate(static_cast<TBaudRate>(b));
        EXPECT_EQ(port.BuildDCB().BaudRate, table[b]) << b;
    }
    port.SetBaudRate(brCustom);
    EXPECT_EQ(port.BuildDCB().BaudRate, 12345u);
}

TEST(ComPortDCB, LineSettingsMapToTheirFields) {
    TComPort port(nullptr);
    // Data bits, stop bits and parity each go to their own DCB field, and the event character goes
    // to EvtChar.
    port.SetDataBits(dbFive);
    port.SetStopBits(sbTwoStopBits);
    port.Parity()->SetBits(prSpace);
    port.SetEventChar('\n');
    DCB dcb = port.BuildDCB();
    EXPECT_EQ(dcb.ByteSize, 5);
    EXPECT_EQ(dcb.StopBits, TWOSTOPBITS);
    EXPECT_EQ(dcb.Parity, SPACEPARITY);
    EXPECT_EQ(dcb.EvtChar, '\n');
    port.SetStopBits(sbOne5StopBits);
    port.Parity()->SetBits(prOdd);
    port.SetDataBits(dbSeven);
    dcb = port.BuildDCB();
    EXPECT_EQ(dcb.StopBits, ONE5STOPBITS);
    EXPECT_EQ(dcb.Parity, ODDPARITY);
    EXPECT_EQ(dcb.ByteSize, 7);
}

TEST(ComPortDCB, EachFlowSettingSetsItsBit) {
    struct Case {
        std::function<void(TComPort&)> set;
        DWORD flags;
    };
    // Each setting alone, on a fresh port, must add exactly its mask to fBinary. DTR and RTS are
    // two-bit fields (0x30 and 0x3000): handshake is the second value of each, and RTS toggle, the
    // third value, fills both bits.
    const Case cases[] = {
        {[](TComPort& p) { p.SetDiscardNull(true); }, 0x800},
        {[](TComPort& p) { p.FlowControl()->SetOutCTSFlow(true); }, 0x4},
        {[](TComPort& p) { p.FlowControl()->SetOutDSRFlow(true); }, 0x8},
        {[](TComPort& p) { p.FlowControl()->SetControlDTR(dtrEnable); }, 0x10},
        {[](TComPort& p) { p.FlowControl()->SetControlDTR(dtrHandshake); }, 0x20},
        {[](TComPort& p) { p.FlowControl()->SetControlRTS(rtsEnable); }, 0x1000},
        {[](TComPort& p) { p.FlowControl()->SetControlRTS(rtsHandshake); }, 0x2000},
        {[](TComPort& p) { p.FlowControl()->SetControlRTS(rtsToggle); }, 0x3000},
        {[](TComPort& p) { p.FlowControl()->SetXonXoffOut(true); }, 0x100},
        {[](TComPort& p) { p.FlowControl()->SetXonXoffIn(true); }, 0x200},
        {[](TComPort& p) { p.FlowControl()->SetDSRSensitivity(true); }, 0x40},
        {[](TComPort& p) { p.FlowControl()->SetTxContinueOnXoff(true); }, 0x80},
        {[](TComPort& p) { p.Parity()->SetCheck(true); }, 0x2},
    };
    for (const Case& c : cases) {
        TComPort port(nullptr);
        c.set(port);
        EXPECT_EQ(RawFlags(port.BuildDCB()), 0x1u | c.flags);
    }
}

TEST(ComPortDCB, ReplaceCharIsUsedOnlyWithParityCheck) {
    TComPort port(nullptr);
    // Replace alone changes nothing. fErrorChar (0x400) and ErrorChar are set only once parity
    // checking (0x2) is on as well.
    port.Parity()->SetReplace(true);
    port.Parity()->SetReplaceChar('?');
    DCB dcb = port.BuildDCB();
    EXPECT_EQ(RawFlags(dcb), 0x1u);
    EXPECT_EQ(dcb.ErrorChar, 0);
    port.Parity()->SetCheck(true);
    dcb = port.BuildDCB();
    EXPECT_EQ(RawFlags(dcb), 0x1u | 0x2 | 0x400);
    EXPECT_EQ(dcb.ErrorChar, '?');
}

TEST(ComPortDCB, FlowControlSummarisesAndSetsTheCommonCombinations) {
    TComPort port(nullptr);
    TComFlowControl* flow = port.FlowControl();
    // The summary is derived from the fields, and XonXoffIn alone matches no common combination,
    // so it reads fcCustom.
    flow->SetXonXoffIn(true);
    EXPECT_EQ(flow->FlowControl(), fcCustom);
    // fcHardware sets RTS handshake and CTS output flow and clears the software flags. Changing
    // RTS afterwards breaks the match, and the summary drops back to fcCustom.
    flow->SetFlowControl(fcHardware);
    EXPECT_FALSE(flow->XonXoffIn());
    EXPECT_EQ(flow->ControlRTS(), rtsHandshake);
    EXPECT_TRUE(flow->OutCTSFlow());
    EXPECT_EQ(flow->FlowControl(), fcHardware);
    flow->SetControlRTS(rtsEnable);
    EXPECT_EQ(flow->FlowControl(), fcCustom);
    flow->SetControlDTR(dtrHandshake);
    // fcSoftware sets both XonXoff bits (0x100 and 0x200). DTR handshake (0x20) is left alone by
    // the summary and stays in the flags.
    flow->SetFlowControl(fcSoftware);
    EXPECT_EQ(flow->FlowControl(), fcSoftware);
    EXPECT_EQ(flow->ControlDTR(), dtrHandshake);  // never touched by the summary
    EXPECT_EQ(RawFlags(port.BuildDCB()), 0x1u | 0x20 | 0x100 | 0x200);
    // Setting fcCustom changes no field, so the summary still reads fcSoftware; fcNone clears the
    // flow fields again.
    flow->SetFlowControl(fcCustom);
    EXPECT_EQ(flow->FlowControl(), fcSoftware);
    flow->SetFlowControl(fcNone);
    EXPECT_EQ(flow->FlowControl(), fcNone);
}

TEST(ComPortSettings, SubObjectsCopyFieldByFieldAndRefuseOtherClasses) {
    TComPort port(nullptr);
    TComTimeouts timeouts;
    timeouts.SetReadInterval(5);
    timeouts.SetWriteTotalConstant(77);
    // Set copies each field into the port's own object, and that object keeps its back pointer to
    // the port.
    port.SetTimeouts(&timeouts);
    EXPECT_EQ(port.Timeouts()->ReadInterval(), 5);
    EXPECT_EQ(port.Timeouts()->WriteTotalConstant(), 77);
    EXPECT_EQ(port.Timeouts()->ComPort(), &port);
    // Next to the copied values, BuildTimeouts keeps the default write multiplier of 100, and a -1
    // interval is sent as MAXDWORD.
    COMMTIMEOUTS t = port.BuildTimeouts();
    EXPECT_EQ(t.ReadIntervalTimeout, 5u);
    EXPECT_EQ(t.WriteTotalTimeoutConstant, 77u);
    EXPECT_EQ(t.WriteTotalTimeoutMultiplier, 100u);
    port.Timeouts()->SetReadInterval(-1);
    EXPECT_EQ(port.BuildTimeouts().ReadIntervalTimeout, MAXDWORD);

    TComBuffer buffer;
    buffer.SetInputSize(10240);
    buffer.SetOutputSize(10240);
    port.SetBuffer(&buffer);
    EXPECT_EQ(port.Buffer()->InputSize(), 10240);
    TComParity parity;
    parity.SetBits(prEven);
    port.SetParity(&parity);
    EXPECT_EQ(port.Parity()->Bits(), prEven);
    TComFlowControl flow;
    flow.SetFlowControl(fcHardware);
    port.SetFlowControl(&flow);
    EXPECT_EQ(port.FlowControl()->FlowControl(), fcHardware);
    // Assigning an object of another class raises EConvertError instead of copying anything.
    EXPECT_THROW(port.Parity()->Assign(&buffer), EConvertError);
}

// ------------------------------------------------------------------------------------------------------------
// Open and close on the pseudo-terminal

// The handlers a test sets usually capture its locals: they must be gone before the port closes at the end.
void ClearHandlers(TCustomComPort& port) {
    // Close announces every line off and fires the close events. Handlers that capture a test's
    // locals would then run after those locals are gone, so TearDown clears them first.
    port.OnRxChar = nullptr;
    port.OnRxBuf = nullptr;
    port.OnTxEmpty = nullptr;
    port.OnBreak = nullptr;
    port.OnRing = nullptr;
    port.OnCTSChange = nullptr;
    port.OnDSRChange = nullptr;
    port.OnRLSDChange = nullptr;
    port.OnError = nullptr;
    port.OnRxFlag = nullptr;
    port.OnAfterOpen = nullptr;
    port.OnAfterClose = nullptr;
    port.OnBeforeOpen = nullptr;
    port.OnBeforeClose = nullptr;
    port.OnRx80Full = nullptr;
}

// The peer is declared first, so it exists before the port opens it and is destroyed only after
// the port.
class ComPortOnPty : public ::testing::Test {
protected:
    SerialPeer peer;
    TTestPort port{nullptr};
    void SetUp() override { port.SetPort(peer.PortName()); }
    void TearDown() override {
        ClearHandlers(port);
        port.Close();
    }
};

TEST_F(ComPortOnPty, OpenStartsTheEventThreadAndCloseEndsEverything) {
    port.Open();
    EXPECT_TRUE(port.Connected());
    EXPECT_NE(port.Handle(), INVALID_HANDLE_VALUE);
    ASSERT_NE(port.EventThread(), nullptr);
    // The thread handle is duplicated because the port gives up its own on Close. The duplicate
    // lets the test see that the thread really ended.
    HANDLE thread;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), port.EventThread()->Handle(), GetCurrentProcess(), &thread, 0,
                                FALSE, DUPLICATE_SAME_ACCESS));
    port.Close();
    EXPECT_FALSE(port.Connected());
    EXPECT_EQ(port.Handle(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(port.EventThread(), nullptr);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);  // the thread has really ended
    CloseHandle(thread);
}

TEST_F(ComPortOnPty, OpeningAnOpenPortOrClosingAClosedOneDoesNothing) {
    int opens = 0, closes = 0;
    port.OnBeforeOpen = [&](TObject*) { ++opens; };
    port.OnBeforeClose = [&](TObject*) { ++closes; };
    // Closing a closed port fires nothing. A second Open, or SetConnected(true) on an open port,
    // fires no second OnBeforeOpen, and only the first Close counts.
    port.Close();
    port.Open();
    port.Open();
    port.SetConnected(true);
    port.Close();
    port.Close();
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(closes, 1);
}

TEST_F(ComPortOnPty, AnAbsentPortRaisesCodeOneWithTheWindowsCode) {
    // COM250 is taken to be absent. The failed open reports code 1 with ERROR_FILE_NOT_FOUND and
    // leaves no handle.
    port.SetPort("COM250");
    int winCode = 0;
    EXPECT_EQ(ErrorCode([&] { port.Open(); }, &winCode), 1);
    EXPECT_EQ(winCode, ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(port.Connected());
    EXPECT_EQ(port.Handle(), INVALID_HANDLE_VALUE);
}

TEST_F(ComPortOnPty, AFailedApplyDuringOpenLeavesThePortFullyClosed) {
    // A pty cannot toggle RTS.
    port.FlowControl()->SetControlRTS(rtsToggle);
    int winCode = 0;
    // Code 7 is the SetCommState failure. The handle opened before it is closed again, and once
    // RTS is set back the same port opens normally.
    EXPECT_EQ(ErrorCode([&] { port.Open(); }, &winCode), 7);
    EXPECT_EQ(winCode, ERROR_NOT_SUPPORTED);
    EXPECT_FALSE(port.Connected());
    EXPECT_EQ(port.Handle(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(port.EventThread(), nullptr);
    port.FlowControl()->SetControlRTS(rtsDisable);
    port.Open();
    EXPECT_TRUE(port.Connected());
}

BOOL WINAPI RefusedTimeouts(HANDLE, LPCOMMTIMEOUTS) {
    SetLastError(ERROR_GEN_FAILURE);
    return FALSE;
}
BOOL WINAPI RefusedBuffers(HANDLE, DWORD, DWORD) {
    SetLastError(ERROR_GEN_FAILURE);
    return FALSE;
}

TEST_F(ComPortOnPty, RefusedTimeoutsAndBuffersFailTheOpenWithTheirCodesAndThePriorityReachesTheThread) {
    int winCode = 0;
    // FDeviceCalls holds the device functions the port calls, so a test can swap one for a failing
    // version. Timeouts then fail the open with code 8 and buffer setup with code 9, and each real
    // function is put back before the next step.
    port.FDeviceCalls.SetCommTimeouts = RefusedTimeouts;
    EXPECT_EQ(ErrorCode([&] { port.Open(); }, &winCode), 8);
    EXPECT_EQ(winCode, ERROR_GEN_FAILURE);
    EXPECT_FALSE(port.Connected());
    port.FDeviceCalls.SetCommTimeouts = ::SetCommTimeouts;
    port.FDeviceCalls.SetupComm = RefusedBuffers;
    EXPECT_EQ(ErrorCode([&] { port.Open(); }, &winCode), 9);
    EXPECT_EQ(winCode, ERROR_GEN_FAILURE);
    EXPECT_EQ(port.Handle(), INVALID_HANDLE_VALUE);
    port.FDeviceCalls.SetupComm = ::SetupComm;
    // The priority chosen before Open is given to the event thread that Open starts.
    port.SetThreadPriority(tpHighest);
    port.Open();
    ASSERT_NE(port.EventThread(), nullptr);
    EXPECT_EQ(GetThreadPriority(port.EventThread()->Handle()), THREAD_PRIORITY_HIGHEST);
}

TEST_F(ComPortOnPty, AFailureAfterTheThreadStartedStillLeavesThePortFullyClosed) {
    // With window sync, Open makes a window. A throwing OnAfterOpen must remove it along with the
    // thread and the handle.
    port.SetSyncMethod(smWindowSync);
    port.OnAfterOpen = [](TObject*) { throw Exception("after open failed"); };
    EXPECT_THROW(port.Open(), Exception);
    EXPECT_FALSE(port.Connected());
    EXPECT_EQ(port.Handle(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(port.EventThread(), nullptr);
    EXPECT_EQ(port.Window(), nullptr);
}

TEST_F(ComPortOnPty, AFailureLateInOpenTellsTheLinksAndFiresTheCloseEvents) {
    // Links learn of the connection before OnAfterOpen. After that handler fails, the close
    // announces the lines off to the links, then comes OnBeforeClose, then the links'
    // disconnection, then OnAfterClose.
    std::vector<std::string> heard;
    TComLink link;
    link.OnConn = [&](TObject*, bool on) { heard.push_back(on ? "link connected" : "link disconnected"); };
    link.OnDSRChange = [&](TObject*, bool on) { heard.push_back(on ? "link DSR on" : "link DSR off"); };
    port.RegisterLink(&link);
    port.OnAfterOpen = [&](TObject*) {
        heard.push_back("after open");
        throw Exception("after open failed");
    };
    port.OnBeforeClose = [&](TObject*) { heard.push_back("before close"); };
    port.OnAfterClose = [&](TObject*) { heard.push_back("after close"); };
    try {
        port.Open();
        ADD_FAILURE() << "Open did not fail";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "after open failed");  // the failure that closed it, not a later one
    }
    EXPECT_FALSE(port.Connected());
    EXPECT_EQ(port.EventThread(), nullptr);
    EXPECT_EQ(heard, (std::vector<std::string>{"link connected", "after open", "link DSR off", "before close",
                                               "link disconnected", "after close"}));
    port.UnregisterLink(&link);
}

TEST_F(ComPortOnPty, AnOnAfterOpenThatClosesThePortEndsTheOpenQuietly) {
    std::vector<std::string> heard;
    // Closing from OnAfterOpen lets Open return normally. The only line event is the close's CTS
    // off, because the open does not go on to read the lines of a closed port.
    port.OnAfterOpen = [&](TObject*) { port.Close(); };
    port.OnCTSChange = [&](TObject*, bool on) { heard.push_back(on ? "CTS on" : "CTS off"); };
    port.OnAfterClose = [&](TObject*) { heard.push_back("after close"); };
    EXPECT_NO_THROW(port.Open());
    EXPECT_FALSE(port.Connected());
    EXPECT_EQ(heard, (std::vector<std::string>{"CTS off", "after close"}));  // closed once, no lines read after it
}

TEST_F(ComPortOnPty, ADeviceWithoutModemLinesOpensWithItsLinesOff) {
    std::vector<std::string> seen;
    port.OnCTSChange = [&](TObject*, bool on) { seen.push_back(on ? "CTS on" : "CTS off"); };
    port.OnDSRChange = [&](TObject*, bool on) { seen.push_back(on ? "DSR on" : "DSR off"); };
    port.OnRLSDChange = [&](TObject*, bool on) { seen.push_back(on ? "RLSD on" : "RLSD off"); };
    port.OnAfterOpen = [&](TObject*) { seen.push_back("after open"); };
    port.Open();
    EXPECT_TRUE(port.Connected());
    // On a device without modem lines, the lines are announced off after OnAfterOpen, in the order
    // CTS, DSR, RLSD. Reading the signals directly fails with code 11.
    EXPECT_EQ(seen, (std::vector<std::string>{"after open", "CTS off", "DSR off", "RLSD off"}));
    int winCode = 0;
    EXPECT_EQ(ErrorCode([&] { port.ModemSignals(); }, &winCode), 11);
    EXPECT_EQ(winCode, ERROR_NOT_SUPPORTED);
}

TEST_F(ComPortOnPty, SyncMethodCannotChangeWhileOpen) {
    port.Open();
    int winCode = 0;
    // Code 14 carries no Windows code. The sync method stays unchanged while the port is open and
    // changes once it is closed.
    EXPECT_EQ(ErrorCode([&] { port.SetSyncMethod(smNone); }, &winCode), 14);
    EXPECT_EQ(winCode, -1);
    EXPECT_EQ(port.SyncMethod(), smThreadSync);
    port.Close();
    port.SetSyncMethod(smNone);
    EXPECT_EQ(port.SyncMethod(), smNone);
}

TEST_F(ComPortOnPty, AFailedApplyFromASetterKeepsThePortOpenAndTheValueStored) {
    port.Open();
    int winCode = 0;
    // The pty refuses six data bits, so the apply fails with code 7, yet the new value is kept and
    // the port stays open.
    EXPECT_EQ(ErrorCode([&] { port.SetDataBits(dbSix); }, &winCode), 7);
    EXPECT_EQ(winCode, ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(port.Connected());
    EXPECT_EQ(port.DataBits(), dbSix);
}

TEST_F(ComPortOnPty, ChangingThePortOfAnOpenPortReopensUnderTheNewName) {
    SerialPeer second;
    // With no events there is no thread reading. Renaming an open port reopens it under the new
    // name, and 200 ms of silence from the first peer shows the write went only to the second.
    port.SetEvents({});
    port.Open();
    port.SetPort(second.PortName());
    EXPECT_TRUE(port.Connected());
    EXPECT_EQ(port.WriteStr("AT\r"), 3);
    EXPECT_EQ(second.Read(3), "AT\r");
    EXPECT_EQ(peer.Read(1, 200), "");
    port.Close();
    port.SetPort(peer.PortName());  // closed: only stored
    EXPECT_FALSE(port.Connected());
    EXPECT_EQ(port.Port(), peer.PortName());
}

TEST_F(ComPortOnPty, APortLoadedAsConnectedOpensInLoaded) {
    // While loading, SetConnected(true) only records the request and opens nothing. Loaded then
    // opens the port with the settings stored in the meantime.
    port.SetLoading(true);
    port.SetConnected(true);
    EXPECT_TRUE(port.Connected());
    EXPECT_EQ(port.Handle(), INVALID_HANDLE_VALUE);
    port.Buffer()->SetInputSize(10240);  // only stored while loading
    port.Loaded();
    EXPECT_TRUE(port.Connected());
    EXPECT_NE(port.Handle(), INVALID_HANDLE_VALUE);
}

// Records the configuration calls; the real ones still run.
std::vector<std::string>* RecordedCalls = nullptr;
// Each recorder logs its arguments and then calls the real function, so the device is still
// configured. RecordedCalls must be set before any recorder runs.
BOOL WINAPI RecordSetupComm(HANDLE h, DWORD in, DWORD out) {
    RecordedCalls->push_back("SetupComm " + std::to_string(in) + " " + std::to_string(out));
    return SetupComm(h, in, out);
}
BOOL WINAPI RecordSetCommState(HANDLE h, LPDCB dcb) {
    RecordedCalls->push_back("SetCommState " + std::to_string(dcb->BaudRate));
    return SetCommState(h, dcb);
}
BOOL WINAPI RecordSetCommTimeouts(HANDLE h, LPCOMMTIMEOUTS t) {
    RecordedCalls->push_back("SetCommTimeouts " + std::to_string(t->WriteTotalTimeoutConstant));
    return SetCommTimeouts(h, t);
}

TEST_F(ComPortOnPty, AnUpdateBracketMakesNoCallUntilItsEndAndThenAllThreeInOrder) {
    std::vector<std::string> calls;
    RecordedCalls = &calls;
    // Open applies the buffers first, then the state, then the timeouts.
    port.FDeviceCalls = {RecordSetupComm, RecordSetCommState, RecordSetCommTimeouts};
    port.Open();
    EXPECT_EQ(calls, (std::vector<std::string>{"SetupComm 1024 1024", "SetCommState 9600", "SetCommTimeouts 1000"}));
    calls.clear();
    // Brackets nest: the inner EndUpdate applies nothing. Only the outermost one sends the three
    // calls, once each, in the open order and with all the new values.
    port.BeginUpdate();
    port.BeginUpdate();
    port.SetBaudRate(br19200);
    port.Buffer()->SetInputSize(2048);
    port.Timeouts()->SetWriteTotalConstant(500);
    port.FlowControl()->SetFlowControl(fcNone);
    port.EndUpdate();
    EXPECT_TRUE(calls.empty());
    port.EndUpdate();
    EXPECT_EQ(calls, (std::vector<std::string>{"SetupComm 2048 1024", "SetCommState 19200", "SetCommTimeouts 500"}));
    calls.clear();
    port.EndUpdate();  // without a bracket: nothing
    EXPECT_TRUE(calls.empty());
    port.SetBaudRate(br38400);  // outside a bracket: at once
    port.SetBaudRate(br38400);  // unchanged: nothing
    EXPECT_EQ(calls, (std::vector<std::string>{"SetCommState 38400"}));
    port.Close();
    RecordedCalls = nullptr;
}

// ------------------------------------------------------------------------------------------------------------
// Reading and writing

TEST_F(ComPortOnPty, AnATCommandIsAnsweredThroughOnRxCharOnTheMainThread) {
    // The peer answers AT commands. With the default thread sync, the handler runs on the main
    // thread, and only while messages are pumped.
    peer.StartModem();
    std::string received;
    std::vector<int> counts;
    DWORD handlerThread = 0;
    port.OnRxChar = [&](TObject* sender, int count) {
        EXPECT_EQ(sender, &port);
        handlerThread = GetCurrentThreadId();
        counts.push_back(count);
        std::string chunk;
        EXPECT_EQ(port.ReadStr(chunk, count), count);
        received += chunk;
    };
    port.Open();
    EXPECT_EQ(port.WriteStr("AT\r\n"), 4);
    EXPECT_TRUE(PumpMessagesUntil([&] { return received.size() >= 6; }));
    EXPECT_EQ(received, "\r\nOK\r\n");
    EXPECT_EQ(handlerThread, MainThreadID);
    // The reply may arrive over several announcements, whose counts add up to its six bytes.
    int total = 0;
    for (int c : counts)
        total += c;
    EXPECT_EQ(total, 6);
    peer.StopModem();
    EXPECT_EQ(peer.Received(), "AT\r\n");
}

TEST_F(ComPortOnPty, ABurstArrivesWhole) {
    std::string received;
    port.OnRxChar = Collect(port, received);
    port.Open();
    std::string burst;
    // 3000 bytes cycling through the values 0 to 250 must arrive complete and in order, however
    // they are split into announcements.
    for (int i = 0; i < 3000; ++i)
        burst += static_cast<char>(i % 251);
    peer.Write(burst);
    EXPECT_TRUE(PumpMessagesUntil([&] { return received.size() >= burst.size(); }));
    EXPECT_EQ(received, burst);
}

TEST_F(ComPortOnPty, AllBytesPassThroughUnchanged) {
    port.SetEvents({});
    port.Open();
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    EXPECT_EQ(port.Write(bytes.data(), static_cast<int>(bytes.size())), 256);
    EXPECT_EQ(peer.Read(256), bytes);
    peer.Write(bytes);
    std::string got;
    DWORD start = GetTickCount();
    // Read returns what is queued without waiting, or 0 when nothing is queued. The loop polls
    // with a short sleep and gives up after 5 seconds.
    while (got.size() < 256 && GetTickCount() - start < 5000) {
        char buffer[300];
        int n = port.Read(buffer, sizeof buffer);
        got.append(buffer, static_cast<size_t>(n));
        if (n == 0)
            Sleep(5);
    }
    EXPECT_EQ(got, bytes);
}

TEST_F(ComPortOnPty, EmptyTransfersMoveNothingAndAReadNeverWaitsForMoreThanIsQueued) {
    port.SetEvents({});
    port.Open();
    EXPECT_EQ(port.WriteStr(""), 0);
    std::string s = "x";
    // A zero-length read returns 0 and empties s. A read asking for more than is queued returns at
    // once with what is there.
    EXPECT_EQ(port.ReadStr(s, 0), 0);
    EXPECT_EQ(s, "");
    EXPECT_EQ(port.ReadStr(s, 10), 0);  // nothing queued: returns at once
    SendAndWaitQueued(peer, port, "ABCD");
    EXPECT_EQ(port.InputCount(), 4);
    EXPECT_EQ(port.ReadStr(s, 10), 4);
    EXPECT_EQ(s, "ABCD");
    EXPECT_EQ(port.InputCount(), 0);
}

TEST_F(ComPortOnPty, AsyncOperationsNeedARecord) {
    port.SetEvents({});
    port.Open();
    PAsync none = nullptr;
    int winCode = 0;
    // A null record is refused with code 4 and no Windows code before anything is sent, as the
    // empty read at the peer shows.
    EXPECT_EQ(ErrorCode([&] { port.WriteAsync("x", 1, none); }, &winCode), 4);
    EXPECT_EQ(winCode, -1);
    char c;
    EXPECT_EQ(ErrorCode([&] { port.ReadAsync(&c, 1, none); }), 4);
    EXPECT_EQ(ErrorCode([&] { port.WaitForAsync(none); }), 4);
    EXPECT_EQ(peer.Read(1, 200), "");

    PAsync async = nullptr;
    // InitAsync allocates the record with its event already signalled. WriteStrAsync then fills in
    // the kind, the size and its own copy of the data.
    InitAsync(async);
    ASSERT_NE(async, nullptr);
    EXPECT_EQ(WaitForSingleObject(async->Overlapped.hEvent, 0), WAIT_OBJECT_0);  // created signalled
    port.WriteStrAsync("ATI\r", async);
    EXPECT_EQ(async->Kind, akWrite);
    EXPECT_EQ(async->Size, 4);
    EXPECT_EQ(std::string(async->Data.get(), 4), "ATI\r");
    EXPECT_EQ(port.WaitForAsync(async), 4);
    // DoneAsync frees the record and nulls the pointer, so a second call on it does nothing.
    DoneAsync(async);
    EXPECT_EQ(async, nullptr);
    DoneAsync(async);
    EXPECT_EQ(peer.Read(4), "ATI\r");
}

TEST_F(ComPortOnPty, APendingWriteSendsItsOwnCopyOfTheBytes) {
    port.SetEvents({});
    // With both write timeouts at zero, a write waits for the far end. A megabyte does not fit in
    // the pty, so the write is still pending when WriteAsync returns.
    port.Timeouts()->SetWriteTotalMultiplier(0);
    port.Timeouts()->SetWriteTotalConstant(0);  // no write timeout: the write waits for the far end to read
    port.Open();
    std::vector<char> caller(1 << 20, 'A');
    PAsync async = nullptr;
    InitAsync(async);
    port.WriteAsync(caller.data(), static_cast<int>(caller.size()), async);
    ASSERT_FALSE(HasOverlappedIoCompleted(&async->Overlapped)) << "the far end took a megabyte at once";
    // The caller is done with its buffer as soon as WriteAsync returns: it reuses it.
    std::fill(caller.begin(), caller.end(), 'B');
    // The far end gets 30 seconds to read everything. Finding no 'B' means the port sent its own
    // copy, not the caller's buffer.
    std::string got = peer.Read(caller.size(), 30000);
    EXPECT_EQ(port.WaitForAsync(async), 1 << 20);
    DoneAsync(async);
    EXPECT_EQ(got.size(), caller.size());
    EXPECT_EQ(got.find('B'), std::string::npos);
}

TEST_F(ComPortOnPty, AWriteThatRunsIntoItsTimeoutIsAFailure) {
    port.SetEvents({});
    port.Timeouts()->SetWriteTotalMultiplier(0);
    port.Timeouts()->SetWriteTotalConstant(300);
    port.Open();
    // The total write timeout is 300 ms, so the write stops short and fails with code 2 and
    // ERROR_TIMEOUT.
    std::string big(1 << 20, 'x');  // far more than the pty holds while nobody reads
    int winCode = 0;
    EXPECT_EQ(ErrorCode([&] { port.WriteStr(big); }, &winCode), 2);
    EXPECT_EQ(winCode, ERROR_TIMEOUT);
}

TEST_F(ComPortOnPty, AVanishedDeviceFailsWithTheRightCodesAndClosesWithoutFailing) {
    // Exceptions sent to the application handler are collected instead of shown. After the device
    // vanishes, a write fails with code 2 and a queue check with code 10, both with a Windows
    // code, but Close still succeeds.
    CaughtExceptions caught;
    port.Open();
    peer.Vanish();
    int winCode = 0;
    EXPECT_EQ(ErrorCode([&] { port.WriteStr("AT\r\n"); }, &winCode), 2);
    EXPECT_GT(winCode, 0);
    EXPECT_EQ(ErrorCode([&] { port.InputCount(); }, &winCode), 10);
    EXPECT_GT(winCode, 0);
    EXPECT_NO_THROW(port.Close());
    EXPECT_FALSE(port.Connected());
}

TEST(ComPortLifetime, DestroyingAPortWhoseDeviceVanishedNeverThrows) {
    CaughtExceptions caught;
    SerialPeer peer;
    auto* port = new TComPort(nullptr);
    port->SetPort(peer.PortName());
    port->Open();
    peer.Vanish();
    // Free closes the port. The throwing OnBeforeClose goes to the application handler, so Free
    // itself raises nothing.
    port->OnBeforeClose = [](TObject*) { throw Exception("close handler failed"); };
    EXPECT_NO_THROW(port->Free());
    EXPECT_EQ(caught.messages, std::vector<std::string>{"close handler failed"});
}

TEST(ComPortLifetime, OpenAndCloseLeaveNoHandlesOrThreadsBehind) {
    SerialPeer peer;
    TComPort port(nullptr);
    port.SetPort(peer.PortName());
    port.Open();
    port.Close();  // the first open makes the one-time objects (windows, catalogue)
    // The counts are taken only after the first cycle. Then 30 cycles through all three sync
    // methods (i % 3) must leave both counts unchanged.
    int handles = CountProcessHandles(), threads = CountProcessThreads();
    ASSERT_GT(handles, 0);
    for (int i = 0; i < 30; ++i) {
        port.SetSyncMethod(static_cast<TSyncMethod>(i % 3));
        port.Open();
        port.Close();
    }
    EXPECT_EQ(CountProcessHandles(), handles);
    EXPECT_EQ(CountProcessThreads(), threads);
}

// ------------------------------------------------------------------------------------------------------------
// Links

TEST_F(ComPortOnPty, LinksAreRegisteredOnceAndHearTheSignals) {
    TComLink link;
    std::vector<std::string> heard;
    link.OnConn = [&](TObject*, bool on) { heard.push_back(on ? "conn" : "disconn"); };
    link.OnTx = [&](TObject*, bool on) { heard.push_back(on ? "tx" : "tx off"); };
    link.OnTxBuf = [&](TObject*, const void* b, int n) { heard.push_back("txbuf " + std::string(static_cast<const char*>(b), n)); };
    link.OnRx = [&](TObject*, bool on) { heard.push_back(on ? "rx" : "rx off"); };
    link.OnCTSChange = [&](TObject*, bool on) { heard.push_back(on ? "cts" : "cts off"); };
    port.RegisterLink(&link);
    // Registering the same link a second time fails with code 18, and so does unregistering a link
    // that is not registered.
    EXPECT_EQ(ErrorCode([&] { port.RegisterLink(&link); }), 18);
    port.SetEvents({});
    port.Open();
    port.WriteStr("AT");
    SendAndWaitQueued(peer, port, "OK");
    std::string s;
    port.ReadStr(s, 2);
    port.Close();
    // The expected order is the connection, the CTS line read at open, the write's tx and its
    // bytes, rx off after the reception, CTS off at close, and finally the disconnection.
    EXPECT_EQ(heard, (std::vector<std::string>{"conn", "cts off", "tx", "txbuf AT", "rx off", "cts off", "disconn"}));
    port.UnregisterLink(&link);
    EXPECT_EQ(ErrorCode([&] { port.UnregisterLink(&link); }), 18);
}

TEST_F(ComPortOnPty, CloseAnnouncesTheLinesOffBeforeOnBeforeClose) {
    std::vector<std::string> order;
    TComLink link;
    link.OnDSRChange = [&](TObject*, bool on) { order.push_back(on ? "link DSR on" : "link DSR off"); };
    port.RegisterLink(&link);
    port.Open();
    order.clear();
    port.OnCTSChange = [&](TObject*, bool on) { order.push_back(on ? "CTS on" : "CTS off"); };
    port.OnDSRChange = [&](TObject*, bool on) { order.push_back(on ? "DSR on" : "DSR off"); };
    port.OnRLSDChange = [&](TObject*, bool on) { order.push_back(on ? "RLSD on" : "RLSD off"); };
    port.OnBeforeClose = [&](TObject*) { order.push_back("before close"); };
    port.OnAfterClose = [&](TObject*) { order.push_back("after close"); };
    port.Close();
    // Links hear the lines go off before the port's own handlers do, and all of this comes before
    // OnBeforeClose.
    EXPECT_EQ(order, (std::vector<std::string>{"link DSR off", "CTS off", "DSR off", "RLSD off", "before close",
                                               "after close"}));
    port.UnregisterLink(&link);
}

TEST_F(ComPortOnPty, ALinkThatGoesWhileRegisteredIsNeverCalledAgain) {
    std::vector<std::string> heard;
    {
        // This link is destroyed while still registered, and its OnConn never shows up: the port
        // does not call it.
        TComLink gone;
        gone.OnConn = [&](TObject*, bool) { heard.push_back("gone"); };
        port.RegisterLink(&gone);
    }
    // A handler that frees a link registered after its own: the port skips it from then on.
    TComLink first;
    auto* second = new TComLink;
    second->OnConn = [&](TObject*, bool on) { heard.push_back(on ? "second on" : "second off"); };
    // first frees second from its own "off" call. second, registered after it, is skipped for the
    // rest of that round and is not called in later rounds.
    first.OnConn = [&](TObject*, bool on) {
        heard.push_back(on ? "first on" : "first off");
        if (!on) {
            delete second;
            second = nullptr;
        }
    };
    port.RegisterLink(&first);
    port.RegisterLink(second);
    port.Open();
    port.Close();
    EXPECT_EQ(heard, (std::vector<std::string>{"first on", "second on", "first off"}));
    EXPECT_EQ(second, nullptr);
    port.Open();  // neither freed link is called again
    port.Close();
    // Five entries in all: the second session adds only first's on and off.
    EXPECT_EQ(heard.size(), 5u);
    port.UnregisterLink(&first);
}

TEST(ComPortLifetime, ALinkOutlivingItsPortLeavesNothingBehind) {
    SerialPeer peer;
    TComLink link;
    bool connected = false;
    link.OnConn = [&](TObject*, bool on) { connected = on; };
    auto* port = new TComPort(nullptr);
    port->SetPort(peer.PortName());
    port->RegisterLink(&link);
    port->Open();
    EXPECT_TRUE(connected);
    // Free tells the link of the disconnection before the port goes away.
    port->Free();
    EXPECT_FALSE(connected);  // told of the close before the port went
}  // the link goes last: it must not try to leave the freed port

// ------------------------------------------------------------------------------------------------------------
// Dispatch, driven with chosen event sets on an open port (the pty cannot raise line events)

class ComPortDispatch : public ComPortOnPty {
protected:
    std::vector<std::string> order;
    void SetUp() override {
        ComPortOnPty::SetUp();
        port.SetEvents({});  // no thread: the test alone drives the dispatch
        // Every handler appends its name, so a test reads the dispatch order from a single vector.
        port.OnError = [&](TObject*, TComErrors) { order.push_back("Error"); };
        port.OnRxChar = [&](TObject*, int n) { order.push_back("RxChar " + std::to_string(n)); };
        port.OnRxBuf = [&](TObject*, const void* b, int n) {
            order.push_back("RxBuf " + std::string(static_cast<const char*>(b), n));
        };
        port.OnTxEmpty = [&](TObject*) { order.push_back("TxEmpty"); };
        port.OnBreak = [&](TObject*) { order.push_back("Break"); };
        port.OnRing = [&](TObject*) { order.push_back("Ring"); };
        port.OnCTSChange = [&](TObject*, bool on) { order.push_back(std::string("CTS ") + (on ? "on" : "off")); };
        port.OnDSRChange = [&](TObject*, bool on) { order.push_back(std::string("DSR ") + (on ? "on" : "off")); };
        port.OnRxFlag = [&](TObject*) { order.push_back("RxFlag"); };
        port.OnRLSDChange = [&](TObject*, bool on) { order.push_back(std::string("RLSD ") + (on ? "on" : "off")); };
        port.OnRx80Full = [&](TObject*) { order.push_back("Rx80Full"); };
        // Open's own line announcements are cleared, so each test sees only what FireEvents
        // produces.
        port.Open();
        order.clear();
    }
    // Waits until the bytes are in the input queue, since no event thread is running.
    void QueueBytes(const std::string& bytes) {
        SendAndWaitQueued(peer, port, bytes);
    }
};

TEST_F(ComPortDispatch, EventsFireInTheFixedOrder) {
    QueueBytes("12345");
    // With all events fired, RxChar comes with the queued count of 5, and the lines read as off on
    // a pty.
    port.FireEvents(AllComEvents);
    // No OnError: a pty reports no line errors, and an empty error set fires nothing.
    EXPECT_EQ(order, (std::vector<std::string>{"RxChar 5", "TxEmpty", "Break", "Ring", "CTS off", "DSR off", "RxFlag",
                                               "RLSD off", "Rx80Full"}));
}

TEST_F(ComPortDispatch, AWakeUpWithAnEmptyQueueFiresNoRxChar) {
    // evRxChar with nothing queued does not call OnRxChar.
    port.FireEvents({evRxChar});
    EXPECT_TRUE(order.empty());
}

TEST_F(ComPortDispatch, WithoutAnnounceRxCharThePortReadsAndFiresOnRxBuf) {
    // Without announcing, the port reads the whole queue itself and hands it to OnRxBuf, so
    // nothing stays queued.
    port.SetAnnounceRxChar(false);
    QueueBytes("hello");
    port.FireEvents({evRxChar});
    EXPECT_EQ(order, std::vector<std::string>{"RxBuf hello"});
    EXPECT_EQ(port.InputCount(), 0);
}

TEST_F(ComPortDispatch, AnOnRxBufLinkGetsTheDataAndOnRxCharStaysSilent) {
    TComLink first, second;
    first.OnRxBuf = [&](TObject*, const void* b, int n) {
        order.push_back("link " + std::string(static_cast<const char*>(b), n));
    };
    second.OnRx = [&](TObject*, bool on) { order.push_back(on ? "rx on" : "rx off"); };
    // With a link that has OnRxBuf, the port reads the bytes itself, inside the links' rx on and
    // rx off. The port's OnRxBuf sees the bytes before the link does, and OnRxChar is skipped.
    // Without links, announcing returns.
    port.RegisterLink(&second);
    port.RegisterLink(&first);
    QueueBytes("abc");
    port.FireEvents({evRxChar});
    EXPECT_EQ(order, (std::vector<std::string>{"rx on", "rx off", "RxBuf abc", "link abc"}));
    port.UnregisterLink(&first);
    port.UnregisterLink(&second);
    order.clear();
    QueueBytes("xy");
    port.FireEvents({evRxChar});
    EXPECT_EQ(order, std::vector<std::string>{"RxChar 2"});
}

TEST_F(ComPortDispatch, AFailingHandlerGoesToTheApplicationHandlerAndTheBatchGoesOn) {
    // The break handler's exception goes to the application handler, and the ring after it still
    // fires.
    CaughtExceptions caught;
    port.OnBreak = [](TObject*) { throw Exception("break handler failed"); };
    port.FireEvents({evBreak, evRing});
    EXPECT_EQ(order, std::vector<std::string>{"Ring"});
    EXPECT_EQ(caught.messages, std::vector<std::string>{"break handler failed"});
}

TEST_F(ComPortDispatch, AHandlerThatClosesThePortEndsTheBatch) {
    // Closing inside a handler stops the batch: Ring never fires, but the close still announces
    // the lines off.
    port.OnBreak = [&](TObject*) {
        order.push_back("Break");
        port.Close();
    };
    port.FireEvents({evBreak, evRing});
    EXPECT_EQ(order, (std::vector<std::string>{"Break", "CTS off", "DSR off", "RLSD off"}));
    EXPECT_FALSE(port.Connected());
}

// A pty never reports line errors: this ClearCommError adds the ones a test asks for, once, to what the device says.
std::atomic<DWORD> InjectedErrors{0};
// Calls the real function and ORs in the injected errors. exchange clears them, so each injection
// is seen once.
BOOL WINAPI ClearCommErrorWithInjected(HANDLE h, LPDWORD errors, LPCOMSTAT stat) {
    BOOL ok = ClearCommError(h, errors, stat);
    if (ok && errors)
        *errors |= InjectedErrors.exchange(0);
    return ok;
}

TEST_F(ComPortDispatch, LineErrorsClearedByALookAtTheQueueStillReachOnError) {
    std::vector<TComErrors> reported;
    port.OnError = [&](TObject*, TComErrors errors) { reported.push_back(errors); };
    // InputCount calls ClearCommError, which hands over the device's error flags and clears them.
    // The port must keep those flags until evError reports them.
    port.FDeviceCalls.ClearCommError = ClearCommErrorWithInjected;
    InjectedErrors = CE_FRAME | CE_OVERRUN;
    QueueBytes("abc");  // looks at the queue, and so clears the device's error flags
    EXPECT_EQ(InjectedErrors.load(), 0u);
    port.FireEvents({evError});
    EXPECT_EQ(reported, std::vector<TComErrors>{TComErrors({ceFrame, ceOverrun})});
    port.FireEvents({evError});  // reported once
    EXPECT_EQ(reported.size(), 1u);
    // LastErrors reads the device again, so the injected break comes back as ceBreak.
    InjectedErrors = CE_BREAK;
    EXPECT_EQ(port.LastErrors(), TComErrors{ceBreak});
    port.FDeviceCalls.ClearCommError = ::ClearCommError;
}

TEST_F(ComPortDispatch, ALineErrorIsReportedBeforeTheBytesOfItsBatch) {
    port.FDeviceCalls.ClearCommError = ClearCommErrorWithInjected;
    QueueBytes("12345");
    // Within a batch, the errors come before RxChar.
    InjectedErrors = CE_FRAME;
    port.FireEvents({evRxChar, evError});
    EXPECT_EQ(order, (std::vector<std::string>{"Error", "RxChar 5"}));
    port.FDeviceCalls.ClearCommError = ::ClearCommError;
}

// ------------------------------------------------------------------------------------------------------------
// The event thread and the three ways of handing events over

TEST_F(ComPortOnPty, WithAllTenEventsThePtyStillDeliversDataAndTheModemEventsAreDropped) {
    std::string received;
    port.OnRxChar = Collect(port, received);
    port.Open();
    peer.Write("ring ring");
    EXPECT_TRUE(PumpMessagesUntil([&] { return received == "ring ring"; }));
    ASSERT_NE(port.EventThread(), nullptr);
    // 0x138 is the ring bit plus the three line bits (0x100|0x20|0x10|0x8). The thread drops them
    // from the mask it waits on, leaving receive, flag, transmit empty, break, error and 80% full.
    EXPECT_EQ(port.EventThread()->WaitMask(), 0x5FFu & ~0x138u);
}

// The event thread's share of a processor while the port waits for nothing: a thread that spun after failed
// waits used a whole one, and one that looked too often a tenth of one. (The benchmark holds it to its goal.) Only that thread is measured, so a busy machine or Wine's own threads do not count.
double IdleCpuShare(TComPort& port, DWORD ms) {
    // Returns 0 when no thread is running. The share is the thread's CPU seconds during the
    // pumping, times 1000, divided by the elapsed ms: 0.02 s over 1000 ms gives 0.02.
    TComThread* thread = port.EventThread();
    if (!thread)
        return 0;
    double before = ThreadCpuSeconds(thread->Handle());
    DWORD start = GetTickCount();
    PumpMessagesFor(ms);
    DWORD wall = GetTickCount() - start;
    return (ThreadCpuSeconds(thread->Handle()) - before) * 1000.0 / wall;
}

TEST_F(ComPortOnPty, AnIdlePortDoesNotSpinAfterCancelledWaits) {
    port.Open();
    double share = IdleCpuShare(port, 1000);
    // The limit is 5% of one processor, and the measured value is also recorded in the test's
    // output.
    EXPECT_LT(share, 0.05);
    RecordProperty("IdleCpuShare", std::to_string(share));
}

TEST_F(ComPortOnPty, APortWhoseDeviceVanishedDoesNotSpinEither) {
    port.Open();
    // Once the device is gone, the thread's waits keep failing, and it must still not spin.
    peer.Vanish();
    double share = IdleCpuShare(port, 1000);
    EXPECT_LT(share, 0.05);
    RecordProperty("IdleCpuShare", std::to_string(share));
    port.Close();
}

TEST_F(ComPortOnPty, DataNobodyReadsIsAnnouncedOnceAndDoesNotMakeTheThreadSpin) {
    // Wine reports EV_RXCHAR for as long as bytes are queued; a handler that leaves them there must not get a
    // stream of announcements of the same bytes.
    std::vector<int> counts;
    // The handler reads nothing, so the six bytes stay queued and are announced once. New bytes
    // bring one announcement of the whole queue: 6 + 4 = 10.
    port.OnRxChar = [&](TObject*, int n) { counts.push_back(n); };
    port.Open();
    peer.Write("unread");
    EXPECT_TRUE(PumpMessagesUntil([&] { return !counts.empty(); }));
    double share = IdleCpuShare(port, 1000);
    EXPECT_LT(share, 0.05);
    EXPECT_EQ(counts, std::vector<int>{6});
    peer.Write("more");  // new bytes are announced again, with the whole queue
    EXPECT_TRUE(PumpMessagesUntil([&] { return counts.size() >= 2; }));
    EXPECT_EQ(counts.back(), 10);
    std::string s;
    EXPECT_EQ(port.ReadStr(s, 10), 10);
    EXPECT_EQ(s, "unreadmore");
}

TEST_F(ComPortOnPty, LineErrorsReachOnErrorWhileTheThreadWatchesTheQueue) {
    // Wine cancels the waits on a pty, so the thread looks at the queue instead; what it reads of the line errors
    // on the way must not be lost.
    std::vector<TComErrors> reported;
    port.OnError = [&](TObject*, TComErrors errors) { reported.push_back(errors); };
    port.FDeviceCalls.ClearCommError = ClearCommErrorWithInjected;
    port.Open();
    // Watching() reports that the thread is looking at the queue. The error is injected only after
    // that, so the thread's own ClearCommError is what picks it up.
    ASSERT_TRUE(PumpMessagesUntil([&] { return port.EventThread()->Watching(); }));
    InjectedErrors = CE_FRAME;
    EXPECT_TRUE(PumpMessagesUntil([&] { return !reported.empty(); }));
    EXPECT_EQ(reported, std::vector<TComErrors>{TComErrors{ceFrame}});
    ClearHandlers(port);
    port.Close();
    port.FDeviceCalls.ClearCommError = ::ClearCommError;
}

TEST_F(ComPortOnPty, AnEmptyTransmitQueueIsAnnouncedOnlyAfterAWrite) {
    int empties = 0;
    // Only transmit empty and receive are watched. An idle port announces an empty queue at most
    // once, and a write adds at most one more.
    port.SetEvents({evTxEmpty, evRxChar});
    port.OnTxEmpty = [&](TObject*) { ++empties; };
    port.Open();
    double share = IdleCpuShare(port, 500);
    EXPECT_LT(share, 0.05);
    EXPECT_LE(empties, 1);
    RecordProperty("EmptiesBeforeWrite", empties);
    int before = empties;
    port.WriteStr("AT\r");
    PumpMessagesFor(300);
    RecordProperty("EmptiesAfterWrite", empties - before);
    EXPECT_LE(empties - before, 1);
}

TEST_F(ComPortOnPty, WritesAreFollowedByAnEmptyTransmitQueueOnceEach) {
    int empties = 0, linkEmpties = 0, txOff = 0;
    TComLink link;
    link.OnTxEmpty = [&](TObject*) { ++linkEmpties; };
    // The link counts each time the transmitter goes off. Both that count and the link's OnTxEmpty
    // count must match the port's.
    link.OnTx = [&](TObject*, bool on) { txOff += on ? 0 : 1; };
    port.RegisterLink(&link);
    port.SetEvents({evTxEmpty, evRxChar});
    port.OnTxEmpty = [&](TObject*) { ++empties; };
    port.Open();
    PumpMessagesFor(300);
    // Wine reports the empty queue to a wait that starts after the write, which the write asks the thread for; a
    // busy machine may now and then let a write's empty queue go by before that wait, never announce it twice.
    int announced = 0;
    for (int i = 1; i <= 3; ++i) {
        int before = empties;
        port.WriteStr("AT\r");
        // Each write gets 2 s for its announcement and 200 ms more to show there is no second one;
        // at least two of the three writes must be announced.
        announced += PumpMessagesUntil([&] { return empties > before; }, 2000) ? 1 : 0;
        PumpMessagesFor(200);
        EXPECT_LE(empties - before, 1) << "write " << i;
    }
    EXPECT_GE(announced, 2);
    EXPECT_EQ(linkEmpties, empties);  // the links hear it too, and that the transmitter is off
    EXPECT_EQ(txOff, empties);
    ClearHandlers(port);
    port.Close();
    port.UnregisterLink(&link);
}

// The modem status a test chooses, reported through the port's replaceable call (a pty has no lines).
std::atomic<DWORD> InjectedModemStatus{0};
// Reports the chosen status without asking the device.
BOOL WINAPI GetCommModemStatusInjected(HANDLE, LPDWORD status) {
    *status = InjectedModemStatus;
    return TRUE;
}

TEST_F(ComPortOnPty, EachModemLineBitMapsToItsSignalAndItsEvent) {
    std::vector<std::string> seen;
    port.OnCTSChange = [&](TObject*, bool on) { seen.push_back(on ? "CTS on" : "CTS off"); };
    port.OnDSRChange = [&](TObject*, bool on) { seen.push_back(on ? "DSR on" : "DSR off"); };
    port.OnRLSDChange = [&](TObject*, bool on) { seen.push_back(on ? "RLSD on" : "RLSD off"); };
    port.FDeviceCalls.GetCommModemStatus = GetCommModemStatusInjected;
    InjectedModemStatus = MS_CTS_ON | MS_RLSD_ON;
    port.Open();  // announces the lines as the device reports them
    EXPECT_EQ(seen, (std::vector<std::string>{"CTS on", "DSR off", "RLSD on"}));
    EXPECT_EQ(port.ModemSignals(), (TModemSignals{msCTS, msRLSD}));
    // MS_RING_ON shows up as msRing in the signals, although no line-change event is tied to it.
    for (auto [bit, signal] : {std::pair{MS_CTS_ON, msCTS}, std::pair{MS_DSR_ON, msDSR},
                               std::pair{MS_RING_ON, msRing}, std::pair{MS_RLSD_ON, msRLSD}}) {
        InjectedModemStatus = bit;
        EXPECT_EQ(port.ModemSignals(), TModemSignals{signal}) << bit;
    }
    InjectedModemStatus = MS_DSR_ON;
    seen.clear();
    // FireEvents reads the status again, and now only DSR is on.
    port.FireEvents({evCTS, evDSR, evRLSD});
    EXPECT_EQ(seen, (std::vector<std::string>{"CTS off", "DSR on", "RLSD off"}));
    seen.clear();
    port.Close();  // every line is announced off before the close
    EXPECT_EQ(seen, (std::vector<std::string>{"CTS off", "DSR off", "RLSD off"}));
    port.FDeviceCalls.GetCommModemStatus = ::GetCommModemStatus;
}

TEST_F(ComPortOnPty, SettingsLoadedIntoAnOpenPortReachTheDevice) {
    // What a pty keeps of a line's settings: its speed, stop bits and software handshake (Linux makes every pty
    // eight bits without parity, and Wine refuses a pty other data bits, parities and a hardware handshake).
    TempDir dir;
    port.SetName("comport");
    // Only the basic and flow-control groups are loaded. The INI sets the speed, the stop bits,
    // the software handshake and XonChar 1.
    port.SetSettingGroups({sgBasic, sgFlowControl});
    WriteFileBytes(dir.File("port.ini"),
                   "[comport]\r\nBaudRate=19200\r\nStopBits=2\r\nFlowControl=Software\r\nFlowControl.XonChar=#1\r\n");
    port.Open();
    // Reads back the state the device holds, not the port's fields.
    auto device = [&] {
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        EXPECT_TRUE(GetCommState(port.Handle(), &dcb)) << GetLastError();
        return dcb;
    };
    port.LoadSettings(ssIniFile, dir.File("port.ini"));
    DCB dcb = device();
    EXPECT_EQ(dcb.BaudRate, 19200u);
    EXPECT_EQ(dcb.StopBits, TWOSTOPBITS);
    EXPECT_TRUE(dcb.fOutX);
    EXPECT_TRUE(dcb.fInX);
    EXPECT_EQ(dcb.XonChar, 1);
    EXPECT_FALSE(dcb.fOutxCtsFlow);
    // And others through the registry: each load changes what the device has.
    port.SetBaudRate(br57600);
    port.SetStopBits(sbOneStopBit);
    port.FlowControl()->SetFlowControl(fcNone);
    port.StoreSettings(ssRegistry, "HKEY_CURRENT_USER\\Software\\BrimletTest\\OpenPort");
    port.LoadSettings(ssIniFile, dir.File("port.ini"));
    EXPECT_EQ(device().BaudRate, 19200u);
    port.LoadSettings(ssRegistry, "HKEY_CURRENT_USER\\Software\\BrimletTest\\OpenPort");
    dcb = device();
    EXPECT_EQ(dcb.BaudRate, 57600u);
    EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
    EXPECT_FALSE(dcb.fOutX);
    EXPECT_FALSE(dcb.fInX);
    TRegistry reg;
    // DeleteKey on the default root removes the key written above.
    reg.DeleteKey("\\Software\\BrimletTest\\OpenPort");
}

// The far end sends without a pause for as long as it lives: a Linux writer, as fast as the pty takes it.
class TFarStream {
public:
    // The pid file sits on the Wine prefix's C: drive, named after the process and the port
    // number. The destructor kills the writer and removes the file, and copying is deleted so that
    // happens only once.
    explicit TFarStream(const SerialPeer& peer)
        : FPidFile(WinePrefixDir() + "/drive_c/brimlet-stream-" + std::to_string(GetCurrentProcessId()) + "-" +
                   std::to_string(peer.PortNumber())) {
        // yes repeats its line into the far device in the background, and the shell records its
        // pid in the file.
        RunUnixScript("yes 'AT stream' > '" + peer.FarDevicePath() + "' 2>/dev/null & echo $! > '" + FPidFile + "'");
    }
    ~TFarStream() { RunUnixScript("kill $(cat '" + FPidFile + "') 2>/dev/null; rm -f '" + FPidFile + "'"); }
    TFarStream(const TFarStream&) = delete;
    TFarStream& operator=(const TFarStream&) = delete;

private:
    std::string FPidFile;
};

TEST_F(ComPortOnPty, AThousandClosesFromOnRxCharUnderAStreamLeaveNothingBehind) {
    TFarStream stream(peer);
    std::atomic<int> closes{0};
    std::atomic<bool> reopenInside{false};
    std::string failure;
    // Each open is closed in its first, second or third announced chunk: after the first, the chunks of a stream
    // are mostly those the main thread announces itself within one batch. Before the close a handler reads what it
    // is told, or now and then nothing, which ends the batch's announcing; the bytes are then read later, as a
    // paced reader does.
    int session = 0, chunk = 0;
    DWORD lastChunk = 0;
    // chunk counts the announcements in this session, and the close comes on chunk 1 + session %
    // 3. Sessions where session % 5 == 4 read nothing before that close.
    port.OnRxChar = [&](TObject*, int count) {
        lastChunk = GetTickCount();
        if (++chunk < 1 + session % 3) {
            std::string s;
            if (session % 5 != 4)
                port.ReadStr(s, count);
            return;
        }
        port.Close();
        // As a new port name or a reopen from a handler does: the device must be free for the next open at once.
        if (reopenInside.exchange(false)) {
            try {
                port.Open();
            } catch (const std::exception& e) {
                failure = e.what();
            }
        }
        ++closes;
    };
    // Runs count sessions and stops at the first failure. Each session opens the port if it is
    // closed, alternating thread sync and window sync.
    auto closeFromHandlers = [&](int count) {
        for (int i = 0; i < count && failure.empty(); ++i) {
            if (!port.Connected()) {
                session = i;
                chunk = 0;
                // Handed to the main thread as a synchronised call or as a message. (With smNone the handler closes
                // on the event thread while this thread opens again: what they share is theirs to protect.)
                port.SetSyncMethod(i % 2 == 0 ? smThreadSync : smWindowSync);
                reopenInside = i % 4 == 3;
                try {
                    port.Open();
                } catch (const std::exception& e) {
                    failure = "open " + std::to_string(i) + ": " + e.what();
                    break;
                }
            }
            int before = closes;
            lastChunk = GetTickCount();
            // Finished once this session's close has happened. In sessions whose handler reads
            // nothing, the queue is read here after 50 ms without a chunk, so new data keeps the
            // announcements coming.
            auto closedOrReadLater = [&] {
                if (closes > before)
                    return true;
                if (port.Connected() && session % 5 == 4 && GetTickCount() - lastChunk > 50) {
                    std::string s;
                    port.ReadStr(s, port.InputCount());
                    lastChunk = GetTickCount();
                }
                return false;
            };
            if (!PumpMessagesUntil(closedOrReadLater, 5000))
                failure = "no OnRxChar after open " + std::to_string(i);
        }
        port.Close();
        PumpMessagesFor(300);  // threads that have ended may still be on their way out of the snapshot
    };
    // 24 warm-up sessions run first, and the handle and thread counts are taken only after them;
    // 1000 more sessions follow.
    closeFromHandlers(24);  // both ways: the one-time objects of the library and of Wine exist from here on
    int handles = CountProcessHandles(), threads = CountProcessThreads();
    closeFromHandlers(1000);
    EXPECT_EQ(failure, "");
    // A thread left behind holds five handles, and no close may leave a handle (Wine's own pool may keep a thread
    // and, on a busy machine, some 250 handles more for up to some seconds).
    int extra = 0;
    // Waits up to 30 s for the handle count to settle below 100 above the baseline. One extra
    // thread is allowed.
    PumpMessagesUntil([&] { return (extra = CountProcessHandles() - handles) < 100; }, 30000);
    EXPECT_LT(extra, 100);
    EXPECT_LE(CountProcessThreads(), threads + 1);
    ClearHandlers(port);
}

TEST_F(ComPortOnPty, AFailingSynchronisedHandlerIsReportedAndReceptionGoesOn) {
    CaughtExceptions caught;
    std::string received;
    int calls = 0;
    // The first call throws after reading, so its bytes are kept. The exception reaches the
    // application handler, and later data is still announced.
    port.OnRxChar = [&](TObject*, int n) {
        std::string s;
        port.ReadStr(s, n);
        received += s;
        if (++calls == 1)
            throw EConvertError("handler failed");
    };
    port.Open();
    peer.Write("first");
    EXPECT_TRUE(PumpMessagesUntil([&] { return received == "first"; }));
    peer.Write("second");
    EXPECT_TRUE(PumpMessagesUntil([&] { return received == "firstsecond"; }));
    EXPECT_EQ(caught.messages, std::vector<std::string>{"handler failed"});
}

TEST_F(ComPortOnPty, WindowSyncDeliversEachEventAsAMessageOnTheOpeningThread) {
    CaughtExceptions caught;
    // With window sync, events arrive as messages to a window on the opening thread.
    port.SetSyncMethod(smWindowSync);
    std::string received;
    DWORD rxThread = 0;
    std::vector<std::string> lines;
    port.OnRxChar = [&](TObject*, int n) {
        rxThread = GetCurrentThreadId();
        std::string s;
        port.ReadStr(s, n);
        received += s;
    };
    port.OnRLSDChange = [&](TObject*, bool on) { lines.push_back(on ? "RLSD on" : "RLSD off"); };
    port.OnRing = [&](TObject*) {
        lines.push_back("Ring");
        throw Exception("ring handler failed");
    };
    port.Open();
    ASSERT_NE(port.Window(), nullptr);
    lines.clear();
    peer.Write("data");
    EXPECT_TRUE(PumpMessagesUntil([&] { return received == "data"; }));
    EXPECT_EQ(rxThread, MainThreadID);
    // A carrier change alone, then a ring alone, sent from another thread as the event thread does.
    TThread sender([&] { TTestPort::SendEventsToWindow(port.Window(), {evRLSD}); }, false);
    sender.WaitFor();
    EXPECT_EQ(lines, std::vector<std::string>{"RLSD off"});
    TTestPort::SendEventsToWindow(port.Window(), {evRing});
    EXPECT_EQ(lines, (std::vector<std::string>{"RLSD off", "Ring"}));
    EXPECT_EQ(caught.messages, std::vector<std::string>{"ring handler failed"});
    // A message whose bit names none of the port's events returns 0 and calls no handler.
    EXPECT_EQ(SendMessageA(port.Window(), WM_USER + 1, 0x200, 0), 0);  // an unknown bit does nothing
    EXPECT_EQ(lines.size(), 2u);
}

TEST_F(ComPortOnPty, NoSyncRunsTheHandlersOnTheEventThread) {
    port.SetSyncMethod(smNone);
    // Atomics are used because the handler runs on the event thread while this thread polls
    // without pumping.
    std::atomic<DWORD> rxThread{0};
    std::atomic<int> got{0};
    port.OnRxChar = [&](TObject*, int n) {
        rxThread = GetCurrentThreadId();
        std::string s;
        got += port.ReadStr(s, n);
    };
    port.Open();
    DWORD eventThread = port.EventThread()->ThreadID();
    peer.Write("abc");
    WaitUntil([&] { return got >= 3; }, 5000);  // nothing pumped: the handlers do not need the main thread
    EXPECT_EQ(got.load(), 3);
    EXPECT_EQ(rxThread.load(), eventThread);
}

TEST_F(ComPortOnPty, APortWithoutEventsHasNoThreadAndFiresNothing) {
    bool fired = false;
    port.OnRxChar = [&](TObject*, int) { fired = true; };
    // With no events, Open starts no thread, no handler runs, and the five bytes stay queued.
    port.SetEvents({});
    port.Open();
    EXPECT_EQ(port.EventThread(), nullptr);
    peer.Write("hello");
    PumpMessagesFor(300);
    EXPECT_FALSE(fired);
    EXPECT_EQ(port.InputCount(), 5);
}

TEST_F(ComPortOnPty, CloseWhileTheThreadWaitsInSynchronizeDoesNotDeadlock) {
    int calls = 0;
    port.OnRxChar = [&](TObject*, int n) {
        ++calls;
        std::string s;
        port.ReadStr(s, n);
    };
    port.Open();
    // 2000 bytes wake the event thread, which then blocks while handing the batch to the main
    // thread. The handler never runs, because the main thread does not pump before Close.
    peer.Write(std::string(2000, 'z'));
    Sleep(300);  // not pumping: the event thread now waits in Synchronize
    port.Close();  // serves that call (dropping it: the port is closing) and ends the thread
    EXPECT_FALSE(port.Connected());
    EXPECT_EQ(calls, 0);
}

TEST_F(ComPortOnPty, CloseFromInsideASynchronisedHandlerDoesNotDeadlock) {
    int calls = 0;
    // Close from inside the handler: the event thread must end without waiting on the main thread,
    // which is busy running the handler.
    port.OnRxChar = [&](TObject*, int) {
        ++calls;
        port.Close();
    };
    port.Open();
    peer.Write("bye");
    EXPECT_TRUE(PumpMessagesUntil([&] { return !port.Connected(); }));
    // The handler ran exactly once, and the port can then be opened again and receive.
    EXPECT_EQ(calls, 1);
    PumpMessagesFor(100);
    // The port works again afterwards.
    std::string received;
    port.OnRxChar = Collect(port, received);
    port.Open();
    peer.Write("again");
    EXPECT_TRUE(PumpMessagesUntil([&] { return received.find("again") != std::string::npos; }));
}

TEST_F(ComPortOnPty, ACloseJustAfterASynchronisedBatchWaitsForTheThreadThatBatchLetGo) {
    // The event thread is held where it has just been let go by the main thread and has not run since: a Close now
    // must wait for it, not leave it running with a device and a port that are going.
    HANDLE thread = nullptr;
    bool held = false;
    // SuspendThread is called from the handler while the event thread waits on it, so the thread
    // stops just as the main thread lets it go.
    port.OnRxChar = [&](TObject*, int n) {
        std::string s;
        port.ReadStr(s, n);
        if (!held)
            held = SuspendThread(thread) != static_cast<DWORD>(-1);
    };
    port.Open();
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), port.EventThread()->Handle(), GetCurrentProcess(), &thread, 0,
                                FALSE, DUPLICATE_SAME_ACCESS));
    peer.Write("x");
    ASSERT_TRUE(PumpMessagesUntil([&] { return held; }));
    // The thread is resumed after 300 ms. Close has to wait for that, so the thread must have
    // ended by the time Close returns.
    std::thread release([thread] {
        Sleep(300);
        ResumeThread(thread);
    });
    port.Close();
    bool ended = WaitForSingleObject(thread, 0) == WAIT_OBJECT_0;
    release.join();
    EXPECT_TRUE(ended);
    WaitForSingleObject(thread, 5000);
    CloseHandle(thread);
}

TEST_F(ComPortOnPty, CloseFromInsideAWindowSyncHandlerDoesNotDeadlock) {
    port.SetSyncMethod(smWindowSync);
    // Closing from a window-sync handler removes the window as well.
    port.OnRxChar = [&](TObject*, int) { port.Close(); };
    port.Open();
    peer.Write("bye");
    EXPECT_TRUE(PumpMessagesUntil([&] { return !port.Connected(); }));
    EXPECT_EQ(port.Window(), nullptr);
}

}  // namespace
