#pragma once
// SpellLibrary: hunspell lives in a module of its own (fv_spell_module,
// src/ui/controls/spelling), loaded the first time a dictionary is opened
// (SpellDictionary, on a worker thread). The programs do not link it, so a
// start that checks no spelling never waits for it.
//
// The interfaces below are all the module knows of the program: it links
// hunspell only, never a function of ours (it would get a copy of its own).
// They hold no code for the same reason, and pass plain values of the
// standard library's, in the dictionary's own encoding.
//
// Where it is found, and what a failure does, is as for the PDF module
// (ebook/pdf/PdfLibraries.h): loaded once, on whichever thread asks first;
// when it cannot be, every later call answers nullptr at once, loadError()
// says why, and the failure is reported once through the error-report
// service. Any thread. A speller belongs to its caller, one thread at a
// time (hunspell is not reentrant).

#include "core/LoadedModule.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

namespace SpellLibrary {

// The module's file name without the system's prefix and suffix, and the
// name of the one function it exports (extern "C", answering the Module).
inline constexpr QLatin1String kModuleName{"fv_spell_module"};
inline constexpr const char* kEntryName = "folvaneSpellLibrary";
// Changes with any change to the interfaces below: a module of another
// build is refused rather than called.
inline constexpr int kInterfaceVersion = 1;

// One dictionary as hunspell holds it. Words and suggestions are in the
// dictionary's encoding.
class Speller {
public:
    virtual ~Speller() = default;

    virtual std::string encoding() = 0;          // as the .aff names it ("UTF-8", "ISO8859-1")
    virtual bool spell(const std::string& word) = 0;
    virtual std::vector<std::string> suggest(const std::string& word) = 0;
};

class Module {
public:
    virtual int interfaceVersion() const = 0;
    // The dictionary of that pair of files (their names as the system
    // spells them).
    virtual std::unique_ptr<Speller> open(const QByteArray& affFile, const QByteArray& dicFile) = 0;

protected:
    ~Module() = default;                         // the module's, for the process's life
};

// The module's loaders: Front::loaded() is the program's copy (LoadedModule::Front).
inline constexpr LoadedModule::Description kModuleDescription{
    kModuleName, kEntryName, kInterfaceVersion, "spelling", "Spelling cannot be checked.", "SpellLibrary"};
using Front = LoadedModule::Front<Module, kModuleDescription>;

} // namespace SpellLibrary
