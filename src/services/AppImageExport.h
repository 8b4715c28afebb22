#pragma once
// bookImageExport: writes the picture of one item to a file the person
// names in a save dialog: a book's cover, a collection's or contributor's
// picture, the library's icon, a picture handed over with a name, or a PDF
// document handed over with a name (written as a PDF file).
//
// Items, in the order they are tested:
//   AppBook             its stored cover, else imageForCover(); "<title>_cover"
//   DBResourceForImport its cover; "<title>_cover"
//   AppBookCollection   its picture; its title
//   AppBookContributor  its picture; its name
//   AppDatabase         its settings' icon; its custom name
//   Pair(QImage, name)  the picture; the name
//   Pair(PDF document, name)  the document; the name, extension "pdf"
// An empty name becomes "cover" (not for a PDF). Format texts (letter case
// ignored): "com.microsoft.bmp" bmp, "public.jpeg" jpg, "public.tiff" tif,
// anything else PNG ("png"). The suggested name is made safe for a file
// name (AppFileNames::safeFileName), so a "/" in a title never names a
// folder.
//
// Nothing is shown for an item without a picture or a cancelled dialog. A
// file that cannot be written is reported (ErrorReport) and answers
// Failed: the export never ends silently after the person chose a file.
// Writing goes through the one writer (core/FileSaver.h), so a failed write
// leaves an old file whole, and the report says why in words.
//
// Event-loop thread (the dialog is modal).

#include "core/FolderItem.h"

#include <QImage>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

namespace ZNTPDFLib {
class ZNTPDFDocument;
}

namespace AppImageExport {

struct Plan {
    QImage picture;                                  // what is written, unless pdf is set
    std::shared_ptr<ZNTPDFLib::ZNTPDFDocument> pdf;
    QString suggestedName;                           // base, ".", extension
    QByteArray encoding;                             // Qt's writer format: "PNG", "JPEG", "TIFF", "BMP"
};

// What the export of item in format would write; none when it has nothing.
std::optional<Plan> planFor(const QVariant& item, const QString& format);

// Writes plan to file (quality 80) through the one writer (a failed save
// leaves the old file whole). False when it could not be written; why, in
// words, then goes to why when given.
bool writePlan(const Plan& plan, const FolderItem& file, QString* why = nullptr);

enum class Outcome { NothingToExport, Cancelled, Written, Failed };

// The whole export: the plan, the save dialog modal within window (none:
// the application), the write.
Outcome bookImageExport(const QVariant& item, const QString& format, QObject* window = nullptr);

} // namespace AppImageExport
