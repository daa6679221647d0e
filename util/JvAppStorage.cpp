// The application storage's paths, options, typed values, lists,
// enumerations, sets and whole objects over a back end's primitives.
#include "util/JvAppStorage.h"

#include <cmath>
#include <cstring>

#include "util/JclMime.h"
#include "util/JclRTTI.h"
#include "util/JclUnitVersioning.h"

// ------------------------------------------------------------- paths

AnsiString CombineStoragePaths(const std::vector<AnsiString>& Parts) {
    // The last part that begins with a backslash is absolute and discards the parts before it:
    // "A", "\B", "C" combine to "B\C".
    std::size_t start = 0;
    for (std::size_t i = 1; i < Parts.size(); ++i)
        if (!Parts[i].empty() && Parts[i][0] == '\\') start = i;
    std::vector<AnsiString> segments;
    for (std::size_t i = start; i < Parts.size(); ++i) {
        const AnsiString& part = Parts[i];
        std::size_t pos = 0;
        // An empty part still makes one pass here, but its empty segment is skipped, as are those
        // from doubled, leading or trailing backslashes.
        while (pos <= part.size()) {
            std::size_t end = part.find('\\', pos);
            if (end == AnsiString::npos) end = part.size();
            AnsiString seg = part.substr(pos, end - pos);
            pos = end + 1;
            if (seg.empty()) continue;
            if (seg.find_first_not_of('.') != AnsiString::npos) {
                segments.push_back(seg);
                continue;
            }
            // A segment made only of dots climbs one level less than its number of dots: "."
            // stays, ".." goes up one, "..." goes up two. Climbing past the top stops at the top,
            // so "A\B\...\C" gives "C" and so does "A\..\..\C".
            const std::size_t climb = seg.size() - 1;
            segments.resize(segments.size() > climb ? segments.size() - climb : 0);
        }
    }
    // The result has no backslash at either end and no empty segments. SetRoot, FullPath and the
    // sub-storage search all rely on that form.
    AnsiString out;
    for (std::size_t i = 0; i < segments.size(); ++i)
        out += (i ? "\\" : "") + segments[i];
    return out;
}

// ------------------------------------------------------------- options

TJvCustomAppStorageOptions::TJvCustomAppStorageOptions() = default;

// The fields are copied directly instead of through the setters. The source already keeps its
// texts and BooleanAsString consistent, and going through the setters would make the result depend
// on the order of the copies.
void TJvCustomAppStorageOptions::Assign(TPersistent* Source) {
    auto* o = dynamic_cast<TJvCustomAppStorageOptions*>(Source);
    if (!o) return TPersistent::Assign(Source);
    FBooleanStringTrueValues = o->FBooleanStringTrueValues;
    FBooleanStringFalseValues = o->FBooleanStringFalseValues;
    FBooleanAsString = o->FBooleanAsString;
    EnumerationAsString = o->EnumerationAsString;
    TypedIntegerAsString = o->TypedIntegerAsString;
    SetAsString = o->SetAsString;
    DateTimeAsString = o->DateTimeAsString;
    FloatAsString = o->FloatAsString;
    DefaultIfReadConvertError = o->DefaultIfReadConvertError;
    DefaultIfValueNotExists = o->DefaultIfValueNotExists;
    StoreDefaultValues = o->StoreDefaultValues;
}

// Booleans can be kept as text only if there is a text to write for both values. Without one the
// flag stays off and no error is raised.
void TJvCustomAppStorageOptions::SetBooleanAsString(bool Value) {
    FBooleanAsString = Value && !FirstTrueText().empty() && !FirstFalseText().empty();
}

// Taking away the first true text switches text booleans off. Supplying a text later does not
// switch them on again, so set the lists before BooleanAsString.
void TJvCustomAppStorageOptions::SetBooleanStringTrueValues(const AnsiString& Value) {
    FBooleanStringTrueValues = Value;
    if (FirstTrueText().empty()) FBooleanAsString = false;
}

void TJvCustomAppStorageOptions::SetBooleanStringFalseValues(const AnsiString& Value) {
    FBooleanStringFalseValues = Value;
    if (FirstFalseText().empty()) FBooleanAsString = false;
}

namespace {
// With no comma, find returns npos and the whole list is the item. "Yes, True" gives "Yes", while
// a list that begins with a comma gives an empty text.
AnsiString FirstItem(const AnsiString& List) {
    return Trim(List.substr(0, List.find(',')));
}
} // namespace

AnsiString TJvCustomAppStorageOptions::FirstTrueText() const {
    return FirstItem(FBooleanStringTrueValues);
}
AnsiString TJvCustomAppStorageOptions::FirstFalseText() const {
    return FirstItem(FBooleanStringFalseValues);
}

// Both sides are put in upper case, so "yes" matches the item "Yes". The text itself is not
// trimmed before the comparison.
bool TJvCustomAppStorageOptions::TextInList(const AnsiString& S, const AnsiString& List) const {
    TStringList items;
    items.SetCommaText(AnsiUpperCase(List));
    const AnsiString upper = AnsiUpperCase(S);
    for (int i = 0; i < items.Count(); ++i)
        if (items[i] == upper) return true;
    return false;
}

// ------------------------------------------------------------- engines

TJvAppStoragePropertyEngineList::~TJvAppStoragePropertyEngineList() {
    // An engine registered later may rely on one registered before it.
    while (!FEngines.empty())
        FEngines.pop_back();
}

// Takes ownership of the engine; a null engine is ignored.
void TJvAppStoragePropertyEngineList::Add(std::unique_ptr<TJvAppStoragePropertyBaseEngine> Engine) {
    if (Engine) FEngines.push_back(std::move(Engine));
}

// The first registered engine that supports the property wins, so the order of registration
// decides between engines that overlap.
TJvAppStoragePropertyBaseEngine* TJvAppStoragePropertyEngineList::FindEngine(TObject* Instance,
                                                                             TPersistent* PropObject) const {
    for (auto& engine : FEngines)
        if (engine->SupportsProperty(Instance, PropObject)) return engine.get();
    return nullptr;
}

// The result says whether an engine took the property over, not whether anything was read.
// FetchObjectProperty stops on true and falls back to its own handling on false.
bool TJvAppStoragePropertyEngineList::LoadProperty(TJvCustomAppStorage* Storage, const AnsiString& Path,
                                                   bool Recursive, bool ClearFirst, TPersistent* PropObject,
                                                   TObject* Instance) const {
    TJvAppStoragePropertyBaseEngine* engine = FindEngine(Instance, PropObject);
    if (engine) engine->LoadProperty(Storage, Path, Recursive, ClearFirst, PropObject, Instance);
    return engine != nullptr;
}

bool TJvAppStoragePropertyEngineList::SaveProperty(TJvCustomAppStorage* Storage, const AnsiString& Path,
                                                   bool Recursive, TPersistent* PropObject,
                                                   TObject* Instance) const {
    TJvAppStoragePropertyBaseEngine* engine = FindEngine(Instance, PropObject);
    if (engine) engine->SaveProperty(Storage, Path, Recursive, PropObject, Instance);
    return engine != nullptr;
}

TJvAppStoragePropertyEngineList& RegisteredAppStoragePropertyEngineList() {
    // The list is made on first use, so units can register engines from their start-up code in
    // whatever order that code runs.
    static TJvAppStoragePropertyEngineList list;
    return list;
}

