// TIBQuery, TIBParam and TIBField over the client library's DSQL calls:
// ":NAME" parameters become positional ones, values travel in their own
// types, and every row of a result is read into memory when a query opens.
#include "platform/db/IBQuery.h"

#include <ibase.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/rtl/ScopeGuard.h"

namespace {

// The dialect the database scripts are written in.
constexpr unsigned short kDialect = SQL_DIALECT_V6;
constexpr int kDateOffset = 15018;           // engine day number of 1899-12-30
// 24 * 60 * 60 seconds of 10000 units each make 864000000. It is a double, so that dividing a tick
// count by it gives a fraction of a day.
constexpr double kTicksPerDay = 864000000.0; // engine time unit: 1/10000 s
// Must fit the unsigned short that carries a segment's length in both directions. A blob of 70000
// bytes is written as segments of 32768, 32768 and 4464.
constexpr std::size_t kSegmentSize = 32768;  // bytes of a blob moved per call
// Columns described at the first attempt; a wider result is described again.
constexpr int kFirstColumnGuess = 8;
// The low bit of a column or parameter type: an indicator of NULL travels
// with the value.
constexpr short kNullableFlag = 1;
// The length word before the bytes of a VARYING text.
constexpr std::size_t kVaryingLengthSize = sizeof(unsigned short);
// Room past the declared length of a NULL parameter's buffer, for a length
// word or an eight-byte value.
constexpr std::size_t kNullBufferSlack = 8;
// The longest text a parameter carries: a short length, less the length word.
constexpr std::size_t kMaxTextParamLength = 32765;
// What a fetch returns past the last row.
constexpr ISC_STATUS kNoMoreRows = 100;
// The answer to one information item: the item, a length of
// kInfoLengthSize bytes, the value.
constexpr std::size_t kInfoBufferSize = 16;
constexpr short kInfoLengthSize = 2;

// The descriptor comes from calloc, so it goes back through free and not delete. The buffers its
// columns point at are not freed here: they belong to TStatement or TInputBuffers.
struct SqldaDeleter {
    void operator()(XSQLDA* P) const { std::free(P); }
};
using TSqldaPtr = std::unique_ptr<XSQLDA, SqldaDeleter>;

TSqldaPtr AllocSqlda(int Count) {
    // XSQLDA_LENGTH counts from a descriptor that already has one column, so a count of 0 would
    // give a block smaller than the structure itself.
    Count = std::max(Count, 1);
    auto* p = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(Count)));
    if (!p) throw std::bad_alloc();
    p->version = SQLDA_VERSION1;
    // sqln is the room we offer; the engine writes the number it needs to sqld. Callers compare
    // the two to learn whether the descriptor was too small.
    p->sqln = short(Count);
    return TSqldaPtr(p);
}

bool IsIdentChar(char C) {
    // isalnum is undefined for a negative char, which a byte of a non-ASCII letter can be, hence
    // the unsigned copy. Digits count too, so a colon right before a digit also starts a name.
    unsigned char u = static_cast<unsigned char>(C);
    return std::isalnum(u) || C == '_' || C == '$';
}

