// The data module's components, its start-up checks and connections, and
// every read and write of the main file.
#include "core/DataMod.h"
#include "core/DataMod_p.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <utility>

#include "core/uConsts.h"
#include "platform/rtl/FileLocks.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/win/Drives.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Module.h"

// Keeps two database files open through one module: the main file for testees, tests, teams,
// databases and the psychologist's password, the data file for statements, stens and templates.
// The constructor builds and wires the components, then checks the files and connects. Reads
// follow a pair of calls: an Open method runs the query and may find a row, then a Read method
// copies the current row into a record. Writes go through InWriteTransaction, which shares one
// query and one transaction, commits on success and rolls back on an error. A failed write comes
// back as -1 or false, with its text shown or handed to the caller.
TMain_DataModule* Main_DataModule = nullptr;

namespace {

// Both names are joined to DatabaseFolder, and they also name the missing file in the start-up
// message.
const char* const kMainFile = "Luvora.FDB";
const char* const kDataFile = "Luvora_Data.FDB";

using TStatementTable = std::array<const char*, 3>;

// ApplyWrite picks the entry with the write kind as index, so the order insert, update, delete
// must match the ak constants. The insert is a SELECT from a procedure because it returns the new
// key as a row; the other two are executed and return nothing.
const TStatementTable kUserStatements = {
    "SELECT * FROM USERS_INSERT (:DB_ID, :FIO, :SEX, :AGE, :GROUP_ID, :POSIT, :seniority, :Orgseniority, "
    ":Job, "
    ":Education, :Spec, :isworkforspec)",
    "EXECUTE PROCEDURE USERS_UPDATE (:USER_ID, :DB_ID, :FIO, :SEX, :AGE, :GROUP_ID, :POSIT, :seniority, "
    ":OrgSeniority, :Job, :Education, :Spec, :isworkforspec)",
    "EXECUTE PROCEDURE USERS_DELETE (:USER_ID)",
};

// The insert takes answers before comments, the update comments before answers. Values are bound
// by name, so this difference does no harm, but each name must match the one ApplyTest binds,
// apart from its case.
const TStatementTable kTestStatements = {
    "select test_id from testedusers_insert(:user_id, :datetest, :answers, :comments, :anketa, "
    ":testduration)",
    "execute procedure testedusers_update (:test_id, :user_id, :datetest, :comments, :answers, :anketa, "
    ":testduration)",
    "execute procedure testedusers_delete (:test_id)",
};

// The insert has no TEAM_ID parameter: the key comes back in the result row, where ApplyWrite
// reads it under the same name that the update and the delete use as a parameter.
const TStatementTable kTeamStatements = {
    "SELECT * FROM TESTEDTEAMS_INSERT (:job, :department, :numberofemployes, :numberoftested, :datetest, "
    ":empnames, :data, :db_id)",
    "EXECUTE PROCEDURE TESTEDTEAMS_UPDATE (:TEAM_ID, :job, :department, :numberofemployes, :numberoftested, "
    ":datetest, :empnames, :data, :db_id)",
    "EXECUTE PROCEDURE TESTEDTEAMS_DELETE (:TEAM_ID)",
};

// DB_PASSWORD takes the password already encoded by the caller; nothing here encodes or decodes
// it.
const TStatementTable kDatabaseStatements = {
    "SELECT * FROM DATABASES_INSERT (:DB_NAME, :DB_PASSWORD)",
    "EXECUTE PROCEDURE DATABASES_UPDATE (:DB_ID, :DB_NAME, :DB_PASSWORD)",
    "EXECUTE PROCEDURE DATABASES_DELETE (:DB_ID)",
};

// The counts and latest dates of the tests come from one grouped pass over
// them, not from two lookups a testee.
const char* const kUsersSql = "select u.user_id, u.db_id, u.fio, u.sex, u.age, u.posit, u.seniority, "
                              "u.OrgSeniority, u.Job, u.Education, "
                              "u.Spec, u.isworkforspec, t.test_count, t.last_test "
                              "from users u left join (select user_id, count(test_id) test_count, "
                              "max(datetest) last_test from testedusers group by user_id) t "
                              "on t.user_id = u.user_id where (u.db_id = :db_id)";
// The newest test comes first by its key; the date would decide only between equal keys.
// kLastTestSql must keep the same order, so that its single row is the first row of this list.
const char* const kTestsSql =
    "select Test_ID, User_ID, DateTest, Answers, Comments, Anketa, TestDuration from "
    "TESTEDUSERS where USER_ID = :User_ID order by Test_ID Desc, datetest desc";
// The columns are those of kTestsSql, because ReadTest copies the row of either query.
const char* const kLastTestSql = "select first 1 test_id, user_id, datetest, answers, comments, anketa, "
                                 "testduration from testedusers where "
                                 "user_id = :User_ID order by test_id desc, datetest desc";
// NUMBEROFEMPLOYES may be null here; ReadTeam turns that into -1.
const char* const kTeamsSql = "select team_id, job, department, numberofemployes, numberoftested, datetest, "
                              "empnames, data, db_id from testedteams where (db_id = :db_id)";
// IsProtectDB is 1 for a row with a password and NULL otherwise. A null password also ends in
// NULL, since comparing it gives neither true nor false and the case falls to its else.
const char* const kDatabasesSql = "select DB_ID, DB_NAME, DB_PASSWORD, case\n"
                                  "when (db_password <> '') then 1\n"
                                  "else NULL\n"
                                  "end IsProtectDB\n"
                                  "from DATABASES";
// The password lives in the one row with ID 1, the same row kWritePsyPasswordSql updates or makes.
const char* const kPsyPasswordSql = "select PSY_PASSWORD from ADMINSPASSWORD\n"
                                    "where ID = 1";
// The password travels as a parameter: scrambled, it may hold quotes, line
// feeds and zero bytes. The row is made when it is missing.
const char* const kWritePsyPasswordSql =
    "update or insert into ADMINSPASSWORD (ID, PSY_PASSWORD) values (1, :PSY_PASSWORD) matching (ID)";

// Text longer than its column is refused, never cut.
void CheckLength(const AnsiString& Value, std::size_t Max, const AnsiString& Label) {
    // The size is in bytes, which equals characters in the one-byte code page of the connection
    // (WIN1251). A value of exactly Max passes: with Max 200, 200 characters are accepted and 201
    // raise. Thrown inside a write, the exception rolls it back and its text reaches the user.
    if (Value.size() > Max)
        throw Exception(Format("Значение поля «%s» слишком длинное: %d симв., допустимо не более %d."_cp,
                               {Label, int(Value.size()), int(Max)}));
}

void SetStringOrNull(TIBParam& Param, const AnsiString& Value) {
    // An empty text is stored as null, not as an empty string. ApplyUser uses this for SEX alone;
    // its other texts are stored as they are.
    if (Value.empty())
        Param.Clear();
    else
        Param.SetAsString(Value);
}

void SetIntegerOrNull(TIBParam& Param, int32_t Value) {
    // -1 stands for "not given" in the records and null in the file. IntegerOr with -1 turns it
    // back on reading, so an AGE of -1 is written as null and read as -1 again.
    if (Value == -1)
        Param.Clear();
    else
        Param.SetAsInteger(Value);
}

int32_t IntegerOr(const TIBField& Field, int32_t Null) {
    // The null test comes first so that a missing number stays distinct from a real 0.
    return Field.IsNull() ? Null : Field.AsInteger();
}

// Runs Query afresh with every row fetched, so that Locate sees them all.
void Reopen(TIBQuery* Query) {
    // An open query still holds the rows of its previous run, so it is closed before it runs with
    // the new parameters.
    Query->Close();
    Query->Open();
    Query->FetchAll();
}

// The connection parameters of both files, the same for each. The engine's
// defaults suit a server with many users and large files: a page cache of
// 2,048 pages and a garbage collector thread for each database, which make
// every start and end of the program slower. A cache of 256 pages holds
// either file whole for years of one psychologist's work, and one user's
// own reads can clear old record versions as they pass.
std::vector<AnsiString> ConnectionParams() {
    // PrepareConnections and DataModuleCreate both take their parameters from here, so a
    // connection prepared early and the one opened later cannot differ. The character set must
    // agree with the code page in which the program keeps its text.
    return {"user_name=SYSDBA", "password=plumbdove", "lc_ctype=WIN1251", "config=DefaultDbCachePages = 256",
            "config=GCPolicy = cooperative"};
}

AnsiString DatabaseFolder() {
    // The databases stand in a DB folder beside the program. The name is added directly, so the
    // module folder must end with a separator; the result ends with one as well, which lets the
    // file names be added the same way.
    return GetModuleFolder() + "DB/";
}

bool IsLocalDriveType(unsigned Type) {
    // DRIVE_NO_ROOT_DIR passes too, so a path whose root is not recognised does not stop the
    // start. Other types, such as a network drive, are refused.
    return Type == DRIVE_REMOVABLE || Type == DRIVE_FIXED || Type == DRIVE_NO_ROOT_DIR;
}

// The start-up check of a file that is not there: the check's own words,
// then where the file was looked for and what to do.
AnsiString MissingFileText(const char* Name, const AnsiString& Path) {
    return Format("Не могу открыть базу данных! Не найден файл %s!\n\nПрограмма ищет его здесь:\n%s\n\n"
                  "Верните файл на место из резервной копии или установите программу заново, затем "
                  "запустите её снова."_cp,
                  {Name, Path});
}

// Shown while the attach of File waits for what Wait tells, naming who
// keeps it waiting where that was seen through the wait; the box goes by
// itself once the file opens. True then, false when the user ends.
bool ShowWaitForFile(const AnsiString& File, const TAttachWait& Wait) {
    // The holder is known only for some kinds of wait: ahFile tests its process number first,
    // ahEngineLock uses it directly, and ahNoAnswer names no one.
    const TFileHolder& holder = Wait.Holder;
    const AnsiString goes = "Luvora откроет его, как только он освободится, и это окно закроется само."_cp;
    const AnsiString cancel = "\n\nНажмите «Отмена», чтобы завершить Luvora."_cp;
    // Made before the switch because two branches end with it. It is meaningful only with a known
    // holder, so the branch for a process number of 0 leaves it out.
    const AnsiString noWindow = Format("Если у неё нет окна (например, это Luvora, которая не смогла "
                                       "завершиться), завершите процесс %d в системном мониторе или командой "
                                       "«kill -9 %d»."_cp,
                                       {holder.Pid, holder.Pid});
    AnsiString text;
    switch (Wait.Hold) {
    case TAttachHold::ahFile:
        // A process number of 0 means that the holder could not be seen, so the text names no
        // process and gives no command to end one.
        text = holder.Pid ? Format("Файл базы данных %s занят другой программой (%s, процесс %d). "_cp,
                                   {File, holder.Name, holder.Pid}) +
                                goes + "\nЗакройте эту программу. "_cp + noWindow
                          : Format("Файл базы данных %s занят другой программой, которую система не "
                                   "показывает (например, Luvora другого пользователя этого компьютера). "_cp,
                                   {File}) +
                                goes +
                                "\nЗакройте программу, которая работает с этим файлом, или попросите об "
                                "этом её пользователя."_cp;
        break;
    case TAttachHold::ahEngineLock:
        text =
            Format("Файл базы данных %s ещё не открыт: сервер баз данных ждёт другую программу (%s, процесс "
                   "%d), которая держит его общую блокировку. Luvora откроет файл, как только та программа "
                   "её отпустит, и это окно закроется само.\nЗакройте эту программу. "_cp,
                   {File, holder.Name, holder.Pid}) +
            noWindow;
        break;
    case TAttachHold::ahNoAnswer:
        // The wait is rounded to the nearest second: 2,499 ms is told as 2 and 2,500 ms as 3.
        text = Format("Файл базы данных %s не открылся за %d с: сервер баз данных не отвечает. Возможно, "
                      "компьютер сильно загружен. Luvora ждёт дальше и откроет файл, как только сервер "
                      "ответит, и это окно закроется само."_cp,
                      {File, (Wait.WaitedMs + 500) / 1000});
        break;
    }
    // Every kind of wait ends with the same way out, as the box has only a Cancel button.
    text += cancel;
    // Also on the terminal that started it, where the user may look first.
    std::fputs(("Luvora: " + AnsiToUtf8(text) + "\n").c_str(), stderr);
    // Flushed before the box opens, because the box blocks here and the terminal must show the
    // text while the user still waits.
    std::fflush(stderr);
    // The box watches the Attached flag and gives 0 when it closed without the user's choice; that
    // becomes true, to go on. Pressing Cancel gives another value, hence false, and the attach is
    // given up.
    return MessageBox(text, "Ожидание базы данных"_cp, MB_CANCEL | MB_ICONWARNING, *Wait.Attached) == 0;
}

AnsiString NotLocalText(const AnsiString& Path) {
    return Format("База данных находится не на локальном диске! Работа программы невозможна!\n\n"
                  "Файл базы данных:\n%s\n\nСкопируйте программу вместе с папкой DB на диск этого компьютера "
                  "и запустите её оттуда."_cp,
                  {Path});
}

} // namespace

