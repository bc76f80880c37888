/*
 * Ties two form controls to a serial port object: a drop-down list offering the values of one port
 * setting, and a lamp showing one port signal. TComComboBox keeps its chosen values in a
 * TComSelect, which fills the items for the chosen property, turns an item's text into a setting
 * (TakeValue) and writes it to the port (ApplySettings), at once on each user choice when
 * AutoApply is set. Both controls ask their port for free notification so that they forget it when
 * it goes away. TComLed hears the port through a TComLink registered with it, and its LedSignal
 * chooses which link event drives the lamp.
 */
#include "CPortCtl.h"

#include "classlib/runtime/ExceptionHandler.h"
#include "classlib/runtime/FormResources.h"
#include "classlib/visual/Forms.h"

namespace {

// Indexed by FKind in LoadGlyphs, in the order of the kinds from lkRedLight to lkBulb; lkCustom
// never reaches it. A green light, for example, loads the resources "LEDGREENON" and
// "LEDGREENOFF".
const char* const LedColours[] = {"RED", "GREEN", "BLUE", "YELLOW", "PURPLE", "BULB"};

// The texts of every value of an enumeration, in its order.
template <class E>
void AddTexts(TStrings* items, E last, std::string (*text)(E)) {
    // Casts every integer from 0 up to last to E, so the enumeration must run without gaps from
    // zero and last must be its final value, or values are missed or invented.
    for (int i = 0; i <= static_cast<int>(last); ++i) items->Add(text(static_cast<E>(i)));
}

}  // namespace

// --- TComSelect ---

void TComSelect::SetComProperty(TComProperty Value) {
    FComProperty = Value;
    // The list is rebuilt from empty inside one update scope; cpNone leaves it empty.
    TStringsUpdateScope update(*FItems);
    FItems->Clear();
    switch (Value) {
        case cpNone:
            break;
        case cpPort:
            EnumComPorts(FItems);
            break;
        case cpBaudRate:
            AddTexts(FItems, br256000, BaudRateToStr);
            break;
        case cpDataBits:
            AddTexts(FItems, dbEight, DataBitsToStr);
            break;
        case cpStopBits:
            AddTexts(FItems, sbTwoStopBits, StopBitsToStr);
            break;
        case cpParity:
            AddTexts(FItems, prSpace, ParityToStr);
            break;
        case cpFlowControl:
            AddTexts(FItems, fcCustom, FlowControlToStr);
            break;
    }
}

// Only the field of the current property changes and the port is not touched; the other fields
// keep whatever they held before.
void TComSelect::TakeValue(const std::string& Text) {
    switch (FComProperty) {
        case cpNone:
            break;
        case cpPort:
            FPort = Text;
            break;
        case cpBaudRate:
            FBaudRate = StrToBaudRate(Text);
            break;
        case cpDataBits:
            FDataBits = StrToDataBits(Text);
            break;
        case cpStopBits:
            FStopBits = StrToStopBits(Text);
            break;
        case cpParity:
            FParity = StrToParity(Text);
            break;
        case cpFlowControl:
            FFlowControl = StrToFlowControl(Text);
            break;
    }
}

void TComSelect::SelectValue(const std::string& Text) {
    TakeValue(Text);
    // Without AutoApply the value waits in its field until ApplySettings is called.
    if (FAutoApply) ApplySettings();
}

void TComSelect::ApplySettings() {
    // With no port the value stays stored in its field and nothing is written.
    if (!FComPort) return;
    switch (FComProperty) {
        case cpNone:
            break;
        case cpPort:
            FComPort->SetPort(FPort);
            break;
        case cpBaudRate:
            FComPort->SetBaudRate(FBaudRate);
            break;
        case cpDataBits:
            FComPort->SetDataBits(FDataBits);
            break;
        case cpStopBits:
            FComPort->SetStopBits(FStopBits);
            break;
        case cpParity:
            FComPort->Parity()->SetBits(FParity);
            break;
        case cpFlowControl:
            FComPort->FlowControl()->SetFlowControl(FFlowControl);
            break;
    }
}

std::string TComSelect::CurrentText() const {
    // Needs a port, as FComPort is read unchecked; UpdateSettings checks for one before calling.
    // Gives the setting in the same text form the list was filled with, so IndexOf can find it.
    switch (FComProperty) {
        case cpPort:
            return FComPort->Port();
        case cpBaudRate:
            return BaudRateToStr(FComPort->BaudRate());
        case cpDataBits:
            return DataBitsToStr(FComPort->DataBits());
        case cpStopBits:
            return StopBitsToStr(FComPort->StopBits());
        case cpParity:
            return ParityToStr(FComPort->Parity()->Bits());
        case cpFlowControl:
            return FlowControlToStr(FComPort->FlowControl()->FlowControl());
        case cpNone:
            break;
    }
    return std::string();
}