void RegisterAppStoragePropertyEngine(std::unique_ptr<TJvAppStoragePropertyBaseEngine> Engine) {
    RegisteredAppStoragePropertyEngineList().Add(std::move(Engine));
}

// ------------------------------------------------------------- storage

TJvCustomAppStorage::TJvCustomAppStorage(TComponent* AOwner)
    : TJvComponent(AOwner), FStorageOptions(std::make_unique<TJvAppStorageOptions>()),
      FSubStorages(std::make_unique<TJvAppSubStorages>(this)),
      FInternalTranslateStringEngine(std::make_unique<TJvTranslateString>(nullptr)) {}

TJvCustomAppStorage::~TJvCustomAppStorage() {
    FInternalTranslateStringEngine.reset();
    if (FFlushOnDestroy) {
        // An exception that left a destructor would end the program, so a failing commit is
        // dropped here.
        try {
            CommitChanges();
        } catch (...) {
        }
    }
    FSubStorages.reset();
}

// Storing the normalised form gives FRoot no backslash at its ends, which FullPath counts on when
// it joins root and path.
void TJvCustomAppStorage::SetRoot(const AnsiString& Value) {
    FRoot = CombineStoragePaths({Value});
}

AnsiString TJvCustomAppStorage::FullPath(const AnsiString& Path) const {
    // The path is normalised on its own before the root is put in front, so dots can't climb out
    // of the root: with root "A\B", "..\..\C" becomes "A\B\C". An empty path leaves the root with
    // a trailing backslash.
    AnsiString full = FRoot + "\\" + CombineStoragePaths({Path});
    std::size_t p = full.find_first_not_of('\\');
    return p == AnsiString::npos ? AnsiString() : full.substr(p);
}

void TJvCustomAppStorage::SplitValuePath(const AnsiString& Path, AnsiString& Key,
                                         AnsiString& ValueName) const {
    // The cut is at the last backslash: "A\B\C" gives key "A\B" and value name "C". A full path
    // with no backslash is a value name under an empty key.
    const AnsiString full = FullPath(Path);
    std::size_t p = full.find_last_of('\\');
    if (p == AnsiString::npos) {
        Key.clear();
        ValueName = full;
    } else {
        Key = full.substr(0, p);
        ValueName = full.substr(p + 1);
    }
}

void TJvCustomAppStorage::ResolveTarget(const AnsiString& Path, TJvCustomAppStorage*& TargetStore,
                                        AnsiString& TargetPath) {
    // Decides which storage handles a path. With a sub-storage mounted at "Net", the path
    // "Net\Host\Port" goes to that storage as "\Host\Port". A path under no mounted root, or under
    // an item with no storage attached, stays with this storage.
    const AnsiString normal = CombineStoragePaths({Path});
    TargetStore = this;
    TargetPath = "\\" + normal;
    TJvAppSubStorage* item = FSubStorages->FindForPath(normal);
    if (!item || !item->AppStorage()) return;
    AnsiString rest = CombineStoragePaths({normal.substr(item->RootPath().size())});
    if (rest.empty()) throw EJvLibAppStorageError("Invalid path");
    TargetStore = item->AppStorage();
    TargetPath = "\\" + rest;
}

void TJvCustomAppStorage::SetStorageOptions(TJvCustomAppStorageOptions* Value) {
    // The values are copied, so the storage keeps its own options object and the caller keeps
    // theirs. Null and the own object are ignored.
    if (Value && Value != FStorageOptions.get()) FStorageOptions->Assign(Value);
}

void TJvCustomAppStorage::SetTranslateStringEngine(TJvTranslateString* Value) {
    if (FTranslateStringEngine == Value) return;
    // The free notification is what lets Notification clear the pointer when the engine is
    // destroyed. It is withdrawn from the old engine before the pointer changes.
    if (FTranslateStringEngine) FTranslateStringEngine->RemoveFreeNotification(this);
    FTranslateStringEngine = Value;
    if (Value) Value->FreeNotification(this);
}

TJvTranslateString* TJvCustomAppStorage::ActiveTranslateStringEngine() const {
    // Without an assigned engine the built-in one is used, so callers need no null test.
    return FTranslateStringEngine ? FTranslateStringEngine : FInternalTranslateStringEngine.get();
}

bool TJvCustomAppStorage::ReadOnly() const {
    // At design time only the property itself counts; the physical state of the back end is not
    // asked for.
    if (ComponentState() & csDesigning) return FReadOnly;
    return FReadOnly || IsPhysicallyReadOnly();
}

void TJvCustomAppStorage::Loaded() {
    ReloadChanges();
}

void TJvCustomAppStorage::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation != TOperation::opRemove) return;
    if (AComponent == FTranslateStringEngine) FTranslateStringEngine = nullptr;
    // The component is being destroyed: compare addresses, its class is gone.
    if (FSubStorages) FSubStorages->RemoveStorage(AComponent);
}

void TJvCustomAppStorage::ReportError(const AnsiString& Text) {
    // With no handler set the text is dropped, and whoever reported it carries on.
    if (OnError) OnError(this, Text);
}

namespace {
// The storage and path a call on Path lands on, sub-storages resolved.
struct TTarget {
    TJvCustomAppStorage* Store;
    AnsiString Path;
};
// Every public call goes through here first and then works on the storage found. The options,
// read-only state and encryption handlers that apply are therefore those of the target storage,
// not of the one that was called.
TTarget Resolve(TJvCustomAppStorage& Storage, const AnsiString& Path) {
    TTarget t;
    Storage.ResolveTarget(Path, t.Store, t.Path);
    return t;
}
} // namespace

bool TJvCustomAppStorage::HasValue(const AnsiString& Path) {
    const TTarget t = Resolve(*this, Path);
    return t.Store->RawValueExists(t.Path);
}

bool TJvCustomAppStorage::HasFolder(const AnsiString& Path, bool ListIsValue) {
    const TTarget t = Resolve(*this, Path);
    return t.Store->RawIsFolder(t.Path, ListIsValue);
}

bool TJvCustomAppStorage::HasList(const AnsiString& Path) {
    const TTarget t = Resolve(*this, Path);
    return t.Store->RawHasList(t.Path);
}

void TJvCustomAppStorage::RemoveValue(const AnsiString& Path) {
    const TTarget t = Resolve(*this, Path);
    // A read-only target ignores the call without an error. The batch is opened on the target
    // because the change is made there; the store methods below follow the same pattern.
    if (!t.Store->ReadOnly()) t.Store->Batch([&] { t.Store->RawRemoveValue(t.Path); });
}

void TJvCustomAppStorage::RemoveTree(const AnsiString& Path) {
    const TTarget t = Resolve(*this, Path);
    if (!t.Store->ReadOnly()) t.Store->Batch([&] { t.Store->RawRemoveTree(t.Path); });
}

void TJvCustomAppStorage::ListFolders(const AnsiString& Path, TStrings& Strings, bool ReportListAsValue) {
    const TTarget t = Resolve(*this, Path);
    t.Store->RawListFolders(t.Path, Strings, ReportListAsValue);
}

void TJvCustomAppStorage::ListValues(const AnsiString& Path, TStrings& Strings, bool ReportListAsValue) {
    const TTarget t = Resolve(*this, Path);
    t.Store->RawListValues(t.Path, Strings, ReportListAsValue);
}