// The start-up checks, the connection and PrepareConnections all take the path from here, so they
// speak of the same file.
AnsiString MainDatabaseFile() {
    return DatabaseFolder() + kMainFile;
}

AnsiString DataDatabaseFile() {
    return DatabaseFolder() + kDataFile;
}

// Turns a failed open into a text for the user: what happened to File and what to do, chosen by
// the kind of the error, with the engine's own message added at the end. DataModuleCreate wraps
// the result in EDatabaseStartupError.
AnsiString ExplainDatabaseFailure(const EIBError& E, const AnsiString& File) {
    AnsiString text;
    switch (E.Kind) {
    case TIBErrorKind::ekFileInUse: {
        // The attach waited for the file before it gave up.
        TFileHolder holder;
        // The holder is looked up only now, after the wait ended, so it may be gone or invisible.
        // The text then simply has no name in that place.
        const AnsiString who = FindFileLockHolder(File, holder)
                                   ? Format(" (%s, процесс %d)"_cp, {holder.Name, holder.Pid})
                                   : AnsiString();
        // Rounded up to whole seconds, so a short wait is never told as 0: 1 ms gives 1 and 1,500
        // ms gives 2.
        const int seconds = (DatabaseInUseWait() + 999) / 1000;
        text = Format("Файл базы данных %s занят другой программой%s и за %d с ожидания не освободился.\n"
                      "Закройте программу, которая работает с этим файлом (например, вторую копию Luvora или "
                      "программу резервного копирования), и запустите Luvora снова."_cp,
                      {File, who, seconds});
        break;
    }
    case TIBErrorKind::ekFileDamaged:
        text = Format("Файл базы данных %s повреждён и не может быть открыт.\nВосстановите файл из резервной "
                      "копии и запустите Luvora снова."_cp,
                      {File});
        break;
    case TIBErrorKind::ekNoAccess:
        text =
            Format("Программе не разрешено изменять файл базы данных %s: файл или его папка доступны только "
                   "для чтения, или файл принадлежит другому пользователю.\nРазрешите запись в этот файл и "
                   "его папку (или попросите об этом администратора компьютера) и запустите Luvora снова."_cp,
                   {File});
        break;
    case TIBErrorKind::ekNoFile:
        text = Format("Файл базы данных %s не найден или не является файлом.\nВерните файл на место из "
                      "резервной копии и запустите Luvora снова."_cp,
                      {File});
        break;
    case TIBErrorKind::ekOtherVersion:
        text =
            Format("Файл базы данных %s создан другой версией сервера баз данных Firebird и не может быть "
                   "открыт этой версией.\nВосстановите файл из резервной копии, сделанной этой программой, "
                   "или перенесите его в установленную версию Firebird (резервным копированием и "
                   "восстановлением в программе gbak) и запустите Luvora снова."_cp,
                   {File});
        break;
    case TIBErrorKind::ekLockFolder: {
        // The variable may be unset, and getenv then returns null; the text below puts an empty
        // name in its place, since a null pointer cannot become a string.
        const char* folder = std::getenv("FIREBIRD_LOCK");
        text =
            Format("Сервер баз данных не может работать со своей папкой блокировок %s и не открывает файл "
                   "%s.\nПроверьте, что эта папка существует и вы можете в неё записывать (или удалите её, "
                   "чтобы программа создала её заново), и запустите Luvora снова."_cp,
                   {ShownFileName(folder ? folder : ""), File});
        break;
    }
    case TIBErrorKind::ekNoEngine:
        text = Format("Не удалось запустить встроенный сервер баз данных Firebird, чтобы открыть файл %s: "
                      "похоже, он не установлен.\nУстановите сервер Firebird 3 (пакет "
                      "firebird3.0-server-core) и запустите Luvora снова."_cp,
                      {File});
        break;
    case TIBErrorKind::ekNoSpace:
        text = Format("На диске не хватает места для файла базы данных %s.\nОсвободите место на диске и "
                      "запустите Luvora снова."_cp,
                      {File});
        break;
    case TIBErrorKind::ekNoAnswer:
        text = Format("Сервер баз данных перестал отвечать, работая с файлом %s.\nЗавершите программы, "
                      "которые работают с этим файлом, и запустите Luvora снова."_cp,
                      {File});
        break;
    // The kind for errors that fit no other case. The advice is general, so the engine's message
    // added below carries the real detail.
    case TIBErrorKind::ekOther:
        text = Format("Не удалось открыть или прочитать файл базы данных %s.\nВозможно, файл повреждён или "
                      "создан не этой программой. Восстановите его из резервной копии и запустите Luvora "
                      "снова."_cp,
                      {File});
        break;
    }
    // The original message is kept for every kind, since the texts above tell only the class of
    // the failure.
    return text + "\n\nСообщение сервера базы данных:\n"_cp + E.Message;
}