void TComSelect::UpdateSettings(int& ItemIndex) {
    if (!FComPort) return;
    // ItemIndex goes in and out: with no port the caller's index stays; otherwise it becomes the
    // position of the port's present value, or -1 for cpNone or a value not listed. If the port's
    // setting reads back as the third item's text, it becomes 2. The found text is also taken into
    // the fields, so a later ApplySettings writes back the same value.
    ItemIndex = FComProperty == cpNone ? -1 : FItems->IndexOf(CurrentText());
    if (ItemIndex >= 0) TakeValue(FItems->Strings(ItemIndex));
}

// --- TComComboBox ---

TComComboBox::TComComboBox(TComponent* AOwner)
    : TCustomComboBox(AOwner), FComSelect(std::make_unique<TComSelect>(Items())) {
    // A drop-down list lets only listed items be chosen, which Text relies on when it reads the
    // selected item instead of typed text.
    SetStyle(csDropDownList);
}

TComComboBox::~TComComboBox() {
    // Otherwise a port outliving the box would later notify a freed object.
    if (TCustomComPort* port = FComSelect->ComPort()) port->RemoveFreeNotification(this);
}

void TComComboBox::SetComPort(TCustomComPort* Value) {
    TCustomComPort* old = FComSelect->ComPort();
    if (old == Value) return;
    if (old) old->RemoveFreeNotification(this);
    FComSelect->SetComPort(Value);
    if (Value) {
        Value->FreeNotification(this);
        // Starts from the present selection, which UpdateSettings replaces because a port is set;
        // clearing the port leaves the selection as it was.
        int index = ItemIndex();
        FComSelect->UpdateSettings(index);
        SetItemIndex(index);
    }
}

void TComComboBox::SetComProperty(TComProperty Value) {
    FComSelect->SetComProperty(Value);
    if (Items()->Count() > 0) UpdateSettings();
}

void TComComboBox::UpdateSettings() {
    // Index 0 is kept only when no port is set, so a box without a port shows its first item; with
    // a port it shows the port's own value, or nothing.
    int index = Items()->Count() > 0 ? 0 : -1;
    FComSelect->UpdateSettings(index);
    SetItemIndex(index);
}

void TComComboBox::ApplySettings() {
    int index = ItemIndex();
    // Nothing chosen (the port's own value is not listed, or nothing is): the port keeps what it has.
    if (index < 0) return;
    // What the box shows is what is written, also when the choice was made by the program.
    FComSelect->TakeValue(Items()->Strings(index));
    FComSelect->ApplySettings();
}

std::string TComComboBox::Text() const {
    int index = ItemIndex();
    return index >= 0 ? Items()->Strings(index) : std::string();
}

void TComComboBox::SetText(const std::string& Value) {
    int index = Items()->IndexOf(Value);
    // Text that is not one of the items is ignored and the selection stays.
    if (index >= 0) SetItemIndex(index);
}

void TComComboBox::Change() {
    // The choice is taken (and written when AutoApply is on) before the base class raises its
    // change event, so a handler already sees the new value stored.
    FComSelect->SelectValue(Text());
    TCustomComboBox::Change();
}

void TComComboBox::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomComboBox::Notification(AComponent, Operation);
    // The selection falls back to the first item, as UpdateSettings shows it without a port.
    if (Operation == opRemove && AComponent == FComSelect->ComPort()) {
        FComSelect->SetComPort(nullptr);
        if (Items()->Count() > 0) SetItemIndex(0);
    }
}

// --- TComLed ---

TComLed::TComLed(TComponent* AOwner)
    : TGraphicControl(AOwner),
      FGlyphOff(std::make_unique<TBitmap>()),
      FGlyphOn(std::make_unique<TBitmap>()),
      FLink(new TComLink) {
    TControlStyle style = ControlStyle();
    style.Exclude(csSetCaption);
    SetControlStyle(style);
    // A new lamp is 25 by 25 pixels at its given position.
    SetBounds(Left(), Top(), 25, 25);
    for (TBitmap* glyph : {FGlyphOff.get(), FGlyphOn.get()}) {
        glyph->SetTransparent(true);
        glyph->SetTransparentMode(tmAuto);
        // A glyph read from a form description, or drawn into, shows at once.
        glyph->OnChange = [this](TObject*) { Invalidate(); };
    }
    // Listens to the connection from the start, matching the stored default LedSignal of lsConn.
    FLink->OnConn = [this](TObject*, bool OnOff) { SignalChanged(OnOff); };
    // A ring keeps the lamp lit for this timer's interval, 1000 ms here like RingDuration's stored
    // default, and the timer then turns it off.
    FRingTimer = new TTimer(this);
    FRingTimer->SetEnabled(false);
    FRingTimer->SetInterval(1000);
    FRingTimer->OnTimer = [this](TObject*) { RingTimerExpired(); };
}

