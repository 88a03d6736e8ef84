/*
 * Stand-ins for the few Win32 services the libraries and the program rely on:
 * a registry of text windows (a window's text is carried to its owner, who
 * answers with a reply), the 32-bit millisecond tick count, and the private
 * profile (INI) functions with Windows semantics.
 *
 * Window handles are 32-bit ids, 0 = none. Everything runs on the calling thread.
 */
#ifndef TZWIN32_H
#define TZWIN32_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(TZWIN32_BUILDING)
#define TZWIN32_EXPORT __attribute__((visibility("default")))
#else
#define TZWIN32_EXPORT
#endif

typedef int32_t TzHwnd;

/* Called when text is written to a registered window; the result is the reply
 * that goes back to the writer (the program answers 1 = go on, 0 = cancel). */
typedef int32_t (*TzWindowTextHandler)(void* context, TzHwnd window, const char* text);

/* Registers a text window owned by handler; returns its id. Ids count up from 1
 * and are never reused in a process, so a stale id never reaches a newer window;
 * 0 only for a null handler. */
TZWIN32_EXPORT TzHwnd TzCreateTextWindow(TzWindowTextHandler handler, void* context);
/* Unknown ids are ignored. An owner may destroy its own window while it is
 * being called. */
TZWIN32_EXPORT void TzDestroyTextWindow(TzHwnd window);
/* 1 when window names a live registered window, else 0. */
TZWIN32_EXPORT int32_t IsWindow(TzHwnd window);
/* Sets the window's text and hands it to the owner at once. Returns 1 and
 * writes the owner's reply to *reply (when reply is not null) when the window
 * exists; returns 0 and leaves *reply alone otherwise. The owner runs on the
 * caller's thread before this returns, and may write to windows (its own
 * included) or destroy them. A null text is sent as an empty one. */
TZWIN32_EXPORT int32_t TzSendWindowText(TzHwnd window, const char* text, int32_t* reply);
/* The window's current text, copied as Windows does: at most size-1 characters
 * and a NUL; returns the number of characters copied (0 and an empty text for an
 * unknown window). */
TZWIN32_EXPORT int32_t GetWindowTextA(TzHwnd window, char* buffer, int32_t size);

/* Milliseconds since an arbitrary start, wrapping at 2^32. */
TZWIN32_EXPORT uint32_t GetTickCount(void);

/* Private profile (INI) files, with the semantics of the Windows calls of the
 * same names: case-insensitive section and key names, values trimmed of blanks
 * and of one pair of surrounding quotes, a null section lists the sections and
 * a null key lists the keys (each NUL-ended, the list ended by a second NUL),
 * results cut to the buffer with the Windows return values. */
TZWIN32_EXPORT uint32_t GetPrivateProfileStringA(const char* section, const char* key,
                                                 const char* defaultValue, char* buffer,
                                                 uint32_t size, const char* fileName);
TZWIN32_EXPORT uint32_t GetPrivateProfileIntA(const char* section, const char* key,
                                              int32_t defaultValue, const char* fileName);
/* key null deletes the section, value null deletes the key; the file and the
 * section are created when missing. The file is replaced safely and keeps every
 * other line byte for byte. A section, key or value with a line break, or a key
 * that could not be read back (empty, holding "=", starting with ";" or "["), is
 * refused. 1 on success, 0 on failure. */
TZWIN32_EXPORT int32_t WritePrivateProfileStringA(const char* section, const char* key,
                                                  const char* value, const char* fileName);

/* For the kernel's writer, which puts files made elsewhere in place by name:
 * gives the file `made` the access list and other extended attributes of the
 * file `old` that it is about to replace (links are not followed). What
 * could not be kept goes, in words, to `words` (at most size-1 bytes and a
 * NUL); the result is the length of the whole text, 0 when all was kept. */
TZWIN32_EXPORT int32_t TzKeepFileAttributes(const char* old, const char* made, char* words,
                                            int32_t size);

#ifdef __cplusplus
}
#endif

#endif
