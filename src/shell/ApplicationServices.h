#pragma once
// installApplicationServices: the one start-up of the services that the
// lower layers have hooks for. The program's main calls it once, on the
// event-loop thread, after the application object (QApplication) exists and
// before any other thread runs; it installs, in this order:
//
//  1. the picture service (core/PictureService.h): the Qt one. First,
//     because every later step and every thread may meet a picture (a
//     property list, a picture column, a book's cover and thumbnail).
//  2. the dialog service (core/gui/DialogService.h) of the application's
//     localised dialogs, and the error-report presenter (core/ErrorReport.h)
//     over the same service: each report becomes a modal alert, queued to the event loop
//     when it comes from a worker. From here on a failure reaches the user.
//     With FOLVANE_DIALOG_PROBE set (tests of the real program) the dialogs
//     are lines on standard output, answered at once as cancelled.
//  3. the file types (base/AppFileTypes.h): built and registered on the
//     event-loop thread, which owns their registry, before any worker of
//     the model would build them on its first use. Then the book readers
//     (model/book/AppBookReaders.h, installStandardReaders): the record
//     class of each book format and the consumer that reads a book file,
//     registered before any worker of an import makes a record; they stay.
//  4. the model environment (model/book/AppModelEnvironment.h): the book
//     model's one way to the application object. Last: it answers with the
//     lists and resources of the application, over everything above.
//
// The tests' main installs the part of these that its library has
// (tests/support/TestServices.h): the Qt picture service; alerts would wait
// for a person, so tests record reports instead.
//
// Hooks that stay apart, and why:
//  - ZNTBundledApp::shared() (base): not a hook but the application
//    object itself, which registers itself when it is made; it is passed in.
//  - ZNTDBOpener::setCreateWithTypeHandler (database/generic): a factory of
//    connectors by type name that no part of the program asks for (a library
//    is always SQLite); a test sets it.
//  - WebServer::setVirtualRoot (http): the web sharing's own random root,
//    made on first use; it belongs to the server's life, not to start-up.
//  - The format registry, the lists behind AppModelEnvironment and the
//    metatypes: fixed tables and values, read on first use, never replaced.
//
// The answer puts back, in reverse order, what each step replaced, when it
// is destroyed (the file types stay: their registry is read-only once
// built). Keep it alive while the program runs, and destroy it before the
// application object.

#include <memory>

class DialogService;

namespace ZNTApplicationLib {
class ZNTBundledApp;
}

class ApplicationServices {
public:
    virtual ~ApplicationServices() = default;
};

// application must outlive the answer. dialogs: the dialog service of the
// alerts; none gives message boxes (or the probe, see step 2).
[[nodiscard]] std::unique_ptr<ApplicationServices> installApplicationServices(
    const ZNTApplicationLib::ZNTBundledApp& application, std::shared_ptr<DialogService> dialogs = nullptr);
// Over the shared application object (ZNTBundledApp::shared()), with message boxes.
[[nodiscard]] std::unique_ptr<ApplicationServices> installApplicationServices();