namespace {

AnsiString ErrorText(const std::exception& E) {
    // The library's own Exception keeps its text in Message, as an AnsiString ready to be shown.
    // Other standard exceptions offer only what().
    if (auto* e = dynamic_cast<const Exception*>(&E)) return e->Message;
    return E.what();
}

// A write the file refused, in the user's words: what happened, what was
// kept and what to do; empty for other failures (a rule of the data, a
// closed connection), which DescribeWriteFailure tells.
AnsiString ExplainWriteFailure(const EIBError& E, const AnsiString& File) {
    // Each case fills two parts, the cause inside the sentence and the advice on its own line, and
    // the shared frame below joins them.
    AnsiString what, advice;
    switch (E.Kind) {
    case TIBErrorKind::ekNoSpace:
        what =
            "на диске не хватает места, или файл достиг наибольшего размера, который разрешено записать"_cp;
        advice = "Освободите место на диске и повторите действие."_cp;
        break;
    case TIBErrorKind::ekNoAccess:
        what = "файл или его папка доступны только для чтения"_cp;
        advice = "Разрешите запись в этот файл и его папку и повторите действие."_cp;
        break;
    // Both kinds get one text, as the user does the same for either: check the disk and the file.
    case TIBErrorKind::ekNoFile:
    case TIBErrorKind::ekFileDamaged:
        what = "файл недоступен или поврежден"_cp;
        advice = "Проверьте диск и файл и повторите действие."_cp;
        break;
    default:
        // Empty is the signal for InWriteTransaction to use DescribeWriteFailure instead, so an
        // explained kind must never produce an empty text.
        return "";
    }
    return Format("Не удалось записать изменения в файл базы данных %s: %s.\nЭто изменение не сохранено; "
                  "все, что было сохранено раньше, осталось в базе данных.\n%s"_cp,
                  {File, what, advice}) +
           "\n\nСообщение сервера базы данных:\n"_cp + E.Message;
}

// Any other failed write, told in Russian all the same: what was kept, and
// the words of the engine, or of the connection's own layer where the
// engine was not asked, as a detail.
AnsiString DescribeWriteFailure(const EIBError& E, const AnsiString& File, bool Closed) {
    // An error code of 0 means that the engine was not asked, so the detail is headed as a message
    // of the system. Closed adds that the connection is gone, which the caller finds out from the
    // database itself.
    return Format("Не удалось записать изменения в файл базы данных %s%s.\nЭто изменение не сохранено; все, "
                  "что было сохранено раньше, осталось в базе данных."_cp,
                  {File, Closed ? ": соединение с базой данных закрыто"_cp : AnsiString()}) +
           (E.IBErrorCode != 0 ? "\n\nСообщение сервера базы данных:\n"_cp : "\n\nСообщение системы:\n"_cp) +
           E.Message;
}

} // namespace

