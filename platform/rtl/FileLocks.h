// Who holds a file: the process whose lock on it, or open descriptor of it,
// keeps others out, as the system's process tables tell.
#pragma once

#include "platform/rtl/SysUtils.h"

// A process holding a file.
struct TFileHolder {
    int Pid = 0;
    // Its program's name as the system keeps it (at most 15 bytes), shown
    // with "?" for what CP1251 lacks.
    AnsiString Name;
};

// The process holding a lock on File, else one (other than this one) that
// has it open; false when none can be seen, as for another user's process.
// A lock taken by a process that ended while a child kept the descriptor is
// found through the child.
bool FindFileLockHolder(const AnsiString& File, TFileHolder& Holder);

// The process other than this one holding a lock on File; false when there
// is none.
bool FindOtherLockHolder(const AnsiString& File, TFileHolder& Holder);
// The same for an exclusive lock alone, which keeps others out: a shared
// one is taken by every process that uses the file beside others.
bool FindOtherExclusiveLockHolder(const AnsiString& File, TFileHolder& Holder);
// The process holding an exclusive lock on File, this one too.
bool FindExclusiveLockHolder(const AnsiString& File, TFileHolder& Holder);

// A lock on a file of Folder that this process waits for, held by another
// process: that process, and the file's name in the folder; false when this
// process waits for no such lock, or its holder cannot be seen.
bool FindLockHolderAwaited(const AnsiString& Folder, TFileHolder& Holder, AnsiString& Name);
