/* LinkCore: the connection library's C interface.
 *
 * Programs load LinkCore.so at run time by name and bind these entry points
 * with GetProcAddress; everything here is plain C so that any language can
 * call it. Texts passed in are only read during the call (the library copies
 * what it keeps). */
#ifndef ORIN_LINKCORE_H
#define ORIN_LINKCORE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define LINKCORE_API __attribute__((visibility("default")))

/* One connection, exactly 80 bytes. Texts are zero-terminated and cut to fit
 * their field. */
typedef struct ConnCommData {
  int32_t transport; /* CONN_TRANS: 11, 13, 21, 23; 0 = no phone registered */
  char device[10];   /* "USB" or "Bluetooth" */
  char port[10];     /* "COM" and the port number */
  char modem[10];    /* the data-modem port, or empty */
  char phone[20];    /* model text */
  char imei[26];     /* serial number */
} ConnCommData;

#ifdef __cplusplus
#define LINKCORE_STATIC_ASSERT static_assert
#else
#define LINKCORE_STATIC_ASSERT _Static_assert
#endif
LINKCORE_STATIC_ASSERT(sizeof(ConnCommData) == 80, "ConnCommData is 80 bytes");
LINKCORE_STATIC_ASSERT(offsetof(ConnCommData, device) == 4, "device at 4");
LINKCORE_STATIC_ASSERT(offsetof(ConnCommData, port) == 14, "port at 14");
LINKCORE_STATIC_ASSERT(offsetof(ConnCommData, modem) == 24, "modem at 24");
LINKCORE_STATIC_ASSERT(offsetof(ConnCommData, phone) == 34, "phone at 34");
LINKCORE_STATIC_ASSERT(offsetof(ConnCommData, imei) == 54, "imei at 54");
#undef LINKCORE_STATIC_ASSERT

/* Results of the checking entry points (and of the phone probes). */
enum {
  ATCM_RETURN_NOPORT = -1,   /* no usable port number */
  ATCM_RETURN_SUCCESS = 1,   /* the registered phone answered */
  ATCM_RETURN_NOANSWER = 2,  /* no answer, or no final "OK" */
  ATCM_RETURN_PORTFAIL = 3,  /* the port could not be opened */
  ATCM_RETURN_NOINFO = 6,    /* the connection file lacks a needed value */
  ATCM_RETURN_USEDSUB = 7,   /* the port is held by another program */
  ATCM_RETURN_OTHERPHONE = 8 /* another phone answered */
};

/* Tool numbers of Conn_SetConnectPhone / Conn_GetSubAppName. */
enum {
  CONN_SUBAPP_NONE = 0,
  CONN_SUBAPP_MOBILEDESK = 1,
  CONN_SUBAPP_SYNCWELL = 2,
  CONN_SUBAPP_WEBHOP = 3,
  CONN_SUBAPP_VAULTKEEP = 4,
  CONN_SUBAPP_VIBO = 5,
  CONN_SUBAPP_SYNCORA = 6,
  CONN_SUBAPP_FILEBAY = 7,
  CONN_SUBAPP_PEOPLEBOOK = 8,
  CONN_SUBAPP_TEXTBAY = 9
};

/* Key numbers of Conn_WriteConnData. */
enum {
  CONN_KEY_PHONE = 1,
  CONN_KEY_DEVICE = 2,
  CONN_KEY_PORT = 3,
  CONN_KEY_TRANS = 4,
  CONN_KEY_IMEI = 5,
  CONN_KEY_MODEM = 6
};

/* Cable kinds of Conn_SelectDeviceEnable. */
enum { CONN_KIND_USB = 1, CONN_KIND_BLUETOOTH = 2, CONN_KIND_IRDA = 3 };

/* Messages sent to the launcher window "Orin PC Suite", both parameters 0. */
enum {
  CONN_MSG_DISCONNECTED = 4024,
  CONN_MSG_CONNECTED_USB = 4025,
  CONN_MSG_CONNECTED_BLUETOOTH = 4026
};

/* The caller's list of found connections: the library appends by calling
 * append(context, record) and never removes. */
typedef struct ConnDeviceList {
  void* context;
  void (*append)(void* context, const ConnCommData* record);
} ConnDeviceList;

LINKCORE_API int32_t Conn_WriteComData(const char* device, const char* port, const char* phone);
LINKCORE_API int32_t Conn_WriteConnData(const char* value, int32_t key);
LINKCORE_API int32_t Conn_SetConnectPhone(int32_t tool);
LINKCORE_API int32_t Conn_GetSubAppName(void);
LINKCORE_API int32_t Conn_DisConnectPhone(void);
LINKCORE_API int32_t Conn_IrrgrDisConn(void);
LINKCORE_API int32_t GetConnCommData(ConnCommData* record);
LINKCORE_API int32_t Conn_IsEnableConnected(ConnCommData* record);
LINKCORE_API int32_t Conn_DivisionDevice(void);
LINKCORE_API int32_t Conn_IsVaildConnectInfo(const char* device, const char* port,
                                             const char* phone);
LINKCORE_API int32_t Conn_SelectDeviceEnable(int kind, ConnDeviceList* list);

/* Called by the platform loader after the library is loaded; 0 refuses the
 * load (no "ProductDir" for the connection file). */
LINKCORE_API int DllProcessAttach(void);

/* Entry point types for GetProcAddress. */
typedef int32_t (*PFN_Conn_WriteComData)(const char*, const char*, const char*);
typedef int32_t (*PFN_Conn_WriteConnData)(const char*, int32_t);
typedef int32_t (*PFN_Conn_SetConnectPhone)(int32_t);
typedef int32_t (*PFN_Conn_NoArgs)(void);
typedef int32_t (*PFN_Conn_RecordArg)(ConnCommData*);
typedef int32_t (*PFN_Conn_IsVaildConnectInfo)(const char*, const char*, const char*);
typedef int32_t (*PFN_Conn_SelectDeviceEnable)(int, ConnDeviceList*);

#ifdef __cplusplus
}
#endif

#endif /* ORIN_LINKCORE_H */