// Shows a kept failure once; without one it does nothing, so callers may call it after every
// write.
void TWriteFailure::Tell() {
    if (!Failed()) return;
    // The record is emptied before the box opens, not after. A second Tell, even one made while
    // the box is on screen, then finds nothing and shows no second box.
    const TWriteFailure told = std::exchange(*this, {});
    MessageBox(told.Text, told.Caption, told.Flags);
}

// The order matters: databases first, then the transactions that refer to them, then the queries
// that need both. Only after that are the files checked and opened.
TMain_DataModule::TMain_DataModule(TComponent* AOwner) : TComponent(AOwner) {
    SetName("Main_DataModule");
    auto database = [this](const char* Name) {
        // The module is the owner of each component made by these helpers, so they are freed with
        // it and need no delete here.
        auto* d = new TIBDatabase(this);
        d->SetName(Name);
        d->LoginPrompt = false;
        return d;
    };
    auto transaction = [this](const char* Name, TIBDatabase* Db, const std::vector<AnsiString>& Params) {
        auto* t = new TIBTransaction(this);
        t->SetName(Name);
        t->SetDefaultDatabase(Db);
        t->Params = Params;
        // Commit is the default for the reading transactions, which end by themselves when their
        // work stops. The update transaction changes this below.
        t->AutoStopAction = TAutoStopAction::saCommit;
        return t;
    };
    auto query = [this](const char* Name, TIBDatabase* Db, TIBTransaction* Tr, const char* Sql) {
        auto* q = new TIBQuery(this);
        q->SetName(Name);
        q->SetDatabase(Db);
        q->SetTransaction(Tr);
        // A query made without SQL gets its statement later, at each open or write.
        if (Sql) q->SetSQL(Sql);
        return q;
    };
    Main_IBDatabase = database("Main_IBDatabase");
    Data_IBDatabase = database("Data_IBDatabase");
    Main_IBTransaction = transaction("Main_IBTransaction", Main_IBDatabase, kReadWrite);
    Update_IBTransaction = transaction("Update_IBTransaction", Main_IBDatabase, kReadWrite);
    // These two lines replace what the helper set. A write transaction must begin only with
    // StartTransaction and end only with the Commit or Rollback of InWriteTransaction; an
    // automatic start or commit could keep half of a failed write.
    Update_IBTransaction->AutoStopAction = TAutoStopAction::saNone;
    Update_IBTransaction->AllowAutoStart = false;
    Users_IBTransaction = transaction("Users_IBTransaction", Main_IBDatabase, kReadWrite);
    Teams_IBTransaction = transaction("Teams_IBTransaction", Main_IBDatabase, kReadWrite);
    AdminPasswords_IBTransaction = transaction("AdminPasswords_IBTransaction", Main_IBDatabase, kReadOnly);
    Databases_IBTransaction = transaction("Databases_IBTransaction", Main_IBDatabase, kReadOnly);
    Data_IBTransaction = transaction("Data_IBTransaction", Data_IBDatabase, kReadWrite);
    Statements_IBTransaction = transaction("Statements_IBTransaction", Data_IBDatabase, kReadOnly);
    Stens_IBTransaction = transaction("Stens_IBTransaction", Data_IBDatabase, kReadOnly);
    HTMLTemplates_IBTransaction = transaction("HTMLTemplates_IBTransaction", Data_IBDatabase, kReadOnly);
    Main_IBDatabase->DefaultTransaction = Main_IBTransaction;
    Data_IBDatabase->DefaultTransaction = Data_IBTransaction;

    DB_IBQuery = query("DB_IBQuery", Main_IBDatabase, Databases_IBTransaction, kDatabasesSql);
    // The single query of all writes. Its SQL and parameters are replaced each time, so nothing
    // may rely on what an earlier write left in it.
    Update_IBQuery = query("Update_IBQuery", Main_IBDatabase, Update_IBTransaction, nullptr);
    Users_IBQuery = query("Users_IBQuery", Main_IBDatabase, Users_IBTransaction, nullptr);
    // Shares the transaction of the testee list, so the testees and their tests are read through
    // the same one.
    TestedUsers_IBQuery = query("TestedUsers_IBQuery", Main_IBDatabase, Users_IBTransaction, nullptr);
    Teams_IBQuery = query("Teams_IBQuery", Main_IBDatabase, Teams_IBTransaction, nullptr);
    AdminPasswords_IBQuery =
        query("AdminPasswords_IBQuery", Main_IBDatabase, AdminPasswords_IBTransaction, kPsyPasswordSql);
    Statements_IBQuery =
        query("Statements_IBQuery", Data_IBDatabase, Statements_IBTransaction, kStatementsSql);
    Stens_IBQuery = query("Stens_IBQuery", Data_IBDatabase, Stens_IBTransaction, kStensSql);
    HTMLTemplates_IBQuery =
        query("HTMLTemplates_IBQuery", Data_IBDatabase, HTMLTemplates_IBTransaction, kTemplatesSql);

    // The global pointer is set last: when connecting throws, it does not come to point at a
    // module that was never finished. A start-up that fails without an exception does set it, so
    // FStartupFailed has to be looked at as well.
    DataModuleCreate();
    Main_DataModule = this;
}

