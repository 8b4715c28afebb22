// What every reader of the format table answers, extension by extension:
// the registry (group, stored code, MIME type), the book kinds, the record
// class and its reader pane, the viewable list, the records' own source
// checks and the desktop's MIME names. The rows pin the answers each caller
// gave before the format facts were gathered into one table.
#include "base/AppFileTypes.h"
#include "model/book/AppBookKinds.h"
#include "core/FormatRegistry.h"
#include "ebook/formats/AppEBookDOC.h"
#include "ebook/formats/AppEBookKindle.h"
#include "ebook/formats/AppEBookMOBI.h"
#include "ebook/formats/ZNTEBookCHM.h"
#include "ebook/formats/ZNTEBookComic.h"
#include "ebook/formats/ZNTEBookDejaVu.h"
#include "ebook/formats/ZNTEBookEPUB.h"
#include "ebook/formats/ZNTEBookHTML.h"
#include "ebook/formats/ZNTEBookHTMLZ.h"
#include "ebook/formats/ZNTEBookLIT.h"
#include "ebook/formats/ZNTEBookODT.h"
#include "ebook/formats/ZNTEBookPDF.h"
#include "ebook/formats/ZNTEBookRTF.h"
#include "model/book/AppBook.h"
#include "model/book/AppBookReaders.h"

#include <gtest/gtest.h>

using namespace ZNTEBookLib;