TComLed::~TComLed() {
    // Drops the free notification first so the port no longer keeps this lamp to notify.
    if (FComPort) FComPort->RemoveFreeNotification(this);
    FComPort = nullptr;
    // The link leaves every port it is registered with, also one that is itself about to be destroyed (a form
    // freeing the lamp before the port), which would otherwise tell the freed lamp that it closed.
    FLink.reset();
}

void TComLed::LoadGlyphs() {
    // A custom lamp keeps the glyphs given to it; the other kinds reload both bitmaps from the
    // program's own resources.
    if (FKind == lkCustom) return;
    HINSTANCE module = GetModuleHandleA(nullptr);
    std::string name = std::string("LED") + LedColours[FKind];
    FGlyphOn->LoadFromResourceName(module, name + "ON");
    FGlyphOff->LoadFromResourceName(module, name + "OFF");
}

void TComLed::SetKind(TLedKind value) {
    if (FKind == value) return;
    FKind = value;
    LoadGlyphs();
    Invalidate();
}

// Ignored unless Kind is lkCustom, so the built-in glyphs of other kinds cannot be replaced.
// Transparency is set again so an assigned bitmap draws like the built-in ones.
void TComLed::SetGlyph(TBitmap& glyph, TBitmap* value) {
    if (FKind != lkCustom) return;
    glyph.Assign(value);
    glyph.SetTransparent(true);
    glyph.SetTransparentMode(tmAuto);
    Invalidate();
}

void TComLed::SetGlyphOn(TBitmap* value) { SetGlyph(*FGlyphOn, value); }
void TComLed::SetGlyphOff(TBitmap* value) { SetGlyph(*FGlyphOff, value); }

void TComLed::SetLedSignal(TComLedSignal value) {
    if (FLedSignal == value) return;
    FLedSignal = value;
    // All seven handlers are cleared first so the lamp follows only the chosen signal. Ring is the
    // one event without an on/off value, so it starts the timer instead. The lamp keeps its
    // present state until the new signal next changes.
    FLink->OnConn = nullptr;
    FLink->OnCTSChange = nullptr;
    FLink->OnDSRChange = nullptr;
    FLink->OnRLSDChange = nullptr;
    FLink->OnRing = nullptr;
    FLink->OnTx = nullptr;
    FLink->OnRx = nullptr;
    auto changed = [this](TObject*, bool OnOff) { SignalChanged(OnOff); };
    switch (value) {
        case lsConn:
            FLink->OnConn = changed;
            break;
        case lsCTS:
            FLink->OnCTSChange = changed;
            break;
        case lsDSR:
            FLink->OnDSRChange = changed;
            break;
        case lsRLSD:
            FLink->OnRLSDChange = changed;
            break;
        case lsRx:
            FLink->OnRx = changed;
            break;
        case lsTx:
            FLink->OnTx = changed;
            break;
        case lsRing:
            FLink->OnRing = [this](TObject*) { RingDetected(); };
            break;
    }
}

void TComLed::SetComPort(TCustomComPort* value) {
    if (FComPort == value) return;
    if (FComPort) {
        // The link leaves the old port before the new one is set, so events from the old port stop
        // reaching the lamp.
        FComPort->UnregisterLink(FLink.get());
        FComPort->RemoveFreeNotification(this);
    }
    FComPort = value;
    if (FComPort) {
        FComPort->FreeNotification(this);
        FComPort->RegisterLink(FLink.get());
        // The lamp shows the signal at once only for a connected port outside design time and
        // loading; otherwise it keeps its state until the next event.
        if (FComPort->Connected() && !ComponentState().Contains(csDesigning) && !Loading()) SetLedState(SignalState());
    } else {
        SetLedState(lsOff);
    }
}

void TComLed::SetState(TLedState value) {
    // A lamp with a port is driven by the port's signals, so setting its state by hand raises
    // EComPort.
    if (FComPort) throw EComPort::CreateNoWinCode(19);
    SetLedState(value);
}

void TComLed::SetLedState(TLedState value) {
    FState = value;
    // While Loading() is true the state is still stored and repainted, but OnChange is not raised.
    if (!Loading()) DoChange(value);
    Invalidate();
}

void TComLed::DoChange(TLedState AState) {
    if (OnChange) OnChange(this, AState);
}

void TComLed::SignalChanged(bool OnOff) {
    SetLedState(OnOff ? lsOn : lsOff);
    // Painted at once: the signals are often shorter than the time until the next idle moment.
    Application->ProcessMessages();
}

