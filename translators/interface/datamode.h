/*
 * The data-mode interface: the flat set of functions that every translator
 * library exports under undecorated names, and the vocabulary that crosses it.
 * The Kelo kernel loads each translator and binds these names; a translator
 * exports the subset its format supports (the kernel checks for each name).
 *
 * Types: every "long" of the interface is int32_t; texts are NUL-terminated
 * 8-bit strings.
 *
 * Ownership: the caller owns every buffer it passes. A getter that copies text
 * writes at most size bytes into the caller's buffer, the terminating NUL
 * included, and never reads or writes past them. Nothing returned by an export
 * has to be freed by the caller.
 *
 * Failure: exports answer 0, or -1 for handles, counts and codes; the reason
 * goes once to the caller's Kelo object (keloObjectError), except for a bad
 * handle, which is refused without a message.
 */
#ifndef DATAMODE_H
#define DATAMODE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(DATAMODE_BUILDING)
#define DATAMODE_EXPORT __attribute__((visibility("default")))
#else
#define DATAMODE_EXPORT
#endif

/* The Kelo object that asked for a file (a keloapi handle, 0 = none). The same
 * type as keloapi's; repeated here so that loaders need not include keloapi. */
typedef uint32_t KeloHandle;

/* The open file: returned by OpenDataFile and CreateDataFile, passed first to
 * every later call for that file, valid until CloseDataFile. */
typedef int32_t TranslatorHandle;
#define DM_INVALID_HANDLE (-1)

/* ---- Vocabulary ---------------------------------------------------------- */

/* Data-mode type codes (at most 10 characters). */
#define DM_TYPE_TIMHIS "TIMHIS"         /* time history */
#define DM_TYPE_BRSHIS "BRSHIS"         /* burst (triggered) history */
#define DM_TYPE_PEKVAL "PEKVAL"         /* peak-valley sequence */
#define DM_TYPE_PVMATR "PVMATR"         /* peak-valley matrix */
#define DM_TYPE_RANFLW "RANFLW"         /* rainflow matrix */
#define DM_TYPE_TIMLEV "TIMLEV"         /* time at level */
#define DM_TYPE_EVENTSLICE "EVENTSLICE" /* slices */
#define DM_TYPE_PVSLICE "PVSLICE"
#define DM_TYPE_MESSAGE "MESSAGE" /* message channels */
#define DM_TYPE_THIST "THist"     /* the framework's preset */
#define DM_TYPE_MAX_LENGTH 10

/* Channel type codes. */
#define DM_CHANNEL_NONE 0
#define DM_CHANNEL_SEQUENCE 1 /* time history, burst history, peak-valley sequence */
#define DM_CHANNEL_HISTOGRAM 2
#define DM_CHANNEL_RAINFLOW 3
#define DM_CHANNEL_MESSAGE 4

/* Channel bits codes: the low byte is the width of one stored value in bits;
 * bits 8 and 9 are flags. */
#define DM_BITS_NONE 0
#define DM_BITS_FLOAT32 32
#define DM_BITS_INT8_FLAGGED 264  /* 0x100 | 8 */
#define DM_BITS_INT16_FLAGGED 272 /* 0x100 | 16 */
#define DM_BITS_WAV8 776          /* 0x300 | 8 */
#define DM_BITS_WAV16 784         /* 0x300 | 16 */

/* Histogram read modes (SetHistogramReadMode) for rainflow histograms. */
#define DM_HISTOGRAM_COUNTS_AND_RESIDUE 0
#define DM_HISTOGRAM_COUNTS_ONLY 1
#define DM_HISTOGRAM_RESIDUE_ONLY 2

/* GetBinPosition / PutBinPosition: which point of the bin. */
#define DM_BIN_LOWER 0
#define DM_BIN_CENTRE 1
#define DM_BIN_UPPER 2

/* PositionPointInChannel modes. */
#define DM_POSITION_ABSOLUTE 0
#define DM_POSITION_RELATIVE 1

/* Reserved keyword names that list all keywords instead of giving one value.
 * Compared without regard to case. */
#define DM_ALLFILEKEYWORDS "DM_ALLFILEKEYWORDS"
#define DM_ALLCHANNELKEYWORDS "DM_ALLCHANNELKEYWORDS"

/* The DM_<Key> family of keyword names; each translator says which it answers.
 * Per-dimension keys append ".Dim<n>" (for example "DM_AxisUnits.Dim2"). */
