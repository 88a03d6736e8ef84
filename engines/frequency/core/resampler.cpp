#include "resampler.h"

#include "filter_kernels.h"
#include "integer_math.h"
#include "windows.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace morvath {

PolyphaseResampler::PolyphaseResampler(double ratio, uint32_t phases, uint32_t order,
                                       int32_t window, uint32_t antiAliasOrder,
                                       int32_t antiAliasWindow)
    : FirFilter(0, order, 1.0, 1.0, window), ratio_(ratio), phases_(phases), taps_(order),
      antiAliasOrder_(antiAliasOrder), antiAliasWindow_(antiAliasWindow) {}

bool PolyphaseResampler::Design() {
    if (!(ratio_ > 0.0) || phases_ < ratio_)
        return false;
    if (ratio_ < 1.0) {
        uint32_t a = static_cast<uint32_t>((1.0 / ratio_ - 1.0) * antiAliasOrder_);
        a = std::max<uint32_t>(a, 30);
        if (a % 2 == 1)
            ++a;
        antiAliasOrder_ = a;
        antiAlias_ = std::make_unique<FirFilter>(0, a, 0.9 * ratio_, 1.0, antiAliasWindow_);
        if (!antiAlias_->Design())
            return false;
    } else {
        antiAliasOrder_ = 0;
        antiAlias_.reset();
    }
    if (taps_ % 2 == 1)
        ++taps_;
    a_.assign(1, 1.0);
    const uint64_t n = static_cast<uint64_t>(taps_) * phases_ + 1;
    const uint64_t h = n / 2;
    std::vector<double> w = MakeWindow(Window(), static_cast<uint32_t>(n));
    const double peak = *std::max_element(w.begin(), w.end());
    std::vector<double> p(n, 0.0);
    p[h] = 1.0;
    for (uint64_t k = 1; k <= h; ++k) {
        const double x = std::numbers::pi * static_cast<double>(k) / phases_;
        const double s = std::sin(x) / x;
        p[h + k] = s;
        p[h - k] = s;
    }
    for (uint64_t i = 0; i < n; ++i)
        p[i] *= w[i] / peak;
    bank_.assign(phases_, std::vector<double>(taps_));
    for (uint32_t j = 0; j < phases_; ++j)
        for (uint32_t m = 0; m < taps_; ++m)
            bank_[j][m] = p[static_cast<uint64_t>(m) * phases_ + j];
    combined_.assign(phases_, {});
    // Output k lies at input position k / ratio = k * den / num, counted in
    // 1/L of a sample as a whole part and a remainder over num: exact, so the
    // window and the phase always come from the same rounded position.
    const Fraction f = SimplestFraction(ratio_, uint64_t(1) << 31);
    outputsPerStep_ = f.numerator;
    const uint64_t step = static_cast<uint64_t>(phases_) * f.denominator;
    stepSamples_ = step / outputsPerStep_ / phases_;
    stepPhase_ = static_cast<uint32_t>(step / outputsPerStep_ % phases_);
    stepRemainder_ = step % outputsPerStep_;
    return true;
}

bool PolyphaseResampler::IsStable() const {
    return bank_.size() == phases_ && !bank_.empty() && bank_[0].size() == taps_;
}

uint32_t PolyphaseResampler::PhaseOf(uint64_t k) const {
    const Fraction f = SimplestFraction(ratio_, uint64_t(1) << 31);
    const unsigned __int128 twice = static_cast<unsigned __int128>(2 * k) * phases_ * f.denominator;
    const unsigned __int128 rounded = (twice + f.numerator) / (2 * f.numerator);
    return static_cast<uint32_t>(rounded % phases_);
}

PolyphaseResampler::Position PolyphaseResampler::Rounded() const {
    // Half a step of 1/L or more rounds up, possibly into the next sample.
    Position p = position_;
    if (2 * p.remainder >= outputsPerStep_ && ++p.phase == phases_) {
        p.phase = 0;
        ++p.sample;
    }
    return p;
}

void PolyphaseResampler::Advance() {
    position_.sample += stepSamples_;
    position_.phase += stepPhase_;
    position_.remainder += stepRemainder_;
    if (position_.remainder >= outputsPerStep_) {
        position_.remainder -= outputsPerStep_;
        ++position_.phase;
    }
    if (position_.phase >= phases_) {
        position_.phase -= phases_;
        ++position_.sample;
    }
}

const std::vector<double>& PolyphaseResampler::ReversedTaps(uint32_t phase) {
    std::vector<double>& g = combined_[phase];
    if (g.empty()) {
        const std::vector<double>& row = bank_[phase];
        if (antiAlias_) {
            const std::vector<double> a = antiAlias_->Numerator();
            g.assign(a.size() + row.size() - 1, 0.0);
            for (std::size_t i = 0; i < row.size(); ++i)
                for (std::size_t j = 0; j < a.size(); ++j)
                    g[i + j] += row[i] * a[j];
        } else {
            g = row;
        }
        std::reverse(g.begin(), g.end());
    }
    return g;
}

