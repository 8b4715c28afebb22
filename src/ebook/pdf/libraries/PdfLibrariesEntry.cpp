// The PDF module's one entry: poppler's reader (its Qt interface), its text
// (its glib interface) and qpdf's editor, behind PdfLibraries::Module.
// Everything else of the module stays inside it (built with hidden symbols).
#include "ebook/pdf/PdfLibraries.h"
#include "ebook/pdf/libraries/PdfMessages.h"
#include "ebook/pdf/libraries/QpdfEditor.h"

#include <QUrl>
#include <poppler-link.h>
#include <poppler-qt6.h>
#include <poppler.h>

namespace {

using namespace ZNTPDFLib;

// Copies poppler's outline into plain values, one call per level. The top level is depth 1, and
// entries at kMaxOutlineDepth are kept without their children; with a limit of 3, the third level
// would be the last one copied. This bounds the recursion however deeply a file nests its outline.
QList<PdfLibraries::OutlineItem> outlineItemsOf(const QVector<Poppler::OutlineItem>& items, int depth = 1)
{
    QList<PdfLibraries::OutlineItem> made;
    for (const Poppler::OutlineItem& item : items) {
        PdfLibraries::OutlineItem entry;
        entry.name = item.name();
        entry.open = item.isOpen();
        // An entry without a destination keeps the default values of these fields.
        if (const QSharedPointer<const Poppler::LinkDestination> d = item.destination()) {
            entry.pageNumber = d->pageNumber();
            entry.changeLeft = d->isChangeLeft();
            entry.left = d->left();
            entry.changeTop = d->isChangeTop();
            entry.top = d->top();
        }
        if (item.hasChildren() && depth < PdfLibraries::kMaxOutlineDepth)
            entry.children = outlineItemsOf(item.children(), depth + 1);
        made.append(entry);
    }
    return made;
}

// The name a document's messages go under.
QString documentName(const QString& path, const QByteArray& bytes)
{
    // Bytes win over the path here just as in the openers below, so the name tells which source
    // was really opened.
    return !bytes.isEmpty() ? QStringLiteral("a PDF of %1 bytes").arg(bytes.size()) : path;
}

// Reads a document through poppler's Qt interface. After construction, each call into the document
// runs inside a PdfMessages::Scope on mMessages, so what poppler reports meanwhile is counted for
// this document. A new method needs the same, through in() or a Scope of its own, or its messages
// land in the budget shared by the process.
class PopplerReader final : public PdfLibraries::Reader {
public:
    PopplerReader(std::unique_ptr<Poppler::Document> document, std::unique_ptr<PdfMessages::Document> messages)
        : mMessages(std::move(messages)), mDocument(std::move(document))
    {
        // The document must not be null here; openReader returns before this point when loading
        // failed.
        mDocument->setRenderBackend(Poppler::Document::SplashBackend);
        mDocument->setPaperColor(Qt::white);
    }
    ~PopplerReader() override
    {
        const PdfMessages::Scope scope(*mMessages);
        // Ended by hand while the scope is open. Left to the members' own destruction, the
        // document would go after the scope had closed, and its last messages would no longer be
        // counted as its own.
        mDocument.reset();
    }
    PopplerReader(const PopplerReader&) = delete;
    PopplerReader& operator=(const PopplerReader&) = delete;

    bool isLocked() const override { return in([&] { return mDocument->isLocked(); }); }
    bool unlock(const QByteArray& password) override
    {
        return in([&] {
            // The one password is tried as both owner and user password. The answer is then read
            // from the lock itself, so a document that was never locked answers true whatever the
            // password.
            mDocument->unlock(password, password);
            return !mDocument->isLocked();
        });
    }
    bool isEncrypted() const override { return in([&] { return mDocument->isEncrypted(); }); }
    bool okToCopy() const override { return in([&] { return mDocument->okToCopy(); }); }
    bool okToPrint() const override { return in([&] { return mDocument->okToPrint(); }); }
    int pageCount() const override { return in([&] { return mDocument->numPages(); }); }
    QString version() const override
    {
        const Poppler::Document::PdfVersion v = in([&] { return mDocument->getPdfVersion(); });
        return QStringLiteral("%1.%2").arg(v.major).arg(v.minor);
    }
    QStringList infoKeys() const override { return in([&] { return mDocument->infoKeys(); }); }
    QString infoText(const QString& key) const override { return in([&] { return mDocument->info(key); }); }
    QDateTime infoDate(const QString& key) const override { return in([&] { return mDocument->date(key); }); }
    QString metadata() const override { return in([&] { return mDocument->metadata(); }); }
    QList<PdfLibraries::OutlineItem> outline() const override
    {
        return in([&] { return outlineItemsOf(mDocument->outline()); });
    }

