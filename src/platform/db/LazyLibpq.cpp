// The PostgreSQL client functions the gateway calls on the session Qt's driver opened, looked up
// in libpq when first called instead of binding libpq when the platform library loads: linking it
// would load libpq and its twenty-odd libraries (Kerberos, LDAP, TLS) into every program, SQLite
// runs included. A PostgreSQL handle only exists once Qt's PostgreSQL driver has loaded libpq, so
// the lookup finds the library already in memory.
//
// Declared hidden so that the driver's own calls into libpq never bind to these forwarders. A
// new libpq call in the platform library needs its forwarder here; the library links with
// --no-undefined, so a missing one fails the build, not a run.

#include "QorxError.h"

#pragma GCC visibility push(hidden)
#include <libpq-fe.h>
#pragma GCC visibility pop

#include <atomic>

#include <dlfcn.h>

namespace {

void* libpq()
{
    static void* const handle = dlopen("libpq.so.5", RTLD_NOW | RTLD_LOCAL);
    return handle;
}

template <typename Function>
Function* resolved(const char* name)
{
    void* address = libpq() ? dlsym(libpq(), name) : nullptr;
    if (!address)
        throw qorx::QorxError(qorx::err::CannotCreateObject, QStringLiteral("libpq"),
                              QStringLiteral("The PostgreSQL client library libpq.so.5 cannot be used: %1")
                                  .arg(QString::fromLocal8Bit(dlerror())));
    return reinterpret_cast<Function*>(address);
}

// The first call: looked up, then called. Threads that look up at once find the same address.
template <typename Function, typename... Arguments>
[[gnu::noinline, gnu::cold]] auto calledFirst(std::atomic<Function*>& function, const char* name,
                                              Arguments... arguments)
{
    Function* f = resolved<Function>(name);
    function.store(f, std::memory_order_release);
    return f(arguments...);
}

} // namespace

// Looked up at the first call; then each call is a load and a jump, without the guard of a local
// static's first use (a row's values are read by a call each).
#define QORX_FORWARD(name, ...)                                                                             \
    {                                                                                                       \
        static std::atomic<decltype(&name)> function{nullptr};                                              \
        if (auto* f = function.load(std::memory_order_acquire)) [[likely]]                                  \
            return f(__VA_ARGS__);                                                                          \
        return calledFirst(function, #name, __VA_ARGS__);                                                   \
    }

extern "C" {

// One forwarder per line: the macro's body is not a statement clang-format can lay out.
// clang-format off
char* PQerrorMessage(const PGconn* conn) QORX_FORWARD(PQerrorMessage, conn)
PGresult* PQexecParams(PGconn* conn, const char* command, int nParams, const Oid* paramTypes,
                       const char* const* paramValues, const int* paramLengths, const int* paramFormats,
                       int resultFormat)
    QORX_FORWARD(PQexecParams, conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats,
                 resultFormat)
int PQsendQueryParams(PGconn* conn, const char* command, int nParams, const Oid* paramTypes,
                      const char* const* paramValues, const int* paramLengths, const int* paramFormats,
                      int resultFormat)
    QORX_FORWARD(PQsendQueryParams, conn, command, nParams, paramTypes, paramValues, paramLengths,
                 paramFormats, resultFormat)
PGresult* PQgetResult(PGconn* conn) QORX_FORWARD(PQgetResult, conn)
int PQputCopyData(PGconn* conn, const char* buffer, int nbytes) QORX_FORWARD(PQputCopyData, conn, buffer, nbytes)
int PQputCopyEnd(PGconn* conn, const char* errormsg) QORX_FORWARD(PQputCopyEnd, conn, errormsg)
ExecStatusType PQresultStatus(const PGresult* res) QORX_FORWARD(PQresultStatus, res)
char* PQresultErrorMessage(const PGresult* res) QORX_FORWARD(PQresultErrorMessage, res)
char* PQresultErrorField(const PGresult* res, int fieldcode) QORX_FORWARD(PQresultErrorField, res, fieldcode)
char* PQcmdTuples(PGresult* res) QORX_FORWARD(PQcmdTuples, res)
char* PQcmdStatus(PGresult* res) QORX_FORWARD(PQcmdStatus, res)
unsigned char* PQunescapeBytea(const unsigned char* strtext, size_t* retbuflen)
    QORX_FORWARD(PQunescapeBytea, strtext, retbuflen)
void PQclear(PGresult* res) QORX_FORWARD(PQclear, res)
ConnStatusType PQstatus(const PGconn* conn) QORX_FORWARD(PQstatus, conn)
PGTransactionStatusType PQtransactionStatus(const PGconn* conn) QORX_FORWARD(PQtransactionStatus, conn)
int PQsocket(const PGconn* conn) QORX_FORWARD(PQsocket, conn)
int PQnfields(const PGresult* res) QORX_FORWARD(PQnfields, res)
Oid PQftype(const PGresult* res, int field_num) QORX_FORWARD(PQftype, res, field_num)
char* PQgetvalue(const PGresult* res, int tup_num, int field_num) QORX_FORWARD(PQgetvalue, res, tup_num, field_num)
int PQgetlength(const PGresult* res, int tup_num, int field_num) QORX_FORWARD(PQgetlength, res, tup_num, field_num)
int PQgetisnull(const PGresult* res, int tup_num, int field_num) QORX_FORWARD(PQgetisnull, res, tup_num, field_num)
PGresult* PQprepare(PGconn* conn, const char* stmtName, const char* query, int nParams, const Oid* paramTypes)
    QORX_FORWARD(PQprepare, conn, stmtName, query, nParams, paramTypes)
int PQsendQueryPrepared(PGconn* conn, const char* stmtName, int nParams, const char* const* paramValues,
                        const int* paramLengths, const int* paramFormats, int resultFormat)
    QORX_FORWARD(PQsendQueryPrepared, conn, stmtName, nParams, paramValues, paramLengths, paramFormats,
                 resultFormat)
int PQsetSingleRowMode(PGconn* conn) QORX_FORWARD(PQsetSingleRowMode, conn)
int PQenterPipelineMode(PGconn* conn) QORX_FORWARD(PQenterPipelineMode, conn)
int PQexitPipelineMode(PGconn* conn) QORX_FORWARD(PQexitPipelineMode, conn)
int PQpipelineSync(PGconn* conn) QORX_FORWARD(PQpipelineSync, conn)
char* PQfname(const PGresult* res, int field_num) QORX_FORWARD(PQfname, res, field_num)
void PQfreemem(void* ptr) QORX_FORWARD(PQfreemem, ptr)
PQnoticeReceiver PQsetNoticeReceiver(PGconn* conn, PQnoticeReceiver proc, void* arg)
    QORX_FORWARD(PQsetNoticeReceiver, conn, proc, arg)
int PQntuples(const PGresult* res) QORX_FORWARD(PQntuples, res)
int PQgetCopyData(PGconn* conn, char** buffer, int async) QORX_FORWARD(PQgetCopyData, conn, buffer, async)
PGresult* PQdescribePrepared(PGconn* conn, const char* stmt) QORX_FORWARD(PQdescribePrepared, conn, stmt)
char* PQescapeLiteral(PGconn* conn, const char* str, size_t len) QORX_FORWARD(PQescapeLiteral, conn, str, len)
int PQbackendPID(const PGconn* conn) QORX_FORWARD(PQbackendPID, conn)
// clang-format on

} // extern "C"