std::vector<double> PolyphaseResampler::FilterBlock(const std::vector<double>& x) {
    std::vector<double> buf;
    if (!started_) {
        started_ = true;
        Prepare();
        // Leading zeros centre the interpolation window on the first sample,
        // so the output is not delayed.
        buf.assign((antiAliasOrder_ + taps_) / 2 - 1, 0.0);
    } else {
        buf = carry_;
    }
    buf.insert(buf.end(), x.begin(), x.end());

    const uint64_t span = antiAliasOrder_ + taps_;
    // Where each output's window starts and which phase's taps it takes,
    // first; then the inner products, several at a time.
    starts_.clear();
    rows_.clear();
    uint64_t v = 0;
    for (;;) {
        const Position at = Rounded();
        v = at.sample - consumed_;
        if (buf.size() < span + v)
            break;
        // out = sum of g[i] * buf[v + i], with g reversed so that both run
        // forwards.
        starts_.push_back(v);
        rows_.push_back(ReversedTaps(at.phase).data());
        Advance();
    }
    std::vector<double> out(starts_.size());
    InnerProducts(rows_.data(), buf.data(), starts_.data(), ReversedTaps(0).size(), out.data(),
                  out.size());
    produced_ += out.size();
    v = std::min<uint64_t>(v, buf.size());
    consumed_ += v;
    carry_.assign(buf.begin() + static_cast<std::ptrdiff_t>(v), buf.end());
    return out;
}

std::vector<double> PolyphaseResampler::Flush() {
    if (Flushed())
        return {};
    std::vector<double> tail = FilterBlock(std::vector<double>((antiAliasOrder_ + taps_) / 2, 0.0));
    SetFlushed();
    return tail;
}

void PolyphaseResampler::Reset() {
    DigitalFilter::Reset();
    carry_.clear();
    produced_ = 0;
    consumed_ = 0;
    position_ = {};
    started_ = false;
}

bool Resampler::PrepareResampler() {
    const double rate = input_.GetSampleRate();
    if (rate == 0.0 || !std::isfinite(rate))
        return false;
    const double ratio = newRate_ / rate;
    if (!(ratio <= 16.00001 && ratio >= 0.04999))
        return false;
    if (!polyphase_)
        polyphase_ = std::make_unique<PolyphaseResampler>(ratio);
    return polyphase_->Design();
}

uint64_t PolyphaseResampler::OutputCount(uint64_t n) const {
    // Output k is produced while its window starts at a sample below n: its
    // position rounded to a phase, (2 k L den + num) / (2 num), stays below
    // n L, that is for k < (2 n L - 1) num / (2 L den).
    if (n == 0)
        return 0;
    const Fraction f = SimplestFraction(ratio_, uint64_t(1) << 31);
    using Wide = unsigned __int128;
    const Wide limit = (Wide(2) * n * phases_ - 1) * f.numerator;
    const Wide step = Wide(2) * phases_ * f.denominator;
    return static_cast<uint64_t>((limit + step - 1) / step);
}

int32_t Resampler::OutputBurstLength(int32_t i) const {
    // The burst's exact output count: the bursts are declared before their
    // data, so each must hold exactly what its resampling gives.
    const int32_t length = input_.GetBurstLength(i);
    if (length <= 0 || !polyphase_)
        return 0;
    return static_cast<int32_t>(polyphase_->OutputCount(static_cast<uint64_t>(length)));
}

std::vector<double> Resampler::ReadProcessedBlock(uint32_t n) {
    std::vector<double> c = input_.ReadNext(n);
    if (c.empty()) {
        std::vector<double> tail = polyphase_->Flush();
        polyphase_->Reset();
        return tail;
    }
    std::vector<double> y = polyphase_->FilterBlock(c);
    // A burst that fills the last block ends there too: its tail closes it and
    // the next burst starts from rest.
    if (c.size() < n || input_.AtBurstEnd()) {
        std::vector<double> tail = polyphase_->Flush();
        y.insert(y.end(), tail.begin(), tail.end());
        polyphase_->Reset();
    }
    return y;
}

bool Resampler::Run(OutputWriter& writer) {
    if (!polyphase_ && !PrepareResampler())
        return false;
    if (!CreateOutputChannel(writer, 'r'))
        return false;
    if (newRate_ == 0.0)
        newRate_ = 1.0;
    if (!SetTimeScale(writer, newRate_) || !SetupOutput(writer))
        return false;
    const double rate = input_.GetSampleRate();
    const int32_t bursts = input_.GetNumBursts();
    // The exact count of a plain channel, so that a file whose header takes
    // the count before the data holds the right one; burst data counts its
    // bursts below.
    int64_t points = 0;
    if (bursts <= 1)
        points = static_cast<int64_t>(polyphase_->OutputCount(
            static_cast<uint64_t>(std::max<int32_t>(input_.GetNumPoints(), 0))));
    if (!writer.WriteHeader(static_cast<int32_t>(points))) {
        writer.Close();
        return false;
    }
    if (bursts > 1) {
        for (int32_t i = 0; i < bursts; ++i) {
            const int32_t n = OutputBurstLength(i);
            writer.AddOutputBurst(input_.GetBurstStartTime(i), n,
                                  input_.GetBurstPreTriggerLength(i));
            points += n;
        }
        if (!writer.SeekOutput(0)) {
            writer.Close();
            return false;
        }
    }
    uint32_t blockSize = 8192;
    if (newRate_ / rate > 1.0)
        blockSize = static_cast<uint32_t>(rate / newRate_ * 8192);
    int64_t written = 0;
    if (!Stream(writer, blockSize, static_cast<double>(points), false, written))
        return false;
    // A channel that gave fewer samples than it announced: the channel
    // records what was written.
    if (written != points && !writer.SetWrittenPoints(static_cast<int32_t>(written))) {
        writer.Close();
        return false;
    }
    return FinishOutput(writer);
}

} // namespace morvath
