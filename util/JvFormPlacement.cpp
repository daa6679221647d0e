// The form placement component: taking over the form's events, saving and
// restoring the placement, the resize lock and the size limits.
#include "util/JvFormPlacement.h"

#include "platform/gui/FrameMetrics.h"
#include "util/JclAnsiStrings.h"
#include "util/JclStrings.h"
#include "util/JclUnitVersioning.h"

// Ties a component to its owner form so that the form's placement is read from storage at the
// first show and written back on closing. Loaded, or a hook on the first show, replaces three form
// events with handlers that call RestoreState or SaveState and pass on to the form's own handlers.
// FRestored and FSaved carry the progress between these handlers and decide whether destruction
// still has to save. Apart from storage, a window hook answers size queries from the limits or the
// resize lock, and runs only while one of them is set.
LIBRARY_UNIT_VERSION("util/JvFormPlacement.cpp", "1", "2026-12-11", "JvLib\\run")

namespace {
const char* const FormNameMacro = "%FORM_NAME%";

// The frame a maximised window keeps outside the screen, by border style.
TPoint FrameSize(TFormBorderStyle Style) {
    switch (Style) {
    case TFormBorderStyle::bsSingle:
    case TFormBorderStyle::bsToolWindow:
        return {1, 1};
    case TFormBorderStyle::bsSizeable:
    case TFormBorderStyle::bsSizeToolWin:
        return {4, 4};
    case TFormBorderStyle::bsDialog:
        return {3, 3};
    default:
        return {0, 0};
    }
}
} // namespace

// TJvWinMinMaxInfo

void TJvWinMinMaxInfo::Assign(TPersistent* Source) {
    // Only the limits are copied; FOwner stays, so the notification goes to the placement this
    // object belongs to.
    auto* other = dynamic_cast<TJvWinMinMaxInfo*>(Source);
    if (!other) {
        TPersistent::Assign(Source);
        return;
    }
    FInfo = other->FInfo;
    if (FOwner) FOwner->MinMaxInfoModified();
}

void TJvWinMinMaxInfo::Set(int& Field, int Value) {
    // An unchanged value stops here, which spares the owner a new maximised position and another
    // hook update.
    if (Field == Value) return;
    Field = Value;
    if (FOwner) FOwner->MinMaxInfoModified();
}

bool TJvWinMinMaxInfo::HasMinMaxLimits() const {
    // Negative values count as limits too, since only 0 means unset. A lone MinTrackWidth of 300
    // is enough for true.
    const TPoint* p[] = {&FInfo.ptMaxPosition, &FInfo.ptMaxSize, &FInfo.ptMaxTrackSize,
                         &FInfo.ptMinTrackSize};
    for (const TPoint* v : p)
        if (v->X != 0 || v->Y != 0) return true;
    return false;
}

// TJvFormPlacement

TJvFormPlacement::TJvFormPlacement(TComponent* AOwner)
    : TJvComponent(AOwner), FWinMinMaxInfo(std::make_unique<TJvWinMinMaxInfo>(this)),
      FWinHook(new TJvWindowHook(this)) {
    // The handler runs after the form has processed the message, so Msg already holds the form's
    // own answer and the handler only corrects it.
    FWinHook->SetAfterMessage(
        [this](TObject* Sender, TMessage& Msg, bool& Handled) { HandleHookedMessage(Sender, Msg, Handled); });
    // With an owner that is not a form, the options stay 0 and no hook is added; the steps that
    // need a form then return early.
    if (TCustomForm* form = Form()) {
        FOptions = fpState | fpSize | fpLocation;
        // Built in code, the form may be shown without anyone saying it is
        // complete: its first show takes it over then.
        HookManager()->AddHook(form,
                               MakeControlHook<TJvFormPlacement, &TJvFormPlacement::FirstShowHook>(this),
                               TJvHookOrder::HookBefore);
    }
}

TJvFormPlacement::~TJvFormPlacement() {
    if (TCustomForm* form = Form(); form && !FTakenOver)
        HookManager()->RemoveHook(form,
                                  MakeControlHook<TJvFormPlacement, &TJvFormPlacement::FirstShowHook>(this),
                                  TJvHookOrder::HookBefore);
    // Design time never takes the events over, so there is nothing to give back there.
    if (!(ComponentState() & csDesigning)) {
        FWinHook->SetActive(false);
        GiveBackFormEvents();
    }
}