int32_t TJvCustomAppStorage::FetchInteger(const AnsiString& Path, int32_t Default) {
    const TTarget t = Resolve(*this, Path);
    return t.Store->DoFetchInteger(t.Path, Default);
}

void TJvCustomAppStorage::StoreInteger(const AnsiString& Path, int32_t Value) {
    const TTarget t = Resolve(*this, Path);
    if (!t.Store->ReadOnly()) t.Store->Batch([&] { t.Store->DoStoreInteger(t.Path, Value); });
}

double TJvCustomAppStorage::FetchFloat(const AnsiString& Path, double Default) {
    const TTarget t = Resolve(*this, Path);
    return t.Store->DoFetchFloat(t.Path, Default);
}

void TJvCustomAppStorage::StoreFloat(const AnsiString& Path, double Value) {
    const TTarget t = Resolve(*this, Path);
    if (!t.Store->ReadOnly()) t.Store->Batch([&] { t.Store->DoStoreFloat(t.Path, Value); });
}

AnsiString TJvCustomAppStorage::FetchString(const AnsiString& Path, const AnsiString& Default) {
    const TTarget t = Resolve(*this, Path);
    return t.Store->DoFetchString(t.Path, Default);
}

void TJvCustomAppStorage::StoreString(const AnsiString& Path, const AnsiString& Value) {
    const TTarget t = Resolve(*this, Path);
    if (!t.Store->ReadOnly()) t.Store->Batch([&] { t.Store->DoStoreString(t.Path, Value); });
}

WideString TJvCustomAppStorage::FetchWideString(const AnsiString& Path, const WideString& Default) {
    // Wide text travels as UTF-8 through the plain string methods, so it shares their encoding and
    // default handling.
    return Utf8ToWide(FetchString(Path, WideToUtf8(Default)));
}

void TJvCustomAppStorage::StoreWideString(const AnsiString& Path, const WideString& Value) {
    StoreString(Path, WideToUtf8(Value));
}

TDateTime TJvCustomAppStorage::FetchDateTime(const AnsiString& Path, TDateTime Default) {
    const TTarget t = Resolve(*this, Path);
    return t.Store->DoFetchDateTime(t.Path, Default);
}

void TJvCustomAppStorage::StoreDateTime(const AnsiString& Path, TDateTime Value) {
    const TTarget t = Resolve(*this, Path);
    if (!t.Store->ReadOnly()) t.Store->Batch([&] { t.Store->DoStoreDateTime(t.Path, Value); });
}

bool TJvCustomAppStorage::FetchBoolean(const AnsiString& Path, bool Default) {
    const TTarget t = Resolve(*this, Path);
    return t.Store->DoFetchBoolean(t.Path, Default);
}

void TJvCustomAppStorage::StoreBoolean(const AnsiString& Path, bool Value) {
    const TTarget t = Resolve(*this, Path);
    if (!t.Store->ReadOnly()) t.Store->Batch([&] { t.Store->DoStoreBoolean(t.Path, Value); });
}

int TJvCustomAppStorage::FetchBinary(const AnsiString& Path, void* Buffer, int Size) {
    const TTarget t = Resolve(*this, Path);
    return t.Store->DoFetchBinary(t.Path, Buffer, Size);
}

void TJvCustomAppStorage::StoreBinary(const AnsiString& Path, const void* Buffer, int Size) {
    const TTarget t = Resolve(*this, Path);
    if (!t.Store->ReadOnly()) t.Store->Batch([&] { t.Store->DoStoreBinary(t.Path, Buffer, Size); });
}

int64_t TJvCustomAppStorage::FetchEnum(const AnsiString& Path, const TTypeInfo* TypeInfo, int64_t Default) {
    const TTarget t = Resolve(*this, Path);
    return t.Store->DoFetchEnum(t.Path, TypeInfo, Default);
}

void TJvCustomAppStorage::StoreEnum(const AnsiString& Path, const TTypeInfo* TypeInfo, int64_t Value) {
    const TTarget t = Resolve(*this, Path);
    if (!t.Store->ReadOnly()) t.Store->Batch([&] { t.Store->DoStoreEnum(t.Path, TypeInfo, Value); });
}

TSetValue TJvCustomAppStorage::FetchSetValue(const AnsiString& Path, const TTypeInfo* TypeInfo,
                                             const TSetValue& Default) {
    const TTarget t = Resolve(*this, Path);
    return t.Store->DoFetchSetValue(t.Path, TypeInfo, Default);
}

void TJvCustomAppStorage::StoreSetValue(const AnsiString& Path, const TTypeInfo* TypeInfo,
                                        const TSetValue& Value) {
    const TTarget t = Resolve(*this, Path);
    if (!t.Store->ReadOnly()) t.Store->Batch([&] { t.Store->DoStoreSetValue(t.Path, TypeInfo, Value); });
}

// ------------------------------------------------------------- conversion layer

template <class T, class F> T TJvCustomAppStorage::GuardConvert(T Default, F&& Read) {
    // Only conversion errors can turn into the default, and only when the option allows it. Other
    // failures, such as a back end that can't be read, reach the caller.
    try {
        return Read();
    } catch (const EConvertError&) {
        if (FStorageOptions->DefaultIfReadConvertError) return Default;
        throw;
    }
}

AnsiString TJvCustomAppStorage::FloatText(double Value) {
    return FloatToStr(Value);
}

AnsiString TJvCustomAppStorage::DateTimeText(TDateTime Value) {
    AnsiString text = FormatDateTime(FormatSettings.ShortDateFormat, Value);
    // A whole number is midnight and is written as a date alone. ParseDateTimeText accepts both
    // forms, but it reads them with the current format settings, so those must match the ones used
    // for writing.
    if (Value != std::floor(Value)) text += " " + FormatDateTime(FormatSettings.LongTimeFormat, Value);
    return text;
}

namespace {
// The locale's short date, optionally a blank and the time.
TDateTime ParseDateTimeText(const AnsiString& Text) {
    const AnsiString t = Trim(Text);
    // With no blank, substr up to npos takes the whole text as the date.
    const std::size_t blank = t.find(' ');
    TDateTime date;
    if (!TryStrToDate(t.substr(0, blank), date))
        throw EConvertError(Format("'%s' is not a valid date and time", {Text}));
    if (blank == AnsiString::npos) return date;
    // Parts that are left out stay 0, so "12:30" means 12:30:00.
    int parts[3] = {0, 0, 0}, n = 0;
    AnsiString time = Trim(t.substr(blank + 1));
    std::size_t pos = 0;
    while (pos <= time.size() && n < 3) {
        std::size_t end = time.find(FormatSettings.TimeSeparator, pos);
        if (end == AnsiString::npos) end = time.size();
        if (!TryStrToInt(time.substr(pos, end - pos), parts[n++]))
            throw EConvertError(Format("'%s' is not a valid date and time", {Text}));
        // After the last part this lies past the end of the text, and that is how the check below
        // tells a finished time from one with text left over.
        pos = end + 1;
        if (end == time.size()) break;
    }
    // At least hours and minutes are required, and nothing may follow the third part. "12:30" ends
    // with pos 6 for a size of 5 and passes; "1:2:3:4" stops after three parts with pos 6 for a
    // size of 7 and is rejected.
    if (pos <= time.size() || n < 2 || parts[0] > 23 || parts[1] > 59 || parts[2] > 59 || parts[0] < 0 ||
        parts[1] < 0 || parts[2] < 0)
        throw EConvertError(Format("'%s' is not a valid date and time", {Text}));
    return date + EncodeTime(parts[0], parts[1], parts[2], 0);
}

// A value kept as text or natively: the form the options name is read
// first, the other when that one does not convert.
template <class FText, class FRaw> auto EitherForm(bool TextFirst, FText&& Text, FRaw&& Raw) {
    // This lets values written under the other setting of the option still be read. If the second
    // form fails as well, its error goes on to GuardConvert, which decides between the default and
    // the error.
    try {
        return TextFirst ? Text() : Raw();
    } catch (const EConvertError&) {
        return TextFirst ? Raw() : Text();
    }
}
} // namespace

