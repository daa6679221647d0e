// The registry functions over the process's copy of the store: key
// handles, reading values and keys, and changes made through the store's
// change protocol.
#include "platform/win/WinReg.h"

#include <algorithm>
#include <cstring>

#include "platform/rtl/FileNames.h"
#include "platform/win/RegistryStore_p.h"

// A handle stands for a root and a path of key names, not a place in the tree, so it stays usable
// when the store is read again. The registry functions take the store's lock, refresh the tree and
// look the key up by that path. Reads then run inside WithKey; value writes and deletions check
// the refreshed tree first and repeat the lookup inside Changing, since the tree may be replaced
// once the change begins. The TRegistryStore methods here take no lock themselves, so their caller
// must hold it.
bool TRegistryStore::Resolve(HKEY Key, HKEY& Root, std::vector<AnsiString>& Path) const {
    // The predefined roots, 0x80000000 to 0x80000006, resolve to an empty path and never need an
    // entry in Handles.
    if (Key >= HKEY_CLASSES_ROOT && Key <= HKEY_DYN_DATA) {
        Root = Key;
        Path.clear();
        return true;
    }
    auto it = Handles.find(Key);
    if (it == Handles.end()) return false;
    Root = it->second.Root;
    Path = it->second.Path;
    return true;
}

// Appends the parts of SubKey to the path of Key without checking that such a key exists. A null
// or empty SubKey leaves the path of Key itself, and empty parts are dropped, so "\A\\B\" adds
// just A and B.
bool TRegistryStore::ResolveBelow(HKEY Key, const char* SubKey, HKEY& Root,
                                  std::vector<AnsiString>& Path) const {
    if (!Resolve(Key, Root, Path)) return false;
    const AnsiString sub = SubKey ? SubKey : "";
    for (std::size_t start = 0; start <= sub.size();) {
        // The last part has no backslash after it, so the end is clamped to the text's size. For
        // "A\B" the parts are 0 to 1 and 2 to 3; start then becomes 4, past the size of 3, and the
        // loop ends.
        std::size_t end = std::min(sub.find('\\', start), sub.size());
        if (end > start) Path.push_back(sub.substr(start, end - start));
        start = end + 1;
    }
    return true;
}

// An empty path gives the root's own key; the first missing name gives null. The pointer must not
// be kept across a change or a refresh, which may replace the tree.
TRegStoreKey* TRegistryStore::Find(HKEY Root, const std::vector<AnsiString>& Path) {
    TRegStoreKey* k = &Tree.Roots[Root];
    for (const AnsiString& p : Path) {
        k = k->FindSubKey(p);
        if (!k) return nullptr;
    }
    return k;
}

// Tells an unknown handle from one whose key is gone. A handle outlives its key, and works again
// if a key of the same path is made later.
TRegStoreKey* TRegistryStore::KeyOf(HKEY Key, LONG& Rc) {
    HKEY root;
    std::vector<AnsiString> path;
    if (!Resolve(Key, root, path)) {
        Rc = ERROR_INVALID_HANDLE;
        return nullptr;
    }
    TRegStoreKey* k = Find(root, path);
    Rc = k ? ERROR_SUCCESS : ERROR_KEY_DELETED;
    return k;
}

// Every open gets a handle of its own, even for the same key, so each has to be closed separately.
HKEY TRegistryStore::NewHandle(HKEY Root, std::vector<AnsiString> Path) {
    HKEY h = FNextHandle++;
    Handles[h] = THandle{Root, std::move(Path)};
    return h;
}