TMain_DataModule::~TMain_DataModule() {
    // Only the module the pointer refers to clears it, so destroying another one leaves the
    // current one reachable.
    if (Main_DataModule == this) Main_DataModule = nullptr;
    // An exception leaving a destructor would end the program, so a failure to close is swallowed
    // here.
    try {
        DataModuleDestroy();
    } catch (...) {
        // The connections are dropped with their components below.
    }
}

// Hands both files to the connection layer before the module opens them. It shows no message for a
// failed check: DataModuleCreate makes its own checks and tells the user. The leading :: below
// picks the free function, which this method's name would otherwise hide.
void TMain_DataModule::PrepareConnections() {
    const AnsiString mainFile = MainDatabaseFile();
    const AnsiString dataFile = DataDatabaseFile();
    // Where a check of DataModuleCreate fails, no connection is tried.
    if (!FileExists(mainFile) || !FileExists(dataFile) || !IsLocalDriveType(GetDriveType(mainFile))) return;
    // The chooser's list is the first thing read.
    ::PrepareConnections({{mainFile, ConnectionParams(), {kDatabasesSql}}, {dataFile, ConnectionParams()}});
}

// Checks the places first and connects afterwards, main file before data file. A failed check
// shows its own box, sets FStartupFailed and returns; a file that will not open raises
// EDatabaseStartupError instead, for the caller to show.
void TMain_DataModule::DataModuleCreate() {
    // A data file changed since the last connection is read afresh.
    ForgetReferenceData();
    const AnsiString mainFile = MainDatabaseFile();
    const AnsiString dataFile = DataDatabaseFile();
    // Returns nothing, so each check can show its text, set the flag and leave in one return
    // statement.
    auto fail = [this](const AnsiString& Text) {
        MessageBox(Text, "Ошибка"_cp, MB_OK | MB_ICONERROR);
        FStartupFailed = true;
    };
    // Comes first because both file paths are built from the module folder; with a bad folder the
    // later checks would blame a missing file.
    if (const AnsiString problem = ModuleFolderProblem(); !problem.empty())
        return fail("Не могу открыть базу данных!\n\n"_cp + problem +
                    "\n\nПеренесите программу вместе с папкой DB в такую папку и запустите её снова."_cp);
    if (!FileExists(mainFile)) return fail(MissingFileText(kMainFile, mainFile));
    if (!FileExists(dataFile)) return fail(MissingFileText(kDataFile, dataFile));
    // Only the main file's drive is tested; both files lie in the same DB folder.
    if (!IsLocalDrive(mainFile)) return fail(NotLocalText(mainFile));

    for (auto [db, file] : {std::pair{Main_IBDatabase, mainFile}, std::pair{Data_IBDatabase, dataFile}}) {
        // The connection is closed and its old parameters dropped before the name changes, so
        // nothing of an earlier connection is carried over.
        db->Close();
        db->Params.clear();
        db->DatabaseName = file;
        db->Params = ConnectionParams();
        // The path is copied into the handler, which is kept by the database and can be called
        // after this loop step has ended.
        db->OnAttachWait = [name = file](TIBDatabase*, const TAttachWait& Wait) {
            return ShowWaitForFile(name, Wait);
        };
        try {
            db->Open();
        } catch (const EIBError& e) {
            // The user chose to end while the engine kept the file, or the
            // program was told to end: nothing more to tell.
            if (e.Kind == TIBErrorKind::ekNoAnswer) {
                // The quiet way out: the flag alone tells the caller to stop, and the second file
                // is not tried when the first one was given up.
                FStartupFailed = true;
                return;
            }
            throw EDatabaseStartupError(ExplainDatabaseFailure(e, file), e);
        }
    }
}

void TMain_DataModule::DataModuleDestroy() {
    for (TIBQuery* q : {DB_IBQuery, Users_IBQuery, Statements_IBQuery, Update_IBQuery})
        if (q->Active()) q->Close();
    Main_IBDatabase->Close();
}

bool TMain_DataModule::IsLocalDrive(const AnsiString& Path) {
    return IsLocalDriveType(GetDriveType(Path));
}