    QSizeF pageSize(int position) const override
    {
        const PdfMessages::Scope scope(*mMessages);
        // poppler gives null for a position outside the document, which becomes an invalid size.
        // The page is declared after the scope, so it is destroyed first, with the scope still
        // open; the methods below keep this order.
        const std::unique_ptr<Poppler::Page> page = mDocument->page(position);
        return page ? page->pageSizeF() : QSizeF();
    }
    QString pageLabel(int position) const override
    {
        const PdfMessages::Scope scope(*mMessages);
        const std::unique_ptr<Poppler::Page> page = mDocument->page(position);
        return page ? page->label() : QString();
    }
    int pageRotation(int position) const override
    {
        const PdfMessages::Scope scope(*mMessages);
        const std::unique_ptr<Poppler::Page> page = mDocument->page(position);
        if (!page)
            return 0;
        // Turns poppler's orientation into degrees, so the answer is one of 0, 90, 180 and 270;
        // portrait falls under the default.
        switch (page->orientation()) {
        case Poppler::Page::Landscape: return 90;
        case Poppler::Page::UpsideDown: return 180;
        case Poppler::Page::Seascape: return 270;
        default: return 0;
        }
    }
    QImage render(int position, double dpi, bool antialias, bool hideAnnotations) override
    {
        const PdfMessages::Scope scope(*mMessages);
        // The hints belong to the document and not to the page, so all three are set before each
        // render; otherwise the choices of the previous render would carry over.
        mDocument->setRenderHint(Poppler::Document::Antialiasing, antialias);
        mDocument->setRenderHint(Poppler::Document::TextAntialiasing, antialias);
        mDocument->setRenderHint(Poppler::Document::HideAnnotations, hideAnnotations);
        const std::unique_ptr<Poppler::Page> page = mDocument->page(position);
        // At 72 dpi a point becomes one pixel: a page of 612 by 792 points gives an image of that
        // many pixels, and 144 dpi doubles both sides.
        return page ? page->renderToImage(dpi, dpi) : QImage();
    }

private:
    // call's answer, its messages counted as this document's.
    template<typename Call>
    auto in(Call call) const -> decltype(call())
    {
        // The scope closes only after call() has built its answer, so messages raised on the way
        // are included.
        const PdfMessages::Scope scope(*mMessages);
        return call();
    }

    std::unique_ptr<PdfMessages::Document> mMessages;   // outlives the document, whose end may report too
    std::unique_ptr<Poppler::Document> mDocument;
};

// A page of the glib interface, given back as it goes.
struct GlibPage {
    PopplerPage* page = nullptr;
    // Takes over the reference that poppler_document_get_page returned; null is allowed and means
    // there is no such page.
    explicit GlibPage(PopplerPage* p) : page(p) {}
    ~GlibPage() { if (page) g_object_unref(page); }
    // A copy would give the same reference back twice.
    GlibPage(const GlibPage&) = delete;
    GlibPage& operator=(const GlibPage&) = delete;
};

// Reads text, character rectangles and text attributes through poppler's glib interface, on a
// PopplerDocument of its own. It owns one reference to that document, taken over in the
// constructor and given back in the destructor. In the methods the Scope comes before the
// GlibPage, so the page is released while messages still count for this document.
class GlibTextReader final : public PdfLibraries::TextReader {
public:
    GlibTextReader(PopplerDocument* document, std::unique_ptr<PdfMessages::Document> messages)
        : mMessages(std::move(messages)), mDocument(document)
    {
    }
    ~GlibTextReader() override
    {
        // Dropping the last reference ends the document, which may report too; mMessages is still
        // alive here, as members go after the destructor's body.
        const PdfMessages::Scope scope(*mMessages);
        g_object_unref(mDocument);
    }
    GlibTextReader(const GlibTextReader&) = delete;
    GlibTextReader& operator=(const GlibTextReader&) = delete;

