#pragma once
/* Mailbridge: lets the user choose, for one kind of personal data, which
 * address book, calendar, task list or memo list of the desktop's PIM store
 * (evolution-data-server) a phone synchronises with, and remembers the
 * choice per profile key (the phone's IMEI).
 *
 * Loaded at run time by name ("Mailbridge.dll" → Mailbridge.so) into a
 * program that runs a Qt application; every entry returns 0 on success.
 * Calls come from the program's GUI thread. */
#include <stdint.h>

#define MAILBRIDGE_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* The data kinds of SetProfile. */
enum { MAILBRIDGE_CONTACTS = 0, MAILBRIDGE_CALENDAR = 1, MAILBRIDGE_TODO = 2, MAILBRIDGE_MEMO = 3 };

/* 0 when the PIM store can be used. Where there is none at all (no source
 * registry on the session bus and no source files), tells the user so in
 * its own box and returns 1; 2 when the host runs no Qt application. */
MAILBRIDGE_API int32_t Initialize(void);

/* Shows the sources of the kind and stores the one the user picks for the
 * profile key (copied; "" is the profile of no particular phone). 0 when the
 * user chose or cancelled; 1 for an unknown kind, 2 before Initialize. */
MAILBRIDGE_API int32_t SetProfile(const char* profileKey, int32_t kind);

/* Ends the session Initialize began; 0. */
MAILBRIDGE_API int32_t Terminate(void);

typedef int32_t (*PFN_Mailbridge_Initialize)(void);
typedef int32_t (*PFN_Mailbridge_SetProfile)(const char*, int32_t);
typedef int32_t (*PFN_Mailbridge_Terminate)(void);

#ifdef __cplusplus
}
#endif
