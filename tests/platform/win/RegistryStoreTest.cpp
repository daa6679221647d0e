// The registry store file: value kinds, names, enumeration, what the reader
// accepts, batches, and a damaged file at start-up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <unistd.h>

#include "platform/win/Registry.h"
#include "platform/win/RegistryFile.h"
#include "platform/win/WinReg.h"
#include "support/TestSupport.h"

namespace {

// Binary mode keeps CR, LF and NUL bytes as they are on disk. A file that does not exist gives an
// empty string, so a test may take a "before" text while the store has written nothing yet.
std::string ReadAll(const std::string& File) {
    std::ifstream in(File, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Makes the parent folders first, so a test can plant a file before the store has made its own
// folder. Whatever the file held is replaced. The stream is a temporary and closes at the end of
// the statement, so the text can be read back on the next line.
void WriteAll(const std::string& File, const std::string& Text) {
    std::filesystem::create_directories(std::filesystem::path(File).parent_path());
    std::ofstream(File, std::ios::binary) << Text;
}

// Points the store at a file below the test's own temporary folder. The override and the pending
// problem text live outside the fixture, so SetUp and TearDown must reset them, or one test would
// see what another left. The tests go through the C-style calls, through TRegistry, or plant and
// read the file itself with WriteAll and ReadAll. Reload separates what was saved from what is
// merely in memory.
class RegistryStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        File = Folder.Path() + "tarvik/registry.reg";
        SetRegistryStoreFileOverride(File);
        // The result is dropped on purpose: taking the text clears it, so a problem left by
        // earlier work cannot answer a check made here.
        TakeRegistryStoreProblem();
    }
    // The override outlives the fixture object; left in place it would still name a file in the
    // folder of a finished test.
    void TearDown() override { SetRegistryStoreFileOverride(""); }
    // Makes the store read its file again, as a new process would.
    void Reload() {
        // Changing the name alone is not relied on to drop the tree in memory. The open below
        // makes the store turn to the other file, which does not exist, and the first access after
        // the name is set back then has to read File. The key "x" is not expected to be found, so
        // the result and the handle are ignored.
        SetRegistryStoreFileOverride(Folder.Path() + "elsewhere.reg");
        HKEY k;
        RegOpenKeyExA(HKEY_CURRENT_USER, "x", 0, KEY_READ, &k);
        SetRegistryStoreFileOverride(File);
    }
    // Opens the key if it is already there, and makes missing levels of the path on the way. A
    // failure is reported but does not stop the test, and k then stays 0. The caller closes the
    // handle.
    HKEY Create(const char* Path, HKEY Root = HKEY_CURRENT_USER) {
        HKEY k = 0;
        EXPECT_EQ(RegCreateKeyA(Root, Path, &k), ERROR_SUCCESS);
        return k;
    }
    // Asks twice: first with no buffer, to learn the type and size, then with a buffer of that
    // size. The bytes come back just as stored, including a string's closing NUL, so a stored "x"
    // compares equal to two bytes. Any failure of the first call reads as "<missing>", whatever
    // its cause.
    std::string Query(HKEY Key, const char* Name, DWORD& Type) {
        DWORD size = 0;
        if (RegQueryValueExA(Key, Name, nullptr, &Type, nullptr, &size) != ERROR_SUCCESS) return "<missing>";
        std::string data(size, '\0');
        EXPECT_EQ(RegQueryValueExA(Key, Name, nullptr, &Type, reinterpret_cast<BYTE*>(data.data()), &size),
                  ERROR_SUCCESS);
        return data;
    }
    TTempFolder Folder;
    std::string File;
};

// Takes each value through memory, file and memory again, then looks at the text of the file
// itself. The second half matters because a writer and a reader with the same mistake would still
// agree with each other.
TEST_F(RegistryStoreTest, EveryValueKindSurvivesTheFile) {
    struct Case {
        const char* Name;
        DWORD Type;
        std::string Data;
    };
    // The length is given because the data starts with a NUL, where a string made from the bare
    // literal would end.
    const std::string binary("\x00\x01\xFF\x7F\x80", 5);
    // Strings carry their closing NUL as part of the data, except "NoNul", which must come back
    // without one. "TwoLines" holds a line break that must not break up the line-based file,
    // "Empty" has no data at all, and the value with an empty name is the key's default value.
    const Case cases[] = {
        {"Text", REG_SZ, "Ivanov \"quoted\" back\\slash" + std::string(1, '\0')},
        {"Russian", REG_SZ, "Иванов"_cp + std::string(1, '\0')},
        {"NoNul", REG_SZ, "abc"},
        {"TwoLines", REG_SZ, std::string("a\r\nb\0", 5)},
        {"Expand", REG_EXPAND_SZ, std::string("%HOME%\\x\0", 9)},
        {"Binary", REG_BINARY, binary},
        {"Empty", REG_BINARY, ""},
        {"Dword", REG_DWORD, std::string("\x18\x00\x00\xFF", 4)},
        {"Qword", REG_QWORD, std::string("\x05\x00\x00\x00\x01\x00\x00\x00", 8)},
        {"", REG_SZ, std::string("default\0", 8)},
        {"AllBytes", REG_SZ,
         [] {
             // The counter is an int because a char could not reach 256 and the loop would not
             // end. CR and LF are left out here, as "TwoLines" has them, and the one NUL is added
             // at the end as the terminator.
             std::string all;
             for (int b = 1; b < 256; ++b)
                 if (b != '\r' && b != '\n') all += char(b);
             return all + std::string(1, '\0');
         }()},
    };
    HKEY key = Create("Software\\Tarvik\\Luvora");
    for (const Case& c : cases)
        ASSERT_EQ(RegSetValueExA(key, c.Name, 0, c.Type, reinterpret_cast<const BYTE*>(c.Data.data()),
                                 DWORD(c.Data.size())),
                  ERROR_SUCCESS)
            << c.Name;
    RegCloseKey(key);
    Reload();
    // Opened in another letter case than it was made with, so the lookup after a reload is shown
    // to ignore case too.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\TARVIK\\luvora", 0, KEY_READ, &key), ERROR_SUCCESS);
    for (const Case& c : cases) {
        DWORD type = 0;
        EXPECT_EQ(Query(key, c.Name, type), c.Data) << c.Name;
        EXPECT_EQ(type, c.Type) << c.Name;
    }
    RegCloseKey(key);

    std::string text = ReadAll(File);
    // rfind with position 0 can match only at the start, so this is a prefix check: nothing may
    // come before the header line.
    EXPECT_EQ(text.rfind("Windows Registry Editor Version 5.00\n", 0), 0u);
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Tarvik\\Luvora]\n"), std::string::npos);
    // The value was set from a _cp literal but is looked for as a plain one: the file holds text
    // in the encoding of this source, not in the one the calls use.
    EXPECT_NE(text.find("\"Russian\"=\"Иванов\"\n"), std::string::npos);
    // The four bytes 18 00 00 FF are a little-endian number, so the file shows them from the
    // highest byte down: ff000018.
    EXPECT_NE(text.find("\"Dword\"=dword:ff000018\n"), std::string::npos);
    EXPECT_NE(text.find("\"Text\"=\"Ivanov \\\"quoted\\\" back\\\\slash\"\n"), std::string::npos);
    EXPECT_NE(text.find("@=\"default\"\n"), std::string::npos);
}