TCustomForm* TJvFormPlacement::Form() const {
    return dynamic_cast<TCustomForm*>(Owner());
}

void TJvFormPlacement::Loaded() {
    ExpandFormNameMacro();
    if (!(ComponentState() & csDesigning)) TakeOverFormEvents();
    // The setters leave the hook alone while the component is loading; this call brings it in line
    // with all the streamed values at once.
    ToggleWindowHook();
}

// Registered to run before the form handles the message, so the events are already taken over when
// the form's first OnShow fires and that show can restore the placement.
bool TJvFormPlacement::FirstShowHook(TMessage& Msg) {
    TCustomForm* form = Form();
    if (Msg.Msg != CM_SHOWINGCHANGED || !form || !form->Showing()) return false;
    // The hook removes itself: the walk goes on with the next one.
    HookManager()->RemoveHook(form, MakeControlHook<TJvFormPlacement, &TJvFormPlacement::FirstShowHook>(this),
                              TJvHookOrder::HookBefore);
    if (!FTakenOver) Loaded();
    return false;
}

void TJvFormPlacement::TakeOverFormEvents() {
    TCustomForm* form = Form();
    // A second take-over would save this component's own handlers as the form's, and each would
    // then call itself without end.
    if (!form || FTakenOver || form->IsDestroying()) return;
    FTakenOver = true;
    FSaveFormShow = form->OnShow;
    FSaveFormCloseQuery = form->OnCloseQuery;
    FSaveFormDestroy = form->OnDestroy;
    form->OnShow = [this](TObject* Sender) { HandleFormShow(Sender); };
    form->OnCloseQuery = [this](TObject* Sender, bool& CanClose) { HandleFormCloseQuery(Sender, CanClose); };
    form->OnDestroy = [this](TObject* Sender) { HandleFormDestroy(Sender); };
    // Recorded before the lock below removes the icon.
    FDefMaximize = form->BorderIcons() & biMaximize;
    if (FPreventResize) ApplyPreventResize();
}

void TJvFormPlacement::GiveBackFormEvents() {
    TCustomForm* form = Form();
    // A form already being destroyed keeps its handlers as they are.
    if (!FTakenOver || !form || form->IsDestroying()) return;
    FTakenOver = false;
    form->OnShow = FSaveFormShow;
    form->OnCloseQuery = FSaveFormCloseQuery;
    form->OnDestroy = FSaveFormDestroy;
}

void TJvFormPlacement::Guarded(const std::function<void()>& Step) {
    try {
        Step();
    } catch (...) {
        // The error ends here, so the calling handler carries on and still reaches the form's own
        // event handler.
        Application->HandleException(this);
    }
}

void TJvFormPlacement::HandleFormShow(TObject* Sender) {
    // The restore comes before the form's own OnShow, which therefore sees the restored placement
    // and can still change it. Later shows skip it once FRestored is set.
    if (Operational() && !FRestored) Guarded([this] { RestoreState(); });
    if (FSaveFormShow) FSaveFormShow(Sender);
}

void TJvFormPlacement::HandleFormCloseQuery(TObject* Sender, bool& CanClose) {
    // The form's own handler decides first; a refused close saves nothing. The window handle must
    // still exist for the placement to be read.
    if (FSaveFormCloseQuery) FSaveFormCloseQuery(Sender, CanClose);
    TCustomForm* form = Form();
    if (CanClose && Operational() && form && form->HandleAllocated()) Guarded([this] { SaveState(); });
}

void TJvFormPlacement::HandleFormDestroy(TObject* Sender) {
    // A form never restored (never shown) keeps what was stored before.
    if (Operational() && FRestored && !FSaved) Guarded([this] { SaveState(); });
    if (FSaveFormDestroy) FSaveFormDestroy(Sender);
}

void TJvFormPlacement::SetAppStorage(TJvCustomAppStorage* Value) {
    if (Value == FAppStorage) return;
    // The old storage must stop notifying this component before the pointer moves on; the new one
    // is then watched so that Notification can clear the pointer.
    if (FAppStorage) FAppStorage->RemoveFreeNotification(this);
    FAppStorage = Value;
    if (FAppStorage) FAppStorage->FreeNotification(this);
}

