/*
 * The C interface of libQORCommonFixtures.so: what a host in any language that
 * can call C reaches through dlopen and dlsym.
 *
 * Objects are reference counted dispatch objects. A host gets a class factory
 * with DllGetClassObject(clsid), creates objects with CreateInstance, and calls
 * their members by member id with Invoke. Arguments go in natural order (the
 * first argument first). A by-reference argument is a QOR_VT_BYREF|QOR_VT_VARIANT
 * variant pointing to the host's variant; a plain variant is taken by value.
 * Events reach a sink: a dispatch object that the host implements with the same
 * vtable and connects with Advise; each event arrives as Invoke(member 1) with
 * its arguments by reference.
 *
 * Threads: every object belongs to the thread that created it, which must be
 * the thread of the process's Qt application. When the process has none, the
 * first CreateInstance makes one on the calling thread (platform "offscreen"
 * when neither DISPLAY nor WAYLAND_DISPLAY nor QT_QPA_PLATFORM is set), and a
 * host without an event loop of its own lets timers and notices run with
 * QorPumpMessages. A call from another thread returns QOR_RPC_E_WRONG_THREAD.
 *
 * Texts are UTF-8, allocated with QorStringAlloc and freed with QorStringFree;
 * whatever the library hands out in a variant is the caller's to clear with
 * QorVariantClear, in an exception record with QorExcepInfoClear.
 */
#ifndef QORCOM_H
#define QORCOM_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct QORGUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
} QORGUID;

typedef int32_t QORHRESULT;

/* Status codes, with the values hosts know them by. */
#define QOR_S_OK ((QORHRESULT)0)
#define QOR_S_FALSE ((QORHRESULT)1)
#define QOR_E_NOTIMPL ((QORHRESULT)0x80004001)
#define QOR_E_NOINTERFACE ((QORHRESULT)0x80004002)
#define QOR_E_POINTER ((QORHRESULT)0x80004003)
#define QOR_E_FAIL ((QORHRESULT)0x80004005)
#define QOR_E_UNEXPECTED ((QORHRESULT)0x8000FFFF)
#define QOR_E_OUTOFMEMORY ((QORHRESULT)0x8007000E)
#define QOR_E_INVALIDARG ((QORHRESULT)0x80070057)
#define QOR_E_RESOURCENOTFOUND ((QORHRESULT)0x80070716)
#define QOR_DISP_E_MEMBERNOTFOUND ((QORHRESULT)0x80020003)
#define QOR_DISP_E_TYPEMISMATCH ((QORHRESULT)0x80020005)
#define QOR_DISP_E_UNKNOWNNAME ((QORHRESULT)0x80020006)
#define QOR_DISP_E_BADVARTYPE ((QORHRESULT)0x80020008)
#define QOR_DISP_E_EXCEPTION ((QORHRESULT)0x80020009)
#define QOR_DISP_E_OVERFLOW ((QORHRESULT)0x8002000A)
#define QOR_DISP_E_BADPARAMCOUNT ((QORHRESULT)0x8002000E)
#define QOR_DISP_E_PARAMNOTOPTIONAL ((QORHRESULT)0x8002000F)
#define QOR_CLASS_E_NOAGGREGATION ((QORHRESULT)0x80040110)
#define QOR_CLASS_E_CLASSNOTAVAILABLE ((QORHRESULT)0x80040111)
#define QOR_CONNECT_E_NOCONNECTION ((QORHRESULT)0x80040200)
#define QOR_SELFREG_E_TYPELIB ((QORHRESULT)0x80040200)
#define QOR_SELFREG_E_CLASS ((QORHRESULT)0x80040201)
#define QOR_RPC_E_WRONG_THREAD ((QORHRESULT)0x8001010E)

#define QOR_SUCCEEDED(hr) ((QORHRESULT)(hr) >= 0)
#define QOR_FAILED(hr) ((QORHRESULT)(hr) < 0)

/* Identifiers, as initialisers: QORGUID clsid = QOR_CLSID_main; */
#define QOR_IID_IUnknown {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}}
#define QOR_IID_IDispatch {0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}}
#define QOR_IID_IClassFactory {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}}

#define QOR_LIBID_QORCommonFixtures {0xC6D33E67, 0xA3F2, 0x431F, {0x9E, 0x52, 0x6A, 0xEA, 0x0A, 0x61, 0xA9, 0x35}}

#define QOR_CLSID_QORDatabase {0xC8158FEB, 0xC2DF, 0x461A, {0x8A, 0xFA, 0x3B, 0xC9, 0xB4, 0xCC, 0xCF, 0x4F}}
#define QOR_IID__QORDatabase {0x5289B5FE, 0x5CF4, 0x4EE8, {0x9B, 0x66, 0x55, 0x02, 0xD7, 0xF9, 0x68, 0xBB}}