void TComLed::RingDetected() {
    FRingTimer->SetEnabled(true);
    SetLedState(lsOn);
}

void TComLed::RingTimerExpired() {
    FRingTimer->SetEnabled(false);
    SetLedState(lsOff);
}

TLedState TComLed::SignalState() {
    // Needs a port. Rx, Tx and Ring have no lasting state to read, so they give lsOff.
    switch (FLedSignal) {
        case lsConn:
            return FComPort->Connected() ? lsOn : lsOff;
        // A device without modem lines shows them off, as the port itself announces them.
        case lsCTS:
            return FComPort->ModemSignalsOrOff().Contains(msCTS) ? lsOn : lsOff;
        case lsDSR:
            return FComPort->ModemSignalsOrOff().Contains(msDSR) ? lsOn : lsOff;
        case lsRLSD:
            return FComPort->ModemSignalsOrOff().Contains(msRLSD) ? lsOn : lsOff;
        default:
            return lsOff;
    }
}

void TComLed::Notification(TComponent* AComponent, TOperation Operation) {
    TGraphicControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FComPort) {
        // A port that is being destroyed has let go of its links already; one that only leaves its owner has not.
        if (!FComPort->Destroying()) FComPort->UnregisterLink(FLink.get());
        FComPort = nullptr;
        SetLedState(lsOff);
    }
}

void TComLed::Paint() {
    // Glyphs are loaded lazily when either is empty, for example on the first paint of a built-in
    // kind; a custom lamp with an empty glyph draws nothing.
    if (FGlyphOn->Empty() || FGlyphOff->Empty()) LoadGlyphs();
    // A disabled lamp always shows its off glyph.
    TBitmap* glyph = Enabled() && FState == lsOn ? FGlyphOn.get() : FGlyphOff.get();
    if (glyph->Empty()) return;
    TRect r = ClientRect();
    // Centred in the client area: a 15-pixel glyph in a 25-pixel lamp starts at (25 - 15) / 2 = 5;
    // a glyph larger than the lamp is pinned to the left or top edge instead of a negative offset.
    int x = static_cast<int>(r.left) + std::max(0, (static_cast<int>(r.Width()) - glyph->Width()) / 2);
    int y = static_cast<int>(r.top) + std::max(0, (static_cast<int>(r.Height()) - glyph->Height()) / 2);
    Canvas()->Draw(x, y, glyph);
}

// --- form storage ---

namespace {

// Runs once during static initialisation through an immediately called lambda; the bool only holds
// that call.
const bool ComControlsRegistered = [] {
    RegisterFormClass<TComComboBox>([](TFormClass<TComComboBox>& c) {
        c.Component("ComPort", &TComComboBox::ComPort, &TComComboBox::SetComPort);
        c.Enum("ComProperty", &TComComboBox::ComProperty, &TComComboBox::SetComProperty,
               {"cpNone", "cpPort", "cpBaudRate", "cpDataBits", "cpStopBits", "cpParity", "cpFlowControl"})
            .Default(cpNone);
        c.Boolean("AutoApply", &TComComboBox::AutoApply, &TComComboBox::SetAutoApply).Default(false);
        c.Enum("Style", &TComComboBox::Style, &TComComboBox::SetStyle,
               {"csDropDown", "csSimple", "csDropDownList", "csOwnerDrawFixed", "csOwnerDrawVariable"})
            .Default(csDropDownList);
    });
    RegisterFormClass<TComLed>([](TFormClass<TComLed>& c) {
        c.Component("ComPort", &TComLed::ComPort, &TComLed::SetComPort);
        c.Enum("LedSignal", &TComLed::LedSignal, &TComLed::SetLedSignal,
               {"lsConn", "lsCTS", "lsDSR", "lsRLSD", "lsRing", "lsRx", "lsTx"})
            .Default(lsConn);
        c.Enum("Kind", &TComLed::Kind, &TComLed::SetKind,
               {"lkRedLight", "lkGreenLight", "lkBlueLight", "lkYellowLight", "lkPurpleLight", "lkBulb", "lkCustom"})
            .Default(lkRedLight);
        // Kind comes first: only a custom lamp keeps glyphs of its own.
        c.Object("GlyphOn", &TComLed::GlyphOn).Stored([](TComLed* l) { return l->Kind() == lkCustom; });
        c.Object("GlyphOff", &TComLed::GlyphOff).Stored([](TComLed* l) { return l->Kind() == lkCustom; });
        c.Enum("State", &TComLed::State, &TComLed::SetState, {"lsOff", "lsOn"}).Default(lsOff);
        c.Integer("RingDuration", &TComLed::RingDuration, &TComLed::SetRingDuration).Default(1000u);
        c.Event("OnChange", &TComLed::OnChange);
    });
    return true;
}();

}  // namespace