namespace {

bool IsRoot(HKEY Key) {
    return Key >= HKEY_CLASSES_ROOT && Key <= HKEY_DYN_DATA;
}

// Runs Action on the key a handle stands for, under the store's lock and on
// the file's latest state; an unknown or deleted key gives its error.
template <class F> LONG WithKey(HKEY Key, F&& Action) {
    TRegistryStore& s = RegistryStore();
    std::lock_guard guard(s.Lock);
    s.Refresh();
    LONG rc;
    TRegStoreKey* k = s.KeyOf(Key, rc);
    return k ? Action(*k) : rc;
}

// Runs Change on the latest store under the file's lock and writes the
// store when Change reports that it changed something (or leaves that to
// the end of the batch). Change looks its keys up itself: the tree may have
// been read again.
template <class F> LONG Changing(TRegistryStore& S, F&& Change) {
    LONG rc = S.BeginChange();
    if (rc != ERROR_SUCCESS) return rc;
    // Once BeginChange has succeeded, EndChange must run even when Change fails. The error of
    // Change then takes precedence over that of EndChange.
    rc = Change();
    LONG end = S.EndChange();
    return rc != ERROR_SUCCESS ? rc : end;
}

// The store file is text read by lines, so a name containing a line break is refused before it
// gets there.
bool HasLineBreak(const char* Name) {
    return Name && (std::strchr(Name, '\n') || std::strchr(Name, '\r'));
}

LONG CopyOut(const std::string& Data, BYTE* Buffer, DWORD* Size) {
    if (!Size) return Buffer ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    DWORD needed = DWORD(Data.size());
    // Nothing is copied in part: for 10 bytes of data and a buffer of 4, the caller gets
    // ERROR_MORE_DATA and a size of 10. A null buffer skips this test and just receives the size.
    if (Buffer && *Size < needed) {
        *Size = needed;
        return ERROR_MORE_DATA;
    }
    if (Buffer && needed) std::memcpy(Buffer, Data.data(), needed);
    *Size = needed;
    return ERROR_SUCCESS;
}

// On entry *Size counts room for the closing zero, on return it does not. A name of 4 characters
// needs a size of at least 5 and reports 4, also when the buffer was too small, so the caller adds
// one before trying again.
LONG CopyName(const AnsiString& Name, char* Buffer, DWORD* Size) {
    if (!Buffer || !Size) return ERROR_INVALID_PARAMETER;
    if (*Size < Name.size() + 1) {
        *Size = DWORD(Name.size());
        return ERROR_MORE_DATA;
    }
    std::memcpy(Buffer, Name.c_str(), Name.size() + 1);
    *Size = DWORD(Name.size());
    return ERROR_SUCCESS;
}

} // namespace

LONG RegOpenKeyExA(HKEY Key, const char* SubKey, DWORD, REGSAM, HKEY* Result) {
    if (!Result) return ERROR_INVALID_PARAMETER;
    *Result = 0;
    TRegistryStore& s = RegistryStore();
    std::lock_guard guard(s.Lock);
    s.Refresh();
    HKEY root;
    std::vector<AnsiString> path;
    // Only the joined path is looked up, so opening below a deleted key gives
    // ERROR_FILE_NOT_FOUND, not ERROR_KEY_DELETED.
    if (!s.ResolveBelow(Key, SubKey, root, path)) return ERROR_INVALID_HANDLE;
    if (!s.Find(root, path)) return ERROR_FILE_NOT_FOUND;
    *Result = s.NewHandle(root, std::move(path));
    return ERROR_SUCCESS;
}

LONG RegCreateKeyExA(HKEY Key, const char* SubKey, DWORD, const char*, DWORD, REGSAM, void*, HKEY* Result,
                     DWORD* Disposition) {
    if (!Result || HasLineBreak(SubKey)) return ERROR_INVALID_PARAMETER;
    *Result = 0;
    TRegistryStore& s = RegistryStore();
    std::lock_guard guard(s.Lock);
    s.Refresh();
    LONG rc;
    // The key the handle stands for must still exist; otherwise the loop below would quietly make
    // it again along with the new one.
    if (!s.KeyOf(Key, rc)) return rc;
    HKEY root;
    std::vector<AnsiString> path;
    s.ResolveBelow(Key, SubKey, root, path);
    // The depth counts from the root, including the path of Key, and is checked before anything is
    // added.
    if (path.size() > RegistryMaxKeyDepth) return ERROR_INVALID_PARAMETER;
    bool existed = s.Find(root, path) != nullptr;
    // Outside a change a new key is handed to AddUnsavedKey and the change protocol is not
    // entered; inside one it is added to the tree as part of that change.
    if (!existed && !s.InChange()) {
        s.AddUnsavedKey(root, path);
    } else if (!existed) {
        rc = Changing(s, [&] {
            LONG parent;
            if (!s.KeyOf(Key, parent)) return parent; // gone meanwhile
            existed = s.Find(root, path) != nullptr;
            if (existed) return ERROR_SUCCESS; // made meanwhile
            TRegStoreKey* k = &s.Tree.Roots[root];
            // Makes every missing level on the way: for A\B\C with only A present, both B and C
            // are added.
            for (const AnsiString& p : path)
                k = &k->FindOrAddSubKey(p);
            s.Changed();
            return ERROR_SUCCESS;
        });
        if (rc != ERROR_SUCCESS) return rc;
    }
    // The lookup inside the change may have updated existed, so a key made meanwhile by another
    // process is reported as opened, not created.
    if (Disposition) *Disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    *Result = s.NewHandle(root, std::move(path));
    return ERROR_SUCCESS;
}

