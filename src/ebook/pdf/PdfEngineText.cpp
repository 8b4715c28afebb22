// The text of pages: characters and their places, and styled runs, from
// the PDF module's text reader (poppler's glib interface, the one that gives
// a run's font, size, underline and colour together). One text model serves
// text, character positions, rectangles and styles, so their positions agree.

#include "ebook/pdf/PdfEngineReaders.h"

namespace ZNTPDFLib {

namespace {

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

StyleRun formatOf(const PdfLibraries::TextAttributes& a)
{
    StyleRun run;
    run.font = withoutSubsetPrefix(a.fontName);
    run.size = a.fontSize;
    run.underline = a.underlined;
    // A font's weight and slant are words of its name.
    run.bold = nameHolds(run.font, {"bold", "black", "heavy", "demi"});
    run.italic = nameHolds(run.font, {"italic", "oblique"});
    run.textColor = (quint32(a.red >> 8) << 16) | (quint32(a.green >> 8) << 8) | quint32(a.blue >> 8);
    return run;
}

bool inside(const QRectF& area, const QRectF& character)
{
    return area.contains(character.center());
}

} // namespace

PdfLibraries::TextReader* PdfEngine::p_textReader(quint64 id)
{
    if (positionOfPage(id) < 0 || !p_fresh() || mReaders->poppler->isLocked())
        return nullptr;
    if (!mReaders->text) {
        if (PdfLibraries::Module* libraries = PdfLibraries::Front::loaded())
            mReaders->text = libraries->openText(mPath, mWorking.isEmpty() ? mSourceBytes : mWorking);
    }
    return mReaders->text.get();
}

PdfPageGeometry PdfEngine::geometry(quint64 id)
{
    PdfPageGeometry geometry;
    const int position = positionOfPage(id);
    if (position < 0 || !p_fresh())
        return geometry;
    const QSizeF display = mReaders->poppler->pageSize(position);
    if (!display.isValid())
        return geometry;                                // no such page
    geometry.rotation = mReaders->poppler->pageRotation(position);
    geometry.crop = QRectF(QPointF(0, 0), geometry.rotation % 180 ? display.transposed() : display);
    if (PdfLibraries::TextReader* text = p_textReader(id)) {
        // The corner of the crop box, which the drawing engine does not tell.
        if (const std::optional<QRectF> crop = text->cropBox(position))
            geometry.crop = *crop;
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
    if (PdfLibraries::TextReader* text = p_textReader(id)) {
        const int position = positionOfPage(id);
        model.characters = text->text(position).toUcs4();
        const QList<QRectF> rects = text->characterRects(position);
        for (qsizetype i = 0; i < rects.size() && i < model.characters.size(); ++i)
            model.rects.append(where.toUser(rects.at(i)));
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
    PdfLibraries::TextReader* text = p_textReader(id);
    if (!text)
        return runs;
    // One format per character: the range that covers it, else the one before.
    QList<StyleRun> formats;
    QList<int> formatOf_(model.characters.size(), -1);
    for (const PdfLibraries::TextAttributes& a : text->attributes(positionOfPage(id))) {
        formats.append(formatOf(a));
        for (int i = std::max(0, a.start); i <= a.end && i < formatOf_.size(); ++i)
            formatOf_[i] = int(formats.size() - 1);
    }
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