int32_t TJvCustomAppStorage::DoFetchInteger(const AnsiString& Path, int32_t Default) {
    // Without this option the back end is asked even for a missing value and receives the default
    // to return. The other typed fetches begin with the same test.
    if (FStorageOptions->DefaultIfValueNotExists && !RawValueExists(Path)) return Default;
    return GuardConvert(Default, [&] { return RawFetchInteger(Path, Default); });
}

void TJvCustomAppStorage::DoStoreInteger(const AnsiString& Path, int32_t Value) {
    RawStoreInteger(Path, Value);
}

double TJvCustomAppStorage::DoFetchFloat(const AnsiString& Path, double Default) {
    if (FStorageOptions->DefaultIfValueNotExists && !RawValueExists(Path)) return Default;
    return GuardConvert(Default, [&] {
        return EitherForm(
            FStorageOptions->FloatAsString,
            [&] {
                // The default is turned into stored text first because whatever comes back is
                // decoded. A back end that returns it for a missing value then yields the default
                // after decoding, even with encryption on.
                return StrToFloat(DecodeValueText(RawFetchString(Path, EncodeValueText(FloatText(Default)))));
            },
            [&] { return RawFetchFloat(Path, Default); });
    });
}

void TJvCustomAppStorage::DoStoreFloat(const AnsiString& Path, double Value) {
    // Only the form named by the option is written; DoFetchFloat can read either one.
    if (FStorageOptions->FloatAsString)
        RawStoreString(Path, EncodeValueText(FloatText(Value)));
    else
        RawStoreFloat(Path, Value);
}

AnsiString TJvCustomAppStorage::DoFetchString(const AnsiString& Path, const AnsiString& Default) {
    if (FStorageOptions->DefaultIfValueNotExists && !RawValueExists(Path)) return Default;
    return GuardConvert(Default,
                        [&] { return DecodeValueText(RawFetchString(Path, EncodeValueText(Default))); });
}

void TJvCustomAppStorage::DoStoreString(const AnsiString& Path, const AnsiString& Value) {
    RawStoreString(Path, EncodeValueText(Value));
}

TDateTime TJvCustomAppStorage::DoFetchDateTime(const AnsiString& Path, TDateTime Default) {
    if (FStorageOptions->DefaultIfValueNotExists && !RawValueExists(Path)) return Default;
    return GuardConvert(Default, [&] {
        return EitherForm(
            FStorageOptions->DateTimeAsString,
            [&] {
                // The default takes the same route as a stored date: to text, encoded, then
                // decoded and parsed again.
                return ParseDateTimeText(
                    DecodeValueText(RawFetchString(Path, EncodeValueText(DateTimeText(Default)))));
            },
            [&] { return RawFetchDateTime(Path, Default); });
    });
}

void TJvCustomAppStorage::DoStoreDateTime(const AnsiString& Path, TDateTime Value) {
    if (FStorageOptions->DateTimeAsString)
        RawStoreString(Path, EncodeValueText(DateTimeText(Value)));
    else
        RawStoreDateTime(Path, Value);
}

bool TJvCustomAppStorage::DoFetchBoolean(const AnsiString& Path, bool Default) {
    if (FStorageOptions->DefaultIfValueNotExists && !RawValueExists(Path)) return Default;
    return GuardConvert(Default, [&] {
        if (!FStorageOptions->BooleanAsString()) return RawFetchBoolean(Path, Default);
        // A value that is no text (a boolean kept as an integer) is read as
        // what it is, not as the default.
        const AnsiString none("\0none\0", 6);
        AnsiString text;
        // The marker is passed as the default without encoding and is compared before decoding, so
        // a missing text can be told from a stored one, including an empty one.
        try {
            text = RawFetchString(Path, none);
        } catch (const EConvertError&) {
            return RawFetchBoolean(Path, Default);
        }
        // The marker came back, so there is no text; the native read then supplies the value or
        // the default.
        if (text == none) return RawFetchBoolean(Path, Default);
        text = DecodeValueText(text);
        if (FStorageOptions->IsTrueText(text)) return true;
        if (FStorageOptions->IsFalseText(text)) return false;
        // Text in neither list is not an error yet: the back end gets to read it as a native
        // boolean.
        return RawFetchBoolean(Path, Default);
    });
}

void TJvCustomAppStorage::DoStoreBoolean(const AnsiString& Path, bool Value) {
    // The first text of each list is written, while reading accepts every text in the lists. The
    // option's setters make sure that both first texts are non-empty while it is on.
    if (FStorageOptions->BooleanAsString())
        RawStoreString(Path, EncodeValueText(Value ? FStorageOptions->FirstTrueText()
                                                   : FStorageOptions->FirstFalseText()));
    else
        RawStoreBoolean(Path, Value);
}

AnsiString TJvCustomAppStorage::EncodeValueText(const AnsiString& S) {
    // Text is changed only when a handler is set and the enabled count is above zero. The handler
    // works on a copy, and Base64 then turns its result into plain characters that a text value
    // can hold.
    if (!OnEncryptPropertyValue || FCryptEnabledStatus <= 0) return S;
    AnsiString v = S;
    OnEncryptPropertyValue(v);
    return Base64EncodeText(v);
}

AnsiString TJvCustomAppStorage::DecodeValueText(const AnsiString& S) {
    // Undoes EncodeValueText in reverse order, Base64 first and then the handler. Nothing in the
    // stored text marks it as encrypted, so it must be read with encryption in the same state as
    // when it was written.
    if (!OnDecryptPropertyValue || FCryptEnabledStatus <= 0) return S;
    AnsiString v = Base64DecodeText(S);
    OnDecryptPropertyValue(v);
    return v;
}

AnsiString TJvCustomAppStorage::MapPropertyName(TPersistent* Instance, const AnsiString& Name, bool Reading) {
    AnsiString result = Name;
    // The handler may change the name under which a property is stored. It must give the same name
    // for reading and writing, or the stored value won't be found again.
    if (OnTranslatePropertyName) OnTranslatePropertyName(this, Instance, result, Reading);
    return result;
}

// ------------------------------------------------------------- lists

int TJvCustomAppStorage::FetchListItems(const AnsiString& Path, TObject* List, const AnsiString& ItemName,
                                        const TJvAppStorageListItemEvent& OnReadItem) {
    // A missing count reads as 0, and a zero or negative count calls no handler. The stored count
    // is returned as it is, whatever the handlers did with the items.
    const int count = FetchInteger(CombineStoragePaths({Path, "Count"}), 0);
    for (int i = 0; i < count; ++i)
        OnReadItem(this, Path, List, i, ItemName);
    return count;
}

