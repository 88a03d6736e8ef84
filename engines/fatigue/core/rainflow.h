// Streaming reversal detection and stack-based rainflow counting. All values
// are 4-byte floats and every comparison is made on them, so that counts agree
// with histories stored as floats.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fatigue {

// Reports each peak or valley once the signal has moved away from it by more
// than the gate (a move of exactly the gate is not enough).
class cls_PV {
  public:
    enum State : int16_t { PV_First_Point = 1, PV_Second_Point, PV_Find_V, PV_Find_P };

    void InitPV(float gate);
    // Runs once per sample. A sample that moves the current candidate on, or
    // stays within the gate of it, is handled here; the rest out of line.
    void DetectPV(float value) {
        if (!endFlag && (pvState == PV_Find_V || pvState == PV_Find_P)) {
            const bool valley = pvState == PV_Find_V;
            const float d = valley ? value - valleyCandidate : peakCandidate - value;
            if (d <= pvGate) {
                lastValue = value;
                pointCount += 1;
                found = false;
                if (d <= 0) {
                    (valley ? valleyCandidate : peakCandidate) = value;
                    (valley ? valleyCandidateIndex : peakCandidateIndex) = pointCount;
                }
                return;
            }
        }
        DetectPVStep(value);
    }
    // Takes values[0..count) as DetectPV takes them one after the other, and
    // stops after the first value that reports a reversal. Returns how many
    // values it took. The counting passes scan their blocks through this: the
    // samples between reversals then cost a compare and a move each.
    int32_t DetectPVRun(const float* values, int32_t count);
    static std::string PV_Status(int state);

    int32_t pointCount = 0;
    float reversalValue = 0;
    float peakCandidate = 0;
    float valleyCandidate = 0;
    int32_t reversalIndex = 0;
    int32_t peakCandidateIndex = 0;
    int32_t valleyCandidateIndex = 0;
    int16_t pvState = PV_First_Point;
    float pvGate = 0;
    bool endFlag = false; // set by the caller when the data has ended
    bool found = false;
    bool isPeak = false;
    float lastValue = 0;

  private:
    void DetectPVStep(float value);
    void Report(bool peak, float value, int32_t index);
};

// Takes reversals one at a time and reports every closed cycle. The stack grows
// as the residue grows (a history whose reversals widen without closing).
class cls_RF : public cls_PV {
  public:
    enum State : int16_t {
        First_Point = 1,
        Second_Point = 2,
        Find_V = 4,
        Find_P = 5,
        Open_PV = 6,
        Open_VP = 7,
        Closed_PVP = 8,
        Closed_VPV = 9
    };

    void InitRF(int32_t rows);
    // True while the caller must call again with the same reversal.
    bool ContinueRainflow(float reversal);
    std::string RF_Status() const;
    bool CycleClosed() const { return state == Closed_PVP || state == Closed_VPV; }

    float range = 0;
    float mean = 0;
    float openPoint = 0;
    float from = 0;
    float to = 0;
    int16_t state = First_Point;
    float gate = 0; // handed to InitPV by InitRF
    bool lastPass = false;
    bool usedUp = true;
    int32_t depth = 1;

    // Stack position k (1-based), as the memory rule of the notch response reads it.
    float StackAt(int32_t k) const { return stack_[k]; }

  private:
    float& S(int32_t k) { return stack_[k]; }
    void Push(float value);
    void ClosePVP();
    void CloseVPV();
    std::vector<float> stack_ = std::vector<float>(2, 0.0f);
};

} // namespace fatigue
