// The sound module's one entry: Qt Multimedia's sound effects behind
// SoundModule::Player. Everything else of the module stays inside it (built
// with hidden symbols).
#include "ui/web/SoundModule.h"

#include <QCoreApplication>
#include <QSoundEffect>
#include <QUrl>

namespace {

class EffectPlayer final : public SoundModule::Player {
public:
    int interfaceVersion() const override { return SoundModule::kInterfaceVersion; }

    void play(const QString& file) override
    {
        auto* effect = new QSoundEffect(QCoreApplication::instance());
        QObject::connect(effect, &QSoundEffect::playingChanged, effect, [effect] {
            if (!effect->isPlaying())
                effect->deleteLater();
        });
        QObject::connect(effect, &QSoundEffect::statusChanged, effect, [effect] {
            if (effect->status() == QSoundEffect::Error)
                effect->deleteLater();
        });
        effect->setSource(QUrl::fromLocalFile(file));
        effect->play();
    }
};

} // namespace

extern "C" Q_DECL_EXPORT SoundModule::Player* folvaneSound()
{
    static EffectPlayer* player = new EffectPlayer;   // for the process's life
    return player;
}
