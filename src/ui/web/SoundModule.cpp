#include "ui/web/SoundModule.h"

#include "core/LoadedModule.h"

namespace SoundModule {

namespace {

const QString kWhat = QStringLiteral("sound");

LoadedModule::Once<Player>& programPlayer()
{
    static LoadedModule::Once<Player> kept(QStringLiteral("Sounds cannot be played."), QStringLiteral("SoundModule"),
                                           [](QString* error) { return loadFrom(LoadedModule::searchFolders(), error); });
    return kept;
}

} // namespace

Player* loadFrom(const QStringList& folders, QString* error)
{
    return LoadedModule::make<Player>(folders, kModuleName, kEntryName, kInterfaceVersion, kWhat, error);
}

Player* player()
{
    return programPlayer().module();
}

QString loadError()
{
    return programPlayer().error();
}

} // namespace SoundModule