namespace {

// The using-declaration sits in the public section, so p_isValidSource becomes callable from
// addIfAccepted whatever access T gives its derived classes. Nothing is overridden, so the answer
// is still the one T's own check gives. T needs a default constructor, because the helper below
// builds the wrapper without arguments.
template <class T>
class SourceCheck : public T {
public:
    using T::p_isValidSource;
};

// "Class:stored" for a record class that takes a file of that name as its
// source; the stored code is the extension its format entry then records.
template <class T>
void addIfAccepted(const char* className, const FolderItem& item, QStringList& out)
{
    // Each call builds a new record, so a format entry left by one extension cannot show up under
    // the next. The check has to run before format() is read, since the entry it records supplies
    // the stored code. That entry is dereferenced without a null test, so accepting a source must
    // leave a format set.
    auto record = std::make_shared<SourceCheck<T>>();
    if (record->p_isValidSource(item))
        out.append(QLatin1String(className) + u':' + record->format()->extension());
}

// Offers one file name to thirteen record classes and joins the answers with commas in the fixed
// order below; "htm" gives "ZNTEBookHTML:html". No row expects more than one class, so a second
// class that starts to accept an extension lengthens the string and fails the row. When no class
// accepts, the result is an empty string.
QString acceptedBy(const QString& extension)
{
    // The rows expect acceptance for this path although the test writes no file there, so the
    // source checks have to decide from the name. An empty extension still leaves the dot, giving
    // "book.".
    const FolderItem item(QStringLiteral("/nowhere/book.") + extension);
    QStringList out;
    addIfAccepted<ZNTEBookPDF>("ZNTEBookPDF", item, out);
    addIfAccepted<ZNTEBookEPUB>("ZNTEBookEPUB", item, out);
    addIfAccepted<ZNTEBookODT>("ZNTEBookODT", item, out);
    addIfAccepted<ZNTEBookDejaVu>("ZNTEBookDejaVu", item, out);
    addIfAccepted<ZNTEBookLIT>("ZNTEBookLIT", item, out);
    addIfAccepted<ZNTEBookCHM>("ZNTEBookCHM", item, out);
    addIfAccepted<AppEBookMOBI>("AppEBookMOBI", item, out);
    addIfAccepted<AppEBookKindle>("AppEBookKindle", item, out);
    addIfAccepted<ZNTEBookHTMLZ>("ZNTEBookHTMLZ", item, out);
    addIfAccepted<ZNTEBookHTML>("ZNTEBookHTML", item, out);
    addIfAccepted<ZNTEBookRTF>("ZNTEBookRTF", item, out);
    addIfAccepted<AppEBookDOC>("AppEBookDOC", item, out);
    addIfAccepted<ZNTEBookComic>("ZNTEBookComic", item, out);
    return out.join(u',');
}

// Turns the pane kind into the short word used in the viewer column, so a mismatch prints as
// readable text instead of an enumerator's number.
const char* viewerName(AppBookReaders::ViewerKind kind)
{
    using V = AppBookReaders::ViewerKind;
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // here when a kind is added.
    switch (kind) {
    case V::None: return "-";
    case V::ImageBased: return "image";
    case V::PDF: return "pdf";
    case V::TextBased: return "text";
    case V::HTMLBased: return "html";
    }
    // Reached only for a value outside the cases above. No row expects "?", so such a value fails
    // the comparison.
    return "?";
}

// Uses the same words as bookKindName, which lets one column of the table check both the registry
// and the book model.
const char* kindName(FormatRegistry::BookKind kind)
{
    switch (kind) {
    case FormatRegistry::BookKind::None: return "-";
    case FormatRegistry::BookKind::EBook: return "ebook";
    case FormatRegistry::BookKind::Comic: return "comic";
    }
    // As in viewerName, no row holds this answer, so a kind without a case of its own cannot pass.
    return "?";
}

// The kind as the book model tells it from the dotted extension.
const char* bookKindName(const QString& extension)
{
    // The kind tests want the leading dot: "epub" without it is not an e-book extension, as the
    // second test checks. An empty extension becomes "." and has to come out as "-".
    const QString dotted = u'.' + extension;
    // Both tests are asked even after the comic one says yes. An extension claimed by both kinds
    // gives "both", which no row expects, so the overlap is reported instead of being hidden by
    // whichever test came first.
    if (AppBookKinds::isComicBookExtension(dotted))
        return AppBookKinds::isEBookExtension(dotted) ? "both" : "comic";
    return AppBookKinds::isEBookExtension(dotted) ? "ebook" : "-";
}

// Keeps two empty-looking answers apart: "none" means the lookup gave no value, while an empty
// string means it gave a list with nothing in it. So "rtfd" gives "none" and "ibooks" gives "".
// The types are joined in the order returned, so a change of order fails a row too.
QString knownTypes(const QString& extension)
{
    const std::optional<QStringList> types = AppFileTypes::knownMimeTypes(u'.' + extension);
    return types ? types->join(u';') : QStringLiteral("none");
}

} // namespace

