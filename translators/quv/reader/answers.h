// What the exports answer for the current channel where more than a field is
// involved: keyword-based texts and numbers, histogram bins and messages.
#pragma once

#include "quv_reader.h"

namespace quvreader {

bool dataModeType(QuvChannelReader& c, char* buffer, int32_t length);
bool sampleRate(QuvChannelReader& c, float* rate);
bool testDateTime(QuvChannelReader& c, int32_t* record);
// GetUnits and GetLabels: which is "core:units" or "core:label".
bool dimensionText(QuvChannelReader& c, int32_t dimension, const char* which, char* buffer,
                   int32_t length);
int32_t numberOfPoints(QuvChannelReader& c);
int32_t runNumber(QuvChannelReader& c);
bool userRange(QuvChannelReader& c, float* maximum, float* minimum);
bool positionPoint(QuvChannelReader& c, int32_t point, int32_t mode);

int32_t binsInDimension(QuvChannelReader& c, int32_t dimension);
bool binValue(QuvChannelReader& c, float* value, const int32_t* indices, int32_t count);
bool nextBinValue(QuvChannelReader& c, float* value, int32_t* indices, int32_t count);
bool binPosition(QuvChannelReader& c, int32_t bin, int32_t dimension, int32_t kind,
                 float* position);

bool positionMessage(QuvChannelReader& c, int32_t mode, double time);
bool messageInfo(QuvChannelReader& c, double* time, int32_t* size);
bool messageData(QuvChannelReader& c, char* buffer, int32_t length);
int32_t messageAdvance(QuvChannelReader& c, int32_t steps);

} // namespace quvreader