void TJvFormPlacement::SetAppStoragePath(const AnsiString& Value) {
    AnsiString path = Value;
    // "Main" becomes "Main\", while "Main\" and an empty path stay as they are.
    if (!path.empty() && path.back() != '\\') path += '\\';
    FAppStoragePath = path;
    // During loading the form's name may not be set yet, so the macro waits for Loaded.
    if (!(ComponentState() & (csDesigning | csLoading))) ExpandFormNameMacro();
}

void TJvFormPlacement::ExpandFormNameMacro() {
    TCustomForm* form = Form();
    // The search counts from 1, so 0 means the macro is absent. Once replaced it is gone from the
    // path, and a later change of the form's name is not followed.
    if (!form || FindTextNoCase(FormNameMacro, FAppStoragePath, 1) == 0) return;
    ReplaceSubstrings(FAppStoragePath, FormNameMacro, form->Name(), IgnoreCase);
}

void TJvFormPlacement::Notification(TComponent* AComponent, TOperation Operation) {
    TJvComponent::Notification(AComponent, Operation);
    // Without this, Operational would go on accepting a storage that no longer exists.
    if (Operation == TOperation::opRemove && AComponent == FAppStorage) FAppStorage = nullptr;
}

void TJvFormPlacement::SetPreventResize(bool Value) {
    if (!Form() || Value == FPreventResize) return;
    FPreventResize = Value;
    AdjustMaximizedPosition();
    ApplyPreventResize();
}

void TJvFormPlacement::ApplyPreventResize() {
    TCustomForm* form = Form();
    if (!form || (ComponentState() & csDesigning)) return;
    if (FPreventResize) FDefMaximize = form->BorderIcons() & biMaximize;
    bool active = FActive;
    // While FActive is off, Operational is false, so form events raised by the icon change neither
    // save nor restore anything.
    FActive = false;
    // The icon is added back only when the lock is off, FDefMaximize recorded it and the form is
    // no dialog; otherwise it is taken away.
    if (!FPreventResize && FDefMaximize && form->BorderStyle() != TFormBorderStyle::bsDialog)
        form->SetBorderIcons(form->BorderIcons() | biMaximize);
    else
        form->SetBorderIcons(form->BorderIcons() & ~biMaximize);
    FActive = active;
    if (!(ComponentState() & csLoading)) ToggleWindowHook();
}

void TJvFormPlacement::MinMaxInfoModified() {
    // Runs before the hook is updated, so after the last limit is cleared the hook can still be
    // active during this call.
    AdjustMaximizedPosition();
    if (!(ComponentState() & csLoading)) ToggleWindowHook();
}

void TJvFormPlacement::ToggleWindowHook() {
    TCustomForm* form = Form();
    if (!form || (ComponentState() & csDesigning)) return;
    // The lock and the limits share one hook, so clearing one must not switch it off while the
    // other still needs it.
    bool wanted = FWinMinMaxInfo->HasMinMaxLimits() || FPreventResize;
    FWinHook->SetControl(form);
    FWinHook->SetActive(wanted);
    // The form asks for its limits again, now that the answer differs.
    form->UpdateSizeLimits();
}

