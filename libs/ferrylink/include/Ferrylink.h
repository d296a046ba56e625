/* Ferrylink: the phone transfer library.
 *
 * Moves songs and playlists between the PC and a phone's memories over OBEX
 * File Transfer on the phone's serial port, and mirrors the phone's song
 * folders under a local root folder:
 *   internal memory   ROOT/Sounds
 *   external memory   ROOT/NAME/Sounds   (NAME from Fery_GetExtraMemoryName)
 * Mirrored songs are sparse files of the song's true size; their tags come
 * from Fery_GetSoundFileTag.
 *
 * Conventions:
 * - Every entry point returns a 32-bit int, non-zero for success, unless
 *   noted otherwise. Texts are zero-terminated UTF-8; the library copies what
 *   it keeps.
 * - Text buffers to fill hold FERY_TEXT_MAX bytes (260); results are cut so
 *   the terminator fits.
 * - A file list is one double-zero-terminated block: each path followed by
 *   its zero byte, and one more zero byte after the last ("a\0b\0\0").
 * - A window is the platform's in-process window handle
 *   (orin::platform::MessageQueue::handle()); notifications are posted with
 *   the platform's postMessage(WindowHandle, ...). 0 = no notifications.
 * - Calls are made one at a time (the caller's worker thread), except
 *   Fery_TransferCancle and Fery_AnswerOverwrite, which may be called from
 *   any thread while a transfer runs.
 */
#ifndef ORIN_FERRYLINK_H
#define ORIN_FERRYLINK_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define FERY_API __attribute__((visibility("default")))

#define FERY_TEXT_MAX 260

typedef uintptr_t FeryWindow;

/* --- notifications ------------------------------------------------------ */

/* A message to show. The handler receives
 *   wParam: const char*, the language-text name, for example
 *           "IDS_FM_ERROR_COMMUNICATE"; a static text, never freed;
 *   lParam: const FeryNotice*, the notice record (below), owned by the
 *           library: the handler reads it and never frees or changes it.
 * The record stays valid until the second transfer call (Fery_SendToPhone,
 * Fery_SendToPC) after the one that posted it starts, and until the library
 * is unloaded; Fery_Disconnect does not free it. */
#define FERY_MSG_NOTICE 0x8064
/* Progress of a transfer: wParam = const FeryProgress*. Code
 * FERY_PROGRESS_OVERWRITE asks a question: the transfer waits until it is
 * answered with Fery_AnswerOverwrite or the job is cancelled with
 * Fery_TransferCancle, so every such record must get one of the two (a
 * window that cannot show the question now answers FERY_ANSWER_NO or
 * cancels). */
#define FERY_MSG_PROGRESS 0x8065
/* The phone link ended: wParam = one of FERY_AGENT_*. lParam = 0. Posted to
 * the window given at Fery_Initalize when a call finds the link of an open
 * session gone, and while no call runs when the port hangs up (the phone is
 * unplugged). A Fery_Connect that fails says so by its result only. */
#define FERY_MSG_AGENT 0x87BB

#define FERY_AGENT_LINE_LOST 101 /* the port closed: phone unplugged */
#define FERY_AGENT_SILENT 102    /* the phone stopped answering */
#define FERY_AGENT_PROTOCOL 103  /* the phone sent a malformed packet */
#define FERY_AGENT_REFUSED 104   /* the phone ended or refused the session */

/* Which FeryNotice fields fill the text's placeholders. */
#define FERY_NOTICE_VALUE1 0x01
#define FERY_NOTICE_VALUE2 0x02
#define FERY_NOTICE_NUMBER 0x04
#define FERY_NOTICE_V1_V2 0x08
#define FERY_NOTICE_V1_NUMBER 0x10
#define FERY_NOTICE_V2_NUMBER 0x20
#define FERY_NOTICE_ALL 0x40
#define FERY_NOTICE_PLAIN 0x80

/* The notice record of FERY_MSG_NOTICE. kind (FERY_NOTICE_*) tells which
 * fields fill the text's placeholders, in the order value1, value2, number.
 * Values are pointer-sized so that a text pointer fits (a string pointer or
 * an integer, as the text expects); a text value points into the record's
 * own text1 or text2, zero-terminated UTF-8. The library posts kinds
 * FERY_NOTICE_VALUE1 (value1 = text1: a file path or name) and
 * FERY_NOTICE_PLAIN (no value). */
typedef struct FeryNotice {
  int32_t kind;
  intptr_t value1;
  intptr_t value2;
  float number;
  char text1[FERY_TEXT_MAX];
  char text2[FERY_TEXT_MAX];
} FeryNotice;

/* Code of a progress record. */
#define FERY_PROGRESS_RUNNING 0     /* counters moved */
#define FERY_PROGRESS_DONE 1        /* the job ended; result holds its outcome */
#define FERY_PROGRESS_OVERWRITE 501 /* asks whether to overwrite fileName */

/* Answers to FERY_PROGRESS_OVERWRITE, given with Fery_AnswerOverwrite. */
#define FERY_ANSWER_NO 0
#define FERY_ANSWER_YES 1
#define FERY_ANSWER_YES_TO_ALL 2

/* A progress record. Each notification carries its own record, owned by the
 * library, never changed after posting, and valid as long as a FeryNotice
 * record (see FERY_MSG_NOTICE). */
typedef struct FeryProgress {
  int32_t code;
  int32_t fileIndex; /* 1-based number of the current file */
  int32_t fileCount;
  int32_t result;               /* FERY_PROGRESS_DONE: non-zero = success */
  uint64_t fileDone, fileTotal; /* bytes of the current file */
  uint64_t jobDone, jobTotal;   /* bytes of the whole job */
  char fileName[FERY_TEXT_MAX]; /* the current file, as given */
} FeryProgress;