namespace {

// Runs Write in a transaction of its own; on any error rolls back and
// returns -1, with the error's text kept in Keep when one is given and shown
// at once otherwise.
int32_t InWriteTransaction(TIBTransaction* Transaction, TIBQuery* Query, TWriteFailure* Keep,
                           const std::function<int32_t()>& Write) {
    // Stays empty unless a catch below fills it, and so also serves as the record of success.
    TWriteFailure failure;
    try {
        // A failed write leaves nothing open behind it.
        TScopeGuard undo([&] {
            // Runs while the exception leaves the try block, before the catch below. The rows are
            // closed and the transaction is over by the time a box is shown, so no lock waits for
            // the user. The test of InTransaction covers a StartTransaction that itself failed.
            Query->Close();
            if (Transaction->InTransaction()) Transaction->Rollback();
        });
        // Inside the try: a lost connection fails here, and is shown like any other error.
        Transaction->StartTransaction();
        const int32_t result = Write();
        // Commit comes before Dismiss, so a commit that fails is still rolled back. The result is
        // returned only once the change is in the file.
        Transaction->Commit();
        undo.Dismiss();
        // An empty record replaces whatever the caller's one held, so a failure of an earlier
        // write is not told again after this success.
        if (Keep) *Keep = failure;
        return result;
    } catch (const EIBError& e) {
        // The file name and the state of the connection are taken from the query's database, which
        // may be absent; the name is then empty.
        const TIBDatabase* database = Query->Database();
        const AnsiString file = database ? database->DatabaseName : AnsiString();
        // The kinds with advice for the user are tried first; an empty answer means none fits, and
        // the general description takes over.
        if (const AnsiString explained = ExplainWriteFailure(e, file); !explained.empty())
            failure = {explained, "Ошибка"_cp, MB_OK | MB_ICONERROR};
        else
            failure = {DescribeWriteFailure(e, file, database && !database->Connected()), "Error", MB_OK};
    } catch (const std::exception& e) {
        // Catches what is not the engine's, such as the refusals of CheckLength and the other
        // checks, whose text is already meant for the user.
        failure = {ErrorText(e), "Error", MB_OK};
    }
    if (Keep)
        *Keep = failure;
    else
        failure.Tell();
    // Callers take -1 as failure; in the records it also means "no key", so it does not look like
    // a stored row.
    return -1;
}

// An insert returns the new row's KeyColumn; an update or a delete binds
// OwnKey to it and returns it. BindFields fills the other parameters of an
// insert or an update.
int32_t ApplyWrite(TIBTransaction* Transaction, TIBQuery* Query, int32_t Kind,
                   const TStatementTable& Statements, const char* KeyColumn, int32_t OwnKey,
                   TWriteFailure* Keep, const std::function<void()>& Check,
                   const std::function<void(TIBQuery&)>& BindFields) {
    // The checks run inside the transaction too, so that a refused value takes the same path as an
    // engine error: rollback, a text and -1.
    return InWriteTransaction(Transaction, Query, Keep, [&] {
        // Guards the index into the three statements below; an unknown kind raises before any
        // statement runs.
        if (Kind < akInsert || Kind > akDelete) throw Exception("Unknown write kind " + IntToStr(Kind));
        // A delete needs only the key, so its record may hold values that would be refused, and no
        // fields are bound for it.
        if (Kind != akDelete) Check();
        // The query is shared by all writes, so values of the preceding statement are dropped
        // before the new one is set.
        Query->ClearParams();
        Query->SetSQL(Statements[std::size_t(Kind)]);
        Query->Prepare();
        if (Kind != akDelete) BindFields(*Query);
        // For an update of testee 17, USER_ID is bound to 17, the procedure runs and 17 is
        // returned. An insert skips this, as its OwnKey is not used.
        if (Kind != akInsert) {
            Query->ParamByName(KeyColumn).SetAsInteger(OwnKey);
            Query->ExecQuery();
            return OwnKey;
        }
        // The insert is opened, not executed, because its key arrives as a row. It is read and the
        // query closed before InWriteTransaction commits.
        Query->Open();
        // Without a returned key the caller could not find the new row, so the insert counts as
        // failed and is rolled back.
        if (Query->IsEmpty()) throw Exception(AnsiString("No key returned: ") + KeyColumn);
        const int32_t key = Query->FieldByName(KeyColumn).AsInteger();
        Query->Close();
        return key;
    });
}

// Moves Query to the row whose KeyField is Id (unless Id is -1).
bool OpenAndLocate(TIBQuery* Query, const AnsiString& Sql, const char* BindName, int32_t BindValue,
                   const char* KeyField, int32_t Locate) {
    // Sets the statement, binds its one parameter and fetches every row; the search for a row
    // comes last.
    Query->SetSQL(Sql);
    Query->Prepare();
    Query->ParamByName(BindName).SetAsInteger(BindValue);
    Reopen(Query);
    // False does not mean that opening failed, only that no row was asked for or found; the rows
    // are loaded either way. Errors of the engine come as exceptions.
    if (Locate == -1) return false;
    return Query->Locate(KeyField, Variant(Locate));
}

// Moves Query to the row whose KeyField is Id; Id -1 keeps the current row.
// False when no row has that key.
bool MoveToRow(TIBQuery* Query, const char* KeyField, int32_t Id) {
    // Works on rows already fetched, so the matching Open method must have run before.
    return Id == -1 || Query->Locate(KeyField, Variant(Id));
}

} // namespace

// ReadUser reads from the rows loaded here, so call this first and again after a write that the
// list should show.
bool TMain_DataModule::OpenUsers(int32_t LocateUserId, int32_t DbId) {
    return OpenAndLocate(Users_IBQuery, kUsersSql, "DB_ID", DbId, "USER_ID", LocateUserId);
}

bool TMain_DataModule::ReadUser(TUser& User) {
    TIBQuery* q = Users_IBQuery;
    // Noted before USER_ID is overwritten below. With -1 the record is filled from the current row
    // but the result is false; true means that the asked key was found. A key that is not there
    // leaves the record as it was.
    const bool found = User.USER_ID != -1;
    if (!MoveToRow(q, "USER_ID", User.USER_ID)) return false;
    User.USER_ID = q->FieldByName("USER_ID").AsInteger();
    User.DB_ID = q->FieldByName("DB_ID").AsInteger();
    User.FIO = q->FieldByName("FIO").AsString();
    User.AGE = IntegerOr(q->FieldByName("AGE"), -1);
    User.SEX = q->FieldByName("SEX").AsString();
    User.POSIT = q->FieldByName("POSIT").AsString();
    User.Seniority = q->FieldByName("Seniority").AsFloat();
    User.OrgSeniority = q->FieldByName("OrgSeniority").AsFloat();
    User.Job = q->FieldByName("Job").AsString();
    User.Education = q->FieldByName("Education").AsString();
    User.Spec = q->FieldByName("Spec").AsString();
    User.isworkforspec = int16_t(q->FieldByName("isworkforspec").AsInteger());
    // The joined columns are null for a testee without tests, so a last date tells that there is
    // at least one.
    User.HasTests = !q->FieldByName("last_test").IsNull();
    return found;
}