// Replaces ":NAME" outside literals, quoted names and comments by "?".
void TranslateParams(const AnsiString& Sql, AnsiString& Out, std::vector<AnsiString>& Names) {
    // One pass over the text, in which each branch copies or replaces a whole piece and moves i
    // past it. "A = :ID OR B = :ID" becomes "A = ? OR B = ?" with Names {ID, ID}: a repeated name
    // is listed once for each place, in the order of the question marks, and SetSQL folds the
    // repeats.
    Out.clear();
    Names.clear();
    std::size_t i = 0, n = Sql.size();
    while (i < n) {
        char c = Sql[i];
        if (c == '\'' || c == '"') {
            std::size_t j = i + 1;
            while (j < n) {
                if (Sql[j] == c) {
                    // A doubled quote stands for one quote inside the literal and does not end it:
                    // in 'it''s :X' the scan goes on to the last quote, and :X stays text.
                    if (j + 1 < n && Sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // j stands on the closing quote, which is copied too. With an unclosed literal j is
            // already n, and the bound keeps the piece within the text.
            j = std::min(j + 1, n);
            Out.append(Sql, i, j - i);
            i = j;
        } else if (c == '-' && i + 1 < n && Sql[i + 1] == '-') {
            std::size_t j = Sql.find('\n', i);
            // The line break is left for the next round, which copies it as an ordinary character,
            // so the comment still ends where it did.
            j = j == AnsiString::npos ? n : j;
            Out.append(Sql, i, j - i);
            i = j;
        } else if (c == '/' && i + 1 < n && Sql[i + 1] == '*') {
            std::size_t j = Sql.find("*/", i + 2);
            j = j == AnsiString::npos ? n : j + 2;
            Out.append(Sql, i, j - i);
            i = j;
        } else if (c == ':' && i + 1 < n && IsIdentChar(Sql[i + 1])) {
            std::size_t j = i + 1;
            while (j < n && IsIdentChar(Sql[j]))
                ++j;
            Names.push_back(Sql.substr(i + 1, j - i - 1));
            Out += '?';
            i = j;
        } else {
            Out += c;
            ++i;
        }
    }
}

ISC_TIMESTAMP EncodeTimestamp(TDateTime Value) {
    double days = std::trunc(Value);
    // The time of day is counted forward from midnight even for negative values, so its size is
    // taken without the sign. 2.25 gives day 15018 + 2 = 15020 and 216000000 ticks, which is
    // 06:00.
    double ticks = std::round(std::fabs(Value - days) * kTicksPerDay);
    ISC_TIMESTAMP ts;
    ts.timestamp_date = ISC_DATE(int64_t(days) + kDateOffset);
    // Rounding can reach a full day, which is no valid time. 1.99999999999 has day 1 and rounds to
    // 864000000 ticks, so it becomes day 2 at midnight.
    if (ticks >= kTicksPerDay) {
        ticks -= kTicksPerDay;
        ++ts.timestamp_date;
    }
    ts.timestamp_time = ISC_TIME(ticks);
    return ts;
}

// Days before 1899-12-30 carry the time of day as a positive fraction of a
// negative number, as the platform's date-time does.
TDateTime DecodeTimestamp(ISC_DATE Date, ISC_TIME Time) {
    double days = double(int64_t(Date) - kDateOffset);
    double frac = double(Time) / kTicksPerDay;
    // Day -1 with 216000000 ticks gives -1.25, meaning 06:00 on 1899-12-29. Adding the fraction
    // instead would give -0.75, which EncodeTimestamp would put on the following day.
    return days < 0 ? days - frac : days + frac;
}

// Column buffers are not aligned for their types.
template <class T> T Load(const char* P) {
    T x;
    std::memcpy(&x, P, sizeof x);
    return x;
}

template <class T> std::string Bytes(const T& X) {
    return std::string(reinterpret_cast<const char*>(&X), sizeof X);
}

Variant Scaled(int64_t V, int Scale) {
    // The engine sends NUMERIC and DECIMAL values as whole numbers with a negative scale: 12345
    // with scale -2 becomes 12345 / 100 = 123.45. A column without decimals stays an integer,
    // which Locate then compares exactly.
    if (Scale >= 0) return Variant(V);
    return Variant(double(V) / std::pow(10.0, -Scale));
}

short BaseType(short SqlType) {
    // The engine reports a nullable VARYING as 449 and a plain one as 448; clearing the low bit
    // lets both match SQL_VARYING.
    return short(SqlType & ~kNullableFlag);
}

bool IsSelect(int StatementType) {
    return StatementType == isc_info_sql_stmt_select || StatementType == isc_info_sql_stmt_select_for_upd;
}

// The connection and transaction a statement runs in.
struct THandles {
    // These are copies of the handles, because the client library takes the address of a handle
    // and TIBDatabase and TIBTransaction give theirs out by value.
    isc_db_handle Db;
    isc_tr_handle Tr;
};

// A parameter's type as the server described it.
struct TParamType {
    short Type, Len, SubType, Scale;
};

// The values and NULL indicators that an input descriptor points into while
// its statement runs.
struct TInputBuffers {
    std::vector<std::string> Values;
    std::vector<short> Nulls;
};

// ---------------------------------------------------------------- preparing

// Prepares Sql on Stmt and describes its result columns.
TSqldaPtr PrepareColumns(isc_tr_handle& Tr, isc_stmt_handle& Stmt, const AnsiString& Sql) {
    ISC_STATUS_ARRAY status;
    TSqldaPtr out = AllocSqlda(kFirstColumnGuess);
    isc_dsql_prepare(status, &Tr, &Stmt, 0, Sql.c_str(), kDialect, out.get());
    IBCheck(status);
    // The first attempt has room for 8 columns. For a result of 12 the engine sets sqld to 12
    // without describing them all, so a descriptor of that size is filled by a second call; the
    // statement itself stays prepared.
    if (out->sqld > out->sqln) {
        out = AllocSqlda(out->sqld);
        isc_dsql_describe(status, &Stmt, kDialect, out.get());
        IBCheck(status);
    }
    return out;
}

// Describes the parameters of a prepared statement; Expected is how many the
// text named.
TSqldaPtr DescribeParams(isc_stmt_handle& Stmt, int Expected) {
    ISC_STATUS_ARRAY status;
    TSqldaPtr in = AllocSqlda(std::max(Expected, 1));
    isc_dsql_describe_bind(status, &Stmt, kDialect, in.get());
    IBCheck(status);
    // Reached when the text holds more markers than names, as with a plain "?". Prepare needs the
    // true count in sqld to refuse such a statement.
    if (in->sqld > in->sqln) {
        in = AllocSqlda(in->sqld);
        isc_dsql_describe_bind(status, &Stmt, kDialect, in.get());
        IBCheck(status);
    }
    return in;
}

// The isc_info_sql_stmt_* kind of a prepared statement; 0 when the server
// does not say.
int StatementType(isc_stmt_handle& Stmt) {
    ISC_STATUS_ARRAY status;
    char item = isc_info_sql_stmt_type;
    char info[kInfoBufferSize];
    isc_dsql_sql_info(status, &Stmt, 1, &item, sizeof info, info);
    IBCheck(status);
    if (info[0] != isc_info_sql_stmt_type) return 0;
    // The answer is the item byte, a two-byte length and the value, both low byte first. After the
    // item byte, 4 0 and then 1 0 0 0 read as a length of 4 and a kind of 1.
    const short len = short(isc_vax_integer(info + 1, kInfoLengthSize));
    return int(isc_vax_integer(info + 1 + kInfoLengthSize, len));
}

std::vector<TParamType> ParamTypes(const XSQLDA& In) {
    std::vector<TParamType> types;
    for (int i = 0; i < In.sqld; ++i) {
        const XSQLVAR& v = In.sqlvar[i];
        types.push_back({BaseType(v.sqltype), v.sqllen, v.sqlsubtype, v.sqlscale});
    }
    return types;
}

// ---------------------------------------------------------------- blobs

// Stores Data as a new blob and returns the bytes of its id.
std::string WriteBlob(THandles& H, const AnsiString& Data) {
    ISC_STATUS_ARRAY status;
    isc_blob_handle bh = 0;
    ISC_QUAD id{};
    isc_create_blob2(status, &H.Db, &H.Tr, &bh, &id, 0, nullptr);
    IBCheck(status);
    // Until the blob is closed, a failed segment must throw away what was written so far. The
    // guard is dismissed after the close has been checked, so a failing close cancels the blob as
    // well.
    TScopeGuard cancel([&] {
        ISC_STATUS_ARRAY ignore;
        isc_cancel_blob(ignore, &bh);
    });
    // Empty data skips the loop and yields a blob without segments, which is a value of its own
    // and not NULL.
    for (std::size_t pos = 0; pos < Data.size(); pos += kSegmentSize) {
        const std::size_t len = std::min(kSegmentSize, Data.size() - pos);
        isc_put_segment(status, &bh, static_cast<unsigned short>(len), Data.data() + pos);
        IBCheck(status);
    }
    isc_close_blob(status, &bh);
    IBCheck(status);
    cancel.Dismiss();
    return Bytes(id);
}

AnsiString ReadBlob(THandles& H, ISC_QUAD Id) {
    ISC_STATUS_ARRAY status;
    isc_blob_handle bh = 0;
    isc_open_blob2(status, &H.Db, &H.Tr, &bh, &Id, 0, nullptr);
    IBCheck(status);
    TScopeGuard close([&] {
        ISC_STATUS_ARRAY ignore;
        isc_close_blob(ignore, &bh);
    });
    AnsiString data;
    char seg[kSegmentSize];
    for (;;) {
        unsigned short got = 0;
        const ISC_STATUS rc = isc_get_segment(status, &bh, &got, sizeof seg, seg);
        if (rc == isc_segstr_eof) break;
        // isc_segment is no failure: the stored segment is longer than the buffer, got bytes of it
        // have arrived, and the next call brings the rest. Other codes raise before anything is
        // appended.
        if (rc != 0 && rc != isc_segment) IBCheck(status);
        data.append(seg, got);
    }
    // Dismissed before the close, so that a close that fails is reported by IBCheck and not tried
    // a second time by the guard.
    close.Dismiss();
    isc_close_blob(status, &bh);
    IBCheck(status);
    return data;
}

// ---------------------------------------------------------------- input

// Points V at P's value. Values go in the type they have; the engine
// converts them to the parameter's own type. Text longer than a text
// parameter is refused.
void BindParam(XSQLVAR& V, const TParamType& T, const TIBParam& P, std::string& Buf, short& Null,
               THandles& H) {
    V.sqlind = &Null;
    // The descriptor is used again by each run, and the branches below overwrite its type, length
    // and scale. Everything is therefore reset from T first; otherwise a NULL or a blob id would
    // travel under the type of the previous run's value.
    V.sqltype = short(T.Type | kNullableFlag);
    V.sqllen = T.Len;
    V.sqlsubtype = T.SubType;
    V.sqlscale = T.Scale;
    if (P.IsNull()) {
        Null = -1;
        Buf.assign(std::size_t(std::max<int>(T.Len, 0)) + kNullBufferSlack, '\0');
        V.sqldata = Buf.data();
        return;
    }
    const Variant& val = P.Value();
    // Tested before the value's own type, because a blob parameter takes the id of a stored blob
    // and not the data. A number or a date given for one is stored as its text.
    if (T.Type == SQL_BLOB) {
        Buf = WriteBlob(H, val.AsString());
        V.sqllen = sizeof(ISC_QUAD);
    } else if (val.IsString()) {
        Buf = val.AsString();
        // Applies to text parameters. Text for another type, such as a date written out, may be
        // longer than that type's own length, since the engine converts it; it has to fit
        // kMaxTextParamLength alone.
        if ((T.Type == SQL_TEXT || T.Type == SQL_VARYING) && Buf.size() > std::size_t(T.Len))
            throw EIBError(Format("Value of parameter %s is %d characters long; at most %d fit",
                                  {P.Name(), int(Buf.size()), int(T.Len)}));
        if (Buf.size() > kMaxTextParamLength)
            throw EIBError("Value of parameter " + P.Name() + " is too long");
        V.sqltype = SQL_TEXT | kNullableFlag;
        V.sqllen = short(Buf.size());
        // For text the subtype names the character set. A number's subtype means something else
        // and would be misread as one now that the type is SQL_TEXT.
        if (T.Type != SQL_TEXT && T.Type != SQL_VARYING) V.sqlsubtype = 0;
        Buf.push_back('\0'); // a valid pointer even for an empty text
    } else if (val.IsDateTime()) {
        const ISC_TIMESTAMP ts = EncodeTimestamp(val.AsDateTime());
        Buf = Bytes(ts);
        V.sqltype = SQL_TIMESTAMP | kNullableFlag;
        V.sqllen = sizeof ts;
    } else if (val.IsFloat()) {
        const double x = val.AsFloat();
        Buf = Bytes(x);
        V.sqltype = SQL_DOUBLE | kNullableFlag;
        V.sqllen = sizeof x;
        V.sqlscale = 0;
    } else if (val.IsBoolean()) {
        Buf.assign(1, char(val.AsBoolean() ? 1 : 0));
        V.sqltype = SQL_BOOLEAN | kNullableFlag;
        V.sqllen = 1;
        V.sqlscale = 0;
    } else {
        const int64_t x = val.AsInt64();
        Buf = Bytes(x);
        V.sqltype = SQL_INT64 | kNullableFlag;
        V.sqllen = sizeof x;
        // The value is a plain whole number. With the scale of a NUMERIC(9,2) parameter left at
        // -2, the engine would take 5 for 0.05.
        V.sqlscale = 0;
    }
    // Taken after the last change to Buf: assigning to it or appending the closing zero may move
    // its bytes.
    V.sqldata = Buf.data();
}

// ---------------------------------------------------------------- output

Variant ReadColumn(const XSQLVAR& V, THandles& H) {
    // Must come first: for a NULL the engine sets the indicator, and the data buffer may still
    // hold the previous row's value. The pointer is there for each column because MakeFields sets
    // it.
    if (*V.sqlind < 0) return Variant::Null();
    const char* p = V.sqldata;
    switch (BaseType(V.sqltype)) {
    case SQL_VARYING:
        return Variant(AnsiString(p + kVaryingLengthSize, Load<unsigned short>(p)));
    case SQL_TEXT:
        // A CHAR column arrives at its full declared length, so the blanks the engine pads it with
        // are part of the value.
        return Variant(AnsiString(p, std::size_t(V.sqllen)));
    case SQL_SHORT:
        return Scaled(Load<int16_t>(p), V.sqlscale);
    case SQL_LONG:
        return Scaled(Load<int32_t>(p), V.sqlscale);
    case SQL_INT64:
        return Scaled(Load<int64_t>(p), V.sqlscale);
    case SQL_FLOAT:
        return Variant(double(Load<float>(p)));
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return Variant(Load<double>(p));
    case SQL_TIMESTAMP: {
        const auto x = Load<ISC_TIMESTAMP>(p);
        return Variant::FromDateTime(DecodeTimestamp(x.timestamp_date, x.timestamp_time));
    }
    case SQL_TYPE_DATE:
        return Variant::FromDateTime(DecodeTimestamp(Load<ISC_DATE>(p), 0));
    case SQL_TYPE_TIME:
        // A time alone is a fraction of day 0: 216000000 ticks give 0.25.
        return Variant::FromDateTime(double(Load<ISC_TIME>(p)) / kTicksPerDay);
    case SQL_BOOLEAN:
        return Variant(*p != 0);
    case SQL_BLOB:
        // The row holds just the blob's id. The content is fetched here, while the transaction
        // that can read it is still running, so the value stays usable after that transaction
        // ends.
        return Variant(ReadBlob(H, Load<ISC_QUAD>(p)));
    case SQL_NULL:
        return Variant::Null();
    default:
        throw EIBError("Unsupported column type of " +
                       AnsiString(V.aliasname, std::size_t(V.aliasname_length)));
    }
}

std::vector<Variant> ReadRow(const XSQLDA& Out, THandles& H) {
    std::vector<Variant> row;
    row.reserve(std::size_t(Out.sqld));
    for (int i = 0; i < Out.sqld; ++i)
        row.push_back(ReadColumn(Out.sqlvar[i], H));
    return row;
}

// ---------------------------------------------------------------- running

// Runs a statement that returns rows through a cursor and reads them all.
std::vector<std::vector<Variant>> ReadCursor(isc_stmt_handle& Stmt, const XSQLDA* In, XSQLDA* Out,
                                             THandles& H) {
    ISC_STATUS_ARRAY status;
    isc_dsql_execute(status, &H.Tr, &Stmt, kDialect, In);
    IBCheck(status);
    // A statement cannot be executed again while its cursor is open. Closing it with DSQL_close,
    // also when a row fails, keeps the statement prepared for the next run.
    TScopeGuard closeCursor([&] {
        ISC_STATUS_ARRAY ignore;
        isc_dsql_free_statement(ignore, &Stmt, DSQL_close);
    });
    std::vector<std::vector<Variant>> rows;
    while (isc_dsql_fetch(status, &Stmt, kDialect, Out) != kNoMoreRows) {
        // An error code differs from kNoMoreRows and so enters the loop; the check raises before
        // ReadRow would take the old buffers for a new row.
        IBCheck(status);
        rows.push_back(ReadRow(*Out, H));
    }
    closeCursor.Dismiss();
    isc_dsql_free_statement(status, &Stmt, DSQL_close);
    IBCheck(status);
    return rows;
}

// Runs a statement that returns one row without a cursor (a procedure with
// output parameters).
std::vector<Variant> ReadSingleton(isc_stmt_handle& Stmt, const XSQLDA* In, XSQLDA* Out, THandles& H) {
    ISC_STATUS_ARRAY status;
    isc_dsql_execute2(status, &H.Tr, &Stmt, kDialect, In, Out);
    IBCheck(status);
    return ReadRow(*Out, H);
}

void RunStatement(isc_stmt_handle& Stmt, const XSQLDA* In, THandles& H) {
    ISC_STATUS_ARRAY status;
    isc_dsql_execute(status, &H.Tr, &Stmt, kDialect, In);
    IBCheck(status);
}

} // namespace

// The statement's descriptors and the buffers of one row.
struct TIBQuery::TStatement {
    TSqldaPtr In;
    TSqldaPtr Out;
    // The parameter types as first described, kept apart because BindParam overwrites them in In.
    std::vector<TParamType> InTypes;
    // Out's columns point into OutBufs and OutInd, and each fetch writes over the row before.
    // Neither may be resized once MakeFields has handed out the pointers.
    std::vector<std::vector<char>> OutBufs;
    std::vector<short> OutInd;
};

void TIBParam::SetAsDate(TDateTime V) {
    // Drops the time of day: 45000.75 is stored as 45000.
    FValue = Variant::FromDateTime(std::trunc(V));
}

const Variant& TIBField::Value() const {
    static const Variant null = Variant::Null();
    // With no row to read, the field answers NULL instead of raising. The shared constant is
    // static because a reference is returned; a reference to a row's value lasts until Close
    // clears the rows.
    if (!FQuery || !FQuery->FActive || FQuery->FRows.empty()) return null;
    return FQuery->FRows[std::size_t(FQuery->FRecNo)][std::size_t(FIndex)];
}

TIBQuery::TIBQuery(TComponent* AOwner) : TComponent(AOwner) {}

TIBQuery::~TIBQuery() {
    // A destructor must not throw, and ending the transaction or dropping the statement may. The
    // two calls below then take the query off the lists of its transaction and database, which
    // would otherwise keep a pointer to it.
    try {
        Close();
        FreeHandle();
    } catch (...) {
    }
    SetTransaction(nullptr);
    SetDatabase(nullptr);
}

void TIBQuery::SetDatabase(TIBDatabase* Value) {
    if (Value == FDatabase) return;
    // Both steps need the old database: FreeHandle drops the statement through the connection that
    // FDatabase still names.
    Close();
    FreeHandle();
    if (FDatabase) {
        auto& list = FDatabase->FQueries;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    FDatabase = Value;
    if (FDatabase) FDatabase->FQueries.push_back(this);
}

TIBTransaction* TIBQuery::Transaction() const {
    if (FTransaction) return FTransaction;
    return FDatabase ? FDatabase->DefaultTransaction : nullptr;
}

void TIBQuery::Link(TIBTransaction* T) {
    if (T && std::find(T->FQueries.begin(), T->FQueries.end(), this) == T->FQueries.end())
        T->FQueries.push_back(this);
}

void TIBQuery::Unlink(TIBTransaction* T) {
    // A query can be tied to a transaction in two ways: assigned to it, or holding rows opened in
    // it. It stays listed, once, while either tie remains, so callers must clear their own pointer
    // before calling this.
    if (!T || T == FTransaction || T == FOpenTransaction) return;
    T->FQueries.erase(std::remove(T->FQueries.begin(), T->FQueries.end(), this), T->FQueries.end());
}

void TIBQuery::SetTransaction(TIBTransaction* Value) {
    if (Value == FTransaction) return;
    Close();
    TIBTransaction* old = FTransaction;
    // Changed before Unlink, which would take the old transaction for one still in use and leave
    // the query on its list.
    FTransaction = Value;
    Unlink(old);
    Link(FTransaction);
}

void TIBQuery::SetSQL(const AnsiString& Text) {
    Close();
    Unprepare();
    FSQL = Text;
    std::vector<AnsiString> names;
    if (ParamCheck)
        TranslateParams(FSQL, FSQLPositional, names);
    else
        FSQLPositional = FSQL;
    // Setting the text discards the parameters with their values, so pointers from FindParam end
    // here, and values must be set after the SQL.
    FParams.clear();
    FParamRefs.clear();
    for (const AnsiString& name : names) {
        // Names that differ in case alone share one parameter. ":Id, :ID, :N" gives the parameters
        // Id and N and the references 0, 0, 1, so one value set for Id fills the first two places.
        auto it = std::find_if(FParams.begin(), FParams.end(),
                               [&](const TIBParam& p) { return SameText(p.FName, name); });
        if (it == FParams.end()) {
            TIBParam p;
            p.FName = name;
            FParams.push_back(p);
            it = FParams.end() - 1;
        }
        FParamRefs.push_back(int(it - FParams.begin()));
    }
}

TIBParam* TIBQuery::FindParam(const AnsiString& Name) {
    for (TIBParam& p : FParams)
        if (SameText(p.FName, Name)) return &p;
    return nullptr;
}

TIBParam& TIBQuery::ParamByName(const AnsiString& Name) {
    if (TIBParam* p = FindParam(Name)) return *p;
    throw EIBError("Parameter " + Name + " not found");
}

void TIBQuery::ClearParams() {
    for (TIBParam& p : FParams)
        p.Clear();
}

TIBField* TIBQuery::FindField(const AnsiString& Name) {
    for (TIBField& f : FFields)
        if (SameText(f.FName, Name)) return &f;
    return nullptr;
}

TIBField& TIBQuery::FieldByName(const AnsiString& Name) {
    // The reference lasts until the fields are rebuilt or cleared, which Prepare, Unprepare and
    // SetSQL do.
    if (TIBField* f = FindField(Name)) return *f;
    throw EIBError("Field " + Name + " not found");
}

TIBTransaction* TIBQuery::ActiveTransaction() {
    // Prepare and Execute both come through here before they use FDatabase, so its null and closed
    // cases are settled once. Without AllowAutoStart an idle transaction is an error; otherwise it
    // is started now, since even preparing needs its handle.
    if (!FDatabase) throw EIBError("Database not assigned");
    if (!FDatabase->Connected()) throw EIBError("Database not open");
    TIBTransaction* tr = Transaction();
    if (!tr) throw EIBError("Transaction not assigned");
    if (!tr->InTransaction()) {
        if (!tr->AllowAutoStart) throw EIBError("Transaction not active");
        tr->StartTransaction();
    }
    return tr;
}

void TIBQuery::FreeHandle() {
    if (!FStmt) return;
    ISC_STATUS_ARRAY status;
    isc_stmt_handle stmt = FStmt;
    // Cleared before the drop, so a second call finds nothing to do. The result of the drop is not
    // checked, because the query has given the handle up either way.
    FStmt = 0;
    // Behind a call the engine never returned, the drop would wait as long:
    // the statement goes with the connection.
    if (FDatabase && FDatabase->Connected() && DatabaseCallsLeftRunning() == 0)
        isc_dsql_free_statement(status, &stmt, DSQL_drop);
}

void TIBQuery::Unprepare() {
    Close();
    FreeHandle();
    FDescr.reset();
    FFields.clear();
}

void TIBQuery::Prepare() {
    if (Prepared()) return;
    TIBTransaction* tr = ActiveTransaction();
    ISC_STATUS_ARRAY status;
    isc_db_handle db = FDatabase->Handle();
    isc_tr_handle trh = tr->Handle();
    isc_stmt_handle stmt = 0;
    isc_dsql_allocate_statement(status, &db, &stmt);
    IBCheck(status);
    // Stored before the guard is set, because the guard's FreeHandle drops what FStmt holds. A
    // failure further down thus leaves no statement and no fields behind.
    FStmt = stmt;
    TScopeGuard drop([this] {
        FreeHandle();
        FFields.clear();
    });
    auto d = std::make_unique<TStatement>();
    d->Out = PrepareColumns(trh, stmt, FSQLPositional);
    d->In = DescribeParams(stmt, int(FParamRefs.size()));
    // Execute finds each parameter's value through FParamRefs by position, so the counts must
    // agree. "A = ? AND B = :X" has two markers and one name and is refused here.
    if (d->In->sqld != short(FParamRefs.size()))
        throw EIBError("The statement's parameters must all be named (:NAME)");
    FStmtType = StatementType(stmt);
    d->InTypes = ParamTypes(*d->In);
    MakeFields(*d);
    FDescr = std::move(d);
    drop.Dismiss();
}

void TIBQuery::MakeFields(TStatement& D) {
    FFields.clear();
    D.OutBufs.resize(std::size_t(D.Out->sqld));
    D.OutInd.assign(std::size_t(D.Out->sqld), 0);
    for (int i = 0; i < D.Out->sqld; ++i) {
        XSQLVAR& v = D.Out->sqlvar[i];
        const short type = BaseType(v.sqltype);
        // Room for a VARYING text's length word, whatever the type.
        D.OutBufs[std::size_t(i)].assign(std::size_t(v.sqllen) + kVaryingLengthSize, 0);
        v.sqldata = D.OutBufs[std::size_t(i)].data();
        v.sqlind = &D.OutInd[std::size_t(i)];
        // Asking for the nullable form of each type makes the engine fill the indicator, which
        // ReadColumn tests for every column.
        v.sqltype = short(type | kNullableFlag);
        TIBField f;
        f.FQuery = this;
        f.FIndex = i;
        f.FName = AnsiString(v.aliasname, std::size_t(v.aliasname_length));
        f.FSize = (type == SQL_TEXT || type == SQL_VARYING) ? v.sqllen : 0;
        FFields.push_back(f);
    }
}

void TIBQuery::Open() {
    // An open query keeps the rows it has: after a change of parameter values it must be closed
    // before Open runs it again. ExecQuery closes it by itself.
    if (FActive) return;
    Execute(true);
}

void TIBQuery::ExecQuery() {
    Close();
    Execute(false);
}

void TIBQuery::Execute(bool NeedRows) {
    // Comes before Prepare and the handles below, as it may start the transaction whose handle
    // they take.
    TIBTransaction* tr = ActiveTransaction();
    Prepare();
    THandles h{FDatabase->Handle(), tr->Handle()};
    isc_stmt_handle stmt = FStmt;
    TStatement& d = *FDescr;

    TInputBuffers inputs;
    // Sized once, before any binding: the descriptor keeps pointers into these strings and
    // indicators, and growing the vectors later would move them.
    inputs.Values.resize(std::size_t(d.In->sqld));
    inputs.Nulls.assign(std::size_t(d.In->sqld), 0);
    for (std::size_t i = 0; i < std::size_t(d.In->sqld); ++i)
        BindParam(d.In->sqlvar[i], d.InTypes[i], FParams[std::size_t(FParamRefs[i])], inputs.Values[i],
                  inputs.Nulls[i], h);

    FRows.clear();
    if (IsSelect(FStmtType)) {
        FRows = ReadCursor(stmt, d.In.get(), d.Out.get(), h);
    } else if (d.Out->sqld > 0) {
        FRows.push_back(ReadSingleton(stmt, d.In.get(), d.Out.get(), h));
    } else {
        // Open on an UPDATE, for example, raises before the statement runs. ExecQuery runs it and
        // returns with the query inactive, so no later Close reports to the transaction for it.
        if (NeedRows) throw EIBError("The statement returns no rows");
        RunStatement(stmt, d.In.get(), h);
        return;
    }
    // Set after all rows have been read. If reading fails, FRows is still empty and the query
    // stays closed and unlinked.
    FActive = true;
    FOpenTransaction = tr;
    Link(tr);
    First();
}

void TIBQuery::Close() {
    if (!FActive) return;
    // Cleared first, so that a Close reached again from QueryClosed returns at once.
    FActive = false;
    FRows.clear();
    FRecNo = 0;
    FEof = FBof = true;
    TIBTransaction* tr = FOpenTransaction;
    // Cleared before Unlink, which keeps a query listed while this pointer names the transaction.
    // QueryClosed comes last, when the query's state is settled, since it may end the transaction.
    FOpenTransaction = nullptr;
    Unlink(tr);
    if (tr) tr->QueryClosed();
}

void TIBQuery::First() {
    FRecNo = 0;
    FBof = true;
    FEof = FRows.empty();
}

void TIBQuery::Last() {
    FRecNo = FRows.empty() ? 0 : int(FRows.size()) - 1;
    FEof = true;
    FBof = FRows.empty();
}

void TIBQuery::Next() {
    if (FRecNo + 1 < int(FRows.size())) {
        ++FRecNo;
        FBof = false;
    } else {
        // The position stays on the last row, and the end shows only on the step past it. With
        // three rows, FRecNo goes 0, 1, 2, and the third Next sets FEof with FRecNo still 2, so a
        // loop until the end visits each row once.
        FEof = true;
    }
}

void TIBQuery::Prior() {
    if (FRecNo > 0) {
        --FRecNo;
        // Stepping back from the last row leaves the end, so a loop forward can go on from here.
        FEof = false;
    } else {
        FBof = true;
    }
}

bool TIBQuery::Locate(const AnsiString& FieldName, const Variant& Value, bool CaseInsensitive) {
    // Raises for an unknown field even when there are no rows to search.
    const TIBField& f = FieldByName(FieldName);
    auto equal = [&](const Variant& a) {
        // NULL and empty values match each other and nothing else, unlike in SQL, where NULL
        // equals nothing. After that, text on either side makes it a comparison of texts, two
        // integers compare exactly, and other pairs compare as floating point.
        if (a.IsEmptyOrNull() || Value.IsEmptyOrNull()) return a.IsEmptyOrNull() && Value.IsEmptyOrNull();
        if (a.IsString() || Value.IsString())
            return CaseInsensitive ? SameText(a.AsString(), Value.AsString())
                                   : a.AsString() == Value.AsString();
        if (a.IsInteger() && Value.IsInteger()) return a.AsInt64() == Value.AsInt64();
        return a.AsFloat() == Value.AsFloat();
    };
    // The search starts at the first row whatever the current position, so repeating it finds the
    // same row again. When nothing matches, the position and both end flags stay as they were.
    for (std::size_t r = 0; r < FRows.size(); ++r) {
        if (equal(FRows[r][std::size_t(f.FIndex)])) {
            FRecNo = int(r);
            FEof = FBof = false;
            return true;
        }
    }
    return false;
}