void TJvCustomAppStorage::StoreListItems(const AnsiString& Path, TObject* List, int ItemCount,
                                         const AnsiString& ItemName,
                                         const TJvAppStorageListItemEvent& OnWriteItem,
                                         const TJvAppStorageListDeleteEvent& OnDeleteItems) {
    Batch([&] {
        // The test is made for a path below the list because the count and items lie there. If a
        // sub-storage is mounted at exactly this path, the path itself still belongs to this
        // storage, while everything under it belongs to the sub-storage.
        if (Resolve(*this, Path + "\\*").Store->ReadOnly()) return;
        const AnsiString countPath = CombineStoragePaths({Path, "Count"});
        // The old count must be read before the new one replaces it, since it tells which items
        // are left over.
        const int previous = FetchInteger(countPath, 0);
        StoreInteger(countPath, ItemCount);
        for (int i = 0; i < ItemCount; ++i)
            OnWriteItem(this, Path, List, i, ItemName);
        // When the list has shrunk from 5 items to 3, indexes 3 to 4 are handed over for deletion.
        if (previous > ItemCount && OnDeleteItems)
            OnDeleteItems(this, Path, List, ItemCount, previous - 1, ItemName);
    });
}

namespace {
// The index follows the name directly, so item 0 of list "A" with item name "Item" is "A\Item0".
AnsiString ItemPath(const AnsiString& Path, const AnsiString& ItemName, int Index) {
    return CombineStoragePaths({Path, ItemName + IntToStr(Index)});
}

} // namespace

int TJvCustomAppStorage::FetchStringList(const AnsiString& Path, TStrings& List, bool ClearFirst,
                                         const AnsiString& ItemName) {
    // With the option on, a missing list leaves the existing strings alone, even when ClearFirst
    // is set. With it off the list is still cleared and then filled from a count of 0.
    if (!HasList(Path) && FStorageOptions->DefaultIfValueNotExists) return List.Count();
    TUpdateBracket bracket(List);
    if (ClearFirst) List.Clear();
    // The published properties of the list object are stored in the same folder and are read
    // before the items. ClearFirst is false because the clearing has been done.
    FetchObject(Path, &List, true, false);
    return FetchListItems(
        Path, &List, ItemName,
        [](TJvCustomAppStorage* S, const AnsiString& P, TObject* L, int I, const AnsiString& N) {
            // Strings are appended, so without ClearFirst the stored ones follow those already in
            // the list.
            static_cast<TStrings*>(L)->Add(S->FetchString(ItemPath(P, N, I), ""));
        });
}

void TJvCustomAppStorage::StoreStringList(const AnsiString& Path, TStrings& List,
                                          const AnsiString& ItemName) {
    // The outer batch joins the items and the properties of the list object, so they are written
    // as one change.
    Batch([&] {
        StoreListItems(
            Path, &List, List.Count(), ItemName,
            [](TJvCustomAppStorage* S, const AnsiString& P, TObject* L, int I, const AnsiString& N) {
                S->StoreString(ItemPath(P, N, I), static_cast<TStrings*>(L)->Strings(I));
            },
            [](TJvCustomAppStorage* S, const AnsiString& P, TObject*, int First, int Last,
               const AnsiString& N) {
                // Left-over strings are single values, so RemoveValue is enough here.
                for (int i = First; i <= Last; ++i)
                    S->RemoveValue(ItemPath(P, N, i));
            });
        StoreObject(Path, &List, true, nullptr);
    });
}

int TJvCustomAppStorage::FetchCollection(const AnsiString& Path, TCollection& List, bool ClearFirst,
                                         const AnsiString& ItemName) {
    // The rules for a missing list and for ClearFirst are those of FetchStringList, but here each
    // item is an object with its own folder.
    if (!HasList(Path) && FStorageOptions->DefaultIfValueNotExists) return List.Count();
    TUpdateBracket bracket(List);
    if (ClearFirst) List.Clear();
    FetchObject(Path, &List, true, false);
    return FetchListItems(
        Path, &List, ItemName,
        [](TJvCustomAppStorage* S, const AnsiString& P, TObject* L, int I, const AnsiString& N) {
            // The item is added before it is filled, so a failed read leaves it in the collection
            // and the following items are still read.
            TCollectionItem* item = static_cast<TCollection*>(L)->Add();
            try {
                S->FetchObject(ItemPath(P, N, I), item, true, true);
            } catch (const std::exception& e) {
                // The item stays as far as it was filled; the error is told.
                S->ReportError(e.what());
            }
        });
}

void TJvCustomAppStorage::StoreCollection(const AnsiString& Path, TCollection& List,
                                          const AnsiString& ItemName) {
    Batch([&] {
        StoreListItems(
            Path, &List, List.Count(), ItemName,
            [](TJvCustomAppStorage* S, const AnsiString& P, TObject* L, int I, const AnsiString& N) {
                auto* c = static_cast<TCollection*>(L);
                // The test guards against an index past the end or an empty place; such an item
                // writes nothing.
                if (I < c->Count() && c->Items(I))
                    S->StoreObject(ItemPath(P, N, I), c->Items(I), true, nullptr);
            },
            [](TJvCustomAppStorage* S, const AnsiString& P, TObject*, int First, int Last,
               const AnsiString& N) {
                // A collection item is a folder with its properties inside, so the whole tree has
                // to go.
                for (int i = First; i <= Last; ++i)
                    S->RemoveTree(ItemPath(P, N, i));
            });
        StoreObject(Path, &List, true, nullptr);
    });
}

// ------------------------------------------------------------- enumerations and sets

namespace {
bool IsBooleanType(const TTypeInfo* T) {
    if (T == TypeInfoBoolean()) return true;
    // A subrange is judged by its base type. An enumeration whose base starts below zero counts as
    // a boolean, and so can't reach the code that uses negative numbers to mean "no such member".
    const TTypeInfo* base = T->BaseType ? T->BaseType : T;
    return T->Kind == tkEnumeration && base->MinValue < 0;
}

bool InSet(const TTypeInfo* SetType, const TSetValue& V, int E) {
    // A negative bit means the set type has no place for the element, which then counts as absent.
    // Bit 10 is bit 2 of byte 1.
    const int bit = SetElementBit(SetType, E);
    return bit >= 0 && (V[std::size_t(bit / 8)] >> (bit % 8)) & 1;
}
} // namespace

void TJvCustomAppStorage::DoStoreEnum(const AnsiString& Path, const TTypeInfo* T, int64_t Value) {
    // The value is first cut to the width of the type, so comparisons and stored numbers use the
    // same value that the property would hold.
    const int64_t ord = NarrowOrdinal(T->OrdType, Value);
    // Booleans are also enumerations by kind, so they are picked out before the switch and follow
    // the boolean options.
    if (IsBooleanType(T)) return DoStoreBoolean(Path, ord != 0);
    switch (T->Kind) {
    case tkChar:
    case tkWChar:
        return DoStoreInteger(Path, int32_t(ord));
    case tkInteger:
        // A number with a registered constant is stored under that name. A type without constants,
        // or a value that matches none, falls through to the number.
        if (FStorageOptions->TypedIntegerAsString)
            if (const auto* consts = FindIntegerConsts(T))
                for (const TIdentMapEntry& e : *consts)
                    if (e.Value == int32_t(ord)) return DoStoreString(Path, e.Name);
        return DoStoreInteger(Path, int32_t(ord));
    case tkEnumeration:
        if (FStorageOptions->EnumerationAsString) return DoStoreString(Path, GetEnumName(T, int(ord)));
        return DoStoreInteger(Path, int32_t(ord));
    default:
        throw EJvLibAppStorageError("Invalid type");
    }
}