#define DM_KEY_FileName "DM_FileName"
#define DM_KEY_Directory "DM_Directory"
#define DM_KEY_FileStem "DM_FileStem"
#define DM_KEY_Extension "DM_Extension"
#define DM_KEY_TestTitle "DM_TestTitle"
#define DM_KEY_Operator "DM_Operator"
#define DM_KEY_FileDate "DM_FileDate"
#define DM_KEY_RunDate "DM_RunDate"
#define DM_KEY_RunNum "DM_RunNum"
#define DM_KEY_LogicalChan "DM_LogicalChan"
#define DM_KEY_PhysicalChan "DM_PhysicalChan"
#define DM_KEY_ChanName "DM_ChanName"
#define DM_KEY_ChanTitle "DM_ChanTitle"
#define DM_KEY_Measurand "DM_Measurand"
#define DM_KEY_DataMode "DM_DataMode"
#define DM_KEY_DataModeType "DM_DataModeType"
#define DM_KEY_NumDims "DM_NumDims"
#define DM_KEY_AxisUnits "DM_AxisUnits"
#define DM_KEY_AxisLabel "DM_AxisLabel"
#define DM_KEY_NumBins "DM_NumBins"
#define DM_KEY_MaxValue "DM_MaxValue"
#define DM_KEY_MinValue "DM_MinValue"
#define DM_KEY_UserMax "DM_UserMax"
#define DM_KEY_UserMin "DM_UserMin"
#define DM_KEY_NumPoints "DM_NumPoints"
#define DM_KEY_TimeBase "DM_TimeBase"
#define DM_KEY_SampleRate "DM_SampleRate"
#define DM_KEY_DIMENSION_SUFFIX ".Dim"

/* The output-capabilities record filled by GetOutputCapabilities. */
#define DM_CAPABILITY_WORDS 10
typedef int32_t DmOutputCapabilities[DM_CAPABILITY_WORDS];

/* GetTestDateTime / PutTestDateTime: year, month (1-12), day, hour, minute,
 * second. */
#define DM_DATE_TIME_WORDS 6

/* ---- Probe, open, create, close ------------------------------------------ */

/* Nonzero when the library reads the file; keeps nothing open, makes no file. */
DATAMODE_EXPORT int32_t IsThisFileThisType(KeloHandle caller, const char* fileName,
                                           int32_t fileNameLength);
/* The handle, or -1 (the reason is reported on caller). reserved is unused. */
DATAMODE_EXPORT TranslatorHandle OpenDataFile(KeloHandle caller, const char* fileName,
                                              int32_t fileNameLength, int32_t reserved);
DATAMODE_EXPORT TranslatorHandle CreateDataFile(KeloHandle caller, const char* fileName,
                                                int32_t fileNameLength);
/* Optional, for formats whose files come with companions named from theirs:
 * nonzero when a file of that name can be written without touching another
 * recording's files and be read back; else 0, with the reason and a name that
 * would serve reported on caller. Makes no file. */
DATAMODE_EXPORT int32_t CanWriteFile(KeloHandle caller, const char* fileName,
                                     int32_t fileNameLength);
/* Closes the file (a written file gets its final header); the handle becomes
 * free. A bad handle is ignored. */
DATAMODE_EXPORT void CloseDataFile(TranslatorHandle h, int32_t flag);
/* 1: the operating-system file is closed, everything read stays in memory. */
DATAMODE_EXPORT int32_t CloseButSaveInfo(TranslatorHandle h);
DATAMODE_EXPORT int32_t ReOpenDataFile(TranslatorHandle h);
/* Optional, for formats that gather writes before they reach the file: puts
 * every value written so far into the file. 0 when the file could not take
 * them (the reason is reported), and on every call after. */
DATAMODE_EXPORT int32_t FlushDataFile(TranslatorHandle h);

/* ---- Channels and file texts --------------------------------------------- */

DATAMODE_EXPORT int32_t GetNumberOfChannels(TranslatorHandle h);
DATAMODE_EXPORT int32_t SetCurrentLogicalChannel(TranslatorHandle h, int32_t channel);
DATAMODE_EXPORT int32_t AddLogicalChannel(TranslatorHandle h);
DATAMODE_EXPORT int32_t GetChannelNumFromChannelName(TranslatorHandle h, const char* name);
DATAMODE_EXPORT int32_t GetTestTitle(TranslatorHandle h, char* buffer, int32_t size);
DATAMODE_EXPORT int32_t GetOperator(TranslatorHandle h, char* buffer, int32_t size);
DATAMODE_EXPORT int32_t GetTestDateTime(TranslatorHandle h, int32_t* record);
DATAMODE_EXPORT int32_t GetTitle(TranslatorHandle h, char* buffer, int32_t size);
DATAMODE_EXPORT int32_t PutTestTitle(TranslatorHandle h, const char* text);
DATAMODE_EXPORT int32_t PutOperator(TranslatorHandle h, const char* text);
DATAMODE_EXPORT int32_t PutTitle(TranslatorHandle h, const char* text);
DATAMODE_EXPORT int32_t PutTestDateTime(TranslatorHandle h, const int32_t* record);