#define QOR_CLSID_selector {0x33E1B666, 0x798D, 0x4084, {0xBF, 0xDA, 0xF3, 0x37, 0x2C, 0xBC, 0x87, 0x34}}
#define QOR_IID__selector {0x0AA8BC80, 0xA270, 0x495F, {0xAC, 0xA7, 0x6B, 0x6D, 0x46, 0xBA, 0xF6, 0xA7}}
#define QOR_IID___selector {0x1B94C7F4, 0x3FEA, 0x4839, {0xAF, 0x67, 0xE7, 0x12, 0x47, 0xED, 0x5F, 0xB4}}

#define QOR_CLSID_main {0x4403B1D5, 0x2E69, 0x4E8A, {0x90, 0x02, 0xDC, 0x1B, 0x2A, 0x30, 0xB4, 0x72}}
#define QOR_IID__main {0x82A86A6C, 0xED1C, 0x4239, {0x9F, 0xB7, 0x7B, 0x7B, 0xDB, 0x5C, 0x18, 0x59}}
#define QOR_IID___main {0xE0C17FB3, 0xCFD0, 0x41D4, {0x93, 0xEC, 0x1E, 0x2F, 0xFF, 0xD3, 0x4E, 0x7A}}

#define QOR_CLSID_clock {0xDB4C59F0, 0x0B2F, 0x4BD7, {0xAD, 0x84, 0xEF, 0x6A, 0x90, 0xFB, 0x26, 0xA2}}
#define QOR_IID__clock {0x17B2CDE0, 0xEE45, 0x41D3, {0xA8, 0xD8, 0xF9, 0x16, 0xD1, 0x31, 0xF9, 0x78}}
#define QOR_IID___clock {0x14E8BA24, 0xD6BE, 0x4E87, {0xBE, 0xEF, 0x09, 0x86, 0xD4, 0x2F, 0x60, 0xCE}}

/* The dispatch interfaces of the engine objects, for QueryInterface. */
#define QOR_IID_QORRecordset {0x64D96F3B, 0x769B, 0x44A9, {0xA4, 0x95, 0x6B, 0xC4, 0x5E, 0xB6, 0x22, 0xC6}}
#define QOR_IID_QORDatabaseObject {0xD8ACA472, 0x3F35, 0x451D, {0x87, 0x84, 0xAD, 0x59, 0x84, 0xA5, 0x45, 0x56}}
#define QOR_IID_QORFields {0xED299647, 0xBBBB, 0x4ECB, {0xA5, 0xBF, 0x2C, 0xD9, 0xEB, 0x85, 0x57, 0x3A}}
#define QOR_IID_QORField {0xE4CC6158, 0x44C5, 0x42C6, {0x94, 0x73, 0xF7, 0x00, 0x61, 0xA7, 0x76, 0xC9}}

/* Member ids. Events are member 1 of their event interface. */
#define QOR_DISPID_QORDatabase_closeRSnoErr 0x60030000
#define QOR_DISPID_QORDatabase_closeDB 0x60030001
#define QOR_DISPID_QORDatabase_getDB 0x60030002
#define QOR_DISPID_QORDatabase_OpenRsFullUpdate 0x60030003
#define QOR_DISPID_QORDatabase_getAllIDs 0x60030004
#define QOR_DISPID_QORDatabase_start 0x60030005
#define QOR_DISPID_selector_start 0x60030002
#define QOR_DISPID_main_showDirections 0x60030001
#define QOR_DISPID_main_updateWWW 0x60030002
#define QOR_DISPID_main_start 0x60030003
#define QOR_DISPID_main_moveNextPage 0x60030005
#define QOR_DISPID_main_movePrevPage 0x60030006
#define QOR_DISPID_main_moveNextLine 0x60030007
#define QOR_DISPID_main_movePrevLine 0x60030008
#define QOR_DISPID_main_selectFixtureMode 0x6003000A
#define QOR_DISPID_main_iFixtureRows 0x68030000
#define QOR_DISPID_main_refreshDisplay 0x6003000D
#define QOR_DISPID_clock_getDate 0x60030000
#define QOR_DISPID_clock_start 0x60030004
/* The database (getDB) and recordsets (OpenRsFullUpdate, Database.OpenRecordset)
 * that QORDatabase hands out. Their members are found by name too; the table
 * in src/typelib/README.md gives kinds and arguments. */