int64_t TJvCustomAppStorage::DoFetchEnum(const AnsiString& Path, const TTypeInfo* T, int64_t Default) {
    if (FStorageOptions->DefaultIfValueNotExists && !RawValueExists(Path)) return Default;
    const int64_t def = NarrowOrdinal(T->OrdType, Default);
    if (IsBooleanType(T)) return DoFetchBoolean(Path, def != 0) ? 1 : 0;
    // The type is checked outside GuardConvert, so an unsupported type raises its error whatever
    // the conversion options say.
    if (T->Kind != tkChar && T->Kind != tkWChar && T->Kind != tkInteger && T->Kind != tkEnumeration)
        throw EJvLibAppStorageError("Invalid type");
    return NarrowOrdinal(T->OrdType, GuardConvert(def, [&]() -> int64_t {
                             if (T->Kind == tkChar || T->Kind == tkWChar)
                                 return DoFetchInteger(Path, int32_t(def));
                             if (T->Kind == tkInteger) {
                                 if (const auto* consts = FindIntegerConsts(T)) {
                                     // A value that is no text is read as a number below.
                                     AnsiString text;
                                     try {
                                         text = DoFetchString(Path, "");
                                     } catch (const EConvertError&) {
                                     }
                                     // Names are compared without regard to case. Empty or unknown
                                     // text matches nothing and leads to the number read below, so
                                     // names and numbers are both accepted whatever
                                     // TypedIntegerAsString says now.
                                     for (const TIdentMapEntry& e : *consts)
                                         if (!text.empty() && SameText(e.Name, text)) return e.Value;
                                 }
                                 return DoFetchInteger(Path, int32_t(def));
                             }
                             // The default is a text meant to match no member, so a missing value
                             // moves on to the number read and from there to the real default.
                             const AnsiString text = DoFetchString(Path, " #!@not known@!# ");
                             int v = GetEnumValue(T, text);
                             // Members outside a subrange are refused even if the name is known.
                             // Types with negative members were handled as booleans above, so -1
                             // is free to mean "not found".
                             if (v < T->MinValue || v > T->MaxValue) v = -1;
                             if (v >= 0) return v;
                             const int64_t n = DoFetchInteger(Path, int32_t(def));
                             // A number outside the type is no value of it.
                             return n >= T->MinValue && n <= T->MaxValue ? n : def;
                         }));
}

AnsiString TJvCustomAppStorage::CharMemberName(int Ordinal) const {
    // Value names are case-insensitive and a backslash ends a path: those
    // characters go by their code, so no two members share one flag.
    const bool clash = Ordinal == '\\' || (Ordinal >= 'A' && Ordinal <= 'Z');
    // Printable characters keep their own sign in the name: 'a' gives "Char_a", while 'A' gives
    // "Char#65" and a blank gives "Char#32". These names are in stored data, so changing the
    // scheme would make existing flags unreadable.
    if (Ordinal >= 33 && Ordinal <= 122 && !clash) return "Char_" + AnsiString(1, char(Ordinal));
    return "Char#" + IntToStr(Ordinal);
}

AnsiString TJvCustomAppStorage::IntMemberName(int Value) const {
    return "Int_" + IntToStr(Value);
}

namespace {
// The flag name of member E when a set is kept as one flag per member;
// empty for a base type that has no such form.
AnsiString MemberFlagName(const TJvCustomAppStorage& Storage, const TTypeInfo* Base, int E) {
    // Storing and fetching sets both take their flag names from here, which keeps the two in step.
    switch (Base->Kind) {
    case tkInteger:
        return Storage.IntMemberName(E);
    case tkChar:
        return Storage.CharMemberName(E);
    case tkEnumeration:
        return GetEnumName(Base, E);
    default:
        return AnsiString();
    }
}

const TTypeInfo* FlaggableBase(const TTypeInfo* SetType) {
    // Only these three base types can be kept as flags. DoFetchSetValue calls this before it knows
    // the stored form, so a set of another base type is refused on reading even if it was stored
    // as text.
    const TTypeInfo* base = SetType->CompType;
    if (!base || (base->Kind != tkInteger && base->Kind != tkChar && base->Kind != tkEnumeration))
        throw EJvLibAppStorageError("Unknown base type for given set");
    return base;
}
} // namespace

void TJvCustomAppStorage::DoStoreSetValue(const AnsiString& Path, const TTypeInfo* T,
                                          const TSetValue& Value) {
    if (FStorageOptions->SetAsString) return DoStoreString(Path, SetAsText(T, Value, true, false));
    const TTypeInfo* base = FlaggableBase(T);
    // Members that are not in the set are written as false. Without that, a flag left true by an
    // earlier store would bring the member back on the next read.
    for (int e = base->MinValue; e <= base->MaxValue; ++e)
        DoStoreBoolean(CombineStoragePaths({Path, MemberFlagName(*this, base, e)}), InSet(T, Value, e));
}

TSetValue TJvCustomAppStorage::DoFetchSetValue(const AnsiString& Path, const TTypeInfo* T,
                                               const TSetValue& Default) {
    const TTypeInfo* base = FlaggableBase(T);
    return GuardConvert(Default, [&] {
        TSetValue result{};
        // What is stored decides the form, not the SetAsString option: a folder holds flags,
        // anything else is read as text. A missing set is no folder, so it takes the text route
        // and comes back as the default.
        if (RawIsFolder(Path, true)) {
            if (base->Kind == tkChar) {
                // Characters are set bit by bit because their flag names are no member names that
                // a list could take. The loop ends at the first character that has no bit in the
                // set.
                for (int e = base->MinValue, bit; e <= base->MaxValue && (bit = SetElementBit(T, e)) >= 0;
                     ++e)
                    if (DoFetchBoolean(CombineStoragePaths({Path, MemberFlagName(*this, base, e)}), false))
                        result[std::size_t(bit / 8)] |= uint8_t(1 << (bit % 8));
                return result;
            }
            TStringList members;
            // A missing flag reads as false, not as the matching member of Default, so a partly
            // stored set does not mix with the default.
            for (int e = base->MinValue; e <= base->MaxValue; ++e)
                if (DoFetchBoolean(CombineStoragePaths({Path, MemberFlagName(*this, base, e)}), false))
                    members.Add(base->Kind == tkInteger ? IntToStr(e) : GetEnumName(base, e));
            TJclSetTypeInfo(T).SetAsList(result, members);
            return result;
        }
        try {
            // The default is passed as text in the same format as DoStoreSetValue writes, so it
            // parses back to the same set when no value is stored.
            TextAsSet(T, result, DoFetchString(Path, SetAsText(T, Default, true, false)));
        } catch (const EJclRTTIError& e) {
            throw EConvertError(e.Message); // an unknown member is a conversion error like any other
        }
        return result;
    });
}

// ------------------------------------------------------------- objects

int TJvCustomAppStorage::PublishedCount(TObject* Instance) {
    return PropertyCount(GetClassInfo(Instance));
}

