// The alarm through QSoundEffect. The effect plays a file, so the wave is
// written once to a file of the program's own that has no name, which no one
// else can open, replace or remove, read through its descriptor.
#include <QDir>
#include <QSoundEffect>
#include <QUrl>

#include <unistd.h>

#include "hhd_window.h"
#include "tzwin32/entries.h"

namespace handheld {

namespace {

class SoundEffectSink : public AlarmSoundSink {
  public:
    ~SoundEffectSink() override {
        effect_.reset();
        if (file_ >= 0)
            ::close(file_);
    }
    void Play(const std::vector<uint8_t>& wave) override {
        if (!effect_) {
            if (file_ < 0)
                file_ = tzwin32::makeUnnamedFile(QDir::tempPath().toStdString(), 0600);
            // No sound rather than a failing display.
            if (file_ < 0 || ::pwrite(file_, wave.data(), wave.size(), 0) != ssize_t(wave.size()))
                return;
            effect_ = std::make_unique<QSoundEffect>();
            effect_->setSource(
                QUrl::fromLocalFile(QStringLiteral("/proc/self/fd/%1").arg(file_)));
        }
        effect_->stop();
        effect_->play();
    }

  private:
    int file_ = -1;
    std::unique_ptr<QSoundEffect> effect_;
};

} // namespace

std::unique_ptr<AlarmSoundSink> MakeSoundEffectSink() {
    return std::make_unique<SoundEffectSink>();
}

} // namespace handheld
