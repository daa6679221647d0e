// TRegistry over the registry functions: the current key and path, opening,
// creating and deleting keys, and typed values.
#include "platform/win/Registry.h"

#include <cstring>

#include "platform/rtl/ScopeGuard.h"
#include "platform/win/RegistryFile.h"

namespace {
// A key starting with "\\" is taken from the root.
bool IsFromRoot(const AnsiString& Key) {
    return !Key.empty() && Key[0] == '\\';
}
AnsiString WithoutRootMark(const AnsiString& Key) {
    return IsFromRoot(Key) ? Key.substr(1) : Key;
}
} // namespace

TRegistry::TRegistry() = default;

TRegistry::TRegistry(REGSAM AAccess) : Access(AAccess) {}

TRegistry::~TRegistry() {
    CloseKey();
}

void TRegistry::SetRootKey(HKEY Value) {
    // Setting the same root again keeps the current key open; a different root closes it, because
    // the current path was counted from the old one.
    if (Value == FRootKey) return;
    CloseKey();
    FRootKey = Value;
}

// Gives the path from the root that opening Key would lead to, and sets Relative when Key counts
// from the current key. With "Software\App" open, "Forms" gives "Software\App\Forms", while
// "\Forms" gives "Forms" and counts from the root.
AnsiString TRegistry::JoinPath(const AnsiString& Key, bool& Relative) const {
    Relative = !IsFromRoot(Key) && FCurrentKey != 0;
    AnsiString k = WithoutRootMark(Key);
    if (!Relative) return k;
    // The root itself can be the open key, with an empty path; joining then would put a stray
    // backslash in front.
    if (FCurrentPath.empty()) return k;
    return k.empty() ? FCurrentPath : FCurrentPath + "\\" + k;
}

HKEY TRegistry::BaseKey(bool Relative) const {
    return Relative ? FCurrentKey : FRootKey;
}

// Makes the opened key current. A failure leaves the former key and path as they were, so the
// caller can go on using them.
bool TRegistry::OpenKey(const AnsiString& Key, bool CanCreate) {
    bool relative;
    AnsiString full = JoinPath(Key, relative);
    AnsiString sub = WithoutRootMark(Key);
    HKEY result = 0;
    LONG rc = CanCreate ? RegCreateKeyExA(BaseKey(relative), sub.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                          Access, nullptr, &result, nullptr)
                        : RegOpenKeyExA(BaseKey(relative), sub.c_str(), 0, Access, &result);
    if (rc != ERROR_SUCCESS) return false;
    // The old key is closed only now, because a relative open needed it as its base. The full path
    // was likewise computed before CloseKey clears the current one.
    CloseKey();
    FCurrentKey = result;
    FCurrentPath = full;
    return true;
}

bool TRegistry::OpenKeyReadOnly(const AnsiString& Key) {
    // The guard puts the object's own access back on return and on an exception alike, so later
    // opens are not left read-only.
    TScopeGuard restore([this, saved = Access] { Access = saved; });
    Access = KEY_READ;
    return OpenKey(Key, false);
}

void TRegistry::CloseKey() {
    if (FCurrentKey) RegCloseKey(FCurrentKey);
    FCurrentKey = 0;
    FCurrentPath.clear();
}

// Only makes sure the key exists: the new handle is closed at once and the current key stays the
// same.
bool TRegistry::CreateKey(const AnsiString& Key) {
    bool relative;
    JoinPath(Key, relative);
    AnsiString sub = WithoutRootMark(Key);
    HKEY result = 0;
    if (RegCreateKeyA(BaseKey(relative), sub.c_str(), &result) != ERROR_SUCCESS) return false;
    RegCloseKey(result);
    return true;
}