int32_t TMain_DataModule::ApplyUser(int32_t Kind, const TUser& User) {
    // The limits are refused here with the field's name in the user's language. ApplyWrite calls
    // this for inserts and updates only.
    auto check = [&] {
        CheckLength(User.FIO, 200, "ФИО"_cp);
        CheckLength(User.SEX, 1, "Пол"_cp);
        CheckLength(User.POSIT, 150, "Должность"_cp);
        CheckLength(User.Job, 200, "Место работы"_cp);
        CheckLength(User.Education, 200, "Образование"_cp);
        CheckLength(User.Spec, 200, "Специальность"_cp);
    };
    // With no record to keep the failure in, it is shown at once. The same binding serves insert
    // and update; the key is added by ApplyWrite.
    return ApplyWrite(Update_IBTransaction, Update_IBQuery, Kind, kUserStatements, "USER_ID", User.USER_ID,
                      nullptr, check, [&](TIBQuery& q) {
                          q.ParamByName("DB_ID").SetAsInteger(User.DB_ID);
                          q.ParamByName("FIO").SetAsString(User.FIO);
                          SetStringOrNull(q.ParamByName("SEX"), User.SEX);
                          SetIntegerOrNull(q.ParamByName("AGE"), User.AGE);
                          q.ParamByName("POSIT").SetAsString(User.POSIT);
                          q.ParamByName("Seniority").SetAsFloat(User.Seniority);
                          q.ParamByName("OrgSeniority").SetAsFloat(User.OrgSeniority);
                          q.ParamByName("Job").SetAsString(User.Job);
                          q.ParamByName("Education").SetAsString(User.Education);
                          q.ParamByName("Spec").SetAsString(User.Spec);
                          q.ParamByName("isworkforspec").SetAsSmallint(User.isworkforspec);
                      });
}

bool TMain_DataModule::OpenUserTests(int32_t UserId, int32_t LocateTestId) {
    return OpenAndLocate(TestedUsers_IBQuery, kTestsSql, "User_ID", UserId, "Test_ID", LocateTestId);
}

bool TMain_DataModule::ReadTest(TTestData& TestData) {
    TIBQuery* q = TestedUsers_IBQuery;
    // As in ReadUser, -1 reads the current row and returns false; ReadLastTest relies on that.
    const bool found = TestData.TEST_ID != -1;
    if (!MoveToRow(q, "TEST_ID", TestData.TEST_ID)) return false;
    TestData.TEST_ID = q->FieldByName("TEST_ID").AsInteger();
    TestData.USER_ID = q->FieldByName("USER_ID").AsInteger();
    TestData.DATETEST = q->FieldByName("DATETEST").AsDateTime();
    TestData.COMMENTS = q->FieldByName("COMMENTS").AsString();
    TestData.ANSWERS = q->FieldByName("ANSWERS").AsString();
    TestData.ANKETA = q->FieldByName("ANKETA").AsString();
    TestData.TESTDURATION = q->FieldByName("TESTDURATION").AsInt64();
    return found;
}

// Reuses the query of the test list with another statement, so the list opened by OpenUserTests is
// replaced by one row at most. Open the list again before reading other tests from it.
bool TMain_DataModule::ReadLastTest(const TUser& User, TTestData& TestData) {
    TIBQuery* q = TestedUsers_IBQuery;
    q->SetSQL(kLastTestSql);
    q->ParamByName("User_ID").SetAsInteger(User.USER_ID);
    Reopen(q);
    // A testee without tests leaves TestData untouched.
    if (q->IsEmpty()) return false;
    // -1 makes ReadTest take the only row without a search. Its false result is expected here and
    // ignored.
    TestData.TEST_ID = -1;
    ReadTest(TestData);
    return true;
}

int32_t TMain_DataModule::ApplyTest(int32_t Kind, const TTestData& TestData) {
    TWriteFailure failure;
    const int32_t id = ApplyTest(Kind, TestData, failure);
    // Told after the write has ended. On success the record is empty and nothing is shown.
    failure.Tell();
    return id;
}

// Hands the failure to the caller instead of showing it, for callers that choose the moment of the
// message themselves.
int32_t TMain_DataModule::ApplyTest(int32_t Kind, const TTestData& TestData, TWriteFailure& Failure) {
    auto check = [&] {
        // A test that scoring refuses could never be shown.
        CheckAnswers(TestData.ANSWERS);
        // The record holds 64 bits and the parameter 32. 2,147,483,647 seconds pass and one more
        // is refused, instead of being cut to another number.
        if (TestData.TESTDURATION < std::numeric_limits<int32_t>::min() ||
            TestData.TESTDURATION > std::numeric_limits<int32_t>::max())
            throw Exception(
                Format("Недопустимая длительность тестирования: %s с (допустимо не более %d с)."_cp,
                       {IntToStr(TestData.TESTDURATION), std::numeric_limits<int32_t>::max()}));
    };
    return ApplyWrite(Update_IBTransaction, Update_IBQuery, Kind, kTestStatements, "Test_ID",
                      TestData.TEST_ID, &Failure, check, [&](TIBQuery& q) {
                          q.ParamByName("USER_ID").SetAsInteger(TestData.USER_ID);
                          q.ParamByName("DATETEST").SetAsDateTime(TestData.DATETEST);
                          q.ParamByName("Comments").SetAsString(TestData.COMMENTS);
                          q.ParamByName("Answers").SetAsString(TestData.ANSWERS);
                          q.ParamByName("Anketa").SetAsString(TestData.ANKETA);
                          // The check above has proved the range, so this conversion loses
                          // nothing.
                          q.ParamByName("TestDuration").SetAsInteger(int32_t(TestData.TESTDURATION));
                      });
}