/* ---- Channel properties (current channel) -------------------------------- */

DATAMODE_EXPORT int32_t GetChannelName(TranslatorHandle h, char* buffer, int32_t size);
DATAMODE_EXPORT int32_t PutChannelName(TranslatorHandle h, const char* name);
DATAMODE_EXPORT int32_t GetChannelType(TranslatorHandle h);
DATAMODE_EXPORT int32_t PutChannelType(TranslatorHandle h, int32_t code);
DATAMODE_EXPORT int32_t GetCurrentDataMode(TranslatorHandle h);
DATAMODE_EXPORT int32_t PutCurrentDataMode(TranslatorHandle h, int32_t number);
DATAMODE_EXPORT int32_t GetCurrentDataModeType(TranslatorHandle h, char* buffer, int32_t size);
DATAMODE_EXPORT int32_t PutCurrentDataModeType(TranslatorHandle h, const char* text);
DATAMODE_EXPORT int32_t GetCurrentRunAndPhysicalChannel(TranslatorHandle h, int32_t* run,
                                                        int32_t* physicalChannel);
DATAMODE_EXPORT int32_t PutCurrentRunAndPhysicalChannel(TranslatorHandle h, int32_t run,
                                                        int32_t physicalChannel);
DATAMODE_EXPORT int32_t GetNoOfDimensions(TranslatorHandle h);
DATAMODE_EXPORT int32_t PutNoOfDimensions(TranslatorHandle h, int32_t n);
DATAMODE_EXPORT int32_t GetUnits(TranslatorHandle h, int32_t dimension, char* buffer, int32_t size);
DATAMODE_EXPORT int32_t PutUnits(TranslatorHandle h, int32_t dimension, const char* text);
DATAMODE_EXPORT int32_t GetLabels(TranslatorHandle h, int32_t dimension, char* buffer,
                                  int32_t size);
DATAMODE_EXPORT int32_t PutLabels(TranslatorHandle h, int32_t dimension, const char* text);
DATAMODE_EXPORT int32_t GetNumberOfPoints(TranslatorHandle h);
DATAMODE_EXPORT int32_t PutNumberOfPoints(TranslatorHandle h, int32_t n);
DATAMODE_EXPORT int32_t GetSampleRate(TranslatorHandle h, float* rate);
DATAMODE_EXPORT int32_t PutSampleRate(TranslatorHandle h, float rate);
DATAMODE_EXPORT int32_t GetBaseTime(TranslatorHandle h, float* base);
DATAMODE_EXPORT int32_t PutBaseTime(TranslatorHandle h, float base);
DATAMODE_EXPORT int32_t GetAbsoluteMaxMin(TranslatorHandle h, float* max, float* min);
DATAMODE_EXPORT int32_t PutAbsoluteMaxMin(TranslatorHandle h, float max, float min);
DATAMODE_EXPORT int32_t GetUserDefinedMaxMin(TranslatorHandle h, float* max, float* min);
DATAMODE_EXPORT int32_t PutUserDefinedMaxMin(TranslatorHandle h, float max, float min);
DATAMODE_EXPORT int32_t EvaluateAbsoluteMaxMin(TranslatorHandle h);
/* value = raw x scale + offset. */
DATAMODE_EXPORT int32_t GetOffsetAndScale(TranslatorHandle h, float* scale, float* offset);
DATAMODE_EXPORT int32_t PutOffsetAndScale(TranslatorHandle h, float scale, float offset);
DATAMODE_EXPORT int32_t GetChannelBits(TranslatorHandle h);
DATAMODE_EXPORT int32_t PutChannelBits(TranslatorHandle h, int32_t code);

/* ---- Values (current channel) --------------------------------------------- */

DATAMODE_EXPORT int32_t PositionPointInChannel(TranslatorHandle h, int32_t point, int32_t mode);
DATAMODE_EXPORT int32_t GetScaledValue(TranslatorHandle h, double* value);
DATAMODE_EXPORT int32_t Get4ByteScaledBuffer(TranslatorHandle h, float* buffer, int32_t count);
DATAMODE_EXPORT int32_t Get8ByteScaledBuffer(TranslatorHandle h, double* buffer, int32_t count);
DATAMODE_EXPORT int32_t Get4ByteUnscaledBuffer(TranslatorHandle h, void* buffer, int32_t count);
DATAMODE_EXPORT int32_t GetUnscaledValue(TranslatorHandle h, int32_t* value);
DATAMODE_EXPORT int32_t PutUnscaledValue(TranslatorHandle h, int32_t value);
DATAMODE_EXPORT int32_t IsDiscontinuity(TranslatorHandle h);
DATAMODE_EXPORT int32_t PutScaledValue(TranslatorHandle h, double value);
DATAMODE_EXPORT int32_t Put4ByteScaledBuffer(TranslatorHandle h, const float* buffer,
                                             int32_t count);
