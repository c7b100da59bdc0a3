// Firebird's client library (libfbclient), found where Qt's Firebird driver loaded it rather
// than linked with the program.
//
// Qt's driver plugin brings libfbclient in as its own dependency when a Firebird connection
// is first made, so a start on SQLite or PostgreSQL never maps it; by the time this layer
// calls the library (on a connection that driver opened, data/engines/Firebird.cpp) the
// dlopen below only finds it. As in data/LibPq.cpp, each function called here is defined
// under its own name with the declaration of <ibase.h> (a signature that drifts fails to
// compile), hidden, forwarding to the library's own; the link tells when one is missing.

#include <ibase.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace {

void* FbClient()
{
    static void* const handle = [] {
        for (const char* name : {"libfbclient.so.2", "libfbclient.so"}) {
            void* h = dlopen(name, RTLD_NOW | RTLD_NOLOAD);
            if (!h)
                h = dlopen(name, RTLD_NOW);
            if (h)
                return h;
        }
        return static_cast<void*>(nullptr);
    }();
    return handle;
}

template <typename F>
F* Resolve(const char* name)
{
    void* handle = FbClient();
    void* f = handle ? dlsym(handle, name) : nullptr;
    if (!f) {
        // Called only on a connection that Qt's Firebird driver opened, with this library.
        std::fprintf(stderr, "libfbclient: %s is not available: %s\n", name, dlerror());
        std::abort();
    }
    return reinterpret_cast<F*>(f);
}

}  // namespace

#define KWZ_FB_FORWARD(RET, NAME, PARAMS, ARGS)                                                                        \
    extern "C" __attribute__((visibility("hidden"))) RET NAME PARAMS                                                   \
    {                                                                                                                  \
        static auto* const real = Resolve<decltype(NAME)>(#NAME);                                                      \
        return real ARGS;                                                                                              \
    }

KWZ_FB_FORWARD(ISC_STATUS, isc_start_multiple, (ISC_STATUS * status, isc_tr_handle* tr, short count, void* teb),
               (status, tr, count, teb))
KWZ_FB_FORWARD(ISC_STATUS, isc_commit_transaction, (ISC_STATUS * status, isc_tr_handle* tr), (status, tr))
KWZ_FB_FORWARD(ISC_STATUS, isc_rollback_transaction, (ISC_STATUS * status, isc_tr_handle* tr), (status, tr))
KWZ_FB_FORWARD(ISC_STATUS, isc_dsql_allocate_statement, (ISC_STATUS * status, isc_db_handle* db, isc_stmt_handle* stmt),
               (status, db, stmt))
KWZ_FB_FORWARD(ISC_STATUS, isc_dsql_prepare,
               (ISC_STATUS * status, isc_tr_handle* tr, isc_stmt_handle* stmt, unsigned short length,
                const ISC_SCHAR* sql, unsigned short dialect, XSQLDA* out),
               (status, tr, stmt, length, sql, dialect, out))
KWZ_FB_FORWARD(ISC_STATUS, isc_dsql_describe,
               (ISC_STATUS * status, isc_stmt_handle* stmt, unsigned short dialect, XSQLDA* out),
               (status, stmt, dialect, out))
KWZ_FB_FORWARD(ISC_STATUS, isc_dsql_describe_bind,
               (ISC_STATUS * status, isc_stmt_handle* stmt, unsigned short dialect, XSQLDA* in),
               (status, stmt, dialect, in))
KWZ_FB_FORWARD(ISC_STATUS, isc_dsql_execute,
               (ISC_STATUS * status, isc_tr_handle* tr, isc_stmt_handle* stmt, unsigned short dialect,
                const XSQLDA* in),
               (status, tr, stmt, dialect, in))
KWZ_FB_FORWARD(ISC_STATUS, isc_dsql_fetch,
               (ISC_STATUS * status, isc_stmt_handle* stmt, unsigned short dialect, const XSQLDA* out),
               (status, stmt, dialect, out))
KWZ_FB_FORWARD(ISC_STATUS, isc_dsql_free_statement, (ISC_STATUS * status, isc_stmt_handle* stmt, unsigned short option),
               (status, stmt, option))
KWZ_FB_FORWARD(ISC_STATUS, isc_open_blob2,
               (ISC_STATUS * status, isc_db_handle* db, isc_tr_handle* tr, isc_blob_handle* blob, ISC_QUAD* id,
                ISC_USHORT bpbLength, const ISC_UCHAR* bpb),
               (status, db, tr, blob, id, bpbLength, bpb))
KWZ_FB_FORWARD(ISC_STATUS, isc_get_segment,
               (ISC_STATUS * status, isc_blob_handle* blob, unsigned short* length, unsigned short bufferLength,
                ISC_SCHAR* buffer),
               (status, blob, length, bufferLength, buffer))
KWZ_FB_FORWARD(ISC_STATUS, isc_close_blob, (ISC_STATUS * status, isc_blob_handle* blob), (status, blob))
KWZ_FB_FORWARD(ISC_LONG, isc_sqlcode, (const ISC_STATUS* status), (status))
KWZ_FB_FORWARD(ISC_STATUS, fb_cancel_operation, (ISC_STATUS * status, isc_db_handle* db, ISC_USHORT option),
               (status, db, option))
KWZ_FB_FORWARD(ISC_LONG, fb_interpret, (ISC_SCHAR * buffer, unsigned int length, const ISC_STATUS** status),
               (buffer, length, status))