bool TMain_DataModule::OpenTeams(int32_t LocateTeamId, int32_t DbId) {
    return OpenAndLocate(Teams_IBQuery, kTeamsSql, "DB_ID", DbId, "Team_ID", LocateTeamId);
}

bool TMain_DataModule::ReadTeam(TTeam& Team) {
    TIBQuery* q = Teams_IBQuery;
    // The same rule as in ReadUser: a TEAM_ID of -1 fills the record from the current row and
    // returns false.
    const bool found = Team.TEAM_ID != -1;
    if (!MoveToRow(q, "TEAM_ID", Team.TEAM_ID)) return false;
    Team.TEAM_ID = q->FieldByName("TEAM_ID").AsInteger();
    Team.DB_ID = q->FieldByName("DB_ID").AsInteger();
    Team.JOB = q->FieldByName("JOB").AsString();
    Team.DEPARTMENT = q->FieldByName("DEPARTMENT").AsString();
    // An unknown number of employees is read as -1, which ApplyTeam writes back as null.
    Team.NUMBEROFEMPLOYES = IntegerOr(q->FieldByName("NUMBEROFEMPLOYES"), -1);
    Team.NUMBEROFTESTED = q->FieldByName("NUMBEROFTESTED").AsInteger();
    Team.DATETEST = q->FieldByName("DATETEST").AsDateTime();
    Team.EMPNAMES = q->FieldByName("EMPNAMES").AsString();
    Team.DATA = q->FieldByName("DATA").AsString();
    return found;
}

int32_t TMain_DataModule::ApplyTeam(int32_t Kind, const TTeam& Team) {
    auto check = [&] {
        CheckLength(Team.JOB, 200, "Место работы"_cp);
        CheckLength(Team.DEPARTMENT, 200, "Подразделение"_cp);
    };
    return ApplyWrite(Update_IBTransaction, Update_IBQuery, Kind, kTeamStatements, "Team_ID", Team.TEAM_ID,
                      nullptr, check, [&](TIBQuery& q) {
                          q.ParamByName("DB_ID").SetAsInteger(Team.DB_ID);
                          q.ParamByName("Job").SetAsString(Team.JOB);
                          q.ParamByName("Department").SetAsString(Team.DEPARTMENT);
                          SetIntegerOrNull(q.ParamByName("NumberOfEmployes"), Team.NUMBEROFEMPLOYES);
                          q.ParamByName("NumberOfTested").SetAsInteger(Team.NUMBEROFTESTED);
                          // Bound as a date, unlike the test's DATETEST, which is bound as a date
                          // with its time.
                          q.ParamByName("DateTest").SetAsDate(Team.DATETEST);
                          q.ParamByName("EmpNames").SetAsString(Team.EMPNAMES);
                          q.ParamByName("Data").SetAsString(Team.DATA);
                      });
}

bool TMain_DataModule::OpenDatabases(int32_t DbId) {
    // The statement was set in the constructor and has no parameters, so it is only run again.
    Reopen(DB_IBQuery);
    if (DbId == -1) return false;
    return DB_IBQuery->Locate("DB_ID", Variant(DbId));
}

bool TMain_DataModule::GetDatabase(int32_t DbId, AnsiString& Name, AnsiString& EncodedPassword) {
    // Searches the rows loaded by OpenDatabases, so that must have run before. A hit also moves
    // the current row of the list; a miss leaves Name and EncodedPassword as they were.
    if (DbId == -1 || !DB_IBQuery->Locate("DB_ID", Variant(DbId))) return false;
    Name = DB_IBQuery->FieldByName("DB_NAME").AsString();
    EncodedPassword = DB_IBQuery->FieldByName("DB_PASSWORD").AsString();
    return true;
}

int32_t TMain_DataModule::ApplyDatabase(int32_t Kind, int32_t DbId, const AnsiString& Name,
                                        const AnsiString& EncodedPassword) {
    auto check = [&] {
        CheckLength(Name, 100, "Название базы данных"_cp);
        // The limit applies to the encoded text, the form that is stored.
        CheckLength(EncodedPassword, 20, "Пароль базы данных"_cp);
    };
    return ApplyWrite(Update_IBTransaction, Update_IBQuery, Kind, kDatabaseStatements, "DB_ID", DbId, nullptr,
                      check, [&](TIBQuery& q) {
                          q.ParamByName("DB_NAME").SetAsString(Name);
                          q.ParamByName("DB_PASSWORD").SetAsString(EncodedPassword);
                      });
}

bool TMain_DataModule::ReadPsyPassword(AnsiString& EncodedPassword) {
    Reopen(AdminPasswords_IBQuery);
    bool found = !AdminPasswords_IBQuery->IsEmpty();
    // When the row is missing, the caller's text stays unchanged and false is returned.
    if (found) EncodedPassword = AdminPasswords_IBQuery->FieldByName("PSY_PASSWORD").AsString();
    // Closed straight after the read, so neither the password row nor its read-only transaction
    // stays open.
    AdminPasswords_IBQuery->Close();
    return found;
}

bool TMain_DataModule::WritePsyPassword(const AnsiString& EncodedPassword) {
    // Calls InWriteTransaction directly, since ApplyWrite is made for tables with a key and three
    // statements. A failure is shown at once.
    const int32_t result = InWriteTransaction(Update_IBTransaction, Update_IBQuery, nullptr, [&] {
        CheckLength(EncodedPassword, 30, "Пароль психолога"_cp);
        Update_IBQuery->ClearParams();
        Update_IBQuery->SetSQL(kWritePsyPasswordSql);
        Update_IBQuery->Prepare();
        Update_IBQuery->ParamByName("PSY_PASSWORD").SetAsString(EncodedPassword);
        Update_IBQuery->ExecQuery();
        // There is no key to return; 0 only has to differ from the -1 of a failure, which the
        // comparison below turns into true or false.
        return 0;
    });
    return result == 0;
}
