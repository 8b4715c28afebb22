#pragma once
// SoundModule: the one sound the windows play (a message sent) goes through
// Qt Multimedia, which lives in a module of its own (fv_sound_module,
// src/ui/web/sound), loaded when the first sound plays. Qt Multimedia and
// the audio libraries under it are slow to load; the program does not link
// them, so its start does not wait for them.
//
// The interface here is all the module knows of the program: it links Qt
// only and never calls a function of ours, so the interface holds no code.
// Found as every module of ours is (core/LoadedModule.h). Front::loaded()
// loads it once; when it cannot be loaded (missing, or not the module of
// this build) Front::loaded() answers nullptr, Front::loadError() says why,
// and the failure is reported once through the error-report service.
// Event-loop thread only.

#include "core/LoadedModule.h"

#include <QLatin1String>
#include <QString>
#include <QStringList>

namespace SoundModule {

// The module's file name without the system's prefix and suffix, and the
// name of the one function it exports (extern "C", answering the Player).
inline constexpr QLatin1String kModuleName{"fv_sound_module"};
inline constexpr const char* kEntryName = "folvaneSound";
// Changes with any change to the interface below: a module of another
// build is refused rather than called.
inline constexpr int kInterfaceVersion = 1;

class Player {
public:
    virtual int interfaceVersion() const = 0;
    // Plays the sound file once; the effect goes when it has played or
    // cannot play.
    virtual void play(const QString& file) = 0;

protected:
    ~Player() = default;                         // the module's, for the process's life
};

// The module's loaders: Front::loaded() is the program's copy (LoadedModule::Front).
inline constexpr LoadedModule::Description kModuleDescription{
    kModuleName, kEntryName, kInterfaceVersion, "sound", "Sounds cannot be played.", "SoundModule"};
using Front = LoadedModule::Front<Player, kModuleDescription>;

} // namespace SoundModule