AnsiString TJvCustomAppStorage::PublishedName(TObject* Instance, int Index) {
    auto props = GetPropList(GetClassInfo(Instance));
    // An index out of range gives an empty name instead of an error.
    return Index >= 0 && Index < int(props.size()) ? props[std::size_t(Index)]->Name : AnsiString();
}

bool TJvCustomAppStorage::ContainsSubStorage(TJvCustomAppStorage* Storage) const {
    for (int i = 0; i < FSubStorages->Count(); ++i) {
        TJvCustomAppStorage* s = FSubStorages->Items(i)->AppStorage();
        // The search goes down through nested storages. It comes to an end because SetAppStorage
        // refuses links that would close a circle.
        if (s && (s == Storage || s->ContainsSubStorage(Storage))) return true;
    }
    return false;
}

void TJvCustomAppStorage::FetchObject(const AnsiString& Path, TPersistent* Instance, bool Recursive,
                                      bool ClearFirst, TStrings* IgnoreProperties) {
    if (!Instance) return;
    auto* self = dynamic_cast<IStorageSelfPersist*>(Instance);
    if (self) self->LoadFromStorage(this, Path);
    // An object that loads itself is finished here, unless it also asks for its published
    // properties to be handled in the usual way.
    if (self && !dynamic_cast<IStorePublishedToo*>(Instance)) return;
    for (const TPropInfo* p : GetPropList(GetClassInfo(Instance))) {
        // The ignore list holds the names declared in the class, so it is checked before
        // MapPropertyName. It applies to this object only; nested objects are read without one.
        if (IgnoreProperties && IgnoreProperties->IndexOf(p->Name) >= 0) continue;
        const AnsiString path = CombineStoragePaths({Path, MapPropertyName(Instance, p->Name, true)});
        // The mapped name goes into the storage path, while the declared name is still needed to
        // find the property in the object.
        FetchObjectProperty(path, Instance, p->Name, Recursive, ClearFirst);
    }
}

void TJvCustomAppStorage::StoreObject(const AnsiString& Path, TPersistent* Instance, bool Recursive,
                                      TStrings* IgnoreProperties) {
    Batch([&] {
        if (!Instance) return;
        auto* self = dynamic_cast<IStorageSelfPersist*>(Instance);
        // Follows the same steps as FetchObject, inside one batch that covers the object's own
        // saving and its published properties.
        if (self) self->SaveToStorage(this, Path);
        if (self && !dynamic_cast<IStorePublishedToo*>(Instance)) return;
        for (const TPropInfo* p : GetPropList(GetClassInfo(Instance))) {
            if (IgnoreProperties && IgnoreProperties->IndexOf(p->Name) >= 0) continue;
            const AnsiString path = CombineStoragePaths({Path, MapPropertyName(Instance, p->Name, false)});
            StoreObjectProperty(path, Instance, p->Name, Recursive);
        }
    });
}

namespace {
bool IsDateTimeType(const TTypeInfo* T) {
    // The name is compared as well, so a separate type record called TDateTime is recognised too.
    return T == TypeInfoDateTime() || SameText(T->Name, "TDateTime");
}
} // namespace

void TJvCustomAppStorage::FetchObjectProperty(const AnsiString& Path, TPersistent* Instance,
                                              const AnsiString& PropertyName, bool Recursive,
                                              bool ClearFirst) {
    const TPropInfo* p = Instance ? GetPropInfo(Instance, PropertyName) : nullptr;
    if (!p) return;
    const TTypeInfo* type = p->PropType;
    // Objects are filled in place and need no setter; a property of another kind without one can't
    // take the value.
    if (type->Kind != tkClass && !p->Set) return; // nothing to set back
    switch (type->Kind) {
    case tkInteger:
    case tkChar:
    case tkWChar:
    case tkEnumeration:
        // The current value serves as the default, so a value missing from the storage leaves the
        // property as it was. The cases below do the same.
        SetOrdProp(Instance, p, FetchEnum(Path, type, GetOrdProp(Instance, p)));
        break;
    case tkFloat:
        if (IsDateTimeType(type))
            SetFloatProp(Instance, p, FetchDateTime(Path, GetFloatProp(Instance, p)));
        else
            SetFloatProp(Instance, p, FetchFloat(Path, GetFloatProp(Instance, p)));
        break;
    case tkString:
    case tkLString:
        SetStrProp(Instance, p, FetchString(Path, GetStrProp(Instance, p)));
        break;
    case tkSet:
        SetSetProp(Instance, p, FetchSetValue(Path, type, GetSetProp(Instance, p)));
        break;
    case tkWString:
        SetWideStrProp(Instance, p, FetchWideString(Path, GetWideStrProp(Instance, p)));
        break;
    case tkInt64: {
        // FetchInteger carries only 32 bits, so 64-bit values are kept as decimal text.
        const AnsiString text = FetchString(Path, IntToStr(GetOrdProp(Instance, p)));
        int64_t v;
        if (!TryStrToInt64(text, v)) throw EConvertError(Format("'%s' is not a valid integer value", {text}));
        SetOrdProp(Instance, p, v);
        break;
    }
    case tkClass: {
        auto* obj = dynamic_cast<TPersistent*>(GetObjectProp(Instance, p));
        if (!obj) return;
        // Registered engines come first so that they can replace the built-in handling, but they
        // are asked only in a recursive load.
        if (Recursive && RegisteredAppStoragePropertyEngineList().LoadProperty(this, Path, Recursive,
                                                                               ClearFirst, obj, Instance))
            return;
        // String lists are read even without Recursive, because their content is treated like a
        // simple value. Collections and other objects are entered only when Recursive is set, and
        // both kinds are tested before the general object case, which would read just their
        // published properties.
        if (auto* list = dynamic_cast<TStrings*>(obj))
            FetchStringList(Path, *list, ClearFirst, "Item");
        else if (!Recursive)
            return;
        else if (auto* coll = dynamic_cast<TCollection*>(obj))
            FetchCollection(Path, *coll, ClearFirst, "Item");
        else
            FetchObject(Path, obj, true, ClearFirst, nullptr);
        break;
    }
    default:
        break;
    }
}

