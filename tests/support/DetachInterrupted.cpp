// A library that tests preload into the program: every detach from a
// database enters the engine with errno EINTR, as after a signal that
// interrupted a system call elsewhere; the engine's detach then never
// returns.
#include <dlfcn.h>
#include <ibase.h>

#include <cerrno>

extern "C" ISC_STATUS isc_detach_database(ISC_STATUS* Status, isc_db_handle* Handle) {
    using TDetach = ISC_STATUS (*)(ISC_STATUS*, isc_db_handle*);
    static const auto engine = reinterpret_cast<TDetach>(::dlsym(RTLD_NEXT, "isc_detach_database"));
    errno = EINTR;
    return engine(Status, Handle);
}
