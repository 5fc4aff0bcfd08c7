/*
 * A host written in C that knows the library only through qorcom.h and dlopen:
 *   host objects APPDIR SELECTORDIR
 *                         drives QORDatabase, main, clock and selector by
 *                         class identifier and member id; the selector runs
 *                         on SELECTORDIR, whose default selection is fixed
 *                         in selectorChecks
 *   host register         DllRegisterServer
 *   host unregister       DllUnregisterServer
 * Prints a line per failed check and exits 1 when any failed.
 */
#include <dlfcn.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "typelib/qorcom.h"

/* Loads the library, calls it through nothing but function pointers and vtables, and counts what
   does not match. The entry points live in static pointers that main fills before any check runs,
   because the helpers that build strings and objects call through them. Objects come from create()
   and are driven by call(), while two hand-built sinks receive the events the library sends back
   and record them for the checks to read. A failed check is printed and counted here and the run
   goes on, so one run can report several failures. The order within a check function matters,
   since later steps build on the rows, references and cookies that earlier ones left. */
static int failures = 0;

/* Evaluates the condition once, so calls with side effects can stand inside it; #cond only turns
   the text into a string. The do-while makes it a single statement that can follow an if without
   braces. It does not stop the function, so code that would use a failed result needs its own
   guard. */
