#pragma once
// PdfLibraries: poppler (reading and drawing) and qpdf (editing) live in a
// module of their own (fv_pdf_module, src/ebook/pdf/libraries), loaded the
// first time a PDF is opened. Their libraries (and what they pull in: glib,
// cairo, the image and font libraries) are many and slow to load; the
// programs do not link them, so a start that opens no PDF never waits for
// them. PdfEngine is the one user of what is here.
//
// The interfaces below are all the module knows of the program: it links
// Qt and the two PDF libraries only, never a function of ours (it would get
// a copy of its own). They hold no code for the same reason, and pass plain
// values (Qt's and the standard library's).
//
// Where it is found: beside the program (the build tree, where the tests
// and benches run too), else in the installed layout's library folder
// (relative to the program's). Front::loaded() loads it once, on whichever
// thread asks first; when it cannot be loaded (missing, or not the module of
// this build) every later call answers nullptr at once, loadError() says
// why, and the failure is reported once through the error-report service.
// Any thread. The objects the module makes belong to their caller, one
// thread at a time.

#include "core/LoadedModule.h"
#include "ebook/pdf/QpdfDocument.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace ZNTPDFLib::PdfLibraries {

// The module's file name without the system's prefix and suffix, and the
// name of the one function it exports (extern "C", answering the Module).
inline constexpr QLatin1String kModuleName{"fv_pdf_module"};
inline constexpr const char* kEntryName = "folvanePdfLibraries";
// Changes with any change to the interfaces below (and QpdfDocument's): a
// module of another build is refused rather than called.
inline constexpr int kInterfaceVersion = 1;

// One entry of a document's outline as poppler reads it. A destination's
// corner is a fraction of the page's crop box as displayed.
// An outline is read at most kMaxOutlineDepth levels deep; the entries
// below are left out: a file cannot make a tree that the calls which walk
// it (reading, writing, the view) cannot walk, nor make poppler read the
// ancestors of each of thousands of levels again.
inline constexpr int kMaxOutlineDepth = 64;
struct OutlineItem {
    QString name;
    bool open = false;
    int pageNumber = 0;                 // from 1; 0 when the entry goes nowhere
    bool changeLeft = false;
    double left = 0;
    bool changeTop = false;
    double top = 0;
    QList<OutlineItem> children;
};

// The format of a range of a page's characters (start to end, both in).
struct TextAttributes {
    QString fontName;                   // as the file names it ("ABCDEF+Name" for a subset)
    double fontSize = 0;
    bool underlined = false;
    quint16 red = 0, green = 0, blue = 0;
    int start = 0;
    int end = -1;
};

// A document as poppler draws it. Positions of pages count from 0 and are
// checked by the caller.
class Reader {
public:
    virtual ~Reader() = default;

    virtual bool isLocked() const = 0;
    // False when the password does not open it.
    virtual bool unlock(const QByteArray& password) = 0;
    virtual bool isEncrypted() const = 0;
    virtual bool okToCopy() const = 0;
    virtual bool okToPrint() const = 0;
    virtual int pageCount() const = 0;
    virtual QString version() const = 0;                            // "1.7"
    virtual QStringList infoKeys() const = 0;
    virtual QString infoText(const QString& key) const = 0;
    virtual QDateTime infoDate(const QString& key) const = 0;
    virtual QString metadata() const = 0;                           // as poppler decodes it
    virtual QList<OutlineItem> outline() const = 0;

    virtual QSizeF pageSize(int position) const = 0;               // points, rotation applied; empty when none
    virtual QString pageLabel(int position) const = 0;
    virtual int pageRotation(int position) const = 0;              // 0, 90, 180 or 270, as displayed
    // The whole page at dpi, rotation applied, on white; null when it fails.
    virtual QImage render(int position, double dpi, bool antialias, bool hideAnnotations) = 0;
};

// The text of a document's pages, with places and formats (poppler's glib
// interface, the one that gives a run's font, size, underline and colour).
class TextReader {
public:
    virtual ~TextReader() = default;

    virtual std::optional<QRectF> cropBox(int position) = 0;      // none when the page cannot be read
    virtual QString text(int position) = 0;
    // The rectangle of each character of text(position), in its order.
    virtual QList<QRectF> characterRects(int position) = 0;
    virtual QList<TextAttributes> attributes(int position) = 0;
};

// The module. Each open answers none when the library cannot read the
// document. A document comes from a file (path) or from bytes (used when
// not empty).
class Module {
public:
    virtual int interfaceVersion() const = 0;
    virtual std::unique_ptr<Reader> openReader(const QString& path, const QByteArray& bytes) = 0;
    virtual std::unique_ptr<TextReader> openText(const QString& path, const QByteArray& bytes) = 0;
    virtual std::unique_ptr<QpdfDocument> openEditor(const QString& path, const QByteArray& bytes,
                                                     const std::optional<QByteArray>& password) = 0;

protected:
    ~Module() = default;                         // the module's, for the process's life
};

// The module's loaders: Front::loaded() is the program's copy (LoadedModule::Front).
inline constexpr LoadedModule::Description kModuleDescription{
    kModuleName, kEntryName, kInterfaceVersion, "PDF", "PDF documents cannot be opened.", "PdfLibraries"};
using Front = LoadedModule::Front<Module, kModuleDescription>;

} // namespace ZNTPDFLib::PdfLibraries
