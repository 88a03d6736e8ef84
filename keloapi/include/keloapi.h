/*
 * keloapi: the flat object API over the embedded Perl interpreter that runs the
 * Kelo kernel.
 *
 * Handles: a KeloHandle is a 32-bit id from keloapi's handle table, 0 = none.
 *  - Owned handles come from keloObjectNew, keloObjectRestore, keloObjectClone,
 *    keloChannelOpen, keloChannelCreate, keloProgressNew and keloKeepReference;
 *    the caller frees each with keloObjectDelete (or keloTossReference).
 *  - Borrowed handles come from keloObjectGetObject: they name the slot inside the
 *    parent object and are never freed by the caller.
 *  An unknown, deleted or stale handle is refused with a message, never followed.
 *
 * Strings from keloObjectGetNewString are freed with keloObjectDeleteString.
 * Every "long" of the interface is 32 bits wide.
 * Failure: the value each function documents (0, -1); the reason goes to standard
 * output, as the kernel's own messages go to the program's callback window,
 * unless the kernel told the user of it already or the caller said it tells
 * failures itself (keloQuietFailures); keloLastFailure gives it either way.
 */
#ifndef KELOAPI_H
#define KELOAPI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(KELOAPI_BUILDING)
#define KELOAPI_EXPORT __attribute__((visibility("default")))
#else
#define KELOAPI_EXPORT
#endif

typedef uint32_t KeloHandle;

/* Interpreter lifecycle. create != 0 starts a new interpreter on KeloInit.pl;
 * 0 attaches to the one current on this thread. 1 on success, 0 on failure. */
KELOAPI_EXPORT int keloInit(int create);
KELOAPI_EXPORT void keloDestroy(void);

/* Objects. */
KELOAPI_EXPORT KeloHandle keloObjectNew(KeloHandle parent, const char* package);
KELOAPI_EXPORT void keloObjectDelete(KeloHandle handle);
KELOAPI_EXPORT int keloObjectSave(KeloHandle handle, const char* destination);
/* Why the last call that failed failed: the kernel's message (as it went to
 * standard output), cleared when the next call starts. Copies at most
 * size - 1 bytes and a NUL; returns the whole text's length, 0 when the last
 * call went through. */
KELOAPI_EXPORT int32_t keloLastFailure(char* buffer, int32_t size);
/* 1 when the kernel told the last failure to the user itself (a message of
 * its own), so that a caller does not tell it again; 0 otherwise. */
KELOAPI_EXPORT int keloLastFailureTold(void);
/* Nonzero: failures from now on are kept for keloLastFailure but not written
 * to standard output, for a caller that tells them in its own words. Returns
 * the setting before. */
KELOAPI_EXPORT int keloQuietFailures(int quiet);
KELOAPI_EXPORT KeloHandle keloObjectRestore(KeloHandle handle, const char* source);
KELOAPI_EXPORT KeloHandle keloObjectClone(KeloHandle handle, KeloHandle source);

KELOAPI_EXPORT int keloObjectGetBool(KeloHandle handle, const char* name, const char* attr,
                                     int32_t index, int32_t* value);
KELOAPI_EXPORT int keloObjectGetLong(KeloHandle handle, const char* name, const char* attr,
                                     int32_t index, int32_t* value);
KELOAPI_EXPORT int keloObjectGetDouble(KeloHandle handle, const char* name, const char* attr,
                                       int32_t index, double* value);
/* Copies at most size-1 characters and a NUL; a longer value is cut. */
KELOAPI_EXPORT int keloObjectGetString(KeloHandle handle, const char* name, const char* attr,
                                       int32_t index, char* buffer, int32_t size);
/* *text is allocated by keloapi; free it with keloObjectDeleteString. */
KELOAPI_EXPORT int keloObjectGetNewString(KeloHandle handle, const char* name, const char* attr,
                                          int32_t index, char** text);
KELOAPI_EXPORT void keloObjectDeleteString(char* text);
/* *value is borrowed from the parent: never delete it. */
KELOAPI_EXPORT int keloObjectGetObject(KeloHandle handle, const char* name, const char* attr,
                                       int32_t index, KeloHandle* value);
KELOAPI_EXPORT int keloObjectGetSize(KeloHandle handle, const char* name, const char* attr,
                                     int32_t index, int32_t* size);

KELOAPI_EXPORT int keloObjectSetLong(KeloHandle handle, const char* name, const char* attr,
                                     int32_t index, int32_t value);
KELOAPI_EXPORT int keloObjectSetBool(KeloHandle handle, const char* name, const char* attr,
                                     int32_t index, int32_t value);
KELOAPI_EXPORT int keloObjectSetDouble(KeloHandle handle, const char* name, const char* attr,
                                       int32_t index, double value);
/* length 0 takes the data up to its NUL. */
KELOAPI_EXPORT int keloObjectSetString(KeloHandle handle, const char* name, const char* attr,
                                       int32_t index, const char* data, int32_t length);
KELOAPI_EXPORT int keloObjectSetCString(KeloHandle handle, const char* name, const char* attr,
                                        int32_t index, const char* text);
/* A null value stores undef. */
KELOAPI_EXPORT int keloObjectSetObject(KeloHandle handle, const char* name, const char* attr,
                                       int32_t index, KeloHandle value);
/* The attribute is accepted and not passed on. */
KELOAPI_EXPORT int keloObjectAppendString(KeloHandle handle, const char* name, const char* attr,
                                          int32_t index, const char* data, int32_t length);
KELOAPI_EXPORT int keloObjectAppendCString(KeloHandle handle, const char* name, const char* attr,
                                           int32_t index, const char* text);
KELOAPI_EXPORT int keloObjectClear(KeloHandle handle, const char* name, const char* attr,
                                   int32_t index);
