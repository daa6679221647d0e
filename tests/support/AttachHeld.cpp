// A library that tests preload into the program: every attach to a database
// waits before it enters the engine, as on a machine too busy to run it,
// until the test lets it go. It tells the test with a byte on the descriptor
// ATTACH_TOLD_FD names, then waits for the end of the one ATTACH_HELD_FD
// names, which the test closes.
#include <dlfcn.h>
#include <ibase.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

int Descriptor(const char* Variable) {
    const char* value = std::getenv(Variable);
    return value && *value ? std::atoi(value) : -1;
}

} // namespace

extern "C" ISC_STATUS isc_attach_database(ISC_STATUS* Status, short NameLength, const ISC_SCHAR* Name,
                                          isc_db_handle* Handle, short DpbLength, const ISC_SCHAR* Dpb) {
    using TAttach =
        ISC_STATUS (*)(ISC_STATUS*, short, const ISC_SCHAR*, isc_db_handle*, short, const ISC_SCHAR*);
    static const auto engine = reinterpret_cast<TAttach>(::dlsym(RTLD_NEXT, "isc_attach_database"));
    if (const int told = Descriptor("ATTACH_TOLD_FD"); told >= 0)
        while (::write(told, "a", 1) < 0 && errno == EINTR) {
        }
    if (const int held = Descriptor("ATTACH_HELD_FD"); held >= 0) {
        char byte;
        for (;;) {
            const ssize_t n = ::read(held, &byte, 1);
            if (n == 0 || (n < 0 && errno != EINTR)) break;
        }
    }
    return engine(Status, NameLength, Name, Handle, DpbLength, Dpb);
}