void TJvFormPlacement::HandleHookedMessage(TObject*, TMessage& Msg, bool&) {
    TCustomForm* form = Form();
    // The lock takes precedence: it returns before the limits are looked at, whatever MinMaxInfo
    // holds.
    if (FPreventResize && form) {
        switch (Msg.Msg) {
        case WM_GETMINMAXINFO:
            if (form->HandleAllocated() && form->Visible()) {
                auto* info = reinterpret_cast<TMinMaxInfo*>(Msg.LParam);
                // Equal minimum and maximum pin the size: a form of 400 by 300 can be tracked to
                // 400 by 300 only. A form not yet visible keeps its own answer.
                info->ptMinTrackSize = {form->Width(), form->Height()};
                info->ptMaxTrackSize = info->ptMinTrackSize;
                Msg.Result = 1;
            }
            break;
        case WM_NCHITTEST:
            // The hit codes from HTLEFT (10) to HTBOTTOMRIGHT (17) are the sizing borders and
            // corners; reporting HTNOWHERE keeps the mouse from starting a resize there.
            if (Msg.Result >= HTLEFT && Msg.Result <= HTBOTTOMRIGHT) Msg.Result = HTNOWHERE;
            break;
        default:
            break;
        }
        return;
    }
    if (Msg.Msg != WM_GETMINMAXINFO) return;
    auto* info = reinterpret_cast<TMinMaxInfo*>(Msg.LParam);
    const TMinMaxInfo& limits = FWinMinMaxInfo->Info();
    if (FWinMinMaxInfo->HasMinMaxLimits()) {
        auto take = [](int& Field, int Limit) {
            // Each coordinate stands alone: with only MinTrackWidth set to 300, ptMinTrackSize.X
            // becomes 300 and the other seven values keep the form's answer.
            if (Limit != 0) Field = Limit;
        };
        take(info->ptMaxPosition.X, limits.ptMaxPosition.X);
        take(info->ptMaxPosition.Y, limits.ptMaxPosition.Y);
        take(info->ptMaxSize.X, limits.ptMaxSize.X);
        take(info->ptMaxSize.Y, limits.ptMaxSize.Y);
        take(info->ptMaxTrackSize.X, limits.ptMaxTrackSize.X);
        take(info->ptMaxTrackSize.Y, limits.ptMaxTrackSize.Y);
        take(info->ptMinTrackSize.X, limits.ptMinTrackSize.X);
        take(info->ptMinTrackSize.Y, limits.ptMinTrackSize.Y);
    } else {
        info->ptMaxPosition = {0, 0};
    }
    Msg.Result = 1;
}

void TJvFormPlacement::AdjustMaximizedPosition() {
    TCustomForm* form = Form();
    // With limits or the lock in force the hook answers for the maximised window, so the position
    // is not touched here.
    if (!form || !form->HandleAllocated() || (ComponentState() & csLoading) || FPreventResize ||
        FWinMinMaxInfo->HasMinMaxLimits())
        return;
    TWindowPlacement placement;
    GetWindowPlacement(form, placement);
    // Setting a placement also applies its show command, so a hidden form would appear without
    // this.
    if (!form->Visible()) placement.showCmd = SW_HIDE;
    // The window manager's own frame where it can be measured; the
    // platform's sizes by border style otherwise.
    TPoint frame;
    if (!MeasuredFrameSize(form, frame)) frame = FrameSize(form->BorderStyle());
    // A sizeable form with the fallback frame {4, 4} gets position (-4, -4), which puts its frame
    // just outside the screen.
    placement.ptMaxPosition = {-frame.X, -frame.Y};
    SetWindowPlacement(form, placement);
}

void TJvFormPlacement::SaveState() {
    // Only the storage is checked here, not FActive; the event handlers test that, so a direct
    // call saves even when the component is inactive.
    if (!FAppStorage) return;
    FAppStorage->Batch([this] {
        if (BeforeSavePlacement) BeforeSavePlacement(this);
        if (FVersionCheck != TJvFormPlacementVersionCheck::fpvcNocheck) StoreInteger("FormVersion", FVersion);
        DoSavePlacement();
        PersistPlacement();
        if (AfterSavePlacement) AfterSavePlacement(this);
    });
    // Set only after the batch has succeeded; if it throws, FSaved keeps its old value and
    // destruction may still try to save.
    FSaved = true;
}

void TJvFormPlacement::RestoreState() {
    if (FAppStorage) {
        FSaved = false;
        // A missing version reads as 0, which passes the default check against FVersion 0. With 2
        // stored and FVersion 3, fpvcCheckGreaterEqual fails and the old placement is ignored.
        int32_t stored = FetchInteger("FormVersion", 0);
        bool goOn =
            FVersionCheck == TJvFormPlacementVersionCheck::fpvcNocheck ||
            (FVersionCheck == TJvFormPlacementVersionCheck::fpvcCheckGreaterEqual && stored >= FVersion) ||
            (FVersionCheck == TJvFormPlacementVersionCheck::fpvcCheckEqual && stored == FVersion);
        if (goOn) {
            if (BeforeRestorePlacement) BeforeRestorePlacement(this);
            ApplyPlacement();
            // Set before the events below, so their handlers already see Restored() as true.
            FRestored = true;
            DoRestorePlacement();
            TCustomForm* form = Form();
            if ((FOptions & fpActiveControl) && form) {
                AnsiString name = FAppStorage->FetchString(JoinPaths({FAppStoragePath, "ActiveControl"}), "");
                // The stored name may belong to a control that has since been removed or cannot
                // take the focus; the form then keeps its active control.
                if (auto* control = dynamic_cast<TWinControl*>(form->FindComponent(name));
                    control && control->CanFocus())
                    form->SetActiveControl(control);
            }
            if (AfterRestorePlacement) AfterRestorePlacement(this);
        }
        // Also set when the version check refused the data, so that the form's current placement
        // can replace it when the form is destroyed.
        FRestored = true;
    }
    AdjustMaximizedPosition();
}