void TJvCustomAppStorage::StoreObjectProperty(const AnsiString& Path, TPersistent* Instance,
                                              const AnsiString& PropertyName, bool Recursive) {
    Batch([&] {
        const TPropInfo* p = Instance ? GetPropInfo(Instance, PropertyName) : nullptr;
        if (!p) return;
        const TTypeInfo* type = p->PropType;
        // Objects skip this check because the decision is made for their own properties one by
        // one. With StoreDefaultValues on, the stored and accessor tests are skipped too.
        if (!FStorageOptions->StoreDefaultValues && type->Kind != tkClass) {
            if (!p->Get || !p->Set || !IsStoredProp(Instance, p)) return;
            bool isDefault = false;
            switch (type->Kind) {
            case tkInteger:
            case tkChar:
            case tkWChar:
            case tkEnumeration:
                // NoDefault means that the property declares no default, so its value is stored
                // whatever it is.
                isDefault = p->Default != NoDefault && GetOrdProp(Instance, p) == p->Default;
                break;
            case tkSet: {
                if (p->Default == NoDefault) break;
                TSetValue def{};
                // A declared set default has only 32 bits, which fill the first four bytes of the
                // set. A member from bit 32 upwards is absent from it, so a set that contains one
                // differs from the default and is stored.
                uint32_t bits = uint32_t(p->Default);
                std::memcpy(def.data(), &bits, 4);
                isDefault = GetSetProp(Instance, p) == def;
                break;
            }
            case tkFloat:
                // These kinds are compared with zero or with empty text, not with a declared
                // default.
                isDefault = GetFloatProp(Instance, p) == 0;
                break;
            case tkInt64:
                isDefault = GetOrdProp(Instance, p) == 0;
                break;
            case tkString:
            case tkLString:
                isDefault = GetStrProp(Instance, p).empty();
                break;
            case tkWString:
                isDefault = GetWideStrProp(Instance, p).empty();
                break;
            default:
                break;
            }
            if (isDefault) return;
        }
        switch (type->Kind) {
        case tkInteger:
        case tkChar:
        case tkWChar:
            // StoreEnum can write the name of a registered constant; with the option off the plain
            // number is written. FetchObjectProperty reads both through FetchEnum.
            if (FStorageOptions->TypedIntegerAsString)
                StoreEnum(Path, type, GetOrdProp(Instance, p));
            else
                StoreInteger(Path, int32_t(GetOrdProp(Instance, p)));
            break;
        case tkEnumeration:
            StoreEnum(Path, type, GetOrdProp(Instance, p));
            break;
        case tkFloat:
            if (IsDateTimeType(type))
                StoreDateTime(Path, GetFloatProp(Instance, p));
            else
                StoreFloat(Path, GetFloatProp(Instance, p));
            break;
        case tkString:
        case tkLString:
            StoreString(Path, GetStrProp(Instance, p));
            break;
        case tkSet:
            StoreSetValue(Path, type, GetSetProp(Instance, p));
            break;
        case tkWString:
            StoreWideString(Path, GetWideStrProp(Instance, p));
            break;
        case tkInt64:
            StoreString(Path, IntToStr(GetOrdProp(Instance, p)));
            break;
        case tkClass: {
            auto* obj = dynamic_cast<TPersistent*>(GetObjectProp(Instance, p));
            if (!obj) return;
            // The order of the tests has to stay the same as in FetchObjectProperty, so that an
            // object is read back by the branch that wrote it.
            if (Recursive &&
                RegisteredAppStoragePropertyEngineList().SaveProperty(this, Path, Recursive, obj, Instance))
                return;
            if (auto* list = dynamic_cast<TStrings*>(obj))
                StoreStringList(Path, *list, "Item");
            else if (!Recursive)
                return;
            else if (auto* coll = dynamic_cast<TCollection*>(obj))
                StoreCollection(Path, *coll, "Item");
            else
                StoreObject(Path, obj, true, nullptr);
            break;
        }
        default:
            break;
        }
    });
}

// ------------------------------------------------------------- sub-storages

TJvAppSubStorages::TJvAppSubStorages(TJvCustomAppStorage* AOwner)
    : TOwnedCollection(AOwner, [](TCollection* C) { return new TJvAppSubStorage(C); }),
      FOwnerStorage(AOwner) {}

TJvAppSubStorage* TJvAppSubStorages::FindForPath(const AnsiString& Path, int IgnoreIndex) const {
    const AnsiString normal = CombineStoragePaths({Path});
    TJvAppSubStorage* best = nullptr;
    for (int i = 0; i < Count(); ++i) {
        if (i == IgnoreIndex) continue;
        TJvAppSubStorage* item = Items(i);
        const AnsiString& root = item->RootPath();
        // The root must be followed by a backslash, so "Net" covers "Net\Host" but neither
        // "Network\Host" nor "Net" itself. Items with an empty root are passed over.
        if (root.empty() || normal.size() <= root.size() || normal[root.size()] != '\\') continue;
        if (!SameText(normal.substr(0, root.size()), root)) continue;
        // The longest root wins: with "Net" and "Net\Proxy" mounted, "Net\Proxy\Port" goes to the
        // second, whatever the order of the items.
        if (!best || root.size() > best->RootPath().size()) best = item;
    }
    return best;
}

bool TJvAppSubStorages::IsUniqueRoot(const AnsiString& Path, int IgnoreIndex) const {
    // FindForPath matches only paths below a root. The added segment makes an equal root match as
    // well, so a path that equals an existing root or lies under one is not unique.
    return !FindForPath(CombineStoragePaths({Path}) + "\\*", IgnoreIndex);
}

bool TJvAppSubStorages::Refers(const TJvCustomAppStorage* Storage, int IgnoreIndex) const {
    for (int i = 0; i < Count(); ++i)
        if (i != IgnoreIndex && Items(i)->AppStorage() == Storage) return true;
    return false;
}

void TJvAppSubStorages::RemoveStorage(TComponent* Storage) {
    // The loop runs downwards because Delete moves the later items up. More than one item may
    // refer to the same storage, so it does not stop at the first.
    for (int i = Count() - 1; i >= 0; --i)
        if (Items(i)->AppStorage() && static_cast<TComponent*>(Items(i)->AppStorage()) == Storage) Delete(i);
}

TJvCustomAppStorage* TJvAppSubStorage::OwnerStorage() const {
    auto* c = static_cast<TJvAppSubStorages*>(Collection());
    return c ? c->OwnerStorage() : nullptr;
}

void TJvAppSubStorage::SetRootPath(const AnsiString& Value) {
    const AnsiString normal = CombineStoragePaths({Value});
    if (normal == FRootPath) return;
    auto* c = static_cast<TJvAppSubStorages*>(Collection());
    // The item's own index is left out, or its present root could clash with the new one, for
    // example when "Net" becomes "Net\Host".
    if (c && !c->IsUniqueRoot(normal, Index()))
        throw EJvLibAppStorageError(Format("'%s' is not a unique root path", {normal}));
    FRootPath = normal;
}

void TJvAppSubStorage::SetAppStorage(TJvCustomAppStorage* Value) {
    if (Value == FAppStorage) return;
    TJvCustomAppStorage* owner = OwnerStorage();
    // Both a storage mounted in itself and one that already contains the owner at some depth are
    // refused. ContainsSubStorage would otherwise recurse without end.
    if (Value && owner && (Value == owner || Value->ContainsSubStorage(owner)))
        throw EJvLibAppStorageError("Circular reference of storages");
    // The owner stops watching the old storage only when no other item
    // still refers to it; else that item would outlive the storage.
    auto* items = static_cast<TJvAppSubStorages*>(Collection());
    if (owner && FAppStorage && !(items && items->Refers(FAppStorage, Index())))
        FAppStorage->RemoveFreeNotification(owner);
    FAppStorage = Value;
    // The owner asks to be told when the storage is destroyed; its Notification then deletes the
    // items that refer to it.
    if (owner && Value) Value->FreeNotification(owner);
}

AnsiString TJvAppSubStorage::DisplayName() const {
    // An item with root "Net" and a storage named "Ini1" shows as "\Net=Ini1". If either is
    // missing, the inherited text is used.
    if (!FRootPath.empty() && FAppStorage) return "\\" + FRootPath + "=" + FAppStorage->Name();
    return TCollectionItem::DisplayName();
}

LIBRARY_UNIT_VERSION("util/JvAppStorage.cpp", "1", "2026-12-10", "JvLib\\common")