// Runs every row through all the callers. The checks are EXPECT ones, so a wrong answer from one
// caller does not hide what the others say for the same or later extensions.
TEST(FormatTableCallers, EveryExtensionAnswersAsBefore)
{
    // Called once before the loop, so all rows are answered with the same readers installed.
    AppBookReaders::installStandardReaders();
    // The rows fill these fields by position, so a new field needs a value at the same place in
    // each row; a trailing one left out compiles and is a null pointer or false. A missing
    // descriptor is written "-" in code and mime, but a missing class or accepting record is
    // written "".
    struct Row {
        const char* ext;
        const char* kind;     // FormatRegistry::kindOf, and AppBook's dotted kind tests
        const char* code;     // stored code: the extension a new descriptor records; "-": none
        const char* mime;     // the descriptor's MIME type
        const char* klass;    // AppBookReaders::classNameForFormat
        const char* viewer;   // viewerKindForClass of that class
        bool viewable;        // AppBookKinds::isBookFormatViewable
        const char* accepted; // the record classes whose source check takes "book.<ext>", with what they store
        const char* known;    // AppFileTypes::knownMimeTypes of ".<ext>"
    };
    // Columns that look alike may differ on purpose. For "htm" the descriptor stores "htm" while
    // the record stores "html"; "prc" becomes "mobi" and "djv" becomes "djvu" in both. An
    // extension replaced this way loses its letter case as well, so "PRC" gives "mobi" although
    // "PDF" stays "PDF". Having a pane does not imply being viewable: "ibooks" has the html pane
    // and false.
    const Row rows[] = {
        {"cbz", "comic", "cbz", "application/x-cbr", "ZNTEBookComic", "image", true, "ZNTEBookComic:????",
         "application/vnd.comicbook+zip;application/x-cbz"},
        {"cbr", "comic", "cbr", "application/x-cbr", "ZNTEBookComic", "image", true, "ZNTEBookComic:????",
         "application/vnd.comicbook-rar;application/x-cbr"},
        {"cb7", "comic", "cb7", "application/x-cbr", "ZNTEBookComic", "image", true, "ZNTEBookComic:????",
         "application/x-cb7"},
        {"cba", "comic", "cba", "application/x-cbr", "ZNTEBookComic", "image", true, "ZNTEBookComic:????", ""},
        {"cbt", "comic", "cbt", "application/x-cbr", "ZNTEBookComic", "image", true, "ZNTEBookComic:????",
         "application/x-cbt"},
        {"lzh", "comic", "lzh", "application/x-cbr", "ZNTEBookComic", "image", true, "ZNTEBookComic:????",
         "application/x-lha;application/x-lzh-compressed"},
        {"epub", "ebook", "epub", "application/epub+zip", "ZNTEBookEPUB", "html", true, "ZNTEBookEPUB:epub",
         "application/epub+zip"},
        {"ibooks", "ebook", "ibooks", "application/epub+zip", "ZNTEBookEPUB", "html", false, "ZNTEBookEPUB:ibooks",
         ""},
        {"pdf", "ebook", "pdf", "application/pdf", "ZNTEBookPDF", "pdf", true, "ZNTEBookPDF:pdf",
         "application/pdf;application/x-pdf"},
        {"rtf", "ebook", "rtf", "application/rtf", "ZNTEBookRTF", "text", true, "ZNTEBookRTF:rtf",
         "application/rtf;text/rtf"},
        {"rtfd", "ebook", "rtfd", "application/octet-stream", "ZNTEBookRTF", "text", true, "ZNTEBookRTF:rtfd",
         "none"},
        {"chm", "ebook", "chm", "application/vnd.ms-htmlhelp", "ZNTEBookCHM", "html", true, "ZNTEBookCHM:chm",
         "application/vnd.ms-htmlhelp;application/x-chm"},
        {"prc", "ebook", "mobi", "application/x-mobipocket-ebook", "AppEBookMOBI", "html", false, "AppEBookMOBI:mobi",
         "application/x-mobipocket-ebook;application/vnd.palm;application/x-palm-database"},
        {"mobi", "ebook", "mobi", "application/x-mobipocket-ebook", "AppEBookMOBI", "html", true, "AppEBookMOBI:mobi",
         "application/x-mobipocket-ebook"},
        {"lit", "ebook", "lit", "application/x-obak", "ZNTEBookLIT", "-", false, "ZNTEBookLIT:lit", ""},
        {"azw3", "ebook", "azw3", "application/vnd.amazon.ebook", "AppEBookKindle", "html", true,
         "AppEBookKindle:azw3", "application/vnd.amazon.mobi8-ebook;application/x-mobi8-ebook"},
        {"azw", "ebook", "azw", "application/vnd.amazon.ebook", "AppEBookKindle", "html", true, "AppEBookKindle:azw",
         "application/vnd.amazon.ebook;application/x-mobipocket-ebook"},
        {"djvu", "ebook", "djvu", "image/x-djvu", "ZNTEBookDejaVu", "image", true, "ZNTEBookDejaVu:djvu",
         "image/vnd.djvu;image/vnd.djvu+multipage;image/x-djvu"},
        {"djv", "ebook", "djvu", "image/x-djvu", "ZNTEBookDejaVu", "image", true, "ZNTEBookDejaVu:djvu",
         "image/vnd.djvu;image/vnd.djvu+multipage;image/x-djvu"},
        {"odt", "ebook", "odt", "application/vnd.oasis.opendocument.text", "ZNTEBookODT", "html", true,
         "ZNTEBookODT:odt", "application/vnd.oasis.opendocument.text"},
        {"doc", "ebook", "doc", "application/msword", "AppEBookDOC", "-", false, "AppEBookDOC:doc",
         "application/msword;application/vnd.ms-word;application/x-msword"},
        {"docx", "ebook", "docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
         "AppEBookDOC", "-", false, "AppEBookDOC:docx",
         "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"txt", "ebook", "txt", "text/plain", "ZNTEBookRTF", "text", true, "ZNTEBookRTF:txt", "text/plain"},
        {"html", "ebook", "html", "text/html", "ZNTEBookHTML", "html", true, "ZNTEBookHTML:html",
         "text/html;application/xhtml+xml"},
        {"htm", "ebook", "htm", "text/html", "ZNTEBookHTML", "html", true, "ZNTEBookHTML:html",
         "text/html;application/xhtml+xml"},
        {"htmlz", "ebook", "htmlz", "application/xhtml+zip", "ZNTEBookHTMLZ", "html", true, "ZNTEBookHTMLZ:htmlz",
         ""},
        // Descriptors only: no group, no record class, no desktop names.
        {"fodt", "-", "odt", "application/vnd.oasis.opendocument.text", "", "-", false, "", "none"},
        {"fb2", "-", "fb2", "application/xhtml", "", "-", false, "", "none"},
        // Letter case is ignored everywhere; the stored code keeps it as written.
        {"PDF", "ebook", "PDF", "application/pdf", "ZNTEBookPDF", "pdf", true, "ZNTEBookPDF:PDF",
         "application/pdf;application/x-pdf"},
        {"Cbz", "comic", "Cbz", "application/x-cbr", "ZNTEBookComic", "image", true, "ZNTEBookComic:????",
         "application/vnd.comicbook+zip;application/x-cbz"},
        {"PRC", "ebook", "mobi", "application/x-mobipocket-ebook", "AppEBookMOBI", "html", false, "AppEBookMOBI:mobi",
         "application/x-mobipocket-ebook;application/vnd.palm;application/x-palm-database"},
        {"HTM", "ebook", "HTM", "text/html", "ZNTEBookHTML", "html", true, "ZNTEBookHTML:html",
         "text/html;application/xhtml+xml"},
        {"DocX", "ebook", "DocX", "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
         "AppEBookDOC", "-", false, "AppEBookDOC:DocX",
         "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"Txt", "ebook", "Txt", "text/plain", "ZNTEBookRTF", "text", true, "ZNTEBookRTF:Txt", "text/plain"},
        {"FODT", "-", "odt", "application/vnd.oasis.opendocument.text", "", "-", false, "", "none"},
        // Unknown to every table.
        {"zip", "-", "-", "-", "", "-", false, "", "none"},
        {"xhtml", "-", "-", "-", "", "-", false, "", "none"},
        {"???", "-", "-", "-", "", "-", false, "", "none"},
        {"", "-", "-", "-", "", "-", false, "", "none"},
    };
    for (const Row& r : rows) {
        const QString ext = QString::fromLatin1(r.ext);
        // All rows fail at the same source lines, so the trace is what tells which extension was
        // being checked.
        SCOPED_TRACE(r.ext);
        // The registry takes the bare extension, while bookKindName adds the dot itself. Comparing
        // both with r.kind makes the two sources agree.
        EXPECT_STREQ(kindName(FormatRegistry::kindOf(ext)), r.kind);
        EXPECT_STREQ(bookKindName(ext), r.kind);
        // The descriptor may be missing, so both reads below test it first and fall back to "-".
        // It does not depend on the kind: "fodt" has kind "-" and still a descriptor storing
        // "odt".
        const auto info = FormatRegistry::formatInfo(ext);
        EXPECT_EQ(info ? info->extension() : QStringLiteral("-"), QString::fromLatin1(r.code));
        EXPECT_EQ(info ? info->mimeType() : QStringLiteral("-"), QString::fromLatin1(r.mime));
        // The name is passed on to viewerKindForClass even when it is empty, so that lookup has to
        // answer an empty name with None, shown as "-". Having a class does not guarantee a pane
        // either: "lit" has ZNTEBookLIT and "-".
        const QString klass = AppBookReaders::classNameForFormat(ext);
        EXPECT_EQ(klass, QString::fromLatin1(r.klass));
        EXPECT_STREQ(viewerName(AppBookReaders::viewerKindForClass(klass)), r.viewer);
        EXPECT_EQ(AppBookKinds::isBookFormatViewable(ext), r.viewable);
        EXPECT_EQ(acceptedBy(ext), QString::fromLatin1(r.accepted));
        EXPECT_EQ(knownTypes(ext), QString::fromLatin1(r.known));

        // The class's maker gives a record of that class, which gets the same pane.
        const ZNTEBookRef record = AppBookKinds::ebookForFormat(ext);
        // A null record counts as an empty class name, and a null QString compares equal to the
        // empty one the class lookup gives.
        EXPECT_EQ(record ? record->classname() : QString(), klass);
        // The record is handed over without a null test, so viewerKindForRecord must cope with
        // whatever ebookForFormat returned, including for an unknown extension.
        EXPECT_STREQ(viewerName(AppBookReaders::viewerKindForRecord(record)), r.viewer);
    }
}

// How each caller has taken an argument that is not a bare extension: a
// comic extension answers with its dot too, an e-book one only without it;
// the desktop names want the dot.
TEST(FormatTableCallers, DottedAndOddArguments)
{
    struct Row { const char* arg; const char* klass; bool viewable; bool known; };
    // "..cbz" shows that a comic extension may carry one dot but not two, and the two "pdf" rows
    // with a space show that nothing is trimmed. ".CBR" shows that letter case is ignored with the
    // dot present as well.
    const Row rows[] = {
        {".cbz", "ZNTEBookComic", true, true},
        {".CBR", "ZNTEBookComic", true, true},
        {".pdf", "", false, true},
        {".epub", "", false, true},
        {"..cbz", "", false, false},
        {".", "", false, false},
        {"pdf ", "", false, false},
        {" pdf", "", false, false},
        {"cbz", "ZNTEBookComic", true, false},
        {"epub", "ZNTEBookEPUB", true, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.arg);
        const QString arg = QString::fromLatin1(r.arg);
        EXPECT_EQ(AppBookReaders::classNameForFormat(arg), QString::fromLatin1(r.klass));
        EXPECT_EQ(AppBookKinds::isBookFormatViewable(arg), r.viewable);
        // Only the presence of a value is compared here, so an empty list of types would count as
        // known.
        EXPECT_EQ(AppFileTypes::knownMimeTypes(arg).has_value(), r.known);
    }
    // The registry is stricter than the callers above: even ".cbz", which classNameForFormat
    // answers, finds no descriptor with its dot on.
    EXPECT_FALSE(FormatRegistry::find(QStringLiteral(".pdf")));
    EXPECT_FALSE(FormatRegistry::formatInfo(QStringLiteral(".cbz")));
    // The dotted test has the opposite rule: the dot is required, letter case is ignored and a
    // trailing space makes the extension unknown.
    EXPECT_FALSE(AppBookKinds::isEBookExtension(QStringLiteral("epub")));
    EXPECT_TRUE(AppBookKinds::isEBookExtension(QStringLiteral(".EPUB")));
    EXPECT_FALSE(AppBookKinds::isEBookExtension(QStringLiteral(".epub ")));
}
