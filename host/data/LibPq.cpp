// libpq, loaded when a PostgreSQL connection first needs it rather than with the program.
//
// Linked in, libpq brings some twenty libraries with it (TLS, Kerberos, LDAP, SASL ...), and
// mapping and relocating them was a third of the client's start on every engine, before a
// single window. Qt's PostgreSQL driver loads libpq itself when a connection opens, so by
// the time this layer calls it the library is in memory and the dlopen below only finds it.
//
// Each function of libpq that this layer calls is defined here under its own name, with
// the declaration of <libpq-fe.h> (a signature that drifts fails to compile), and forwards
// to the library's own. The definitions are hidden: they serve this library's calls and
// never stand in for libpq before the driver. A function used anywhere in host/ goes into
// the list below; the link tells when one is missing, since libhost does not link libpq.

#include <libpq-fe.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace {

void* LibPq()
{
    static void* const handle = [] {
        void* h = dlopen("libpq.so.5", RTLD_NOW | RTLD_NOLOAD);
        if (!h)
            h = dlopen("libpq.so.5", RTLD_NOW);
        return h;
    }();
    return handle;
}

template <typename F>
F* Resolve(const char* name)
{
    void* handle = LibPq();
    void* f = handle ? dlsym(handle, name) : nullptr;
    if (!f) {
        // A PostgreSQL address is being read or a connection is open (so its driver loaded
        // libpq): this cannot happen on an installation that works at all.
        std::fprintf(stderr, "libpq: %s is not available: %s\n", name, dlerror());
        std::abort();
    }
    return reinterpret_cast<F*>(f);
}

}  // namespace

#define KWZ_PQ_FORWARD(RET, NAME, PARAMS, ARGS)                                                                        \
    extern "C" __attribute__((visibility("hidden"))) RET NAME PARAMS                                                   \
    {                                                                                                                  \
        static auto* const real = Resolve<decltype(NAME)>(#NAME);                                                      \
        return real ARGS;                                                                                              \
    }

KWZ_PQ_FORWARD(char*, PQhost, (const PGconn* conn), (conn))
KWZ_PQ_FORWARD(char*, PQport, (const PGconn* conn), (conn))
KWZ_PQ_FORWARD(char*, PQuser, (const PGconn* conn), (conn))
KWZ_PQ_FORWARD(char*, PQdb, (const PGconn* conn), (conn))
KWZ_PQ_FORWARD(const char*, PQparameterStatus, (const PGconn* conn, const char* paramName), (conn, paramName))
KWZ_PQ_FORWARD(int, PQsslInUse, (PGconn* conn), (conn))
KWZ_PQ_FORWARD(PQconninfoOption*, PQconninfoParse, (const char* conninfo, char** errmsg), (conninfo, errmsg))
KWZ_PQ_FORWARD(void, PQconninfoFree, (PQconninfoOption* connOptions), (connOptions))
KWZ_PQ_FORWARD(char*, PQerrorMessage, (const PGconn* conn), (conn))
KWZ_PQ_FORWARD(int, PQbackendPID, (const PGconn* conn), (conn))
KWZ_PQ_FORWARD(ConnStatusType, PQstatus, (const PGconn* conn), (conn))
KWZ_PQ_FORWARD(PGresult*, PQexecParams,
               (PGconn * conn, const char* command, int nParams, const Oid* paramTypes,
                const char* const* paramValues, const int* paramLengths, const int* paramFormats, int resultFormat),
               (conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats, resultFormat))
KWZ_PQ_FORWARD(int, PQsendQuery, (PGconn * conn, const char* query), (conn, query))
KWZ_PQ_FORWARD(ExecStatusType, PQresultStatus, (const PGresult* res), (res))
KWZ_PQ_FORWARD(char*, PQresultErrorMessage, (const PGresult* res), (res))
KWZ_PQ_FORWARD(void, PQclear, (PGresult * res), (res))
KWZ_PQ_FORWARD(int, PQntuples, (const PGresult* res), (res))
KWZ_PQ_FORWARD(int, PQnfields, (const PGresult* res), (res))
KWZ_PQ_FORWARD(char*, PQfname, (const PGresult* res, int field_num), (res, field_num))
KWZ_PQ_FORWARD(Oid, PQftype, (const PGresult* res, int field_num), (res, field_num))
KWZ_PQ_FORWARD(char*, PQgetvalue, (const PGresult* res, int tup_num, int field_num), (res, tup_num, field_num))
KWZ_PQ_FORWARD(int, PQgetisnull, (const PGresult* res, int tup_num, int field_num), (res, tup_num, field_num))
KWZ_PQ_FORWARD(int, PQgetlength, (const PGresult* res, int tup_num, int field_num), (res, tup_num, field_num))
KWZ_PQ_FORWARD(unsigned char*, PQunescapeBytea, (const unsigned char* strtext, size_t* retbuflen),
               (strtext, retbuflen))
KWZ_PQ_FORWARD(void, PQfreemem, (void* ptr), (ptr))
KWZ_PQ_FORWARD(char*, PQcmdTuples, (PGresult * res), (res))
KWZ_PQ_FORWARD(PGcancel*, PQgetCancel, (PGconn * conn), (conn))
KWZ_PQ_FORWARD(int, PQcancel, (PGcancel * cancel, char* errbuf, int errbufsize), (cancel, errbuf, errbufsize))
KWZ_PQ_FORWARD(void, PQfreeCancel, (PGcancel * cancel), (cancel))
KWZ_PQ_FORWARD(PGresult*, PQprepare,
               (PGconn * conn, const char* stmtName, const char* query, int nParams, const Oid* paramTypes),
               (conn, stmtName, query, nParams, paramTypes))
KWZ_PQ_FORWARD(PGresult*, PQexecPrepared,
               (PGconn * conn, const char* stmtName, int nParams, const char* const* paramValues,
                const int* paramLengths, const int* paramFormats, int resultFormat),
               (conn, stmtName, nParams, paramValues, paramLengths, paramFormats, resultFormat))
KWZ_PQ_FORWARD(char*, PQresultErrorField, (const PGresult* res, int fieldcode), (res, fieldcode))
KWZ_PQ_FORWARD(PGresult*, PQdescribePrepared, (PGconn * conn, const char* stmt), (conn, stmt))
KWZ_PQ_FORWARD(int, PQsendQueryPrepared,
               (PGconn * conn, const char* stmtName, int nParams, const char* const* paramValues,
                const int* paramLengths, const int* paramFormats, int resultFormat),
               (conn, stmtName, nParams, paramValues, paramLengths, paramFormats, resultFormat))
KWZ_PQ_FORWARD(int, PQsetSingleRowMode, (PGconn * conn), (conn))
KWZ_PQ_FORWARD(PGresult*, PQgetResult, (PGconn * conn), (conn))
KWZ_PQ_FORWARD(int, PQenterPipelineMode, (PGconn * conn), (conn))
KWZ_PQ_FORWARD(int, PQexitPipelineMode, (PGconn * conn), (conn))
KWZ_PQ_FORWARD(int, PQpipelineSync, (PGconn * conn), (conn))
KWZ_PQ_FORWARD(int, PQsendQueryParams,
               (PGconn * conn, const char* command, int nParams, const Oid* paramTypes,
                const char* const* paramValues, const int* paramLengths, const int* paramFormats, int resultFormat),
               (conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats, resultFormat))
KWZ_PQ_FORWARD(int, PQconsumeInput, (PGconn * conn), (conn))
KWZ_PQ_FORWARD(int, PQisBusy, (PGconn * conn), (conn))
KWZ_PQ_FORWARD(int, PQsocket, (const PGconn* conn), (conn))
