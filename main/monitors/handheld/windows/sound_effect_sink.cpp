// The alarm through QSoundEffect. The effect plays a file, so the wave is
// written once to a temporary file of the program's own.
#include <QDir>
#include <QSoundEffect>
#include <QTemporaryFile>
#include <QUrl>

#include "hhd_window.h"

namespace handheld {

namespace {

class SoundEffectSink : public AlarmSoundSink {
  public:
    void Play(const std::vector<uint8_t>& wave) override {
        if (!effect_) {
            file_.setFileTemplate(QDir::tempPath() + "/tazmero-alarm-XXXXXX.wav");
            if (!file_.open())
                return; // no sound rather than a failing display
            file_.write(reinterpret_cast<const char*>(wave.data()), qint64(wave.size()));
            file_.flush();
            effect_ = std::make_unique<QSoundEffect>();
            effect_->setSource(QUrl::fromLocalFile(file_.fileName()));
        }
        effect_->stop();
        effect_->play();
    }

  private:
    QTemporaryFile file_;
    std::unique_ptr<QSoundEffect> effect_;
};

} // namespace

std::unique_ptr<AlarmSoundSink> MakeSoundEffectSink() {
    return std::make_unique<SoundEffectSink>();
}

} // namespace handheld
