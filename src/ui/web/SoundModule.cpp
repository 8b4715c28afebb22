#include "ui/web/SoundModule.h"

#include "core/ErrorReport.h"
#include "core/LoadedModule.h"

#include <utility>

namespace SoundModule {

namespace {

struct LoadedSound {
    bool tried = false;
    Player* player = nullptr;
    QString error;
};

LoadedSound& soundState()
{
    static LoadedSound state;
    return state;
}

const QString kWhat = QStringLiteral("sound");

} // namespace

Player* loadFrom(const QStringList& folders, QString* error)
{
    return LoadedModule::make<Player>(folders, kModuleName, kEntryName, kInterfaceVersion, kWhat, error);
}

Player* player()
{
    LoadedSound& state = soundState();
    if (std::exchange(state.tried, true))
        return state.player;
    state.player = loadFrom(LoadedModule::searchFolders(), &state.error);
    if (!state.player)
        reportError(ErrorReport{0, QStringLiteral("Sounds cannot be played."), QStringLiteral("SoundModule"),
                                state.error, QString()});
    return state.player;
}

QString loadError()
{
    return soundState().error;
}

} // namespace SoundModule
