/*
 * Reduces a stream of samples to its peaks and valleys, then pairs these into closed cycles on a
 * stack. InitRF starts both stages; samples go through DetectPV or DetectPVRun, and whenever found
 * is set the caller hands reversalValue to ContinueRainflow, repeating the call with the same
 * value while it returns true. Closed cycles are read between those calls. At the end of the data
 * the caller sets endFlag to get the pending candidate, and lastPass to push out the last open
 * point.
 */
#include "rainflow.h"

namespace fatigue {

// The candidates need no reset, because the PV_First_Point step writes both before they are
// compared.
void cls_PV::InitPV(float gateValue) {
    pvState = PV_First_Point;
    endFlag = false;
    pointCount = 0;
    pvGate = gateValue;
}

namespace {

// Runs the candidate of a peak (Falling: distance = candidate - value) or of a
// valley (distance = value - candidate) over the values that stay within the
// gate of it. Returns the index of the first value that leaves the gate.
template <bool Falling>
int32_t FollowCandidate(const float* values, int32_t count, float gate, float& candidate,
                        int32_t& candidateIndex, int32_t& points) {
    // Works on copies of the caller's members, which are written back after both loops.
    float c = candidate;
    int32_t index = candidateIndex, point = points, k = 0;
    // Two values a step: the candidate then moves once per pair (to the
    // extreme of the pair, the later value on a tie, as value by value), which
    // halves the chain each step waits on. A pair that leaves the gate is left
    // to the loop below, which takes it value by value.
    for (; k + 2 <= count; k += 2) {
        const float v0 = values[k], v1 = values[k + 1];
        const float pair = Falling ? (v0 > v1 ? v0 : v1) : (v0 < v1 ? v0 : v1);
        // The second value is measured from the candidate as the first one leaves it. For a peak
        // of 5 and a gate of 2, the pair 6, 4.5 moves the candidate to 6, and 4.5 is then 1.5
        // away, within the gate.
        const float c0 = Falling ? (c > v0 ? c : v0) : (c < v0 ? c : v0);
        const float d0 = Falling ? c - v0 : v0 - c;
        const float d1 = Falling ? c0 - v1 : v1 - c0;
        // Negated, so a NaN ends the run as well.
        if (!((d0 <= gate) & (d1 <= gate)))
            break;
        const int32_t onward0 = Falling ? v0 >= c : v0 <= c;
        const int32_t onward1 = Falling ? v1 >= c0 : v1 <= c0;
        // Without branches, as whether the candidate moves is a coin toss,
        // and with one select on the index's chain from pair to pair: the
        // value of the pair the candidate last moved to, 0 for none.
        const int32_t moved = 2 * onward1 | (onward0 & (1 - onward1));
        // Indices count from 1 and point is the number of values already taken. With point 10, a
        // move on the first value alone gives 11, and a move on the second gives 12 whatever the
        // first did.
        index = moved ? point + moved : index;
        point += 2;
        c = Falling ? (c > pair ? c : pair) : (c < pair ? c : pair);
    }
    // Takes the odd last value, or the first value of a pair whose second one left the gate.
    for (; k < count; ++k) {
        const float v = values[k];
        const float d = Falling ? c - v : v - c;
        // The value that leaves is not counted here; DetectPVStep counts it when DetectPVRun
        // passes it on.
        if (!(d <= gate))
            break;
        ++point;
        // A move on (or an equal value) takes the candidate to this point.
        // Within the gate, d <= 0 is v <= c (v >= c for a peak); the min/max
        // form keeps the candidate's dependency chain one instruction long.
        const bool onward = Falling ? v >= c : v <= c;
        index = onward ? point : index;
        c = Falling ? (c > v ? c : v) : (c < v ? c : v);
    }
    candidate = c;
    candidateIndex = index;
    points = point;
    return k;
}

} // namespace

// Alternates between skipping values within the gate and one full step for the value that leaves
// it. The reporting value is included in the returned count, so the caller resumes at values +
// result. With a count of 0 nothing changes, and found keeps its earlier state.
int32_t cls_PV::DetectPVRun(const float* values, int32_t count) {
    int32_t k = 0;
    while (k < count) {
        if (!endFlag && (pvState == PV_Find_V || pvState == PV_Find_P)) {
            const int32_t taken =
                pvState == PV_Find_V
                    ? FollowCandidate<false>(values + k, count - k, pvGate, valleyCandidate,
                                             valleyCandidateIndex, pointCount)
                    : FollowCandidate<true>(values + k, count - k, pvGate, peakCandidate,
                                            peakCandidateIndex, pointCount);
            if (taken > 0) {
                k += taken;
                // Leaves the members as DetectPV would after the last value skipped, so a block
                // that ends here does not show an old reversal as found.
                lastValue = values[k - 1];
                found = false;
            }
            if (k == count)
                break;
        }
        DetectPVStep(values[k++]);
        if (found)
            break;
    }
    return k;
}

void cls_PV::Report(bool peak, float value, int32_t index) {
    found = true;
    isPeak = peak;
    reversalValue = value;
    reversalIndex = index;
}

// Once endFlag is set in a Find state, the pending candidate is reported, x is ignored and no
// point is counted. The state stays as it is, so another call would report the same reversal
// again.
void cls_PV::DetectPVStep(float x) {
    if (endFlag && pvState == PV_Find_V) {
        Report(false, valleyCandidate, valleyCandidateIndex);
        return;
    }
    if (endFlag && pvState == PV_Find_P) {
        Report(true, peakCandidate, peakCandidateIndex);
        return;
    }
    lastValue = x;
    pointCount += 1;
    found = false;
    switch (pvState) {
    case PV_First_Point:
        peakCandidate = valleyCandidate = x;
        peakCandidateIndex = valleyCandidateIndex = 1;
        pvState = PV_Second_Point;
        break;
    // Despite its name this state lasts until the spread between the highest and lowest value so
    // far exceeds the gate; the older extreme is then the first reversal. With gate 2, the values
    // 5, 6, 4.5, 3.9 report the peak 6 at index 2, and 3.9 becomes the valley candidate.
    case PV_Second_Point:
        if (x > peakCandidate) {
            peakCandidate = x;
            peakCandidateIndex = pointCount;
            if (peakCandidate - valleyCandidate > pvGate) {
                Report(false, valleyCandidate, valleyCandidateIndex);
                pvState = PV_Find_P;
                peakCandidate = x;
                peakCandidateIndex = pointCount;
            }
        } else if (x < valleyCandidate) {
            valleyCandidate = x;
            valleyCandidateIndex = pointCount;
            if (peakCandidate - valleyCandidate > pvGate) {
                Report(true, peakCandidate, peakCandidateIndex);
                pvState = PV_Find_V;
                valleyCandidate = x;
                valleyCandidateIndex = pointCount;
            }
        }
        break;
    case PV_Find_V: {
        float d = x - valleyCandidate;
        // An equal value moves the index too, so a flat valley is reported at its last point.
        // FollowCandidate has to keep the same rule.
        if (d <= 0) {
            valleyCandidate = x;
            valleyCandidateIndex = pointCount;
        } else if (d > pvGate) {
            Report(false, valleyCandidate, valleyCandidateIndex);
            pvState = PV_Find_P;
            // The value that confirms the valley is itself the first peak candidate, so no sample
            // is lost between the two searches.
            peakCandidate = x;
            peakCandidateIndex = pointCount;
        }
        break;
    }
    case PV_Find_P: {
        float d = peakCandidate - x;
        if (d <= 0) {
            peakCandidate = x;
            peakCandidateIndex = pointCount;
        } else if (d > pvGate) {
            Report(true, peakCandidate, peakCandidateIndex);
            pvState = PV_Find_V;
            valleyCandidate = x;
            valleyCandidateIndex = pointCount;
        }
        break;
    }
    default:
        break;
    }
}

// An unknown state gives an empty text.
std::string cls_PV::PV_Status(int s) {
    switch (s) {
    case PV_First_Point:
        return "PV_First_Point";
    case PV_Second_Point:
        return "PV_Second_Point";
    case PV_Find_V:
        return "PV_Find_V";
    case PV_Find_P:
        return "PV_Find_P";
    default:
        return std::string();
    }
}

// The argument is ignored, as the stack grows on demand. The member gate must be set before this
// call, since it is passed on to InitPV here. Slot 0 of the stack stays unused, so two entries
// hold position 1.
void cls_RF::InitRF(int32_t) {
    state = First_Point;
    lastPass = false;
    usedUp = true;
    depth = 1;
    stack_.assign(2, 0.0f);
    InitPV(gate);
}

void cls_RF::Push(float value) {
    depth += 1;
    // Positions count from 1, so the size must exceed the depth. The stack starts with two
    // entries, and one doubling always makes room for one more.
    if (static_cast<size_t>(depth) >= stack_.size())
        stack_.resize(stack_.size() * 2);
    stack_[depth] = value;
}

// Reports the valley-side cycle between the two points under the top of the stack, from peak to
// valley. Nothing is popped yet: the three points remain readable through StackAt until the next
// ContinueRainflow call removes the pair.
void cls_RF::ClosePVP() {
    int32_t n = depth;
    range = S(n - 2) - S(n - 1);
    mean = (S(n - 2) + S(n - 1)) * 0.5f;
    from = S(n - 2);
    to = S(n - 1);
    state = Closed_PVP;
}

void cls_RF::CloseVPV() {
    int32_t n = depth;
    range = S(n - 1) - S(n - 2);
    mean = (S(n - 2) + S(n - 1)) * 0.5f;
    from = S(n - 2);
    to = S(n - 1);
    state = Closed_VPV;
}

// Makes one state step per call. Reversals 10, 2, 6, 4 and 10, then another call sequence with
// lastPass set, build the stack 10, 2, 6, 4, 10. The last 10 reaches 6, so 6 to 4 closes with
// range 2 and mean 5; the next call pops it, 10 reaches the first 10, and 10 to 2 closes with
// range 8 and mean 6. One more call leaves a depth of 1 and returns false.
bool cls_RF::ContinueRainflow(float x) {
    // Steps that open or close no range therefore leave 0, while mean, from and to keep the values
    // of the last closed cycle.
    range = 0;
    usedUp = false;
    switch (state) {
    case First_Point:
        S(1) = x;
        state = Second_Point;
        usedUp = true;
        break;
    // A value equal to the first is used up without a change of state, as it gives no direction.
    case Second_Point:
        if (x < S(1)) {
            openPoint = x;
            state = Find_V;
        } else if (x > S(1)) {
            openPoint = x;
            state = Find_P;
        }
        usedUp = true;
        break;
    case Find_V:
        // The latest reversal waits in openPoint and is pushed only when the next one turns back.
        // A value that goes on down, or repeats it, replaces it instead. lastPass forces the push
        // without a turn.
        if (x > openPoint || lastPass) {
            Push(openPoint);
            openPoint = x;
            range = S(depth - 1) - S(depth);
            state = Open_PV;
        } else {
            openPoint = x;
            usedUp = true;
        }
        break;
    case Find_P:
        if (x < openPoint || lastPass) {
            Push(openPoint);
            openPoint = x;
            range = S(depth) - S(depth - 1);
            state = Open_VP;
        } else {
            openPoint = x;
            usedUp = true;
        }
        break;
    case Open_PV:
        // A valley at or below the previous valley closes the cycle between them; equality counts.
        // Three points are needed, so a shallower stack just waits for the next peak.
        if (depth > 2 && S(depth) <= S(depth - 2))
            CloseVPV();
        else {
            state = Find_P;
            usedUp = true;
        }
        break;
    case Open_VP:
        if (depth > 2 && S(depth) >= S(depth - 2))
            ClosePVP();
        else {
            state = Find_V;
            usedUp = true;
        }
        break;
    // Drops the two points of the cycle and moves the newest one down into their place. That peak
    // may now reach the next older peak too, so one reversal can close several nested cycles, one
    // per call.
    case Closed_PVP:
        depth -= 2;
        S(depth) = S(depth + 2);
        // The cycle used the oldest point, so the newest one becomes the start of the stack.
        if (depth == 1) {
            state = Find_V;
            usedUp = true;
        } else if (depth > 2 && S(depth) >= S(depth - 2))
            ClosePVP();
        else {
            // The range still open has grown by the removal, so it is reported again before the
            // Open_VP step finishes this reversal.
            range = S(depth) - S(depth - 1);
            state = Open_VP;
        }
        break;
    case Closed_VPV:
        depth -= 2;
        S(depth) = S(depth + 2);
        if (depth == 1) {
            state = Find_P;
            usedUp = true;
        } else if (depth > 2 && S(depth) <= S(depth - 2))
            CloseVPV();
        else {
            range = S(depth - 1) - S(depth);
            state = Open_PV;
        }
        break;
    // Marks the value as used so that a caller's repeat loop ends.
    default:
        usedUp = true;
        break;
    }
    return !usedUp;
}

// Names the counting state; the reversal detector below it has its own state, named by PV_Status.
std::string cls_RF::RF_Status() const {
    switch (state) {
    case First_Point:
        return "First_Point";
    case Second_Point:
        return "Second_Point";
    case Find_V:
        return "Find_V";
    case Find_P:
        return "Find_P";
    case Open_PV:
        return "Open_PV";
    case Open_VP:
        return "Open_VP";
    case Closed_PVP:
        return "Closed_PVP";
    case Closed_VPV:
        return "Closed_VPV";
    default:
        return std::string();
    }
}

} // namespace fatigue
