// The text of pages: characters and their places, and styled runs, from
// poppler-glib (the one poppler interface that gives a run's font, size,
// underline and colour together). One text model serves text, character
// positions, rectangles and styles, so their positions agree.

#include "ebook/pdf/PdfEngineReaders.h"

#include <QFile>
#include <QUrl>
#include <poppler.h>

namespace ZNTPDFLib {

void* pdfGlibOpen(const QString& path, const QByteArray& bytes)
{
    GError* error = nullptr;
    PopplerDocument* document = nullptr;
    if (!bytes.isEmpty()) {
        GBytes* data = g_bytes_new(bytes.constData(), gsize(bytes.size()));
        document = poppler_document_new_from_bytes(data, nullptr, &error);
        g_bytes_unref(data);
    } else if (!path.isEmpty()) {
        const QByteArray uri = QUrl::fromLocalFile(path).toEncoded();
        document = poppler_document_new_from_file(uri.constData(), nullptr, &error);
    }
    if (error)
        g_error_free(error);
    return document;
}

void pdfGlibRelease(void* document)
{
    if (document)
        g_object_unref(static_cast<PopplerDocument*>(document));
}

namespace {

struct GlibPage {
    PopplerPage* page = nullptr;
    explicit GlibPage(void* p) : page(static_cast<PopplerPage*>(p)) {}
    ~GlibPage() { if (page) g_object_unref(page); }
    GlibPage(const GlibPage&) = delete;
    GlibPage& operator=(const GlibPage&) = delete;
};

// "ABCDEF+Name": six capitals and a plus mark a subset of the font.
QString withoutSubsetPrefix(const QString& name)
{
    if (name.size() > 7 && name.at(6) == QLatin1Char('+')) {
        bool tag = true;
        for (int i = 0; i < 6; ++i)
            tag = tag && name.at(i) >= QLatin1Char('A') && name.at(i) <= QLatin1Char('Z');
        if (tag)
            return name.mid(7);
    }
    return name;
}

bool nameHolds(const QString& name, std::initializer_list<const char*> words)
{
    for (const char* word : words) {
        if (name.contains(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

StyleRun formatOf(const PopplerTextAttributes& a)
{
    StyleRun run;
    run.font = withoutSubsetPrefix(QString::fromUtf8(a.font_name ? a.font_name : ""));
    run.size = a.font_size;
    run.underline = a.is_underlined;
    // A font's weight and slant are words of its name.
    run.bold = nameHolds(run.font, {"bold", "black", "heavy", "demi"});
    run.italic = nameHolds(run.font, {"italic", "oblique"});
    run.textColor = (quint32(a.color.red >> 8) << 16) | (quint32(a.color.green >> 8) << 8) | quint32(a.color.blue >> 8);
    return run;
}

bool inside(const QRectF& area, const QRectF& character)
{
    return area.contains(character.center());
}

} // namespace

void* PdfEngine::p_glibPage(quint64 id)
{
    const int position = positionOfPage(id);
    if (position < 0 || !p_fresh() || mReaders->poppler->isLocked())
        return nullptr;
    if (!mReaders->glib)
        mReaders->glib = pdfGlibOpen(mPath, mWorking.isEmpty() ? mSourceBytes : mWorking);
    if (!mReaders->glib)
        return nullptr;
    return poppler_document_get_page(static_cast<PopplerDocument*>(mReaders->glib), position);
}

PdfPageGeometry PdfEngine::geometry(quint64 id)
{
    PdfPageGeometry geometry;
    const int position = positionOfPage(id);
    if (position < 0 || !p_fresh())
        return geometry;
    const std::unique_ptr<Poppler::Page> page = mReaders->poppler->page(position);
    if (!page)
        return geometry;
    switch (page->orientation()) {
    case Poppler::Page::Landscape: geometry.rotation = 90; break;
    case Poppler::Page::UpsideDown: geometry.rotation = 180; break;
    case Poppler::Page::Seascape: geometry.rotation = 270; break;
    default: geometry.rotation = 0; break;
    }
    const QSizeF display = page->pageSizeF();
    geometry.crop = QRectF(QPointF(0, 0), geometry.rotation % 180 ? display.transposed() : display);
    GlibPage glib(p_glibPage(id));
    if (glib.page) {
        // The corner of the crop box, which the drawing engine does not tell.
        PopplerRectangle crop;
        poppler_page_get_crop_box(glib.page, &crop);
        geometry.crop = QRectF(QPointF(crop.x1, crop.y1), QPointF(crop.x2, crop.y2)).normalized();
    }
    return geometry;
}

const PdfPageText& PdfEngine::pageText(quint64 id)
{
    static const PdfPageText kNone;
    if (!hasPage(id))
        return kNone;
    p_fresh();
    const auto cached = mTextCache.constFind(id);
    if (cached != mTextCache.constEnd())
        return *cached;
    PdfPageText model;
    const PdfPageGeometry where = geometry(id);
    GlibPage glib(p_glibPage(id));
    if (glib.page) {
        gchar* text = poppler_page_get_text(glib.page);
        model.characters = QString::fromUtf8(text ? text : "").toUcs4();
        g_free(text);
        PopplerRectangle* rects = nullptr;
        guint count = 0;
        if (poppler_page_get_text_layout(glib.page, &rects, &count)) {
            for (guint i = 0; i < count && qsizetype(i) < model.characters.size(); ++i)
                model.rects.append(where.toUser(QRectF(QPointF(rects[i].x1, rects[i].y1),
                                                       QPointF(rects[i].x2, rects[i].y2)).normalized()));
            g_free(rects);
        }
        while (model.rects.size() < model.characters.size())
            model.rects.append(model.rects.isEmpty() ? QRectF() : model.rects.last());
    }
    return *mTextCache.insert(id, model);
}

QList<bool> PdfEngine::charactersIn(quint64 id, const std::optional<QRectF>& area)
{
    const PdfPageText& model = pageText(id);
    QList<bool> taken(model.characters.size(), !area);
    if (!area)
        return taken;
    bool lineTaken = false;
    for (qsizetype i = 0; i < model.characters.size(); ++i) {
        if (model.characters.at(i) == '\n') {
            taken[i] = lineTaken;
            lineTaken = false;
        } else {
            taken[i] = inside(*area, model.rects.at(i));
            lineTaken = lineTaken || taken[i];
        }
    }
    for (qsizetype i = taken.size() - 1; i >= 0; --i) {
        if (!taken.at(i))
            continue;
        if (model.characters.at(i) == '\n')
            taken[i] = false;
        break;
    }
    return taken;
}

QString PdfEngine::text(quint64 id, const QList<bool>& taken)
{
    const PdfPageText& model = pageText(id);
    QList<uint> picked;
    for (qsizetype i = 0; i < taken.size() && i < model.characters.size(); ++i) {
        if (taken.at(i))
            picked.append(model.characters.at(i));
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(picked.constData()), picked.size());
}

StyledText PdfEngine::styledText(quint64 id, const QList<bool>& taken)
{
    StyledText runs;
    const PdfPageText& model = pageText(id);
    if (model.characters.isEmpty())
        return runs;
    GlibPage glib(p_glibPage(id));
    if (!glib.page)
        return runs;
    // One format per character: the range that covers it, else the one before.
    QList<StyleRun> formats;
    QList<int> formatOf_(model.characters.size(), -1);
    GList* attributes = poppler_page_get_text_attributes(glib.page);
    for (GList* item = attributes; item; item = item->next) {
        const auto* a = static_cast<const PopplerTextAttributes*>(item->data);
        formats.append(formatOf(*a));
        for (int i = std::max(0, a->start_index); i <= a->end_index && i < formatOf_.size(); ++i)
            formatOf_[i] = int(formats.size() - 1);
    }
    poppler_page_free_text_attributes(attributes);
    if (formats.isEmpty())
        formats.append(StyleRun());
    int current = -1;
    for (int i = 0; i < formatOf_.size(); ++i) {
        if (formatOf_.at(i) >= 0)
            current = formatOf_.at(i);
        else if (current < 0)
            formatOf_[i] = -2; // before the first range: takes the first format
        if (formatOf_.at(i) == -1)
            formatOf_[i] = current;
    }
    for (int i = 0; i < taken.size() && i < formatOf_.size(); ++i) {
        if (!taken.at(i))
            continue;
        StyleRun run = formats.at(std::max(0, formatOf_.at(i)));
        const char32_t c = model.characters.at(i);
        run.text = styleRunText(QString::fromUcs4(&c, 1));
        appendStyleRun(runs, run);
    }
    return runs;
}

} // namespace ZNTPDFLib