namespace {
// Deletes Sub below Parent with everything below it, deepest keys first,
// keeping the keys still to visit in a list rather than on the call stack.
bool DeleteTree(HKEY Parent, const AnsiString& Sub) {
    // The last entry is the key being looked at, and those before it are its ancestors. For A
    // holding B, the list grows to A, A\B; B has no subkeys, so it is deleted and dropped, then A
    // is looked at again and deleted in turn.
    std::vector<AnsiString> pending = {Sub};
    while (!pending.empty()) {
        const AnsiString path = pending.back();
        AnsiString name;
        LONG rc;
        {
            TRegKeyGuard key;
            if (RegOpenKeyExA(Parent, path.c_str(), 0, KEY_ALL_ACCESS, &key.Key) != ERROR_SUCCESS)
                return false;
            // Index 0 is right each time: the subkey found there before has been deleted by the
            // time its parent is visited again.
            rc = RegEnumKeyName(key.Key, 0, name);
        }
        if (rc == ERROR_SUCCESS) {
            // The list holds one path per level, so its size is the depth reached. Stopping here
            // or at any other failure leaves the subkeys deleted so far deleted.
            if (pending.size() > RegistryMaxKeyDepth) return false;
            pending.push_back(path + "\\" + name);
        } else if (rc == ERROR_NO_MORE_ITEMS) {
            if (RegDeleteKeyA(Parent, path.c_str()) != ERROR_SUCCESS) return false;
            pending.pop_back();
        } else {
            return false;
        }
    }
    return true;
}
} // namespace

bool TRegistry::DeleteKey(const AnsiString& Key) {
    bool relative;
    JoinPath(Key, relative);
    AnsiString sub = WithoutRootMark(Key);
    // An empty name would mean the base key itself, which is not deleted through here.
    if (sub.empty()) return false;
    // One write of the store for the whole tree.
    RegBeginBatch();
    TScopeGuard end([] { RegEndBatch(); }); // when an error passes
    const bool deleted = DeleteTree(BaseKey(relative), sub);
    // From here the batch is ended by hand, since its result counts; without the dismissal the
    // guard would end it a second time.
    end.Dismiss();
    // RegEndBatch stands first so that it runs even when the deletion failed part way. Success
    // needs both the tree deleted and the batch ended without error.
    return RegEndBatch() == ERROR_SUCCESS && deleted;
}