#define CHECK(cond)                                                         \
    do {                                                                    \
        if (!(cond)) {                                                      \
            printf("FAIL %s:%d: %s\n", __FILE__, __LINE__, #cond);          \
            ++failures;                                                     \
        }                                                                   \
    } while (0)

/* dlsym returns a bare address, so nothing compares these types with the library's functions. They
   have to match the exported signatures exactly, or the calls pass their arguments wrongly. */
typedef QORHRESULT (*GetClassObjectFn)(const QORGUID*, const QORGUID*, void**);
typedef QORHRESULT (*NoArgFn)(void);
typedef QORBSTR (*StringAllocFn)(const char*);
typedef void (*StringFreeFn)(QORBSTR);
typedef QORHRESULT (*VariantClearFn)(QORVARIANT*);
typedef void (*ExcepClearFn)(QOREXCEPINFO*);
typedef QORHRESULT (*PumpFn)(uint32_t);
typedef QORHRESULT (*BitmapFn)(uint32_t, const uint8_t**, uint32_t*);

/* Null until main binds them, so no helper that uses them may run earlier. */
static GetClassObjectFn getClassObject;
static NoArgFn canUnloadNow;
static NoArgFn registerServer;
static NoArgFn unregisterServer;
static StringAllocFn stringAlloc;
static StringFreeFn stringFree;
static VariantClearFn variantClear;
static ExcepClearFn excepClear;
static PumpFn pumpMessages;
static BitmapFn getBitmap;

/* The header gives the identifiers as initialisers; the calls need an address, hence a constant
   for each. With two underscores, IID__main is the interface called on the object; with three,
   IID___main is the one its events are sent through. */
static const QORGUID IID_IUnknown = QOR_IID_IUnknown;
static const QORGUID IID_IDispatch = QOR_IID_IDispatch;
static const QORGUID IID_IClassFactory = QOR_IID_IClassFactory;
static const QORGUID CLSID_QORDatabase = QOR_CLSID_QORDatabase;
static const QORGUID CLSID_main = QOR_CLSID_main;
static const QORGUID IID__main = QOR_IID__main;
static const QORGUID IID___main = QOR_IID___main;
static const QORGUID IID___clock = QOR_IID___clock;
static const QORGUID CLSID_clock = QOR_CLSID_clock;
static const QORGUID CLSID_selector = QOR_CLSID_selector;

/* Ends the program when loading fails, as no check can run without the library. The handle is
   never closed, so the bound pointers stay valid until exit. */
static void* load(void) {
    /* RTLD_NOW makes an unresolved function fail here with a message and not in the middle of a
       check. RTLD_LOCAL keeps the library's symbols out of the lookups of libraries loaded later. */
    void* lib = dlopen(QOR_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        printf("FAIL cannot load %s: %s\n", QOR_LIBRARY_PATH, dlerror());
        exit(1);
    }
    return lib;
}

/* Copies the address into a function pointer: C has no cast from an object
 * pointer to a function pointer, but dlsym's result is one. */
static void bind(void* lib, const char* name, void* functionPointer, size_t size) {
    void* p = dlsym(lib, name);
    /* The copy below moves the bytes of a data pointer, so the target has to be exactly that size.
       Either failure ends the program, which lets the checks call the pointers without testing
       them. */
    if (!p || size != sizeof p) {
        printf("FAIL no entry point %s\n", name);
        exit(1);
    }
    memcpy(functionPointer, &p, sizeof p);
}
/* Takes the size from the variable itself, so bind() can compare it with that of a data pointer. */
#define BIND(lib, name, fn) bind(lib, name, &(fn), sizeof(fn))

/* ------------------------------------------------------------ values */

static QORVARIANT text(const char* s) {
    QORVARIANT v;
    memset(&v, 0, sizeof v);
    v.vt = QOR_VT_BSTR;
    v.u.bstrVal = stringAlloc(s);
    return v;
}

/* Holds its number in place, so it needs no clearing; the same goes for date(). */
static QORVARIANT i2(int16_t n) {
    QORVARIANT v;
    memset(&v, 0, sizeof v);
    v.vt = QOR_VT_I2;
    v.u.iVal = n;
    return v;
}

/* Dates are day numbers in a double: 36526 is 1 January 2000 and 46235 is 1 August 2026. */
static QORVARIANT date(double d) {
    QORVARIANT v;
    memset(&v, 0, sizeof v);
    v.vt = QOR_VT_DATE;
    v.u.date = d;
    return v;
}

/* Refers to the caller's variant without copying it, so the target must outlive the call and the
   called method can change it. Only the target is cleared, never this wrapper. */
static QORVARIANT byRef(QORVARIANT* target) {
    QORVARIANT v;
    memset(&v, 0, sizeof v);
    v.vt = QOR_VT_BYREF | QOR_VT_VARIANT;
    v.u.pvarVal = target;
    return v;
}

/* Arguments go in declared order, the first one in args[0], and in a property put the new value
   comes last. The index of a bad argument is received but dropped, since the checks look only at
   the result code and the exception record. */
static QORHRESULT call(QORDispatch* o, int32_t id, uint16_t flags, QORVARIANT* args, uint32_t n, QORVARIANT* result,
                       QOREXCEPINFO* excep) {
    uint32_t argErr = 0;
    return o->lpVtbl->Invoke(o, id, flags, args, n, result, excep, &argErr);
}

/* Returns an object holding one reference, which the caller must release, or null when a step
   failed; that failure is already counted, so callers just skip their checks. The factory is
   released at once, because the object lives on without it. */
static QORDispatch* create(const QORGUID* clsid, const QORGUID* iid) {
    QORClassFactory* factory = NULL;
    QORDispatch* object = NULL;
    CHECK(getClassObject(clsid, &IID_IClassFactory, (void**)&factory) == QOR_S_OK);
    if (!factory) return NULL;
    CHECK(factory->lpVtbl->CreateInstance(factory, NULL, iid, (void**)&object) == QOR_S_OK);
    factory->lpVtbl->Release(factory);
    return object;
}

/* ------------------------------------------------------------ the host's sink */

typedef struct RowSink {
    /* Must stay the first member: the library gets the address of base, and the callbacks cast it
       back to the whole sink. */
    QORDispatch base;
    /* Counts references but frees nothing, as the sink lives on the stack of the check function.
       It starts at 1 for the host's own reference, so 2 means that the library holds one. */
    int refs;
    /* Counts only events of the right shape, unlike the field of the same name in SelectionSink,
       which counts all of them. */
    int events;
    int wrongShape; /* events that did not come as member 1 with eight by-reference arguments */
    /* Rows and names of the first 16 events; later ones are counted but not kept. */
    int16_t rows[16];
    char names[16][16];
} RowSink;

/* Answers with itself whatever interface is asked for, and counts the reference it hands out, as
   the caller will release it. */
static QORHRESULT sinkQueryInterface(QORDispatch* self, const QORGUID* iid, void** out) {
    (void)iid;
    *out = self;
    ++((RowSink*)self)->refs;
    return QOR_S_OK;
}
static uint32_t sinkAddRef(QORDispatch* self) { return (uint32_t)++((RowSink*)self)->refs; }
/* Reaching zero has no effect beyond the number, which the checks read to see whether the library
   let go. */
static uint32_t sinkRelease(QORDispatch* self) { return (uint32_t)--((RowSink*)self)->refs; }
/* Events arrive by member id, so names never need to be resolved; the selector's sink uses this
   function too. */
static QORHRESULT sinkGetIDsOfNames(QORDispatch* self, const char* const* names, uint32_t count, int32_t* ids) {
    (void)self, (void)names, (void)count, (void)ids;
    return QOR_E_NOTIMPL;
}
/* Answers S_OK even for a malformed event and records it in wrongShape, so the mistake shows in
   the host's checks and not as an error inside the library. */
static QORHRESULT sinkInvoke(QORDispatch* self, int32_t memberId, uint16_t flags, QORVARIANT* args, uint32_t count,
                             QORVARIANT* result, QOREXCEPINFO* excep, uint32_t* argErr) {
    RowSink* sink = (RowSink*)self;
    uint32_t i;
    int ok = memberId == QOR_DISPID_EVENT && (flags & QOR_DISPATCH_METHOD) && count == 8;
    (void)result, (void)excep, (void)argErr;
    /* Stops at the first mismatch. The outer type and the pointer are tested before the variant
       behind it is read. */
    for (i = 0; ok && i < count; ++i) {
        if (args[i].vt != (QOR_VT_BYREF | QOR_VT_VARIANT) || !args[i].u.pvarVal) ok = 0;
        else if (args[i].u.pvarVal->vt != (i == 0 ? QOR_VT_I2 : QOR_VT_BSTR)) ok = 0;
    }
    if (!ok) {
        ++sink->wrongShape;
        return QOR_S_OK;
    }
    /* Keeps the index inside both arrays. */
    if (sink->events < 16) {
        sink->rows[sink->events] = args[0].u.pvarVal->u.iVal;
        /* Index 3 is pInfo2a, after pRow, pInfo1l and pInfo1r. The text is copied because the sink
           does not own it, and it is cut to 15 characters if longer. */
        snprintf(sink->names[sink->events], sizeof sink->names[0], "%s", args[3].u.pvarVal->u.bstrVal);
    }
    ++sink->events;
    return QOR_S_OK;
}
/* The sink receives events and sends none, so nobody can subscribe to it. */
static QORHRESULT sinkAdvise(QORDispatch* self, const QORGUID* iid, QORDispatch* sink, uint32_t* cookie) {
    (void)self, (void)iid, (void)sink, (void)cookie;
    return QOR_E_NOTIMPL;
}
static QORHRESULT sinkUnadvise(QORDispatch* self, uint32_t cookie) {
    (void)self, (void)cookie;
    return QOR_E_NOTIMPL;
}
/* The entries are matched by position, so their order has to follow the members of
   QORDispatchVtbl. */
static const QORDispatchVtbl sinkVtbl = {sinkQueryInterface, sinkAddRef, sinkRelease, sinkGetIDsOfNames,
                                         sinkInvoke, sinkAdvise, sinkUnadvise};

/* The selector's event: every argument checked for its type as it crosses. */
typedef struct SelectionSink {
    QORDispatch base;
    int refs;
    int events;
    int wrongShape;
    QORVARIANT args[8]; /* copies of the last event's values; texts are not kept */
} SelectionSink;

/* Does what the row sink's function does, but casts to SelectionSink; the callbacks that touch
   refs cannot be shared because the two structs are different types. */
static QORHRESULT selQueryInterface(QORDispatch* self, const QORGUID* iid, void** out) {
    (void)iid;
    *out = self;
    ++((SelectionSink*)self)->refs;
    return QOR_S_OK;
}
static uint32_t selAddRef(QORDispatch* self) { return (uint32_t)++((SelectionSink*)self)->refs; }
static uint32_t selRelease(QORDispatch* self) { return (uint32_t)--((SelectionSink*)self)->refs; }
/* Compares each argument's type with a fixed list, then copies the values for selectorChecks to
   read once start has returned. */
static QORHRESULT selInvoke(QORDispatch* self, int32_t memberId, uint16_t flags, QORVARIANT* args, uint32_t count,
                            QORVARIANT* result, QOREXCEPINFO* excep, uint32_t* argErr) {
    /* pID, pDescription1, pDescription2, pOption1, pOption2, pStartdate, pEnddate, pOrderid */
    static const uint16_t types[8] = {QOR_VT_I2,   QOR_VT_BSTR, QOR_VT_BSTR, QOR_VT_BOOL,
                                      QOR_VT_BOOL, QOR_VT_DATE, QOR_VT_DATE, QOR_VT_I4};
    SelectionSink* sink = (SelectionSink*)self;
    uint32_t i;
    int ok = memberId == QOR_DISPID_EVENT && (flags & QOR_DISPATCH_METHOD) && count == 8;
    (void)result, (void)excep, (void)argErr;
    for (i = 0; ok && i < count; ++i) {
        if (args[i].vt != (QOR_VT_BYREF | QOR_VT_VARIANT) || !args[i].u.pvarVal) ok = 0;
        else if (args[i].u.pvarVal->vt != types[i]) ok = 0;
    }
    /* Counted before the shape is judged, so one event together with wrongShape 0 means that
       exactly one well-formed event came. */
    ++sink->events;
    if (!ok) {
        ++sink->wrongShape;
        return QOR_S_OK;
    }
    /* Copies the structs only. The text pointers in args[1] and args[2] still belong to the sender
       and must not be read after this function returns. */
    for (i = 0; i < count; ++i) sink->args[i] = *args[i].u.pvarVal;
    /* Compared here, while the event is being delivered and its strings are still valid. */
    CHECK(strcmp(args[1].u.pvarVal->u.bstrVal, "League") == 0);
    CHECK(strcmp(args[2].u.pvarVal->u.bstrVal, "Second") == 0);
    return QOR_S_OK;
}
static const QORDispatchVtbl selectionVtbl = {selQueryInterface, selAddRef,   selRelease,  sinkGetIDsOfNames,
                                              selInvoke,         sinkAdvise, sinkUnadvise};

/* ------------------------------------------------------------ another thread */

typedef struct ThreadCall {
    /* Carries the inputs to the second thread and its results back. The main thread fills in
       object and sink before the start and reads the rest after the join, so no lock is needed. */
    QORDispatch* object;
    RowSink* sink;
    QORHRESULT invokeResult;
    QORHRESULT adviseResult;
    int described;
} ThreadCall;

/* Tries a method call and a subscription from a thread that did not create the object. It only
   stores the outcomes and leaves the CHECKs to the main thread, because failures has no lock. */
static void* callFromAnotherThread(void* p) {
    ThreadCall* t = (ThreadCall*)p;
    QORVARIANT result;
    QOREXCEPINFO excep;
    uint32_t cookie = 0;
    memset(&result, 0, sizeof result);
    memset(&excep, 0, sizeof excep);
    t->invokeResult = call(t->object, QOR_DISPID_main_moveNextPage, QOR_DISPATCH_METHOD, NULL, 0, &result, &excep);
    /* Has to be read before excepClear, which gives the description back to the library. */
    t->described = excep.description != NULL && strlen(excep.description) > 0;
    excepClear(&excep);
    t->adviseResult = t->object->lpVtbl->Advise(t->object, &IID___main, &t->sink->base, &cookie);
    return NULL;
}

/* ------------------------------------------------------------ the checks */

/* The recordset QORDatabase hands out is one the host can walk and change. */
static void recordsetChecks(QORDispatch* db, QORDispatch* rs, QORVARIANT* sql) {
    const QORGUID IID_QORRecordset = QOR_IID_QORRecordset;
    const char* names[] = {"eof", "MoveNext", "Field", "Name"};
    int32_t ids[4];
    void* same = NULL;
    QORVARIANT id = text("id"), nosuch = text("nosuch"), args[2], value, again;
    QOREXCEPINFO excep;
    int32_t seen[4] = {0, 0, 0, 0};
    int n = 0;
    memset(&excep, 0, sizeof excep);

    CHECK(rs->lpVtbl->GetIDsOfNames(rs, names, 1, ids) == QOR_S_OK && ids[0] == QOR_DISPID_Recordset_EOF);
    CHECK(rs->lpVtbl->GetIDsOfNames(rs, names + 1, 1, ids) == QOR_S_OK && ids[0] == QOR_DISPID_Recordset_MoveNext);
    /* The first name is the member and the next one its argument: Field gives the member id, and
       Name gives 0, its position in the argument list. */
    CHECK(rs->lpVtbl->GetIDsOfNames(rs, names + 2, 2, ids) == QOR_S_OK);
    CHECK(ids[0] == QOR_DISPID_Recordset_Field && ids[1] == 0);
    CHECK(rs->lpVtbl->QueryInterface(rs, &IID_QORRecordset, &same) == QOR_S_OK && same == rs);
    /* A successful QueryInterface added a reference, even though the pointer is the same. */
    if (same) rs->lpVtbl->Release(rs);

    CHECK(call(rs, QOR_DISPID_Recordset_MoveFirst, QOR_DISPATCH_METHOD, NULL, 0, NULL, &excep) == QOR_S_OK);
    for (;;) {
        CHECK(call(rs, QOR_DISPID_Recordset_EOF, QOR_DISPATCH_PROPERTYGET, NULL, 0, &value, &excep) == QOR_S_OK);
        CHECK(value.vt == QOR_VT_BOOL && (value.u.boolVal == QOR_VARIANT_TRUE || value.u.boolVal == QOR_VARIANT_FALSE));
        /* Ends on the wrong type as well as at the end of the rows, so a broken answer cannot loop
           forever. The limit of 4 is the size of seen; a fourth row would be stored and then fail
           the check for n == 3. */
        if (value.vt != QOR_VT_BOOL || value.u.boolVal != QOR_VARIANT_FALSE || n == 4) break;
        /* Copies the variant, so args[0] and id share one string, and only id is cleared at the
           end. */
        args[0] = id;
        CHECK(call(rs, QOR_DISPID_Recordset_Field, QOR_DISPATCH_PROPERTYGET, args, 1, &value, &excep) == QOR_S_OK);
        CHECK(value.vt == QOR_VT_I4);
        seen[n++] = value.vt == QOR_VT_I4 ? value.u.lVal : -1;
        CHECK(call(rs, QOR_DISPID_Recordset_MoveNext, QOR_DISPATCH_METHOD, NULL, 0, NULL, &excep) == QOR_S_OK);
    }
    CHECK(n == 3 && seen[0] == 3 && seen[1] == 5 && seen[2] == 8);

    /* A change written through the recordset reads back through a new one. */
    CHECK(call(rs, QOR_DISPID_Recordset_MoveFirst, QOR_DISPATCH_METHOD, NULL, 0, NULL, &excep) == QOR_S_OK);
    /* The put comes between Edit and Update, and the new value is looked for in a second recordset
       only after Update. */
    CHECK(call(rs, QOR_DISPID_Recordset_Edit, QOR_DISPATCH_METHOD, NULL, 0, NULL, &excep) == QOR_S_OK);
    args[0] = id;
    /* The index comes first and the new value last. A 16-bit 4 goes in, and the column reads back
       as a 32-bit 4. */
    args[1] = i2(4);
    CHECK(call(rs, QOR_DISPID_Recordset_Field, QOR_DISPATCH_PROPERTYPUT, args, 2, NULL, &excep) == QOR_S_OK);
    CHECK(call(rs, QOR_DISPID_Recordset_Update, QOR_DISPATCH_METHOD, NULL, 0, NULL, &excep) == QOR_S_OK);
    /* The query sorts by id, and 3 has become 4, so the rows are now 4, 5, 8 and the changed one
       is still first. That is why the value can be read without moving in the new recordset. */
    args[0] = byRef(sql);
    CHECK(call(db, QOR_DISPID_QORDatabase_OpenRsFullUpdate, QOR_DISPATCH_METHOD, args, 1, &again, &excep) == QOR_S_OK);
    CHECK(again.vt == QOR_VT_DISPATCH && again.u.pdispVal != NULL);
    if (again.vt == QOR_VT_DISPATCH && again.u.pdispVal) {
        args[0] = id;
        /* Sends both flags at once, as Automation hosts do when their syntax does not tell a
           property read from a method call. */
        CHECK(call(again.u.pdispVal, QOR_DISPID_Recordset_Field, QOR_DISPATCH_PROPERTYGET | QOR_DISPATCH_METHOD, args,
                   1, &value, &excep) == QOR_S_OK);
        CHECK(value.vt == QOR_VT_I4 && value.u.lVal == 4);

        /* rs("id") through the default member answers the field object; its
         * default member is the value, and the collection counts the columns. */
        args[0] = id;
        CHECK(call(again.u.pdispVal, QOR_DISPID_VALUE, QOR_DISPATCH_PROPERTYGET | QOR_DISPATCH_METHOD, args, 1,
                   &value, &excep) == QOR_S_OK);
        CHECK(value.vt == QOR_VT_DISPATCH && value.u.pdispVal != NULL);
        if (value.vt == QOR_VT_DISPATCH && value.u.pdispVal) {
            QORVARIANT fieldValue, fields, count;
            CHECK(call(value.u.pdispVal, QOR_DISPID_Field_Value, QOR_DISPATCH_PROPERTYGET, NULL, 0, &fieldValue,
                       &excep) == QOR_S_OK);
            CHECK(fieldValue.vt == QOR_VT_I4 && fieldValue.u.lVal == 4);
            CHECK(call(again.u.pdispVal, QOR_DISPID_Recordset_Fields, QOR_DISPATCH_PROPERTYGET, NULL, 0, &fields,
                       &excep) == QOR_S_OK);
            CHECK(fields.vt == QOR_VT_DISPATCH && fields.u.pdispVal != NULL);
            if (fields.vt == QOR_VT_DISPATCH && fields.u.pdispVal) {
                CHECK(call(fields.u.pdispVal, QOR_DISPID_Fields_Count, QOR_DISPATCH_PROPERTYGET, NULL, 0, &count,
                           &excep) == QOR_S_OK);
                CHECK(count.vt == QOR_VT_I4 && count.u.lVal == 1);
            }
            /* The field, the collection and the recordset are separate objects with references of
               their own, so each variant is cleared by itself. */
            variantClear(&fields);
            variantClear(&fieldValue);
        }
        variantClear(&value);

        /* The engine's error comes back with its number, source and description. */
        args[0] = nosuch;
        CHECK(call(again.u.pdispVal, QOR_DISPID_Recordset_Field, QOR_DISPATCH_PROPERTYGET, args, 1, &value, &excep) ==
              QOR_DISP_E_EXCEPTION);
        CHECK(excep.number == 3265 && excep.source && excep.description && strlen(excep.description) > 0);
        /* Gives the strings back to the library. The same record belongs to no other call after
           this one. */
        excepClear(&excep);
    }
    variantClear(&again);
    variantClear(&id);
    variantClear(&nosuch);
}

/* Works with two objects: one that is started, used and closed, and a second that is never
   started, to see how a query without a database ends. */
static void databaseChecks(const char* appDir) {
    QORDispatch* db = create(&CLSID_QORDatabase, &IID_IDispatch);
    QORVARIANT path = text(appDir), file = text("ids.qor"), sql = text("SELECT id FROM t ORDER BY id");
    QORVARIANT field = text("id");
    QORVARIANT args[2], result, rs;
    QOREXCEPINFO excep;
    /* Spelled START on purpose: names are matched without regard to case. */
    const char* names[] = {"START", "appPath", "pFileName", "nonsense"};
    int32_t ids[4];
    if (!db) return;
    memset(&excep, 0, sizeof excep);

    CHECK(db->lpVtbl->GetIDsOfNames(db, names, 3, ids) == QOR_S_OK);
    /* After the member come its arguments by position: appPath is 0 and pFileName is 1. */
    CHECK(ids[0] == QOR_DISPID_QORDatabase_start && ids[1] == 0 && ids[2] == 1);
    /* One unknown name makes the whole call fail, and its own slot is marked as unknown. */
    CHECK(db->lpVtbl->GetIDsOfNames(db, names, 4, ids) == QOR_DISP_E_UNKNOWNNAME);
    CHECK(ids[3] == QOR_DISPID_UNKNOWN);

    args[0] = byRef(&path);
    args[1] = byRef(&file);
    CHECK(call(db, QOR_DISPID_QORDatabase_start, QOR_DISPATCH_METHOD, args, 2, &result, &excep) == QOR_S_OK);
    CHECK(result.vt == QOR_VT_BSTR && strcmp(result.u.bstrVal, "") == 0);
    variantClear(&result);

    args[0] = byRef(&sql);
    CHECK(call(db, QOR_DISPID_QORDatabase_OpenRsFullUpdate, QOR_DISPATCH_METHOD, args, 1, &rs, &excep) == QOR_S_OK);
    CHECK(rs.vt == QOR_VT_DISPATCH && rs.u.pdispVal != NULL);

    /* Passes the variant that holds the recordset by reference. This entry is used again for
       closeRSnoErr further down. */
    args[0] = byRef(&rs);
    args[1] = byRef(&field);
    CHECK(call(db, QOR_DISPID_QORDatabase_getAllIDs, QOR_DISPATCH_METHOD, args, 2, &result, &excep) == QOR_S_OK);
    CHECK(result.vt == (QOR_VT_ARRAY | QOR_VT_I4));
    if (result.vt == (QOR_VT_ARRAY | QOR_VT_I4)) {
        CHECK(result.u.parray->lowerBound == 1 && result.u.parray->count == 3);
        /* The array's lowest index is 1 for the host, but data is a plain C array, so element 1 is
           data[0]. */
        CHECK(result.u.parray->data[0] == 3 && result.u.parray->data[1] == 5 && result.u.parray->data[2] == 8);
    }
    variantClear(&result);

    /* Must follow getAllIDs, because it turns the first id into 4, and the array check above
       expects 3. */
    if (rs.vt == QOR_VT_DISPATCH && rs.u.pdispVal) recordsetChecks(db, rs.u.pdispVal, &sql);

    {
        QORDispatch* before = rs.u.pdispVal;
        /* args[0] still refers to rs from the getAllIDs call; with a count of 1 the second entry
           is ignored. */
        CHECK(call(db, QOR_DISPID_QORDatabase_closeRSnoErr, QOR_DISPATCH_METHOD, args, 1, NULL, &excep) == QOR_S_OK);
        CHECK(rs.vt == QOR_VT_DISPATCH && rs.u.pdispVal == before); /* the host's reference is left alone */
    }
    CHECK(call(db, QOR_DISPID_QORDatabase_closeDB, QOR_DISPATCH_METHOD, NULL, 0, NULL, &excep) == QOR_S_OK);
    /* Closing again is the engine's error, with its number and description. */
    CHECK(call(db, QOR_DISPID_QORDatabase_closeDB, QOR_DISPATCH_METHOD, NULL, 0, NULL, &excep) ==
          QOR_DISP_E_EXCEPTION);
    CHECK(excep.number != 0 && excep.description && strlen(excep.description) > 0 && excep.source);
    excepClear(&excep);

    variantClear(&rs);
    /* Release returns the references left, so 0 shows that the host held the last one. */
    CHECK(db->lpVtbl->Release(db) == 0);

    /* Without a database the failure is reported in a box; with nobody to see
     * it, the call must come back instead of waiting for an answer. */
    db = create(&CLSID_QORDatabase, &IID_IDispatch);
    if (!db) return;
    args[0] = byRef(&sql);
    CHECK(call(db, QOR_DISPID_QORDatabase_OpenRsFullUpdate, QOR_DISPATCH_METHOD, args, 1, &rs, &excep) == QOR_S_OK);
    /* The call itself succeeds, and the failure shows as an object variant with a null pointer. A
       host therefore has to test the pointer as well as the result code. */
    CHECK(rs.vt == QOR_VT_DISPATCH && rs.u.pdispVal == NULL);

    /* These strings serve both objects, so they are cleared only after the last call that refers
       to them. */
    variantClear(&path);
    variantClear(&file);
    variantClear(&sql);
    variantClear(&field);
    CHECK(db->lpVtbl->Release(db) == 0);
}

/* Follows one control through subscription, selection, scrolling, calls from another thread and
   unsubscription. The event total builds up along the way, so an added call that sends rows
   changes the numbers expected after it. */
static void mainChecks(const char* appDir) {
    QORDispatch* m = create(&CLSID_main, &IID__main);
    QORDispatch* same = NULL;
    RowSink sink;
    /* The range runs from the last days of 1899 to 1 January 2100, wide enough to take in all
       three fixtures. */
    QORVARIANT path = text(appDir), key = i2(3), from = date(1.0), to = date(73051.0);
    QORVARIANT args[3], result, value;
    QOREXCEPINFO excep;
    uint32_t cookie = 0;
    ThreadCall t;
    pthread_t thread;
    int i;
    if (!m) return;
    memset(&excep, 0, sizeof excep);
    memset(&sink, 0, sizeof sink);
    sink.base.lpVtbl = &sinkVtbl;
    sink.refs = 1;

    CHECK(m->lpVtbl->QueryInterface(m, &IID_IDispatch, (void**)&same) == QOR_S_OK && same == m);
    /* create() gave one reference and QueryInterface added a second, so giving one back leaves 1. */
    CHECK(m->lpVtbl->Release(m) == 1);
    /* The event interface is one the control calls, not one it implements. same still held the
       object, so the null shows that a failed query clears the pointer. */
    CHECK(m->lpVtbl->QueryInterface(m, &IID___main, (void**)&same) == QOR_E_NOINTERFACE && same == NULL);

    CHECK(m->lpVtbl->Advise(m, &IID___clock, &sink.base, &cookie) == QOR_CONNECT_E_NOCONNECTION);
    CHECK(m->lpVtbl->Advise(m, &IID___main, &sink.base, &cookie) == QOR_S_OK);
    /* The host's own reference plus one for the accepted subscription; the refused one before it
       must not have kept any. */
    CHECK(sink.refs == 2);

    args[0] = byRef(&path);
    CHECK(call(m, QOR_DISPID_main_start, QOR_DISPATCH_METHOD, args, 1, NULL, &excep) == QOR_S_OK);

    CHECK(call(m, QOR_DISPID_main_iFixtureRows, QOR_DISPATCH_PROPERTYGET, NULL, 0, &result, &excep) == QOR_S_OK);
    CHECK(result.vt == QOR_VT_I2 && result.u.iVal == 8);
    /* A property value is passed directly, whereas the method arguments here go through byRef. */
    value = i2(3);
    CHECK(call(m, QOR_DISPID_main_iFixtureRows, QOR_DISPATCH_PROPERTYPUT, &value, 1, NULL, &excep) == QOR_S_OK);
    CHECK(call(m, QOR_DISPID_main_iFixtureRows, QOR_DISPATCH_PROPERTYGET, NULL, 0, &result, &excep) == QOR_S_OK);
    CHECK(result.vt == QOR_VT_I2 && result.u.iVal == 3);

    args[0] = byRef(&key);
    args[1] = byRef(&from);
    args[2] = byRef(&to);
    /* This id is selectFixtureMode, whose arguments are the key and the two dates. */
    CHECK(call(m, 0x6003000A, QOR_DISPATCH_METHOD, args, 3, NULL, &excep) == QOR_S_OK);
    CHECK(sink.wrongShape == 0);
    CHECK(sink.events == 3);
    /* Also limited by the events received, so entries that were never filled are not compared. */
    for (i = 0; i < 3 && i < sink.events; ++i) {
        char expected[8];
        snprintf(expected, sizeof expected, "F%d", i);
        /* Rows count from 1 and the fixture names from F0, so the first event is row 1 with F0. */
        CHECK(sink.rows[i] == i + 1);
        CHECK(strcmp(sink.names[i], expected) == 0);
    }

    /* Booleans cross as -1 and 0. The three fixtures fill the page, so the
     * cursor is on the first whatever the day; with two rows a line down moves
     * the page and a second line down is pulled back at the end. */
    value = i2(2);
    CHECK(call(m, QOR_DISPID_main_iFixtureRows, QOR_DISPATCH_PROPERTYPUT, &value, 1, NULL, &excep) == QOR_S_OK);
    CHECK(call(m, QOR_DISPID_main_moveNextLine, QOR_DISPATCH_METHOD, NULL, 0, &result, &excep) == QOR_S_OK);
    CHECK(result.vt == QOR_VT_BOOL && result.u.boolVal == QOR_VARIANT_TRUE);
    CHECK(call(m, QOR_DISPID_main_moveNextLine, QOR_DISPATCH_METHOD, NULL, 0, &result, &excep) == QOR_S_OK);
    CHECK(result.vt == QOR_VT_BOOL && result.u.boolVal == QOR_VARIANT_FALSE);
    CHECK(sink.wrongShape == 0);
    /* The total fits 3 + 2 + 2: three rows from the selection, then a page of two for each line
       move. The fourth event, at index 3, puts F1 in row 1, because the page has moved down by
       one. */
    CHECK(sink.events == 7);
    if (sink.events == 7) CHECK(sink.rows[3] == 1 && strcmp(sink.names[3], "F1") == 0);

    memset(&t, 0, sizeof t);
    t.object = m;
    t.sink = &sink;
    CHECK(pthread_create(&thread, NULL, callFromAnotherThread, &t) == 0);
    /* The results in t may be read only after the join. */
    pthread_join(thread, NULL);
    CHECK(t.invokeResult == QOR_RPC_E_WRONG_THREAD);
    CHECK(t.described);
    CHECK(t.adviseResult == QOR_RPC_E_WRONG_THREAD);
    /* Still 2, so the subscription refused on the other thread took no reference. */
    CHECK(sink.refs == 2);

    CHECK(m->lpVtbl->Unadvise(m, cookie) == QOR_S_OK);
    CHECK(sink.refs == 1);
    /* The cookie was used up by the call before, so a second try finds no connection. */
    CHECK(m->lpVtbl->Unadvise(m, cookie) == QOR_CONNECT_E_NOCONNECTION);
    CHECK(call(m, QOR_DISPID_main_refreshDisplay, QOR_DISPATCH_METHOD, NULL, 0, NULL, &excep) == QOR_S_OK);
    /* The display is refreshed after the sink was removed, so the count has to stay at 7. */
    CHECK(sink.events == 7);

    /* This id lies in a gap of main's published members, so the call must be refused and not reach
       something private. */
    CHECK(call(m, 0x60030004, QOR_DISPATCH_METHOD, NULL, 0, NULL, &excep) == QOR_DISP_E_MEMBERNOTFOUND);
    excepClear(&excep);
    /* Succeeds now that a control has been created; runObjects expects S_FALSE from the same call
       before any object exists. */
    CHECK(pumpMessages(0) == QOR_S_OK);

    variantClear(&path);
    CHECK(m->lpVtbl->Release(m) == 0);

    /* A control that was never started: the line moves fail with error 91. */
    m = create(&CLSID_main, &IID_IDispatch);
    if (!m) return;
    CHECK(call(m, QOR_DISPID_main_moveNextLine, QOR_DISPATCH_METHOD, NULL, 0, &result, &excep) ==
          QOR_DISP_E_EXCEPTION);
    /* The low word of the scode is the error number: 0x5B is 91. */
    CHECK(excep.number == 91 && excep.scode == (QORHRESULT)0x800A005B);
    CHECK(excep.source != NULL && excep.description != NULL && strlen(excep.description) > 0);
    excepClear(&excep);
    m->lpVtbl->Release(m);
}

/* The default selection of SELECTORDIR: passid 2, "League", "Second",
 * Option1 on, Option2 off, from 1 August 2026 (46235), no end date (which
 * reads as 1 January 2000, 36526), orderid 4. */
static void selectorChecks(const char* selectorDir) {
    static const QORGUID IID___selector = QOR_IID___selector;
    QORDispatch* s = create(&CLSID_selector, &IID_IDispatch);
    SelectionSink sink;
    QORVARIANT path = text(selectorDir), arg, result;
    QOREXCEPINFO excep;
    uint32_t cookie = 0;
    if (!s) return;
    memset(&sink, 0, sizeof sink);
    memset(&excep, 0, sizeof excep);
    sink.base.lpVtbl = &selectionVtbl;
    sink.refs = 1;
    /* main's event interface is refused here, and the rejected sink must not be referenced, or the
       final count would be off. */
    CHECK(s->lpVtbl->Advise(s, &IID___main, &sink.base, &cookie) == QOR_CONNECT_E_NOCONNECTION);
    CHECK(s->lpVtbl->Advise(s, &IID___selector, &sink.base, &cookie) == QOR_S_OK);

    arg = byRef(&path);
    CHECK(call(s, QOR_DISPID_selector_start, QOR_DISPATCH_METHOD, &arg, 1, &result, &excep) == QOR_S_OK);
    /* start gives back no value, so the result is an empty variant. */
    CHECK(result.vt == QOR_VT_EMPTY);
    CHECK(sink.events == 1 && sink.wrongShape == 0);
    /* The values are copied only for a well-formed event, and the types checked there decide which
       union field may be read here. */
    if (sink.events == 1 && sink.wrongShape == 0) {
        CHECK(sink.args[0].u.iVal == 2);
        CHECK(sink.args[3].u.boolVal == QOR_VARIANT_TRUE);
        CHECK(sink.args[4].u.boolVal == QOR_VARIANT_FALSE);
        CHECK(sink.args[5].u.date == 46235.0);
        CHECK(sink.args[6].u.date == 36526.0);
        CHECK(sink.args[7].u.lVal == 4);
    }
    excepClear(&excep);
    variantClear(&path);
    CHECK(s->lpVtbl->Release(s) == 0);
    CHECK(sink.refs == 1); /* the object let go of the sink with its end */
}

/* Runs the checks between two tests of whether the library can be unloaded, so an object leaked by
   one of them shows as a library still in use. The pump check has to come before the first object
   is made. */
static int runObjects(const char* appDir, const char* selectorDir) {
    QORClassFactory* factory = NULL;
    QORDispatch* clock;
    QORDispatch* selector;
    void* unknown = NULL;
    const QORGUID nowhere = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
    const uint8_t* bmp = NULL;
    uint32_t bmpSize = 0;

    CHECK(canUnloadNow() == QOR_S_OK);
    CHECK(getClassObject(&nowhere, &IID_IClassFactory, &unknown) == QOR_CLASS_E_CLASSNOTAVAILABLE && !unknown);
    CHECK(pumpMessages(0) == QOR_S_FALSE); /* nothing has made the application yet */

    databaseChecks(appDir);
    mainChecks(appDir);
    selectorChecks(selectorDir);

    clock = create(&CLSID_clock, &IID_IUnknown);
    selector = create(&CLSID_selector, &IID_IDispatch);
    CHECK(clock && selector);
    /* Two live objects are enough to hold the library, even with their factories already released. */
    CHECK(canUnloadNow() == QOR_S_FALSE);
    if (clock) clock->lpVtbl->Release(clock);
    if (selector) selector->lpVtbl->Release(selector);
    /* Also proves that the database, main and selector checks released all they created, since a
       leftover object would give S_FALSE. */
    CHECK(canUnloadNow() == QOR_S_OK);

    /* A lock keeps the library, as does a factory alive. */
    CHECK(getClassObject(&CLSID_main, &IID_IClassFactory, (void**)&factory) == QOR_S_OK);
    if (factory) {
        CHECK(canUnloadNow() == QOR_S_FALSE);
        CHECK(factory->lpVtbl->LockServer(factory, 1) == QOR_S_OK);
        /* Any non-null outer object is refused, so the factory itself will do for one. */
        CHECK(factory->lpVtbl->CreateInstance(factory, factory, &IID_IDispatch, &unknown) ==
              QOR_CLASS_E_NOAGGREGATION);
        factory->lpVtbl->Release(factory);
        /* The factory is gone, so only the lock holds the library now. */
        CHECK(canUnloadNow() == QOR_S_FALSE);
        CHECK(getClassObject(&CLSID_main, &IID_IClassFactory, (void**)&factory) == QOR_S_OK);
        /* Undoes, through a new factory, the lock taken through the first one: locks are counted
           for the library and not for each factory. */
        CHECK(factory->lpVtbl->LockServer(factory, 0) == QOR_S_OK);
        /* An unlock without a matching lock is refused, and the library must still be free to
           unload after it. */
        CHECK(factory->lpVtbl->LockServer(factory, 0) == QOR_E_UNEXPECTED);
        factory->lpVtbl->Release(factory);
    }
    CHECK(canUnloadNow() == QOR_S_OK);

    /* 30001 is main's toolbox picture. A BMP starts with the letters BM, and its usual two headers
       take 14 + 40 = 54 bytes, so a larger size means that something follows them. The bytes stay
       the library's and are not freed here. */
    CHECK(getBitmap(30001, &bmp, &bmpSize) == QOR_S_OK && bmpSize > 54 && bmp[0] == 'B' && bmp[1] == 'M');
    CHECK(getBitmap(1, &bmp, &bmpSize) == QOR_E_RESOURCENOTFOUND);
    return failures == 0 ? 0 : 1;
}

/* Binds all the entry points before it looks at the mode, so a missing export fails in each mode.
   It exits 2 for wrong usage, 1 for a failed check and 0 otherwise. */
int main(int argc, char** argv) {
    void* lib;
    if (argc < 2) {
        printf("usage: host objects APPDIR SELECTORDIR | register | unregister\n");
        return 2;
    }
    lib = load();
    BIND(lib, "DllGetClassObject", getClassObject);
    BIND(lib, "DllCanUnloadNow", canUnloadNow);
    BIND(lib, "QorStringAlloc", stringAlloc);
    BIND(lib, "QorStringFree", stringFree);
    BIND(lib, "QorVariantClear", variantClear);
    BIND(lib, "QorExcepInfoClear", excepClear);
    BIND(lib, "QorPumpMessages", pumpMessages);
    BIND(lib, "QorGetBitmapResource", getBitmap);
    /* Nothing but the C interface leaves the library. */
    CHECK(dlsym(lib, "_ZN3qor7typelib9classesEv") == NULL);

    BIND(lib, "DllRegisterServer", registerServer);
    BIND(lib, "DllUnregisterServer", unregisterServer);
    if (strcmp(argv[1], "register") == 0) {
        CHECK(registerServer() == QOR_S_OK);
    } else if (strcmp(argv[1], "unregister") == 0) {
        CHECK(unregisterServer() == QOR_S_OK);
    } else if (strcmp(argv[1], "objects") == 0 && argc == 4) {
        /* The return value is not needed, because the exit code below comes from the same failure
           count. */
        runObjects(argv[2], argv[3]);
    } else {
        printf("usage: host objects APPDIR SELECTORDIR | register | unregister\n");
        return 2;
    }
    (void)stringFree;
    printf("%s\n", failures == 0 ? "ok" : "failed");
    return failures == 0 ? 0 : 1;
}