    std::optional<QRectF> cropBox(int position) override
    {
        const PdfMessages::Scope scope(*mMessages);
        GlibPage glib(poppler_document_get_page(mDocument, position));
        if (!glib.page)
            return std::nullopt;
        PopplerRectangle crop;
        poppler_page_get_crop_box(glib.page, &crop);
        // poppler gives two corners; normalized() puts them in order, so width and height are not
        // negative.
        return QRectF(QPointF(crop.x1, crop.y1), QPointF(crop.x2, crop.y2)).normalized();
    }
    QString text(int position) override
    {
        const PdfMessages::Scope scope(*mMessages);
        GlibPage glib(poppler_document_get_page(mDocument, position));
        if (!glib.page)
            return {};
        // The text belongs to the caller. fromUtf8 copies it before g_free, which accepts null as
        // well.
        gchar* text = poppler_page_get_text(glib.page);
        const QString made = QString::fromUtf8(text ? text : "");
        g_free(text);
        return made;
    }
    QList<QRectF> characterRects(int position) override
    {
        const PdfMessages::Scope scope(*mMessages);
        QList<QRectF> made;
        GlibPage glib(poppler_document_get_page(mDocument, position));
        PopplerRectangle* rects = nullptr;
        guint count = 0;
        // The array is set, and has to be freed, only when the call returns true. It has one
        // rectangle per Unicode character, so a character outside the basic plane has one
        // rectangle here but takes two units in the QString from text().
        if (glib.page && poppler_page_get_text_layout(glib.page, &rects, &count)) {
            for (guint i = 0; i < count; ++i)
                made.append(QRectF(QPointF(rects[i].x1, rects[i].y1), QPointF(rects[i].x2, rects[i].y2)).normalized());
            g_free(rects);
        }
        return made;
    }
    QList<PdfLibraries::TextAttributes> attributes(int position) override
    {
        const PdfMessages::Scope scope(*mMessages);
        QList<PdfLibraries::TextAttributes> made;
        GlibPage glib(poppler_document_get_page(mDocument, position));
        if (!glib.page)
            return made;
        GList* attributes = poppler_page_get_text_attributes(glib.page);
        // The names are copied into QStrings, because the list and its entries are freed after the
        // loop. An empty list is a null pointer and skips the loop.
        for (GList* item = attributes; item; item = item->next) {
            const auto* a = static_cast<const PopplerTextAttributes*>(item->data);
            PdfLibraries::TextAttributes entry;
            entry.fontName = QString::fromUtf8(a->font_name ? a->font_name : "");
            entry.fontSize = a->font_size;
            entry.underlined = a->is_underlined;
            // The colour parts are passed on unscaled, in poppler's 16-bit range of 0 to 65535.
            entry.red = a->color.red;
            entry.green = a->color.green;
            entry.blue = a->color.blue;
            entry.start = a->start_index;
            entry.end = a->end_index;
            made.append(entry);
        }
        poppler_page_free_text_attributes(attributes);
        return made;
    }

private:
    std::unique_ptr<PdfMessages::Document> mMessages;
    PopplerDocument* mDocument;
};

// Opens documents and keeps no state of its own. Readers and text readers each get a new message
// record, so opening one file through both gives two separate budgets of lines.
class PdfModule final : public PdfLibraries::Module {
public:
    int interfaceVersion() const override { return PdfLibraries::kInterfaceVersion; }

    std::unique_ptr<PdfLibraries::Reader> openReader(const QString& path, const QByteArray& bytes) override
    {
        auto messages = std::make_unique<PdfMessages::Document>(documentName(path, bytes));
        std::unique_ptr<Poppler::Document> document;
        {
            // The scope covers loading, where a damaged file may already cause messages, and
            // closes before the record is moved into the reader.
            const PdfMessages::Scope scope(*messages);
            document = !bytes.isEmpty() ? Poppler::Document::loadFromData(bytes) : Poppler::Document::load(path);
        }
        // Null means the document could not be opened. One that needs a password is not null: it
        // comes back locked, to be opened with unlock().
        if (!document)
            return nullptr;
        return std::make_unique<PopplerReader>(std::move(document), std::move(messages));
    }

    std::unique_ptr<PdfLibraries::TextReader> openText(const QString& path, const QByteArray& bytes) override
    {
        auto messages = std::make_unique<PdfMessages::Document>(documentName(path, bytes));
        // The scope refers to the record itself and not to the pointer, so it stays valid when
        // messages is moved into the reader below.
        const PdfMessages::Scope scope(*messages);
        GError* error = nullptr;
        PopplerDocument* document = nullptr;
        if (!bytes.isEmpty()) {
            // g_bytes_new copies the data, so the document does not depend on the caller's bytes.
            // The document holds its own reference, which is why ours can be dropped at once.
            GBytes* data = g_bytes_new(bytes.constData(), gsize(bytes.size()));
            document = poppler_document_new_from_bytes(data, nullptr, &error);
            g_bytes_unref(data);
        } else if (!path.isEmpty()) {
            // The glib interface takes a URI and not a path; encoding turns a space in the name
            // into %20. The variable keeps the characters alive during the call.
            const QByteArray uri = QUrl::fromLocalFile(path).toEncoded();
            document = poppler_document_new_from_file(uri.constData(), nullptr, &error);
        }
        if (error)
            g_error_free(error);
        // Also reached when neither bytes nor a path were given. No password is passed above, so a
        // document that needs one to open ends here.
        if (!document)
            return nullptr;
        return std::make_unique<GlibTextReader>(document, std::move(messages));
    }

    std::unique_ptr<QpdfDocument> openEditor(const QString& path, const QByteArray& bytes,
                                             const std::optional<QByteArray>& password) override
    {
        return QpdfEditor::open(path, bytes, password);
    }
};

} // namespace

// C linkage keeps the name unmangled, so it can be looked up by name in the built module, and the
// export makes it visible despite the hidden symbols.
extern "C" Q_DECL_EXPORT ZNTPDFLib::PdfLibraries::Module* folvanePdfLibraries()
{
    // A local static is initialised once even when threads call together. The message handlers are
    // installed before the module is handed out, hence before it opens a first document. Callers
    // share this one object and must not delete it.
    static PdfModule* module = [] {
        PdfMessages::install();
        return new PdfModule;                   // for the process's life
    }();
    return module;
}