LONG RegCreateKeyA(HKEY Key, const char* SubKey, HKEY* Result) {
    return RegCreateKeyExA(Key, SubKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, Result,
                           nullptr);
}

LONG RegCloseKey(HKEY Key) {
    if (IsRoot(Key)) return ERROR_SUCCESS;
    TRegistryStore& s = RegistryStore();
    std::lock_guard guard(s.Lock);
    // Closing forgets the handle and leaves the key alone; closing the same handle twice gives
    // ERROR_INVALID_HANDLE.
    return s.Handles.erase(Key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegQueryValueExA(HKEY Key, const char* ValueName, DWORD*, DWORD* Type, BYTE* Data, DWORD* DataSize) {
    return WithKey(Key, [&](TRegStoreKey& k) -> LONG {
        TRegStoreValue* v = k.FindValue(ValueName ? ValueName : "");
        if (!v) return ERROR_FILE_NOT_FOUND;
        // The type is set before the data is copied, so the caller has it even when the buffer
        // turns out too small.
        if (Type) *Type = v->Type;
        return CopyOut(v->Data, Data, DataSize);
    });
}

LONG RegSetValueExA(HKEY Key, const char* ValueName, DWORD, DWORD Type, const BYTE* Data, DWORD DataSize) {
    // Null data is accepted only with a size of 0, which stores an empty value.
    if (HasLineBreak(ValueName) || (!Data && DataSize)) return ERROR_INVALID_PARAMETER;
    TRegistryStore& s = RegistryStore();
    std::lock_guard guard(s.Lock);
    s.Refresh();
    LONG rc;
    // A bad handle is turned away here, before the change begins and takes the file's lock.
    if (!s.KeyOf(Key, rc)) return rc;
    return Changing(s, [&] {
        LONG found;
        TRegStoreKey* k = s.KeyOf(Key, found);
        if (!k) return found;
        const AnsiString name = ValueName ? ValueName : "";
        // An existing value keeps its position and the spelling of its name; a new one goes to the
        // end, which keeps enumeration in the order of making.
        TRegStoreValue* v = k->FindValue(name);
        if (!v) {
            k->Values.push_back(TRegStoreValue{name, REG_NONE, {}});
            v = &k->Values.back();
        }
        v->Type = Type;
        v->Data.assign(reinterpret_cast<const char*>(Data), DataSize);
        s.Changed();
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteValueA(HKEY Key, const char* ValueName) {
    const AnsiString name = ValueName ? ValueName : "";
    TRegistryStore& s = RegistryStore();
    std::lock_guard guard(s.Lock);
    s.Refresh();
    LONG rc;
    TRegStoreKey* k = s.KeyOf(Key, rc);
    if (!k) return rc;
    // Deleting a value that does not exist ends here, without starting a change. The test is
    // repeated inside the change because another process may have deleted it in between.
    if (!k->FindValue(name)) return ERROR_FILE_NOT_FOUND;
    return Changing(s, [&] {
        LONG found;
        TRegStoreKey* key = s.KeyOf(Key, found);
        if (!key) return found;
        if (!key->FindValue(name)) return ERROR_FILE_NOT_FOUND;
        std::erase_if(key->Values, [&](const TRegStoreValue& v) { return SameText(v.Name, name); });
        s.Changed();
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteKeyA(HKEY Key, const char* SubKey) {
    TRegistryStore& s = RegistryStore();
    std::lock_guard guard(s.Lock);
    s.Refresh();
    HKEY root;
    std::vector<AnsiString> path;
    // With a null or empty SubKey the path is that of Key, so the key behind the handle is itself
    // the one deleted.
    if (!s.ResolveBelow(Key, SubKey, root, path)) return ERROR_INVALID_HANDLE;
    if (path.empty()) return ERROR_ACCESS_DENIED; // a root is never deleted
    // Checked on the latest store, under the file's lock.
    auto check = [&]() -> LONG {
        TRegStoreKey* k = s.Find(root, path);
        if (!k) return ERROR_FILE_NOT_FOUND;
        // Sub-keys prevent the deletion, values do not: they go with the key.
        return k->SubKeys.empty() ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
    };
    if (LONG rc = check(); rc != ERROR_SUCCESS) return rc;
    return Changing(s, [&] {
        if (LONG rc = check(); rc != ERROR_SUCCESS) return rc;
        std::vector<AnsiString> parentPath(path.begin(), path.end() - 1);
        // The parent needs no null test: check has just found the full path in this same tree, and
        // the path has at least one name. For A\B, B is removed from A.
        s.Find(root, parentPath)->RemoveSubKey(path.back());
        s.Changed();
        return ERROR_SUCCESS;
    });
}

LONG RegEnumKeyExA(HKEY Key, DWORD Index, char* Name, DWORD* NameSize, DWORD*, char*, DWORD*, void*) {
    return WithKey(Key, [&](TRegStoreKey& k) -> LONG {
        // Index refers to the list as it is at this call. Deleting sub-key 0 moves the next one to
        // 0, so a loop that deletes while counting up would skip keys.
        if (Index >= k.SubKeys.size()) return ERROR_NO_MORE_ITEMS;
        return CopyName(k.SubKeys[Index].Name, Name, NameSize);
    });
}

LONG RegEnumValueA(HKEY Key, DWORD Index, char* ValueName, DWORD* ValueNameSize, DWORD*, DWORD* Type,
                   BYTE* Data, DWORD* DataSize) {
    return WithKey(Key, [&](TRegStoreKey& k) -> LONG {
        if (Index >= k.Values.size()) return ERROR_NO_MORE_ITEMS;
        const TRegStoreValue& v = k.Values[Index];
        // The name goes first: if it does not fit, neither type nor data is set. If only the data
        // does not fit, name and type are already filled in.
        LONG rc = CopyName(v.Name, ValueName, ValueNameSize);
        if (rc != ERROR_SUCCESS) return rc;
        if (Type) *Type = v.Type;
        return CopyOut(v.Data, Data, DataSize);
    });
}

LONG RegEnumKeyName(HKEY Key, DWORD Index, AnsiString& Name) {
    return WithKey(Key, [&](TRegStoreKey& k) -> LONG {
        if (Index >= k.SubKeys.size()) return ERROR_NO_MORE_ITEMS;
        Name = k.SubKeys[Index].Name;
        return ERROR_SUCCESS;
    });
}

LONG RegEnumValueName(HKEY Key, DWORD Index, AnsiString& Name) {
    return WithKey(Key, [&](TRegStoreKey& k) -> LONG {
        if (Index >= k.Values.size()) return ERROR_NO_MORE_ITEMS;
        Name = k.Values[Index].Name;
        return ERROR_SUCCESS;
    });
}

LONG RegQueryInfoKeyA(HKEY Key, char*, DWORD*, DWORD*, DWORD* SubKeys, DWORD* MaxSubKeyLen, DWORD*,
                      DWORD* Values, DWORD* MaxValueNameLen, DWORD* MaxValueLen, DWORD*, void*) {
    return WithKey(Key, [&](TRegStoreKey& k) -> LONG {
        // The maxima stay 0 for a key without entries. Name lengths leave out the closing zero, so
        // a buffer for the enumerations needs one more.
        DWORD maxSub = 0, maxName = 0, maxData = 0;
        for (const TRegStoreKey& sub : k.SubKeys)
            maxSub = std::max(maxSub, DWORD(sub.Name.size()));
        for (const TRegStoreValue& v : k.Values) {
            maxName = std::max(maxName, DWORD(v.Name.size()));
            maxData = std::max(maxData, DWORD(v.Data.size()));
        }
        if (SubKeys) *SubKeys = DWORD(k.SubKeys.size());
        if (MaxSubKeyLen) *MaxSubKeyLen = maxSub;
        if (Values) *Values = DWORD(k.Values.size());
        if (MaxValueNameLen) *MaxValueNameLen = maxName;
        if (MaxValueLen) *MaxValueLen = maxData;
        return ERROR_SUCCESS;
    });
}

AnsiString RegistryStoreFileName() {
    TRegistryStore& s = RegistryStore();
    std::lock_guard guard(s.Lock);
    return ShownFileName(s.FileName());
}

void SetRegistryStoreFileOverride(const AnsiString& FileName) {
    TRegistryStore& s = RegistryStore();
    std::lock_guard guard(s.Lock);
    s.Override = FileName;
}

AnsiString TakeRegistryStoreProblem() {
    TRegistryStore& s = RegistryStore();
    std::lock_guard guard(s.Lock);
    // Copied and cleared under one lock, so a problem is handed to one caller only.
    AnsiString p = s.Problem;
    s.Problem.clear();
    return p;
}

AnsiString RegistryStoreRefusalText(const AnsiString& What) {
    // This takes the store's lock itself and uses the problem up; a later TakeRegistryStoreProblem
    // gives empty text unless something new has gone wrong.
    AnsiString why = TakeRegistryStoreProblem();
    if (why.empty()) why = "файл настроек недоступен"_cp;
    return "Не удалось сохранить "_cp + What + ": "_cp + why + ".";
}
