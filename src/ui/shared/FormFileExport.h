#pragma once
// exportFormFile: writes a collection's or a contributor's exchange file
// into the folder the person chose (a file chosen stands for its folder),
// on a worker. The first round writes the file unless one of its name is
// there; then the person is asked over parent whether to replace it, and
// only "Replace" starts a second round that replaces it. done, when given,
// hears the outcome on the event-loop thread while parent lives: the file
// written, or none with replaced false when the person kept the old file
// (cancelled is true then) or the write failed (no folder, no valid data,
// the disk refused). Nothing is written outside the chosen folder.
//
// Event-loop thread only; parent may be none (no question's owner: the
// file is then never replaced).

#include "core/FolderItem.h"
#include "model/book/AppExchangeFile.h"

#include <functional>

class QWidget;

struct FormFileExportOutcome {
    FolderItem written;                              // none: nothing written
    bool cancelled = false;                          // the person kept the file that was there
    QString failure;                                 // why nothing was written, in words; may be empty
};

void exportFormFile(QWidget* parent, const AppExchangeFile::Form& form, const FolderItem& chosen,
                    std::function<void(const FormFileExportOutcome&)> done = {});
