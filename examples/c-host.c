/*
 * A host written in C. It shows, as text, what a host window would show of
 * the three controls of libQORCommonFixtures on an application folder:
 *
 *   c-host APPDIR
 *
 * The selector reports its default selection, which the host hands to the
 * fixture list; the list reports its first page at today's fixtures and then
 * the next page; the countdown reports the next fixture of the user's team.
 * Everything goes through the C interface of qorcom.h: class factories by
 * class identifier, calls by member id, events through a sink of our own.
 *
 * `qor-db sample DIR` writes a folder to try it on.
 */
#define _POSIX_C_SOURCE 200809L
#include <qorcom.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

static const QORGUID IID_IUnknown = QOR_IID_IUnknown;
static const QORGUID IID_IDispatch = QOR_IID_IDispatch;
static const QORGUID IID_IClassFactory = QOR_IID_IClassFactory;
static const QORGUID CLSID_main = QOR_CLSID_main;
static const QORGUID CLSID_clock = QOR_CLSID_clock;
static const QORGUID CLSID_selector = QOR_CLSID_selector;
static const QORGUID IID___main = QOR_IID___main;
static const QORGUID IID___clock = QOR_IID___clock;
static const QORGUID IID___selector = QOR_IID___selector;

/* ------------------------------------------------------------ values */

static QORVARIANT byRef(QORVARIANT* target) {
    QORVARIANT v;
    QorVariantInit(&v);
    v.vt = QOR_VT_BYREF | QOR_VT_VARIANT;
    v.u.pvarVal = target;
    return v;
}

/* The text of an event argument, "" for an empty one. */
static const char* textOf(const QORVARIANT* arg) {
    const QORVARIANT* v = arg->vt == (QOR_VT_BYREF | QOR_VT_VARIANT) ? arg->u.pvarVal : arg;
    return v && v->vt == QOR_VT_BSTR && v->u.bstrVal ? v->u.bstrVal : "";
}

static const QORVARIANT* valueOf(const QORVARIANT* arg) {
    return arg->vt == (QOR_VT_BYREF | QOR_VT_VARIANT) ? arg->u.pvarVal : arg;
}

/* Ends the program when a call failed, saying which and why. */
static void check(QORHRESULT hr, QOREXCEPINFO* excep, const char* what) {
    if (QOR_SUCCEEDED(hr)) return;
    if (hr == QOR_DISP_E_EXCEPTION && excep->description)
        fprintf(stderr, "c-host: %s failed: %s (error %d)\n", what, excep->description, (int)excep->number);
    else
        fprintf(stderr, "c-host: %s failed: 0x%08X\n", what, (unsigned)hr);
    QorExcepInfoClear(excep);
    exit(1);
}

static QORDispatch* create(const QORGUID* clsid, const char* name) {
    QORClassFactory* factory = NULL;
    QORDispatch* object = NULL;
    QOREXCEPINFO none;
    memset(&none, 0, sizeof none);
    check(DllGetClassObject(clsid, &IID_IClassFactory, (void**)&factory), &none, name);
    check(factory->lpVtbl->CreateInstance(factory, NULL, &IID_IDispatch, (void**)&object), &none, name);
    factory->lpVtbl->Release(factory);
    return object;
}

/* Calls a method whose only argument is the application folder. */
static void start(QORDispatch* object, int32_t memberId, const char* appDir, const char* what) {
    QORVARIANT path, arg, result;
    QOREXCEPINFO excep;
    uint32_t argErr = 0;
    memset(&excep, 0, sizeof excep);
    QorVariantInit(&path);
    QorVariantInit(&result);
    path.vt = QOR_VT_BSTR;
    path.u.bstrVal = QorStringAlloc(appDir);
    arg = byRef(&path);
    check(object->lpVtbl->Invoke(object, memberId, QOR_DISPATCH_METHOD, &arg, 1, &result, &excep, &argErr), &excep,
          what);
    QorVariantClear(&result);
    QorVariantClear(&path);
}

/* ------------------------------------------------------------ the host's sink */

/* One sink type serves the three event interfaces; each control's events
 * arrive as member 1 with their arguments by reference. */
typedef struct Sink {
    QORDispatch base;
    int refs;
    const QORGUID* events;
    void (*handle)(struct Sink* self, QORVARIANT* args, uint32_t count);
    /* the selector's last selection */
    int16_t key;
    double startDate, endDate;
    int selections;
} Sink;