// Writes one value under two spellings and reads it under a third. The second write must replace
// the data yet leave the name alone, so the count is 1, the data is 2 and the name is still
// "Value".
TEST_F(RegistryStoreTest, NamesAreCaseInsensitiveAndKeepTheirFirstSpelling) {
    HKEY key = Create("Software\\Tarvik");
    DWORD one = 1, two = 2;
    RegSetValueExA(key, "Value", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4);
    RegSetValueExA(key, "VALUE", 0, REG_DWORD, reinterpret_cast<BYTE*>(&two), 4);
    HKEY again = Create("SOFTWARE\\tarvik");
    DWORD type;
    EXPECT_EQ(Query(again, "value", type), std::string("\x02\0\0\0", 4));
    DWORD values = 0;
    RegQueryInfoKeyA(again, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                     nullptr, nullptr);
    EXPECT_EQ(values, 1u);
    char name[32];
    DWORD size = sizeof name;
    ASSERT_EQ(RegEnumValueA(again, 0, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_STREQ(name, "Value");
    RegCloseKey(key);
    RegCloseKey(again);
}

// Walks through listing, short buffers and deletion on one key. The order of the steps matters,
// because later indexes and results depend on the sub-keys made or removed before.
TEST_F(RegistryStoreTest, EnumerationDeletionAndBufferSizes) {
    HKEY base = Create("Software\\T");
    // "a\\deep" makes two levels in one call. The names are made out of order and in mixed case,
    // so the listing below has an order to prove.
    for (const char* sub : {"b", "C", "a\\deep"})
        RegCloseKey(Create(sub, base));
    std::vector<std::string> names;
    // The end of the list is known only from ERROR_NO_MORE_ITEMS; any other result but success
    // stops the test, so the loop cannot run on. size goes in as the room in the buffer and comes
    // back as the length without the NUL, hence the string built from both.
    for (DWORD i = 0;; ++i) {
        char name[16];
        DWORD size = sizeof name;
        LONG rc = RegEnumKeyExA(base, i, name, &size, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        ASSERT_EQ(rc, ERROR_SUCCESS);
        names.emplace_back(name, size);
    }
    // Order by name without regard to case. By plain byte values "C" would come before "a" and
    // "b".
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "C"}));
    char tiny[2];
    DWORD tinySize = sizeof tiny;
    // "longname" sorts after "a", "b" and "C", which puts it at index 3. Its 8 characters and the
    // NUL do not fit in 2 bytes.
    RegCloseKey(Create("longname", base));
    EXPECT_EQ(RegEnumKeyExA(base, 3, tiny, &tinySize, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

    const char data[] = "0123456789";
    RegSetValueExA(base, "v", 0, REG_BINARY, reinterpret_cast<const BYTE*>(data), 10);
    BYTE small[4] = {9, 9, 9, 9};
    DWORD size = sizeof small;
    EXPECT_EQ(RegQueryValueExA(base, "v", nullptr, nullptr, small, &size), ERROR_MORE_DATA);
    // The size comes back as the room needed, 10, not the 4 passed in, so a caller can allocate
    // and ask again.
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(small[0], 9); // nothing copied into a buffer that is too small

    EXPECT_EQ(RegDeleteKeyA(base, "a"), ERROR_ACCESS_DENIED); // it still has a sub-key
    EXPECT_EQ(RegDeleteKeyA(base, "a\\deep"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(base, "A"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(base, "a"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValueA(base, "V"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueA(base, "v"), ERROR_FILE_NOT_FOUND);
    HKEY gone;
    // This handle is opened so that the key can be deleted under it through base. The handle
    // itself stays open and must still be closed, but a write through it reports ERROR_KEY_DELETED
    // instead of bringing the key back.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\T\\b", 0, KEY_READ, &gone), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(base, "b"), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(gone, "x", 0, REG_BINARY, nullptr, 0), ERROR_KEY_DELETED);
    RegCloseKey(gone);
    RegCloseKey(base);
    // A closed handle is no longer known, so closing it a second time is an error and not a silent
    // success.
    EXPECT_EQ(RegCloseKey(base), ERROR_INVALID_HANDLE);
}

// Reading and writing treat a damaged file differently: a read acts as if the store were empty and
// leaves the file alone, while the first write moves the old content to a copy before the new
// store takes its name.
TEST_F(RegistryStoreTest, DamagedFileGivesDefaultsAndIsKeptAside) {
    const std::string garbage = "this is no registry file\n\x01\x02";
    WriteAll(File, garbage);
    HKEY key;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(ReadAll(File), garbage); // reading never touches the file
    key = Create("Software\\Tarvik");
    DWORD v = 7;
    EXPECT_EQ(RegSetValueExA(key, "v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_SUCCESS);
    RegCloseKey(key);
    // Counts the copies as well as comparing their content: one damaged file must give one copy,
    // even though both a key and a value were made since.
    int aside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Folder.Path() + "tarvik")) {
        std::string name = entry.path().filename().string();
        if (name.rfind("registry.reg.damaged-", 0) == 0) {
            ++aside;
            EXPECT_EQ(ReadAll(entry.path().string()), garbage);
        }
    }
    EXPECT_EQ(aside, 1);
    EXPECT_NE(TakeRegistryStoreProblem().find("сохранён как"_cp), std::string::npos);
    Reload();
    DWORD type;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Tarvik", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(Query(key, "v", type), std::string("\x07\0\0\0", 4));
    RegCloseKey(key);
}

// Every text here has one fault, and one fault is enough to reject the file as a whole.
TEST_F(RegistryStoreTest, BrokenLinesMakeTheFileDamaged) {
    // The hex case has a "g", which is no hex digit; the nine digits after dword: are more than 32
    // bits hold; in the fifth text the name runs to the next quote and becomes "v=", with an "x"
    // where the equals sign should be. The last text lacks the header line.
    const char* bad[] = {
        "Windows Registry Editor Version 5.00\n\n[HKEY_NOWHERE\\a]\n",
        "Windows Registry Editor Version 5.00\n\"v\"=dword:1\n", // value before any key
        "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\a]\n\"v\"=hex:0g\n",
        "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\a]\n\"v\"=dword:123456789\n",
        "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\a]\n\"v=\"x\"\n",
        "[HKEY_CURRENT_USER\\a]\n",
    };
    for (const char* text : bad) {
        WriteAll(File, text);
        Reload();
        HKEY key;
        // Several texts have a sound line for the key "a" before the fault. It must still be
        // missing, as nothing read from a damaged file is kept.
        EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "a", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND) << text;
        EXPECT_FALSE(TakeRegistryStoreProblem().empty()) << text;
    }
}

// Covers the form an exported file may have: a byte order mark, CRLF line ends, a comment, and a
// hex value that a backslash carries on to an indented line.
TEST_F(RegistryStoreTest, ReadsAnExportWithContinuedLines) {
    WriteAll(File, "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n"
                   "; a comment\r\n"
                   "[HKEY_CURRENT_USER\\Software\\A]\r\n"
                   "\"Q\"=hex(b):05,00,00,00,\\\r\n"
                   "  01,00,00,00\r\n"
                   "\"S\"=\"x\"\r\n");
    Reload();
    HKEY key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\A", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD type;
    // hex(b) names type 11, REG_QWORD. The four bytes before the backslash and the four after it
    // must join into one value of 8 bytes.
    EXPECT_EQ(Query(key, "Q", type), std::string("\x05\0\0\0\x01\0\0\0", 8));
    EXPECT_EQ(type, REG_QWORD);
    // The closing NUL is not in the file's text; the reader adds it, so "x" gives two bytes.
    // Finding "S" also shows that the continued value ended where it should.
    EXPECT_EQ(Query(key, "S", type), std::string("x\0", 2));
    RegCloseKey(key);
}

// A failed write must leave file and memory agreeing on the old state, whether the value was there
// before or is new.
TEST_F(RegistryStoreTest, FailedWriteKeepsThePreviousStore) {
    HKEY key = Create("Software\\Tarvik");
    DWORD one = 1, two = 2;
    // This first write must succeed: it makes the folder, without which create_directory below
    // would fail, as that call makes one level only.
    RegSetValueExA(key, "v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4);
    const std::string before = ReadAll(File);
    // A folder where the temporary file should go: the write cannot happen.
    std::filesystem::create_directory(File + ".tmp-" + std::to_string(::getpid()));
    // The temporary name ends in the process id, so the folder put there stands in the way of this
    // process's own writes.
    EXPECT_EQ(RegSetValueExA(key, "v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&two), 4), ERROR_WRITE_FAULT);
    EXPECT_NE(TakeRegistryStoreProblem().find("не удалось записать файл настроек"_cp), std::string::npos);
    DWORD type;
    EXPECT_EQ(Query(key, "v", type), std::string("\x01\0\0\0", 4)); // memory keeps the old value too
    // A new key has nothing to keep until its first value, which fails alike.
    HKEY fresh = Create("Software\\New");
    EXPECT_EQ(RegSetValueExA(fresh, "v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&two), 4), ERROR_WRITE_FAULT);
    EXPECT_EQ(Query(fresh, "v", type), "<missing>");
    EXPECT_EQ(ReadAll(File), before);
    RegCloseKey(fresh);
    RegCloseKey(key);

    // No folder can be made below a plain file.
    WriteAll(Folder.Path() + "blocker", "x");
    // From here on the store is another file, so the earlier handles are closed first. Making the
    // key still succeeds because that alone writes nothing; the fault shows with the first value.
    SetRegistryStoreFileOverride(Folder.Path() + "blocker/registry.reg");
    fresh = Create("Software\\New");
    EXPECT_EQ(RegSetValueExA(fresh, "v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_WRITE_FAULT);
    EXPECT_NE(TakeRegistryStoreProblem().find("не удалось создать папку настроек"_cp), std::string::npos);
}

// A change the store refuses reaches the caller of TRegistry in Russian,
// with what could not be saved and why.
TEST_F(RegistryStoreTest, ARefusedChangeIsToldInRussianWithItsCause) {
    // Break makes the store unable to save, Write then tries a change to the value "v", and Why is
    // the part of the message that tells the cause apart from the others.
    struct TCase {
        const char* Name;
        std::function<void()> Break;
        std::function<void(TRegistry&)> Write;
        AnsiString Why;
    } cases[] = {
        {"the file cannot be written",
         [&] { std::filesystem::create_directory(File + ".tmp-" + std::to_string(::getpid())); },
         [](TRegistry& Reg) { Reg.WriteInteger("v", 2); }, "не удалось записать файл настроек "_cp},
        {"the folder cannot be made",
         [&] {
             WriteAll(Folder.Path() + "blocker", "x");
             SetRegistryStoreFileOverride(Folder.Path() + "blocker/registry.reg");
         },
         [](TRegistry&) {
             // Reg was opened while the store was still at its first place. A new object makes its
             // key in the store the override now names.
             TRegistry other;
             ASSERT_TRUE(other.OpenKey("Software\\New", true));
             other.WriteString("v", "x");
         },
         "не удалось создать папку настроек "_cp},
        {"the store would grow past its limit", [] {},
         [](TRegistry& Reg) {
             // Each byte takes two hex digits and a comma, so a third of the limit in bytes fills
             // nearly all of it as text. The header, the key line and the value's name take it
             // past the limit.
             const std::string bytes(RegistryStoreMaxSize / 3, '\x5a');
             Reg.WriteBinaryData("v", bytes.data(), int(bytes.size()));
         },
         "стал бы больше 4 МБ; ничего не записано"_cp},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Undoes the Break of the round before: the name goes back to File and the blocking folder
        // is removed. Both must happen before the write of 1 below, which has to succeed so that a
        // later refusal comes from this round's cause.
        SetRegistryStoreFileOverride(File);
        std::filesystem::remove_all(File + ".tmp-" + std::to_string(::getpid()));
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("Software\\Tarvik", true));
        reg.WriteInteger("v", 1);
        c.Break();
        // Stays empty when nothing is thrown, and the prefix check below then fails, so a change
        // that was wrongly accepted is noticed.
        AnsiString message;
        try {
            c.Write(reg);
        } catch (const ERegistryException& e) {
            message = e.Message;
        }
        EXPECT_EQ(message.rfind("Не удалось сохранить значение «v»: "_cp, 0), 0u) << AnsiToUtf8(message);
        EXPECT_NE(message.find(c.Why), AnsiString::npos) << AnsiToUtf8(message);
        EXPECT_EQ(message.back(), '.');
    }
    std::filesystem::remove_all(File + ".tmp-" + std::to_string(::getpid()));
}

// The program's first start makes its key before it has anything to keep:
// the file is written with the first value, and a write of another process
// in between neither loses the key nor is lost.
TEST_F(RegistryStoreTest, AKeyMadeIsWrittenWithItsFirstValue) {
    HKEY key = Create("Software\\Tarvik\\Luvora");
    EXPECT_FALSE(std::filesystem::exists(File)) << "an empty key was written";
    HKEY same = 0;
    // The key exists for other handles of this process although no file does yet.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Tarvik\\Luvora", 0, KEY_READ, &same),
              ERROR_SUCCESS);
    RegCloseKey(same);
    // Stands in for another process that saved its own key after this one made a key but before it
    // wrote a value.
    WriteAll(File, "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Other]\r\n"
                   "\"w\"=dword:00000002\r\n");
    DWORD one = 1, type = 0;
    EXPECT_EQ(Query(key, "v", type), "<missing>") << "the key went with the file read again";
    // The write must start from the file as it is now and add to it. Saving just the tree known
    // when the key was made would drop "w".
    EXPECT_EQ(RegSetValueExA(key, "v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_SUCCESS);
    RegCloseKey(key);
    Reload();
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\Tarvik\\Luvora"));
    EXPECT_EQ(reg.ReadInteger("v"), 1);
    // The leading backslash starts from the root; without it the path would be looked up below the
    // key already open.
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Other"));
    EXPECT_EQ(reg.ReadInteger("w"), 2);
}

TEST_F(RegistryStoreTest, TheStoreLivesUnderXdgConfigHome) {
    // With no override the name comes from the environment, which is what is tested here.
    SetRegistryStoreFileOverride("");
    // Must be set before the name is asked for, and it points into the temporary folder, so the
    // write below does not touch the settings of whoever runs the tests.
    TEnvironmentValue config("XDG_CONFIG_HOME", Folder.Path() + "config");
    EXPECT_EQ(RegistryStoreFileName(), Folder.Path() + "config/tarvik/registry.reg");
    HKEY key = Create("Software\\Tarvik");
    DWORD one = 1;
    EXPECT_EQ(RegSetValueExA(key, "v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_TRUE(std::filesystem::exists(Folder.Path() + "config/tarvik/registry.reg"));
}

TEST_F(RegistryStoreTest, TRegistryReadsWritesAndTellsTypes) {
    {
        TRegistry reg;
        EXPECT_EQ(reg.RootKey(), HKEY_CURRENT_USER);
        // Without leave to create, a missing key is reported by false and not by an exception; the
        // same call with true then makes all three levels.
        EXPECT_FALSE(reg.OpenKey("Software\\Tarvik\\Luvora", false));
        ASSERT_TRUE(reg.OpenKey("Software\\Tarvik\\Luvora", true));
        EXPECT_EQ(reg.CurrentPath(), "Software\\Tarvik\\Luvora");
        // A negative number has to pass through an unsigned 32-bit value and back: -16777192 is
        // stored as 0xFF000018.
        reg.WriteInteger("FirstGridRowColor", -16777192);
        reg.WriteString("Name", "Луво"_cp);
        reg.WriteBool("Flag", true);
        const char bytes[3] = {1, 2, 3};
        reg.WriteBinaryData("Bin", bytes, 3);
        ASSERT_TRUE(reg.OpenKey("Sub", true)); // relative to the open key
        EXPECT_EQ(reg.CurrentPath(), "Software\\Tarvik\\Luvora\\Sub");
        reg.WriteInteger("x", 1);
    }
    // The object above has gone out of scope, so no key is held open while the store is read
    // again.
    Reload();
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\software\\tarvik\\luvora"));
    EXPECT_EQ(reg.ReadInteger("FirstGridRowColor"), -16777192);
    EXPECT_EQ(reg.ReadString("name"), "Луво"_cp);
    EXPECT_TRUE(reg.ReadBool("Flag"));
    EXPECT_EQ(reg.ReadBinaryData("Bin"), std::string("\x01\x02\x03", 3));
    EXPECT_EQ(reg.GetDataType("FirstGridRowColor"), TRegDataType::rdInteger);
    EXPECT_EQ(reg.GetDataType("Name"), TRegDataType::rdString);
    EXPECT_EQ(reg.GetDataType("Bin"), TRegDataType::rdBinary);
    // Asking for the type of a missing value gives rdUnknown, while reading it throws, as does
    // reading a value as the wrong type.
    EXPECT_EQ(reg.GetDataType("Missing"), TRegDataType::rdUnknown);
    EXPECT_TRUE(reg.ValueExists("NAME"));
    EXPECT_FALSE(reg.ValueExists("Missing"));
    EXPECT_THROW(reg.ReadInteger("Name"), ERegistryException);
    EXPECT_THROW(reg.ReadString("FirstGridRowColor"), ERegistryException);
    EXPECT_THROW(reg.ReadInteger("Missing"), ERegistryException);
    // Values are listed in the order they were first written, and that order survives the file.
    // Keys differ: they are kept in name order.
    EXPECT_EQ(reg.GetValueNames(), (std::vector<AnsiString>{"FirstGridRowColor", "Name", "Flag", "Bin"}));
    EXPECT_EQ(reg.GetKeyNames(), (std::vector<AnsiString>{"Sub"}));
    EXPECT_TRUE(reg.HasSubKeys());
    // With no key open, the paths below are taken from the root key.
    reg.CloseKey();
    EXPECT_TRUE(reg.KeyExists("Software\\Tarvik\\Luvora\\Sub"));
    // Deletes the key with everything below it, here two more levels, where RegDeleteKeyA refuses
    // a key that still has sub-keys. The parent "Software" stays.
    EXPECT_TRUE(reg.DeleteKey("Software\\Tarvik"));
    EXPECT_FALSE(reg.KeyExists("Software\\Tarvik"));
    EXPECT_TRUE(reg.KeyExists("Software"));
}

// Names of 2000 characters must be neither cut nor skipped, nor end a listing early: "z" is
// written after the long value to show that the listing goes on past it.
TEST_F(RegistryStoreTest, LongNamesAreListedAndDeleted) {
    const AnsiString longName(2000, 'n');
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Long", true));
    reg.WriteInteger("a", 1);
    reg.WriteInteger(longName, 2);
    reg.WriteInteger("z", 3);
    ASSERT_TRUE(reg.CreateKey(longName));
    // Nests a long name in a long name, so that deleting the tree has to list and open such keys
    // at more than one level.
    ASSERT_TRUE(reg.OpenKey(longName + "\\" + longName, true));
    ASSERT_TRUE(reg.OpenKey("\\Software\\Long", false));
    EXPECT_EQ(reg.GetValueNames(), (std::vector<AnsiString>{"a", longName, "z"}));
    EXPECT_EQ(reg.GetKeyNames(), (std::vector<AnsiString>{longName}));
    reg.CloseKey();
    EXPECT_TRUE(reg.DeleteKey("Software\\Long"));
    EXPECT_FALSE(reg.KeyExists("Software\\Long"));
}

TEST_F(RegistryStoreTest, RegistryStringsWithoutNulReadWhole) {
    HKEY key = Create("K");
    // Three bytes with no closing NUL. A reader that drops the last byte as the terminator would
    // return "ab".
    RegSetValueExA(key, "s", 0, REG_SZ, reinterpret_cast<const BYTE*>("abc"), 3);
    RegCloseKey(key);
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("K", false));
    EXPECT_EQ(reg.ReadString("s"), "abc");
}

} // namespace

// ------------------------------------------------------------- what the reader accepts

namespace {

std::string Header() {
    return "Windows Registry Editor Version 5.00\n\n";
}

// A header of one key Depth levels below HKEY_CURRENT_USER.
std::string DeepKeyHeader(std::size_t Depth) {
    // DeepKeyHeader(2) gives "[HKEY_CURRENT_USER\k\k]". One such line makes every level on its
    // path, so a short text can ask for a very deep tree.
    std::string line = "[HKEY_CURRENT_USER";
    for (std::size_t i = 0; i < Depth; ++i)
        line += "\\k";
    return line + "]\n";
}

} // namespace

// Names may not hold a NUL and a path may go 512 levels deep. After each case, sound or damaged,
// the store must still take deletions and new values.
TEST_F(RegistryStoreTest, KeyNamesAndDepthAreCheckedAsTheRegistryDoes) {
    struct Case {
        const char* Name;
        std::string Text;
        bool Damaged;
    };
    // The NULs are added as separate strings because one inside a literal would end it. 512 and
    // 513 sit on both sides of the limit; the far deeper cases would show a reader or a clean-up
    // that uses stack for every level.
    const Case cases[] = {
        {"NUL in a key name",
         Header() + "[HKEY_CURRENT_USER\\a\\" + std::string(1, '\0') + "x]\n\"v\"=dword:1\n", true},
        {"NUL in a value name",
         Header() + "[HKEY_CURRENT_USER\\a]\n\"v" + std::string(1, '\0') + "\"=dword:1\n", true},
        {"512 levels", Header() + DeepKeyHeader(512), false},
        {"513 levels", Header() + DeepKeyHeader(513), true},
        {"12000 levels", Header() + DeepKeyHeader(12000), true},
        {"50000 levels", Header() + DeepKeyHeader(50000), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteAll(File, c.Text);
        Reload();
        TRegistry reg;
        // True for the case of 512 levels alone: the others are rejected as damaged, and rejected
        // files give no keys at all.
        EXPECT_EQ(reg.KeyExists("k\\k\\k"), !c.Damaged && c.Text.find("\\k\\k\\k") != std::string::npos);
        EXPECT_EQ(TakeRegistryStoreProblem().empty(), !c.Damaged);
        // Deleting and writing work on whatever was read, without recursing over the depth.
        reg.DeleteKey("a");
        reg.DeleteKey("k");
        EXPECT_FALSE(reg.KeyExists("k"));
        ASSERT_TRUE(reg.OpenKey("Software\\After", true));
        reg.WriteInteger("v", 1);
        Reload();
        // Saving must work even when the file was damaged, so the new key has to be found after
        // the store is read again. The path starts with a backslash because reg still has a key
        // open.
        EXPECT_TRUE(reg.KeyExists("\\Software\\After"));
        // Clears the file and any copy put aside, so the next case starts with an empty place.
        std::filesystem::remove_all(Folder.Path() + "tarvik");
        TakeRegistryStoreProblem(); // the copy put aside
    }
}

TEST_F(RegistryStoreTest, DeepKeysDoNotGrowTheFile) {
    // The path of 512 levels takes 1024 characters in one header. With a header for every level
    // the paths alone would add up to 2 + 4 + ... + 1024 = 262656, far past the 100 characters of
    // growth allowed below.
    const std::string text = Header() + DeepKeyHeader(512);
    WriteAll(File, text);
    Reload();
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software", true));
    reg.WriteInteger("v", 1);
    // Only the deepest key needs its header: the file stays about as small as it was.
    EXPECT_LT(ReadAll(File).size(), text.size() + 100);
    Reload();
    // Starts with one level, so the loop adds 511 more to reach 512.
    std::string deep = "k";
    for (int i = 1; i < 512; ++i)
        deep += "\\k";
    EXPECT_TRUE(reg.KeyExists("\\" + deep));
    // Nothing can be made below the deepest level.
    HKEY key = 0;
    EXPECT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, (deep + "\\k").c_str(), &key), ERROR_INVALID_PARAMETER);
}

// The comment line holds an equals sign and ends in a backslash, yet it is neither a value nor
// continued. Were it continued, it would swallow the header of "b", and "w" would end up in "a".
// The value of "Path" also has backslashes near its end, but they are an escaped character inside
// quotes; only the hex line goes on.
TEST_F(RegistryStoreTest, EveryLineIsReadAsWhatItIs) {
    WriteAll(File, Header() + "[HKEY_CURRENT_USER\\a]\n"
                              "\"v\"=dword:00000001\n"
                              "; x=1 means on, as for C:\\\n"
                              "[HKEY_CURRENT_USER\\b]\n"
                              "\"w\"=dword:00000002\n"
                              "\"Path\"=\"C:\\\\\"\n"
                              "\"Hex\"=hex:01,\\\n"
                              "  02\n");
    Reload();
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("b", false));
    EXPECT_EQ(TakeRegistryStoreProblem(), "");
    EXPECT_EQ(reg.ReadInteger("w"), 2);
    EXPECT_EQ(reg.ReadString("Path"), "C:\\");
    EXPECT_EQ(reg.ReadBinaryData("Hex"), "\x01\x02");
    ASSERT_TRUE(reg.OpenKey("\\a", false));
    EXPECT_EQ(reg.GetValueNames(), std::vector<AnsiString>{"v"});
}

// A file with no text, with nothing but blank lines, or with just a byte order mark counts as an
// empty store, although a file that has other text and no header is damaged.
TEST_F(RegistryStoreTest, AnEmptyFileIsAnEmptyStore) {
    for (const char* text : {"", "\n\r\n  \n", "\xEF\xBB\xBF"}) {
        WriteAll(File, text);
        Reload();
        HKEY key = Create("Software\\Tarvik");
        RegCloseKey(key);
        EXPECT_EQ(TakeRegistryStoreProblem(), "") << text; // nothing was put aside
    }
    for (const auto& entry : std::filesystem::directory_iterator(Folder.Path() + "tarvik"))
        EXPECT_EQ(entry.path().filename().string().find("damaged"), std::string::npos) << entry.path();
}

// ------------------------------------------------------------- batches

TEST_F(RegistryStoreTest, ABatchWritesOnceAtItsOutermostEnd) {
    // Makes the key but no value, so no file is written and the text taken next is empty.
    HKEY key = Create("Software\\Tarvik");
    const std::string before = ReadAll(File);
    // Batches nest: the first RegEndBatch closes the inner one and reports success without
    // writing, and the second one saves everything at once.
    RegBeginBatch();
    RegBeginBatch();
    DWORD v = 1;
    for (const char* name : {"a", "b", "c"})
        ASSERT_EQ(RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_SUCCESS);
    RegCloseKey(Create("Software\\Tarvik\\Sub"));
    EXPECT_EQ(RegEndBatch(), ERROR_SUCCESS);
    EXPECT_EQ(ReadAll(File), before);
    DWORD type;
    EXPECT_EQ(Query(key, "b", type), std::string("\x01\0\0\0", 4)); // the batch sees its own changes
    EXPECT_EQ(RegEndBatch(), ERROR_SUCCESS);
    const std::string after = ReadAll(File);
    EXPECT_NE(after.find("\"c\"=dword:00000001"), std::string::npos);
    // An empty key gets its own header once there is something to save, as nothing deeper would
    // name it.
    EXPECT_NE(after.find("[HKEY_CURRENT_USER\\Software\\Tarvik\\Sub]"), std::string::npos);
    EXPECT_EQ(RegEndBatch(), ERROR_INVALID_PARAMETER); // no batch is open

    // A batch whose write fails undoes all of its changes.
    std::filesystem::create_directory(File + ".tmp-" + std::to_string(::getpid()));
    RegBeginBatch();
    v = 2;
    // Inside a batch the changes succeed in memory although the write is already bound to fail.
    // The caller learns of it from RegEndBatch alone, so its result must be checked.
    EXPECT_EQ(RegSetValueExA(key, "a", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(key, "new", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(key, "Sub"), ERROR_SUCCESS);
    EXPECT_EQ(RegEndBatch(), ERROR_WRITE_FAULT);
    EXPECT_NE(TakeRegistryStoreProblem().find("не удалось записать файл настроек"_cp), std::string::npos);
    // A changed value, a new value and a deleted key are each rolled back, so memory again matches
    // the file.
    EXPECT_EQ(Query(key, "a", type), std::string("\x01\0\0\0", 4));
    EXPECT_EQ(Query(key, "new", type), "<missing>");
    EXPECT_TRUE(TRegistry().KeyExists("Software\\Tarvik\\Sub"));
    EXPECT_EQ(ReadAll(File), after);
    RegCloseKey(key);
}

// ------------------------------------------------------------- start-up

TEST_F(RegistryStoreTest, StartUpPutsADamagedStoreAsideAndTellsOnce) {
    const std::string garbage = "no settings here\n";
    WriteAll(File, garbage);
    // Start-up moves a damaged file away at once, without waiting for a first write, so File
    // itself is gone afterwards.
    OpenRegistryStore();
    TRegistryStoreDamage damage;
    ASSERT_TRUE(TakeRegistryStoreDamage(damage));
    EXPECT_EQ(damage.FileName, File);
    EXPECT_EQ(damage.KeptAs.rfind(File + ".damaged-", 0), 0u);
    EXPECT_EQ(ReadAll(damage.KeptAs), garbage);
    EXPECT_FALSE(std::filesystem::exists(File));
    const AnsiString notice = RegistryStoreDamageNotice(damage);
    EXPECT_NE(notice.find(damage.KeptAs), std::string::npos);
    EXPECT_NE(notice.find("повреждён"_cp), std::string::npos);
    EXPECT_NE(notice.find("настройки по умолчанию"_cp), std::string::npos);
    EXPECT_FALSE(TakeRegistryStoreDamage(damage)); // told once
    HKEY key;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);

    // The next start finds no damage, nor does one with an empty or a sound file.
    for (const char* text : {"", "Windows Registry Editor Version 5.00\n"}) {
        // Opening comes before writing in the loop, so each text is judged one step later: first
        // no file, then the empty one, and the header-only file by the call after the loop.
        OpenRegistryStore();
        EXPECT_FALSE(TakeRegistryStoreDamage(damage));
        WriteAll(File, text);
    }
    OpenRegistryStore();
    EXPECT_FALSE(TakeRegistryStoreDamage(damage));
}

TEST_F(RegistryStoreTest, StartUpRemovesTheTemporaryFilesOfKilledWriters) {
    HKEY key = Create("Software\\Tarvik");
    RegCloseKey(key);
    const std::string folder = Folder.Path() + "tarvik/";
    // A process id after ".tmp-" marks a writer's temporary file, whether or not such a process
    // exists.
    const char* stale[] = {"registry.reg.tmp-1", "registry.reg.tmp-999999"};
    // Near misses that must stay: a suffix that is no number, the temporary file of another store,
    // and a copy of a damaged file, which may be all the user has left of the old settings.
    const char* others[] = {"registry.reg.tmp-x", "other.reg.tmp-1", "registry.reg.damaged-1"};
    WriteAll(folder + "registry.reg.tmp-" + std::to_string(::getpid()), "half");
    for (const char* name : stale)
        WriteAll(folder + name, "half a file");
    for (const char* name : others)
        WriteAll(folder + name, "not ours");
    OpenRegistryStore();
    for (const char* name : stale)
        EXPECT_FALSE(std::filesystem::exists(folder + name)) << name;
    // With the lock taken no writer is at work, this process included.
    EXPECT_FALSE(std::filesystem::exists(folder + "registry.reg.tmp-" + std::to_string(::getpid())));
    for (const char* name : others)
        EXPECT_TRUE(std::filesystem::exists(folder + name)) << name;
    TRegistryStoreDamage damage;
    EXPECT_FALSE(TakeRegistryStoreDamage(damage));
    EXPECT_TRUE(TRegistry().KeyExists("Software\\Tarvik"));
}

// Checks the limit from both directions: a file of exactly that size is read and one byte more is
// put aside, and a change that would exceed it is refused.
TEST_F(RegistryStoreTest, AStorePastItsLimitIsPutAsideAndNeverWritten) {
    const std::string header =
        "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\A]\n\"v\"=dword:1\n";
    // A comment pads the file to the size wanted: the text is a sound store.
    auto padded = [&](std::size_t Size) {
        // The 2 stands for the semicolon and the line end, so the result is exactly Size
        // characters long.
        return header + ";" + std::string(Size - header.size() - 2, 'x') + "\n";
    };
    WriteAll(File, padded(RegistryStoreMaxSize));
    OpenRegistryStore();
    TRegistryStoreDamage damage;
    EXPECT_FALSE(TakeRegistryStoreDamage(damage)) << "a store as large as the limit is read";
    EXPECT_TRUE(TRegistry().KeyExists("Software\\A"));

    const std::string large = padded(RegistryStoreMaxSize + 1);
    WriteAll(File, large);
    OpenRegistryStore();
    ASSERT_TRUE(TakeRegistryStoreDamage(damage));
    EXPECT_TRUE(damage.TooLarge);
    EXPECT_EQ(damage.KeptAs.rfind(File + ".damaged-", 0), 0u);
    EXPECT_EQ(std::filesystem::file_size(damage.KeptAs), large.size()) << "kept as it was";
    const AnsiString notice = RegistryStoreDamageNotice(damage);
    EXPECT_NE(notice.find("больше 4 МБ"_cp), std::string::npos) << notice;
    EXPECT_NE(notice.find(damage.KeptAs), std::string::npos);
    EXPECT_NE(notice.find("настройки по умолчанию"_cp), std::string::npos);
    // The padded text is a sound store, so its size alone is the reason that its key is not there.
    EXPECT_FALSE(TRegistry().KeyExists("Software\\A")) << "the defaults are used";

    // A change that would take the store past the limit is refused and undone.
    HKEY key = Create("Software\\B");
    DWORD one = 1;
    // A small value is saved first, so that there is a file and a value the refused change could
    // harm.
    ASSERT_EQ(RegSetValueExA(key, "small", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_SUCCESS);
    const std::string before = ReadAll(File);
    TakeRegistryStoreProblem();
    const std::string bytes(RegistryStoreMaxSize / 3, '\x5a'); // three characters a byte in the file
    EXPECT_EQ(RegSetValueExA(key, "large", 0, REG_BINARY, reinterpret_cast<const BYTE*>(bytes.data()),
                             DWORD(bytes.size())),
              ERROR_WRITE_FAULT);
    EXPECT_NE(TakeRegistryStoreProblem().find("стал бы больше 4 МБ"_cp), std::string::npos);
    // The size is checked before the file is replaced: the old text is still there, the large
    // value is gone from memory and the small one is kept.
    EXPECT_EQ(ReadAll(File), before);
    DWORD type;
    EXPECT_EQ(Query(key, "large", type), "<missing>");
    EXPECT_EQ(Query(key, "small", type), std::string("\x01\0\0\0", 4));
    RegCloseKey(key);
}

// Works on the parser and the writer directly, with text in place of a file. Whatever order the
// keys come in, the tree must be sorted by name without regard to case.
TEST_F(RegistryStoreTest, KeysReadInAnyOrderAreKeptInNameOrder) {
    const char* orders[][4] = {{"a", "B", "c", "D"}, {"D", "c", "B", "a"}, {"c", "a", "D", "B"}};
    for (const auto& order : orders) {
        std::string text = "Windows Registry Editor Version 5.00\n";
        // Each header names a key and its sub-key "x" in one line, and the value goes to "x", so
        // the named key itself has none.
        for (const char* name : order)
            text += std::string("\n[HKEY_CURRENT_USER\\S\\") + name + "\\x]\n\"v\"=\"" + name + "\"\n";
        // The same key again under another spelling adds to the first one.
        text += "\n[HKEY_CURRENT_USER\\s\\C]\n\"w\"=dword:2\n";
        const TRegStoreParse read = ParseRegistryStoreFile(text);
        ASSERT_TRUE(read.Ok()) << read.Error;
        // An empty answer means the check found nothing against the tree.
        EXPECT_EQ(CheckRegistryStoreTree(read.Tree), "");
        const TRegStoreKey& root = read.Tree.Roots.at(HKEY_CURRENT_USER);
        // "S" and "s" must meet in one key, or the last header would make a second one.
        ASSERT_EQ(root.SubKeys.size(), 1u);
        EXPECT_EQ(root.SubKeys[0].Name, "S") << "the first spelling stays";
        std::string names;
        // Puts each key into a few characters: its name, an "x" if it has exactly one sub-key, and
        // its number of values. "cx1" is the key "c" with sub-key "x" and the one value "w" that
        // came in under the spelling "C"; the others have no value of their own.
        for (const TRegStoreKey& k : root.SubKeys[0].SubKeys)
            names += k.Name + (k.SubKeys.size() == 1 ? "x" : "") + std::to_string(k.Values.size());
        EXPECT_EQ(names, "ax0Bx0cx1Dx0");
        const std::string written = WriteRegistryStoreFile(read.Tree);
        // Reading the written text and writing it again must change nothing, so saving a store
        // over and over does not make its text drift.
        EXPECT_EQ(WriteRegistryStoreFile(ParseRegistryStoreFile(written).Tree), written);
    }
}