#define QOR_DISPID_Recordset_RecordCount 0x60040000
#define QOR_DISPID_Recordset_AbsolutePosition 0x60040001
#define QOR_DISPID_Recordset_BOF 0x60040002
#define QOR_DISPID_Recordset_EOF 0x60040003
#define QOR_DISPID_Recordset_NoMatch 0x60040004
#define QOR_DISPID_Recordset_MoveFirst 0x60040005
#define QOR_DISPID_Recordset_MoveLast 0x60040006
#define QOR_DISPID_Recordset_MoveNext 0x60040007
#define QOR_DISPID_Recordset_MovePrevious 0x60040008
#define QOR_DISPID_Recordset_Move 0x60040009
#define QOR_DISPID_Recordset_FindFirst 0x6004000A
#define QOR_DISPID_Recordset_FindNext 0x6004000B
#define QOR_DISPID_Recordset_FindPrevious 0x6004000C
#define QOR_DISPID_Recordset_FindLast 0x6004000D
#define QOR_DISPID_Recordset_Requery 0x6004000E
#define QOR_DISPID_Recordset_Close 0x6004000F
#define QOR_DISPID_Recordset_Field 0x60040010
#define QOR_DISPID_Recordset_FieldCount 0x60040011
#define QOR_DISPID_Recordset_FieldName 0x60040012
#define QOR_DISPID_Recordset_Edit 0x60040013
#define QOR_DISPID_Recordset_AddNew 0x60040014
#define QOR_DISPID_Recordset_Update 0x60040015
#define QOR_DISPID_Recordset_CancelUpdate 0x60040016
#define QOR_DISPID_Recordset_Delete 0x60040017
/* The default member (0) of a recordset is its field collection, or with one
 * argument (a name or a 0-based position) that field: Invoke(0, PROPERTYGET,
 * {"name"}) answers the field object, whose default member is its value. */
#define QOR_DISPID_VALUE 0
#define QOR_DISPID_Recordset_Fields QOR_DISPID_VALUE
#define QOR_DISPID_Fields_Item QOR_DISPID_VALUE
#define QOR_DISPID_Fields_Count 0x60060000
#define QOR_DISPID_Field_Value QOR_DISPID_VALUE
#define QOR_DISPID_Field_Name 0x60070000
#define QOR_DISPID_Field_Type 0x60070001
#define QOR_DISPID_Database_OpenRecordset 0x60050000
#define QOR_DISPID_Database_Execute 0x60050001
#define QOR_DISPID_Database_Close 0x60050002
#define QOR_DISPID_EVENT 1
#define QOR_DISPID_UNKNOWN (-1)

/* Invoke flags. */
#define QOR_DISPATCH_METHOD 0x1
#define QOR_DISPATCH_PROPERTYGET 0x2
#define QOR_DISPATCH_PROPERTYPUT 0x4

/* Variant types. */
#define QOR_VT_EMPTY 0
#define QOR_VT_NULL 1
#define QOR_VT_I2 2
#define QOR_VT_I4 3
#define QOR_VT_R8 5
#define QOR_VT_DATE 7
#define QOR_VT_BSTR 8
#define QOR_VT_DISPATCH 9
#define QOR_VT_BOOL 11
#define QOR_VT_VARIANT 12
#define QOR_VT_ARRAY 0x2000
#define QOR_VT_BYREF 0x4000

#define QOR_VARIANT_TRUE ((int16_t)-1)
#define QOR_VARIANT_FALSE ((int16_t)0)

/* Zero-terminated UTF-8 text. The library reads any such text a host passes
 * in; texts it hands out come from QorStringAlloc and go back to QorStringFree. */
typedef char* QORBSTR;

/* A one-dimensional array of 32-bit integers: data[i] is element lowerBound + i. */
typedef struct QORI4ARRAY {
    int32_t lowerBound;
    uint32_t count;
    int32_t* data;
} QORI4ARRAY;

struct QORDispatch;

typedef struct QORVARIANT {
    uint16_t vt;
    union {
        int16_t iVal;               /* QOR_VT_I2 */
        int32_t lVal;               /* QOR_VT_I4 */
        double dblVal;              /* QOR_VT_R8 */
        double date;                /* QOR_VT_DATE: days since 30 December 1899 */
        QORBSTR bstrVal;            /* QOR_VT_BSTR: NULL reads as "" */
        int16_t boolVal;            /* QOR_VT_BOOL: -1 or 0 */
        struct QORDispatch* pdispVal; /* QOR_VT_DISPATCH: NULL is Nothing */
        QORI4ARRAY* parray;         /* QOR_VT_ARRAY | QOR_VT_I4 */
        struct QORVARIANT* pvarVal; /* QOR_VT_BYREF | QOR_VT_VARIANT */
    } u;
} QORVARIANT;

/* An error raised by an operation: number, source and description as the
 * host's error object shows them; scode is the number as a status code. */