static int sameGuid(const QORGUID* a, const QORGUID* b) { return memcmp(a, b, sizeof *a) == 0; }

static QORHRESULT sinkQueryInterface(QORDispatch* self, const QORGUID* iid, void** out) {
    Sink* sink = (Sink*)self;
    if (!sameGuid(iid, &IID_IUnknown) && !sameGuid(iid, &IID_IDispatch) && !sameGuid(iid, sink->events)) {
        *out = NULL;
        return QOR_E_NOINTERFACE;
    }
    *out = self;
    ++sink->refs;
    return QOR_S_OK;
}
static uint32_t sinkAddRef(QORDispatch* self) { return (uint32_t)++((Sink*)self)->refs; }
static uint32_t sinkRelease(QORDispatch* self) { return (uint32_t)--((Sink*)self)->refs; }
static QORHRESULT sinkGetIDsOfNames(QORDispatch* self, const char* const* names, uint32_t count, int32_t* ids) {
    (void)self, (void)names, (void)count, (void)ids;
    return QOR_E_NOTIMPL;
}
static QORHRESULT sinkInvoke(QORDispatch* self, int32_t memberId, uint16_t flags, QORVARIANT* args, uint32_t count,
                             QORVARIANT* result, QOREXCEPINFO* excep, uint32_t* argErr) {
    Sink* sink = (Sink*)self;
    (void)flags, (void)result, (void)excep, (void)argErr;
    if (memberId != QOR_DISPID_EVENT) return QOR_DISP_E_MEMBERNOTFOUND;
    sink->handle(sink, args, count);
    return QOR_S_OK;
}
static QORHRESULT sinkAdvise(QORDispatch* self, const QORGUID* iid, QORDispatch* other, uint32_t* cookie) {
    (void)self, (void)iid, (void)other, (void)cookie;
    return QOR_E_NOTIMPL;
}
static QORHRESULT sinkUnadvise(QORDispatch* self, uint32_t cookie) {
    (void)self, (void)cookie;
    return QOR_E_NOTIMPL;
}
static const QORDispatchVtbl sinkVtbl = {sinkQueryInterface, sinkAddRef,  sinkRelease, sinkGetIDsOfNames,
                                         sinkInvoke,         sinkAdvise, sinkUnadvise};

/* evSelectFixtures(pID, pDescription1, pDescription2, pOption1, pOption2, pStartdate, pEnddate, pOrderid) */
static void onSelection(Sink* sink, QORVARIANT* args, uint32_t count) {
    if (count != 8) return;
    sink->key = valueOf(&args[0])->u.iVal;
    sink->startDate = valueOf(&args[5])->u.date;
    sink->endDate = valueOf(&args[6])->u.date;
    ++sink->selections;
    printf("Selection: %s\n", textOf(&args[1]));
    if (*textOf(&args[2])) printf("           %s\n", textOf(&args[2]));
}

/* fixtureInfo(pRow, pInfo1l, pInfo1r, pInfo2a, pInfo2b, pInfo3a, pInfo3b, pImageName) of main */
static void onRow(Sink* sink, QORVARIANT* args, uint32_t count) {
    (void)sink;
    if (count != 8) return;
    printf("%3d", (int)valueOf(&args[0])->u.iVal);
    /* Rows after the end of the list come blank. */
    if (*textOf(&args[1]) || *textOf(&args[3])) {
        printf("  %s %s  %s v %s  %s, %s", textOf(&args[1]), textOf(&args[2]), textOf(&args[3]), textOf(&args[4]),
               textOf(&args[5]), textOf(&args[6]));
        if (*textOf(&args[7])) printf("  [%s]", textOf(&args[7]));
    }
    printf("\n");
}

/* fixtureInfo(sDescription1, sDescription2) of clock */
static void onCountdown(Sink* sink, QORVARIANT* args, uint32_t count) {
    (void)sink;
    if (count != 2) return;
    printf("Countdown: %s\n           %s\n", textOf(&args[0]), textOf(&args[1]));
}

static void initSink(Sink* sink, const QORGUID* events, void (*handle)(Sink*, QORVARIANT*, uint32_t)) {
    memset(sink, 0, sizeof *sink);
    sink->base.lpVtbl = &sinkVtbl;
    sink->refs = 1;
    sink->events = events;
    sink->handle = handle;
}

