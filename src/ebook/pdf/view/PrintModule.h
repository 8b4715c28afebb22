#pragma once
// PrintModule: the printer and its dialog are Qt Print Support's, which
// lives in a module of its own (fv_print_module, src/ebook/pdf/view/print),
// loaded when a PDF view first prints. The program does not link Qt Print
// Support, so its start does not wait for the library to load.
//
// The interface here is all the module knows of the program: it links Qt
// only and never calls a function of ours, so the interface holds no code.
// Found as every module of ours is (core/LoadedModule.h): loaded once, on
// the first call; when it cannot be (missing, or not the module of this
// build) Front::loaded() answers nullptr, Front::loadError() says why, and
// the failure is reported once through the error-report service.
// Event-loop thread only.

#include "core/LoadedModule.h"

#include <QLatin1String>
#include <QString>
#include <QStringList>

#include <functional>

class QPagedPaintDevice;
class QWidget;

namespace PrintModule {

// Its file (without the system's prefix and suffix), its one entry (extern
// "C", answering the Printing) and the version of the interface below, which
// changes with it, as every module's (LoadedModule::Description).
inline constexpr QLatin1String kModuleName{"fv_print_module"};
inline constexpr const char* kEntryName = "folvanePrint";
inline constexpr int kInterfaceVersion = 1;

class Printing {
public:
    virtual int interfaceVersion() const = 0;
    // Asks for a printer (the system's print dialog, over parent) and, once
    // one is chosen, has paint draw the pages on it (a new page each after
    // the first, its resolution its logical one). False when none was
    // chosen or paint answered false.
    virtual bool askAndPrint(QWidget* parent, const std::function<bool(QPagedPaintDevice& printer)>& paint) = 0;

protected:
    ~Printing() = default;                       // the module's, for the process's life
};

// The module's loaders: Front::loaded() is the program's copy (LoadedModule::Front).
inline constexpr LoadedModule::Description kModuleDescription{
    kModuleName, kEntryName, kInterfaceVersion, "printing", "Nothing can be printed.", "PrintModule"};
using Front = LoadedModule::Front<Printing, kModuleDescription>;

} // namespace PrintModule