/* --- session ------------------------------------------------------------ */

/* The window that receives FERY_MSG_AGENT and the mirror root folder. */
FERY_API int32_t Fery_Initalize(FeryWindow window, const char* mirrorRoot);
/* Opens the phone session on COM<port>. transport is the connection's
 * transport code (11, 13, 21, 23): a units digit 3 (Bluetooth) switches the
 * single serial port to OBEX with "AT+CPROT=0" first. modelOut, when not
 * null, receives the model name (FERY_TEXT_MAX bytes). */
FERY_API int32_t Fery_Connect(int32_t port, char* modelOut, FeryWindow window, int32_t transport);
FERY_API int32_t Fery_Disconnect(void);
FERY_API int32_t Fery_GetModelName(char* name);
FERY_API int32_t Fery_GetExtraMemoryName(char* name);
/* The mirror sub-folder of the external memory, relative to the root
 * ("NAME\Sounds" or "NAME/Sounds"). */
FERY_API int32_t Fery_AddFolderInfo(const char* folder);
FERY_API int32_t Fery_GetAllSoundFiles(FeryWindow window);
/* reserved: empty or null. Duration in milliseconds. */
FERY_API int32_t Fery_GetSoundFileTag(const char* mirrorPath, const char* reserved, char* title,
                                      char* artist, char* album, char* genre, int32_t* durationMs);

/* Sizes of the memory mirrored in the given folder. The 32-bit forms give
 * 0xFFFFFFFF for a memory of 4 GiB or more; the 64-bit forms the true
 * size. A total of 0 means the phone is gone. */
FERY_API uint32_t Fery_GetTotalSpace(const char* mirrorFolder, FeryWindow window);
FERY_API uint32_t Fery_UpdateFreeSize(const char* mirrorFolder, FeryWindow window);
FERY_API uint64_t Fery_GetTotalSpace64(const char* mirrorFolder, FeryWindow window);
FERY_API uint64_t Fery_UpdateFreeSize64(const char* mirrorFolder, FeryWindow window);

/* --- transfers ---------------------------------------------------------- */

/* Sends PC files to the memory mirrored in mirrorFolder. flags: 0. Returns
 * when the job ends; non-zero when every file arrived. Progress and
 * overwrite questions go to the window as FERY_MSG_PROGRESS. */
FERY_API int32_t Fery_SendToPhone(const char* files, const char* mirrorFolder, int32_t flags,
                                  FeryWindow window);
/* Copies phone songs (given by their mirror paths) into a PC folder. An
 * existing PC file of the same name is replaced. */
FERY_API int32_t Fery_SendToPC(const char* files, const char* pcFolder, FeryWindow window);
/* Stops the running transfer within a second and releases a pending
 * overwrite question; callable from any thread at any moment. A cancel made
 * while no transfer runs stops the next transfer call (the worker may not
 * have entered it yet). */
FERY_API int32_t Fery_TransferCancle(void);
/* Answers the pending overwrite question (FERY_ANSWER_*). */
FERY_API int32_t Fery_AnswerOverwrite(int32_t answer);
/* Deletes phone songs given by their mirror paths (and their mirror files). */
FERY_API int32_t Fery_DeletePhoneFile(const char* files, FeryWindow window);
/* Registers a song sent to the phone: its mirror path, tag texts, duration
 * and size. Fails, keeping the mirror file, when the song's mirror file
 * exists with another size (the size of the file that was sent). */
FERY_API int32_t Fery_AddSoundFileArray(const char* mirrorPath, const char* title,
                                        const char* artist, const char* album, const char* genre,
                                        int32_t durationMs, uint64_t size);

/* --- playlists ---------------------------------------------------------- */

typedef struct FeryName {
  char text[FERY_TEXT_MAX];
} FeryName;

FERY_API int32_t Fery_GetPlayListInfo(FeryWindow window, int32_t* count, int32_t* maximum);
/* Fills names[0..count-1] with the names of playlists first..first+count-1
 * (without ".pls"), in name order. */
FERY_API int32_t Fery_GetPlayList(FeryWindow window, int32_t first, int32_t count, FeryName* names);
/* Writes the phone playlist `name` into localFile (the .pls format). */
FERY_API int32_t Fery_GetPlayListContents(const char* localFile, const char* name,
                                          FeryWindow window);
/* Creates the phone playlist `name` from localFile; fails when it exists or
 * the phone holds its largest number of playlists. */
FERY_API int32_t Fery_AddPlaylist(const char* localFile, const char* name, FeryWindow window);
/* Replaces the phone playlist `name` with localFile. */
FERY_API int32_t Fery_EditPlaylist(const char* localFile, const char* name, FeryWindow window);
FERY_API int32_t Fery_RenamePlaylist(const char* oldName, const char* newName, FeryWindow window);
FERY_API int32_t Fery_DeletePlaylist(const char* name, FeryWindow window);

/* --- security code ------------------------------------------------------ */

/* Opens the phone for the security-code check. *codeSet becomes 1 when the
 * phone has a security code, 0 when it has none. text: reserved. */
FERY_API int32_t Fery_VAULTKEEP_Connect(int32_t port, int32_t* codeSet, const char* text,
                                        FeryWindow window, int32_t transport);
/* Non-zero when the phone accepts the code. */
FERY_API int32_t Fery_VAULTKEEPTOOL_CheckPass(const char* code);
FERY_API int32_t Fery_VAULTKEEP_Disconnect(void);

#ifdef __cplusplus
}
#endif

#endif