static uint32_t connect(QORDispatch* object, Sink* sink, const char* what) {
    QOREXCEPINFO none;
    uint32_t cookie = 0;
    memset(&none, 0, sizeof none);
    check(object->lpVtbl->Advise(object, sink->events, &sink->base, &cookie), &none, what);
    return cookie;
}

/* ------------------------------------------------------------ the host */

int main(int argc, char** argv) {
    char* appDir;
    size_t length;
    QORDispatch *selector, *list, *countdown;
    Sink selection, rows, clockTexts;
    uint32_t selectionCookie, rowsCookie, clockCookie, argErr = 0;
    QORVARIANT key, from, to, args[3], more;
    QOREXCEPINFO excep;
    struct stat folder;

    if (argc == 2 && strcmp(argv[1], "--help") == 0) {
        printf("usage: c-host APPDIR\nShows what the fixture list, the countdown and the selector report on APPDIR.\n");
        return 0;
    }
    if (argc != 2 || argv[1][0] == '\0' || argv[1][0] == '-') {
        fprintf(stderr, "usage: c-host APPDIR\n");
        return 2;
    }
    if (stat(argv[1], &folder) != 0 || !S_ISDIR(folder.st_mode)) {
        fprintf(stderr, "c-host: no such folder: %s (qor-db sample DIR writes one)\n", argv[1]);
        return 1;
    }
    /* The controls take the folder with its trailing separator. */
    length = strlen(argv[1]);
    appDir = malloc(length + 2);
    if (!appDir) return 1;
    memcpy(appDir, argv[1], length + 1);
    if (appDir[length - 1] != '/') strcat(appDir, "/");

    /* The selector reports its default selection when it starts. */
    selector = create(&CLSID_selector, "selector");
    initSink(&selection, &IID___selector, onSelection);
    selectionCookie = connect(selector, &selection, "selector: connecting");
    start(selector, QOR_DISPID_selector_start, appDir, "selector.start");
    if (selection.selections == 0) {
        fprintf(stderr, "c-host: the selector reported no selection\n");
        return 1;
    }

    /* The fixture list, on the selection the selector reported. */
    list = create(&CLSID_main, "main");
    initSink(&rows, &IID___main, onRow);
    rowsCookie = connect(list, &rows, "main: connecting");
    start(list, QOR_DISPID_main_start, appDir, "main.start");
    memset(&excep, 0, sizeof excep);
    QorVariantInit(&key);
    key.vt = QOR_VT_I2;
    key.u.iVal = selection.key;
    QorVariantInit(&from);
    from.vt = QOR_VT_DATE;
    from.u.date = selection.startDate;
    QorVariantInit(&to);
    to.vt = QOR_VT_DATE;
    to.u.date = selection.endDate;
    args[0] = byRef(&key);
    args[1] = byRef(&from);
    args[2] = byRef(&to);
    printf("\nFixtures:\n");
    check(list->lpVtbl->Invoke(list, QOR_DISPID_main_selectFixtureMode, QOR_DISPATCH_METHOD, args, 3, NULL, &excep,
                               &argErr),
          &excep, "main.selectFixtureMode");
    printf("\nNext page:\n");
    QorVariantInit(&more);
    check(list->lpVtbl->Invoke(list, QOR_DISPID_main_moveNextPage, QOR_DISPATCH_METHOD, NULL, 0, &more, &excep, &argErr),
          &excep, "main.moveNextPage");
    if (more.vt == QOR_VT_BOOL && more.u.boolVal == QOR_VARIANT_FALSE) printf("  (the list is at its end)\n");

    /* The countdown reports its target's two texts when it starts. */
    printf("\n");
    countdown = create(&CLSID_clock, "clock");
    initSink(&clockTexts, &IID___clock, onCountdown);
    clockCookie = connect(countdown, &clockTexts, "clock: connecting");
    start(countdown, QOR_DISPID_clock_start, appDir, "clock.start");

    countdown->lpVtbl->Unadvise(countdown, clockCookie);
    list->lpVtbl->Unadvise(list, rowsCookie);
    selector->lpVtbl->Unadvise(selector, selectionCookie);
    countdown->lpVtbl->Release(countdown);
    list->lpVtbl->Release(list);
    selector->lpVtbl->Release(selector);
    free(appDir);
    return 0;
}