bool TRegistry::KeyExists(const AnsiString& Key) {
    bool relative;
    JoinPath(Key, relative);
    AnsiString sub = WithoutRootMark(Key);
    HKEY key = 0;
    if (RegOpenKeyExA(BaseKey(relative), sub.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// False also when no key is open or the query fails.
bool TRegistry::HasSubKeys() {
    DWORD subKeys = 0;
    return FCurrentKey &&
           RegQueryInfoKeyA(FCurrentKey, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
           subKeys > 0;
}

namespace {
template <class F> std::vector<AnsiString> Names(HKEY Key, F&& EnumName) {
    std::vector<AnsiString> names;
    AnsiString name;
    // Any error ends the list, not just the end of the items, so a failure part way returns the
    // names gathered until then. Without an open key the list is empty.
    for (DWORD i = 0; Key && EnumName(Key, i, name) == ERROR_SUCCESS; ++i)
        names.push_back(name);
    return names;
}
} // namespace

std::vector<AnsiString> TRegistry::GetKeyNames() {
    return Names(FCurrentKey, RegEnumKeyName);
}

std::vector<AnsiString> TRegistry::GetValueNames() {
    return Names(FCurrentKey, RegEnumValueName);
}

bool TRegistry::ValueExists(const AnsiString& Name) {
    // A value with no data has size 0 and still exists; only -1 means it could not be queried.
    return GetDataSize(Name) >= 0;
}

bool TRegistry::DeleteValue(const AnsiString& Name) {
    return FCurrentKey && RegDeleteValueA(FCurrentKey, Name.c_str()) == ERROR_SUCCESS;
}

TRegDataType TRegistry::GetDataType(const AnsiString& Name) {
    DWORD type = REG_NONE;
    // A missing value, no open key and a type without a case below all answer rdUnknown, so this
    // does not tell them apart.
    if (!FCurrentKey ||
        RegQueryValueExA(FCurrentKey, Name.c_str(), nullptr, &type, nullptr, nullptr) != ERROR_SUCCESS)
        return TRegDataType::rdUnknown;
    switch (type) {
    case REG_SZ:
        return TRegDataType::rdString;
    case REG_EXPAND_SZ:
        return TRegDataType::rdExpandString;
    case REG_DWORD:
        return TRegDataType::rdInteger;
    case REG_BINARY:
        return TRegDataType::rdBinary;
    default:
        return TRegDataType::rdUnknown;
    }
}

int TRegistry::GetDataSize(const AnsiString& Name) {
    DWORD size = 0;
    if (!FCurrentKey ||
        RegQueryValueExA(FCurrentKey, Name.c_str(), nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS)
        return -1;
    return int(size);
}

// Reads a value in two queries, first type and size, then the data into a buffer of that size. A
// missing value or a closed key raises the same error as a wrong type. Callers that accept a
// single type pass it twice.
std::string TRegistry::GetData(const AnsiString& Name, DWORD Expected1, DWORD Expected2) {
    DWORD type = REG_NONE, size = 0;
    if (!FCurrentKey ||
        RegQueryValueExA(FCurrentKey, Name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        throw ERegistryException(Format("Invalid data type for '%s'", {Name}));
    if (type != Expected1 && type != Expected2)
        throw ERegistryException(Format("Invalid data type for '%s'", {Name}));
    std::string data(size, '\0');
    if (RegQueryValueExA(FCurrentKey, Name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                         &size) != ERROR_SUCCESS)
        throw ERegistryException(Format("Failed to get data for '%s'", {Name}));
    // The second query sets size anew, so the buffer is cut to what it reported.
    data.resize(size);
    return data;
}

int TRegistry::ReadInteger(const AnsiString& Name) {
    std::string data = GetData(Name, REG_DWORD, REG_DWORD);
    // Checked before the copy, which always takes four bytes and would read past shorter data.
    if (data.size() != 4) throw ERegistryException(Format("Invalid data type for '%s'", {Name}));
    int32_t v;
    std::memcpy(&v, data.data(), 4);
    return v;
}

bool TRegistry::ReadBool(const AnsiString& Name) {
    return ReadInteger(Name) != 0;
}

AnsiString TRegistry::ReadString(const AnsiString& Name) {
    // Both string types are accepted, and an expandable one comes back as stored, with its
    // variables not replaced.
    std::string data = GetData(Name, REG_SZ, REG_EXPAND_SZ);
    // The stored text counts its terminating NUL; drop it only when it is there.
    if (!data.empty() && data.back() == '\0') data.pop_back();
    return data;
}

std::string TRegistry::ReadBinaryData(const AnsiString& Name) {
    return GetData(Name, REG_BINARY, REG_BINARY);
}

void TRegistry::PutData(const AnsiString& Name, DWORD Type, const void* Buffer, DWORD Size) {
    // A closed key is reported with the same exception as a refused write, so no write is lost
    // silently.
    if (!FCurrentKey || RegSetValueExA(FCurrentKey, Name.c_str(), 0, Type, static_cast<const BYTE*>(Buffer),
                                       Size) != ERROR_SUCCESS)
        throw ERegistryException(RegistryStoreRefusalText(Format("значение «%s»"_cp, {Name})));
}

void TRegistry::WriteInteger(const AnsiString& Name, int Value) {
    int32_t v = Value;
    PutData(Name, REG_DWORD, &v, 4);
}

void TRegistry::WriteBool(const AnsiString& Name, bool Value) {
    WriteInteger(Name, Value ? 1 : 0);
}

void TRegistry::WriteString(const AnsiString& Name, const AnsiString& Value) {
    // The size counts the terminating NUL that ReadString drops again: "abc" is stored as 4 bytes,
    // an empty text as 1.
    PutData(Name, REG_SZ, Value.c_str(), DWORD(Value.size() + 1));
}

void TRegistry::WriteExpandString(const AnsiString& Name, const AnsiString& Value) {
    PutData(Name, REG_EXPAND_SZ, Value.c_str(), DWORD(Value.size() + 1));
}

void TRegistry::WriteBinaryData(const AnsiString& Name, const void* Buffer, int Size) {
    // A negative size writes an empty value; cast directly, -1 would become 4294967295 bytes.
    PutData(Name, REG_BINARY, Buffer, DWORD(Size < 0 ? 0 : Size));
}
