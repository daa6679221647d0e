// The settings file's writes, counted as the store makes them.
#pragma once

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "platform/rtl/SysUtils.h"
#include "platform/win/WinReg.h"

// Counts the writes of the settings file from its making on: a write
// renames a temporary file over the store's, and with both ends of each
// rename watched no two events in a row are alike, and none merge.
class TSettingsWrites {
public:
    TSettingsWrites() : FWatch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        const AnsiString folder = ExtractFilePath(RegistryStoreFileName());
        EXPECT_GE(::inotify_add_watch(FWatch, folder.c_str(), IN_MOVED_FROM | IN_MOVED_TO), 0);
    }
    ~TSettingsWrites() { ::close(FWatch); }
    int Count() {
        alignas(inotify_event) char buf[4096];
        for (ssize_t n; (n = ::read(FWatch, buf, sizeof buf)) > 0;)
            for (char* p = buf; p < buf + n;
                 p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len)
                FWrites += (reinterpret_cast<inotify_event*>(p)->mask & IN_MOVED_TO) != 0;
        return FWrites;
    }

private:
    int FWatch;
    int FWrites = 0;
};
