#pragma once
// ImportRequest: what an import is asked to read, as it travels from where
// it begins (a drop, a command of the library window, a web search's
// look-up) through the shell to the import pane that opens it: the kind of
// source and the source itself, typed.
//
//   source        kinds it serves
//   FolderItem    the folder kinds, a dropped file (Folder), another
//                 library (AppLibrary, its folder)
//   Records       WebSearch: the e-book records the search found
//   none          the file searches (Spotlight...), which find their own
//                 files; the cloud kinds, whose browser finds its own
//
// The kind decides what the pane begins; a source that does not fit its
// kind begins nothing there and the pane closes again (a file search takes
// no source: it ignores one). Here, over the book model, because it names
// both a file and an e-book record. A value; any thread.

#include "base/ImportSource.h"
#include "core/FolderItem.h"

#include <QList>
#include <memory>
#include <variant>

namespace ZNTEBookLib {
class ZNTEBook;
}

struct ImportRequest {
    using Records = QList<std::shared_ptr<ZNTEBookLib::ZNTEBook>>;
    using Source = std::variant<std::monostate, FolderItem, Records>;

    ImportSource kind = ImportSource::Folder;
    Source source;
};