DATAMODE_EXPORT int32_t Put8ByteScaledBuffer(TranslatorHandle h, const double* buffer,
                                             int32_t count);

/* ---- Histograms and rainflow (current channel) ---------------------------- */

DATAMODE_EXPORT int32_t GetBinsInDimension(TranslatorHandle h, int32_t dimension);
DATAMODE_EXPORT int32_t PutBinsInDimension(TranslatorHandle h, int32_t dimension, int32_t bins);
DATAMODE_EXPORT int32_t GetBinPosition(TranslatorHandle h, int32_t bin, int32_t dimension,
                                       int32_t which, float* position);
DATAMODE_EXPORT int32_t PutBinPosition(TranslatorHandle h, int32_t bin, int32_t dimension,
                                       int32_t which, float position);
/* indices[0] is the bin of dimension 1; n is the number of indices given. */
DATAMODE_EXPORT int32_t GetBinValue(TranslatorHandle h, float* value, const int32_t* indices,
                                    int32_t n);
DATAMODE_EXPORT int32_t PutBinValue(TranslatorHandle h, float value, const int32_t* indices,
                                    int32_t n);
DATAMODE_EXPORT int32_t GetNextBinValue(TranslatorHandle h, float* value, int32_t* indices,
                                        int32_t n);
DATAMODE_EXPORT int32_t SetHistogramReadMode(TranslatorHandle h, int32_t mode);
DATAMODE_EXPORT int32_t StackOverflow(TranslatorHandle h);

/* ---- Bursts (current channel) --------------------------------------------- */

DATAMODE_EXPORT int32_t GetNumBursts(TranslatorHandle h);
DATAMODE_EXPORT int32_t GetBurstBase(TranslatorHandle h, int32_t burst, double* base);
DATAMODE_EXPORT int32_t GetBurstPoints(TranslatorHandle h, int32_t burst);
DATAMODE_EXPORT int32_t GetBurstPreTriggerLength(TranslatorHandle h, int32_t burst);
DATAMODE_EXPORT int32_t AddBurst(TranslatorHandle h, double base, int32_t points,
                                 int32_t preTriggerLength);

/* ---- Fast plot (current channel) ------------------------------------------ */

/* Pairs of float (maximum, minimum), one pair per horizontal slot. */
DATAMODE_EXPORT int32_t OpenFastPlot(TranslatorHandle h, float xStart, float xEnd, int32_t pairs);
DATAMODE_EXPORT int32_t GetScaledFastPlotBuffer(TranslatorHandle h, float* buffer, int32_t size);
DATAMODE_EXPORT void CloseFastPlot(TranslatorHandle h);

/* ---- Keywords --------------------------------------------------------------- */

DATAMODE_EXPORT int32_t GetKeyWord(TranslatorHandle h, const char* name, char* buffer,
                                   int32_t size);
DATAMODE_EXPORT int32_t GetKeyWordGeneral(TranslatorHandle h, const char* name, char* buffer,
                                          int32_t size);
DATAMODE_EXPORT int32_t PutKeyWord(TranslatorHandle h, const char* name, const char* value);
DATAMODE_EXPORT int32_t PutKeyWordGeneral(TranslatorHandle h, const char* name, const char* value);

/* ---- Library texts and capabilities (no handle) ----------------------------- */

DATAMODE_EXPORT void GetOutputCapabilities(int32_t* record);
DATAMODE_EXPORT int32_t GetKeloDllVersionString(char* buffer, int32_t size);
DATAMODE_EXPORT int32_t GetKeloDllDescriptionString(char* buffer, int32_t size);

/* ---- Message channels (one translator only) --------------------------------- */

DATAMODE_EXPORT int32_t PositionPointInMessageChannel(TranslatorHandle h, int32_t mode,
                                                      double time);
DATAMODE_EXPORT int32_t GetMessageInfo(TranslatorHandle h, double* time, int32_t* size);
DATAMODE_EXPORT int32_t GetMessageData(TranslatorHandle h, char* buffer, int32_t length);
DATAMODE_EXPORT int32_t MessageAdvance(TranslatorHandle h, int32_t steps);

#ifdef __cplusplus
}
#endif

#endif