KELOAPI_EXPORT int keloObjectRemove(KeloHandle handle, const char* name);
KELOAPI_EXPORT int keloObjectCollapseCollection(KeloHandle handle, const char* name,
                                                const char* attr, int32_t index);
KELOAPI_EXPORT int keloObjectExpandCollection(KeloHandle handle, const char* name, const char* attr,
                                              int32_t index);
KELOAPI_EXPORT int keloObjectGetTmpFile(KeloHandle handle, char* buffer, int32_t size);
KELOAPI_EXPORT int keloObjectDeleteFile(KeloHandle handle, const char* path);
KELOAPI_EXPORT int keloObjectCallSub(KeloHandle handle, const char* sub);
KELOAPI_EXPORT int keloObjectRunPerl(KeloHandle handle, const char* code);

/* Reports: 0 when the call went through, -1 when it failed; keloObjectError
 * always returns 0, so a library can return its result as its failure value. */
KELOAPI_EXPORT int keloObjectDebug(KeloHandle handle, const char* text);
KELOAPI_EXPORT int keloObjectInfo(KeloHandle handle, const char* text);
KELOAPI_EXPORT int keloObjectWarn(KeloHandle handle, const char* text);
KELOAPI_EXPORT int keloObjectError(KeloHandle handle, const char* text);

/* Channels. Blocks are NumDims-1 values per point (one for "HISTANDSEQ"). */
KELOAPI_EXPORT KeloHandle keloChannelOpen(KeloHandle parent, const char* path,
                                          int32_t channelNumber);
KELOAPI_EXPORT KeloHandle keloChannelCreate(KeloHandle parent, const char* dataModeType,
                                            int32_t numDims);
KELOAPI_EXPORT int keloChannelDataSeek(KeloHandle channel, int32_t position, const char* mode);
KELOAPI_EXPORT int keloChannelOutDataSeek(KeloHandle channel, int32_t position, const char* mode);
KELOAPI_EXPORT int32_t keloChannelGetDataFloat(KeloHandle channel, int32_t count, float* buffer);
KELOAPI_EXPORT int32_t keloChannelGetDataDouble(KeloHandle channel, int32_t count, double* buffer);
KELOAPI_EXPORT int32_t keloChannelSetDataFloat(KeloHandle channel, int32_t count,
                                               const float* data);
KELOAPI_EXPORT int32_t keloChannelSetDataDouble(KeloHandle channel, int32_t count,
                                                const double* data);
KELOAPI_EXPORT int keloChannelWriteHeader(KeloHandle channel, const char* outputFile,
                                          const char* mode);
KELOAPI_EXPORT int keloChannelWriteNumPoints(KeloHandle channel);
KELOAPI_EXPORT int32_t keloChannelAddBurst(KeloHandle channel, double base, int32_t numPoints,
                                           int32_t preTrigger);
/* At most 7 bin indices (n from 0 to 7). */
KELOAPI_EXPORT int keloChannelGetBinValue(KeloHandle channel, double* value, const int32_t* indices,
                                          int32_t n);
KELOAPI_EXPORT int keloChannelGetNextBinValue(KeloHandle channel, double* value, int32_t* indices,
                                              int32_t n);
KELOAPI_EXPORT int keloChannelSetBinValue(KeloHandle channel, double value, const int32_t* indices,
                                          int32_t n);
/* keloChannelSetBinValue of count bins in one call: bin i gets values[i] at
   the n indices indices[i * n .. i * n + n - 1]. 1 when all were written. */
KELOAPI_EXPORT int keloChannelSetBinValues(KeloHandle channel, int32_t count, const double* values,
                                           const int32_t* indices, int32_t n);
KELOAPI_EXPORT int keloChannelScanToTime(KeloHandle channel, int32_t n, const int32_t* scans,
                                         double* times, const char* mode);
KELOAPI_EXPORT int keloChannelTimeToScan(KeloHandle channel, int32_t n, const double* times,
                                         int32_t* scans, const char* mode);

/* Plots, progress and references. */
KELOAPI_EXPORT int keloPlotDraw(KeloHandle plot, int32_t left, int32_t right, int32_t top,
                                int32_t bottom, int32_t deviceContext);
KELOAPI_EXPORT int keloPlotDrawCrossHairs(KeloHandle plot, int32_t which, int32_t a, int32_t b,
                                          int32_t deviceContext);
KELOAPI_EXPORT KeloHandle keloProgressNew(KeloHandle parent, const char* text);
/* Nonzero: go on; 0: the user cancelled (or the call failed). */
KELOAPI_EXPORT int32_t keloProgress(KeloHandle progress, double done, double total);
KELOAPI_EXPORT KeloHandle keloKeepReference(KeloHandle handle);
KELOAPI_EXPORT void keloTossReference(KeloHandle handle);
KELOAPI_EXPORT void keloUtilsWeaken(KeloHandle handle);
KELOAPI_EXPORT int keloUtilsIsWeak(KeloHandle handle);

/* Fast-plot reduction of data column dim (1 .. NumDims-1) of a channel: per
 * chunk of every burst (time, maximum, time, minimum), each burst closed by the
 * pair 99999999999.9, 99999999999.9; numPairs chunks over the whole channel.
 * out holds capacity doubles; at most 4 * (numPairs + bursts) + 2 * bursts are
 * written. 1 on success; 0 on failure (reported on errorObject) or cancel. */
KELOAPI_EXPORT int keloUtilsGetFPMinMax(KeloHandle errorObject, KeloHandle channel, int32_t dim,
                                        int32_t numPairs, double* out, int32_t capacity,
                                        int32_t* nDoubles, double* minimum, double* maximum,
                                        int32_t* minIndex, int32_t* maxIndex);

#ifdef __cplusplus
}
#endif

#endif