void TJvFormPlacement::DoSavePlacement() {
    if (OnSavePlacement) OnSavePlacement(this);
}

void TJvFormPlacement::DoRestorePlacement() {
    if (OnRestorePlacement) OnRestorePlacement(this);
}

void TJvFormPlacement::PersistPlacement() {
    TCustomForm* form = Form();
    if (!form || FOptions == fpActiveControl) return;
    WriteWindowPlacement(form, FAppStorage, FAppStoragePath, FOptions);
    if ((FOptions & fpActiveControl) && form->ActiveControl())
        FAppStorage->StoreString(JoinPaths({FAppStoragePath, "ActiveControl"}),
                                 form->ActiveControl()->Name());
}

void TJvFormPlacement::ApplyPlacement() {
    if (TCustomForm* form = Form()) ReadWindowPlacement(form, FAppStorage, FAppStoragePath, FOptions);
}

AnsiString TJvFormPlacement::JoinPaths(const std::vector<AnsiString>& Parts) const {
    // Without a storage the result is an empty path, not the joined parts.
    return FAppStorage ? CombineStoragePaths(Parts) : AnsiString();
}

// The typed values work only with a storage and a name.
#define JV_PLACEMENT_VALUE(Type, Name, Fetch, Store)                                                         \
    Type TJvFormPlacement::Fetch(const AnsiString& ValueName, Type Default) {                                \
        if (!FAppStorage || ValueName.empty()) return Default;                                               \
        return FAppStorage->Fetch(                                                                           \
            CombineStoragePaths({FAppStoragePath, FAppStorage->MapPropertyName(this, ValueName, true)}),     \
            Default);                                                                                        \
    }                                                                                                        \
    void TJvFormPlacement::Store(const AnsiString& ValueName, Type Value) {                                  \
        if (!FAppStorage || ValueName.empty()) return;                                                       \
        FAppStorage->Store(                                                                                  \
            CombineStoragePaths({FAppStoragePath, FAppStorage->MapPropertyName(this, ValueName, false)}),    \
            Value);                                                                                          \
    }

// FetchInteger("Count", 5) returns 5 without a storage; otherwise the storage maps the name, joins
// it to AppStoragePath and gets 5 as the default. The flag given to MapPropertyName is true for
// reading and false for writing.
JV_PLACEMENT_VALUE(int32_t, Integer, FetchInteger, StoreInteger)
JV_PLACEMENT_VALUE(bool, Boolean, FetchBoolean, StoreBoolean)
JV_PLACEMENT_VALUE(double, Float, FetchFloat, StoreFloat)
JV_PLACEMENT_VALUE(TDateTime, DateTime, FetchDateTime, StoreDateTime)
#undef JV_PLACEMENT_VALUE

AnsiString TJvFormPlacement::FetchString(const AnsiString& Name, const AnsiString& Default) {
    // Strings follow the same rule as the typed values but are written out, as they are passed by
    // reference and the macro passes by value.
    if (!FAppStorage || Name.empty()) return Default;
    return FAppStorage->FetchString(
        CombineStoragePaths({FAppStoragePath, FAppStorage->MapPropertyName(this, Name, true)}), Default);
}

void TJvFormPlacement::StoreString(const AnsiString& Name, const AnsiString& Value) {
    // An empty name is dropped silently, so nothing is written to the bare AppStoragePath.
    if (!FAppStorage || Name.empty()) return;
    FAppStorage->StoreString(
        CombineStoragePaths({FAppStoragePath, FAppStorage->MapPropertyName(this, Name, false)}), Value);
}
