/*
 * Exports an item's picture in steps that depend on their order: the variant is resolved to a
 * plan, the plan's suggested name goes into the save dialog, and the plan is written to the chosen
 * file. The plan carries all that the write needs, so the item is not looked at again and planning
 * writes no output. A write failure travels back as text through an out parameter and becomes an
 * error report only in the outermost step.
 */
#include "services/AppImageExport.h"

#include "base/ZNTBundledApp.h"
#include "services/AppBookFiles.h"
#include "core/ErrorReport.h"
#include "core/FileAccessWatch.h"
#include "core/FileSaver.h"
#include "core/Pair.h"
#include "core/Variant.h"
#include "staging/DBResourceForImport.h"
#include "database/records/DBCollection.h"
#include "database/records/DBContributor.h"
#include "ebook/pdf/ZNTPDFDocument.h"
#include "library/AppDatabase.h"
#include "model/book/AppBook.h"
#include "model/book/AppBookCollection.h"
#include "model/book/AppBookContributor.h"
#include "model/book/AppFileNames.h"
#include "core/gui/PictureDecoding.h"
#include "core/gui/PictureUtilities.h"

#include <QImageWriter>

namespace AppImageExport {

namespace {

// Extension and writer format travel as one pair, so the suggested name and the bytes written
// agree. Both point at string literals and need no freeing.
struct Encoding {
    const char* extension;
    const char* writer;
};

Encoding encodingFor(const QString& format)
{
    if (format.compare(QLatin1String("com.microsoft.bmp"), Qt::CaseInsensitive) == 0)
        return {"bmp", "BMP"};
    if (format.compare(QLatin1String("public.jpeg"), Qt::CaseInsensitive) == 0)
        return {"jpg", "JPEG"};
    if (format.compare(QLatin1String("public.tiff"), Qt::CaseInsensitive) == 0)
        return {"tif", "TIFF"};
    // An empty or unknown format ends here too, so there is no failure value to check.
    return {"png", "PNG"};
}

QImage pictureOf(const QVariant& value)
{
    // The exact type test keeps QVariant from converting: a stored QPixmap gives a null image
    // here, which planFor takes as no picture.
    return value.metaType() == QMetaType::fromType<QImage>() ? value.value<QImage>() : QImage();
}

// An import item keeps its cover as the encoded bytes of a picture file.
QImage pictureOf(const std::optional<QByteArray>& bytes)
{
    return bytes ? ZNTCoreLib::zntPictureFromBytes(*bytes) : QImage();
}

} // namespace

std::optional<Plan> planFor(const QVariant& item, const QString& format)
{
    Plan plan;
    QString base;
    if (const auto book = variantObject<AppBook>(item)) {
        plan.picture = AppBookFiles().bookCoverOpen(book);
        if (plan.picture.isNull())
            plan.picture = book->imageForCover();
        // The suffix keeps base from being empty: a book without a title gives "_cover", so the
        // later "cover" fallback does not apply.
        base = (book->book() ? book->book()->title() : QString()) + QStringLiteral("_cover");
    } else if (const auto staged = variantObject<DBResourceForImport>(item)) {
        plan.picture = pictureOf(staged->image());
        base = staged->title() + QStringLiteral("_cover");
    } else if (const auto collection = variantObject<AppBookCollection>(item)) {
        plan.picture = collection->image();
        base = collection->collection() ? collection->collection()->title() : QString();
    } else if (const auto contributor = variantObject<AppBookContributor>(item)) {
        plan.picture = contributor->image();
        base = contributor->contributor() ? contributor->contributor()->name() : QString();
    } else if (const auto library = variantObject<AppDatabase>(item)) {
        // Without settings the picture stays null and the check below ends the plan.
        if (const auto settings = library->dbSettings()) {
            plan.picture = pictureOf(settings->icon());
            base = library->libraryName();
        }
    } else if (Pair::isPair(item)) {
        const Pair pair = item.value<Pair>();
        if (const auto pdf = variantObject<ZNTPDFLib::ZNTPDFDocument>(pair.left)) {
            plan.pdf = pdf;
            plan.suggestedName = AppFileNames::safeFileName(pair.right.toString() + QStringLiteral(".pdf"));
            // Returns before the picture check, since picture is null here; format and encoding
            // play no part for a PDF.
            return plan;
        }
        plan.picture = pictureOf(pair.left);
        base = pair.right.toString();
    }
    // One gate for every picture branch and for items of an unknown type, which reach it with
    // nothing set.
    if (plan.picture.isNull())
        return std::nullopt;
    if (base.isEmpty())
        base = QStringLiteral("cover");
    const Encoding encoding = encodingFor(format);
    plan.encoding = encoding.writer;
    // For a book titled "Dune" and "public.tiff", the text passed on is "Dune_cover.tif" and the
    // encoding is "TIFF".
    plan.suggestedName = AppFileNames::safeFileName(base + QLatin1Char('.') + QLatin1String(encoding.extension));
    return plan;
}

bool writePlan(const Plan& plan, const FolderItem& file, QString* why)
{
    // Returns false so that it can follow "||": on success it is not evaluated and why stays
    // untouched.
    const auto fail = [why](const QString& words) {
        if (why)
            *why = words;
        return false;
    };
    if (plan.pdf)
        return plan.pdf->writeToFile(file) || fail(plan.pdf->writeFailure());
    FileSaver saver(file);
    if (!saver.open())
        return fail(saver.failure().text());
    // The format is given explicitly, so the extension of the chosen file does not decide the
    // encoding.
    QImageWriter writer(&saver.device(), plan.encoding);
    writer.setQuality(80);
    // JPEG keeps no transparency: what lies under clear pixels would show.
    const bool opaque = plan.encoding.compare("JPEG", Qt::CaseInsensitive) == 0;
    if (!writer.write(opaque ? ZNTCoreLib::zntPictureOnWhite(plan.picture) : plan.picture)) {
        // Drops the partly written output; without a commit it must not replace the old file.
        saver.cancel();
        return fail(QStringLiteral("The picture could not be encoded: %1").arg(writer.errorString()));
    }
    // Encoding can succeed and the commit still fail, so only its answer counts as success.
    return saver.commit() || fail(saver.failure().text());
}

Outcome bookImageExport(const QVariant& item, const QString& format, QObject* window)
{
    const std::optional<Plan> plan = planFor(item, format);
    if (!plan)
        return Outcome::NothingToExport;
    const ZNTApplicationLib::ZNTBundledApp& app = ZNTApplicationLib::ZNTBundledApp::shared();
    const FolderItem file = app.localizedDialogSave(QString(), plan->suggestedName, window);
    if (file.isNull())
        return Outcome::Cancelled;
    // One picture, written as the modal save dialog closes: the export
    // answers its outcome to the command that asked, at once.
    const FileAccessWatch::Allowance chosenInTheDialog;
    // Declared in the condition, why is still in scope for the report below.
    if (QString why; !writePlan(*plan, file, &why)) {
        reportError(ErrorReport{1002, app.localizedString(QStringLiteral("The picture could not be saved.")) + QLatin1Char(' ')
                                          + file.path(),
                                QStringLiteral("bookImageExport"), why});
        return Outcome::Failed;
    }
    return Outcome::Written;
}

} // namespace AppImageExport