typedef struct QOREXCEPINFO {
    int32_t number;
    QORBSTR source;
    QORBSTR description;
    QORHRESULT scode;
} QOREXCEPINFO;

typedef struct QORDispatch QORDispatch;

typedef struct QORDispatchVtbl {
    QORHRESULT (*QueryInterface)(QORDispatch* self, const QORGUID* iid, void** object);
    uint32_t (*AddRef)(QORDispatch* self);
    uint32_t (*Release)(QORDispatch* self);
    /* names[0] is a member, names[1..] its argument names; ids[1..] are the
     * arguments' 0-based positions. Unknown names get QOR_DISPID_UNKNOWN. */
    QORHRESULT (*GetIDsOfNames)(QORDispatch* self, const char* const* names, uint32_t count, int32_t* ids);
    /* args[0] is the first argument. result may be NULL. On QOR_DISP_E_EXCEPTION
     * (and on other failures, where a description helps) excepInfo is filled
     * when given; argErr gets the position of an argument that did not fit. */
    QORHRESULT (*Invoke)(QORDispatch* self, int32_t memberId, uint16_t flags, QORVARIANT* args, uint32_t argCount,
                         QORVARIANT* result, QOREXCEPINFO* excepInfo, uint32_t* argErr);
    /* Connects sink to the event interface eventIid; the object holds a
     * reference to the sink until Unadvise or its own end. */
    QORHRESULT (*Advise)(QORDispatch* self, const QORGUID* eventIid, QORDispatch* sink, uint32_t* cookie);
    QORHRESULT (*Unadvise)(QORDispatch* self, uint32_t cookie);
} QORDispatchVtbl;

struct QORDispatch {
    const QORDispatchVtbl* lpVtbl;
};

typedef struct QORClassFactory QORClassFactory;

typedef struct QORClassFactoryVtbl {
    QORHRESULT (*QueryInterface)(QORClassFactory* self, const QORGUID* iid, void** object);
    uint32_t (*AddRef)(QORClassFactory* self);
    uint32_t (*Release)(QORClassFactory* self);
    /* outer must be NULL (no aggregation). */
    QORHRESULT (*CreateInstance)(QORClassFactory* self, void* outer, const QORGUID* iid, void** object);
    /* A non-zero lock keeps the library loaded (DllCanUnloadNow says no). */
    QORHRESULT (*LockServer)(QORClassFactory* self, int32_t lock);
} QORClassFactoryVtbl;

struct QORClassFactory {
    const QORClassFactoryVtbl* lpVtbl;
};

/* The four entry points. Registration writes to the registry store
 * (HKEY_LOCAL_MACHINE: $QOR_REGISTRY_HKLM, else the system's file). */
QORHRESULT DllRegisterServer(void);
QORHRESULT DllUnregisterServer(void);
QORHRESULT DllGetClassObject(const QORGUID* clsid, const QORGUID* iid, void** object);
/* QOR_S_OK when no object of the library and no lock is alive, else QOR_S_FALSE. */
QORHRESULT DllCanUnloadNow(void);
/* Why the last of DllRegisterServer and DllUnregisterServer that failed on
 * this thread did: the status as number and scode, the entry point as source,
 * and a description that names the registry file and the system's reason when
 * the file could not be written. QOR_S_OK with info filled (the caller clears
 * it with QorExcepInfoClear), or QOR_S_FALSE when there is nothing to tell.
 * Taking it forgets it. */
QORHRESULT QorGetErrorInfo(QOREXCEPINFO* info);

/* Helpers. */
QORBSTR QorStringAlloc(const char* utf8);
QORBSTR QorStringAllocLen(const char* utf8, uint32_t length);
void QorStringFree(QORBSTR text);
void QorVariantInit(QORVARIANT* value);
/* Frees what the variant owns (text, array, object reference) and makes it Empty. */
QORHRESULT QorVariantClear(QORVARIANT* value);
QORI4ARRAY* QorI4ArrayCreate(int32_t lowerBound, uint32_t count);
void QorI4ArrayDestroy(QORI4ARRAY* array);
void QorExcepInfoClear(QOREXCEPINFO* info);
/* Lets the user-interface thread run its timers and notices for about
 * milliseconds (0: only what is pending). QOR_S_FALSE when no object has made
 * or found a Qt application yet; QOR_RPC_E_WRONG_THREAD off its thread. */
QORHRESULT QorPumpMessages(uint32_t milliseconds);
/* The toolbox picture with the resource id that ToolboxBitmap32 names, as the
 * bytes of a .bmp file owned by the library. */
QORHRESULT QorGetBitmapResource(uint32_t resourceId, const uint8_t** data, uint32_t* size);

#ifdef __cplusplus
}
#endif

#endif /* QORCOM_H */
