/*
 * Keeps a selection as one flag per character for each page, and works out text, styled runs,
 * bounds and lines from the engine when asked. The flags are fixed at construction and are indexed
 * like the characters and rectangles of the engine's page text. Wrappers share one Data through
 * mData, and a null mData is what makes a selection invalid.
 */
#include "ebook/pdf/ZNTPDFSelection.h"

#include "ebook/pdf/PdfEngine.h"
#include "ebook/pdf/ZNTPDFDocument.h"
#include "ebook/pdf/ZNTPDFPage.h"

namespace ZNTPDFLib {

ZNTPDFSelection::ZNTPDFSelection() = default;

ZNTPDFSelection::ZNTPDFSelection(const std::shared_ptr<ZNTPDFDocument>& document)
{
    if (!document || !document->isValid())
        return;
    auto data = std::make_shared<Data>();
    data->engine = document->engine();
    for (int i = 0; i < data->engine->pageCount(); ++i) {
        const quint64 id = data->engine->pageIdAt(i);
        // A page without text gets a part too, so the readers below filter with p_holdsText, and a
        // document without any text still gives a valid selection.
        data->parts.append(Part{id, data->engine->charactersIn(id, std::nullopt)});
    }
    mData = std::move(data);
}

ZNTPDFSelection::ZNTPDFSelection(const ZNTPDFPage& page, const QRectF& rect)
{
    if (!page.isValid())
        return;
    // normalized() turns a rectangle drawn backwards the right way round: x 100 with width -40
    // becomes x 60 with width 40.
    Part part{page.pageId(), page.engine()->charactersIn(page.pageId(), rect.normalized())};
    if (!p_holdsText(part))
        return;
    auto data = std::make_shared<Data>();
    data->engine = page.engine();
    data->parts.append(std::move(part));
    mData = std::move(data);
}

bool ZNTPDFSelection::isValid() const
{
    return mData != nullptr;
}

bool ZNTPDFSelection::p_checkForEquality(const ZNTObject& other) const
{
    const auto* selection = dynamic_cast<const ZNTPDFSelection*>(&other);
    // Two selections made separately over the same rectangle are not equal, as each has its own
    // Data; invalid ones all are.
    return selection && selection->mData == mData;
}

bool ZNTPDFSelection::p_holdsText(const Part& part)
{
    return part.taken.contains(true);
}

QString ZNTPDFSelection::text() const
{
    if (!mData)
        return {};
    QStringList texts;
    for (const Part& part : mData->parts) {
        if (p_holdsText(part))
            texts.append(mData->engine->text(part.pageId, part.taken));
    }
    return texts.join(QLatin1Char('\n'));
}

StyledText ZNTPDFSelection::textStyled() const
{
    StyledText runs;
    if (!mData)
        return runs;
    bool first = true;
    for (const Part& part : mData->parts) {
        if (!p_holdsText(part))
            continue;
        const StyledText page = mData->engine->styledText(part.pageId, part.taken);
        if (!first && !page.isEmpty()) {
            // The line ending between two pages needs a style of its own and borrows that of the
            // next page's first run.
            StyleRun between = page.first();
            between.text = QStringLiteral("\n");
            appendStyleRun(runs, between);
        }
        for (const StyleRun& run : page)
            appendStyleRun(runs, run);
        first = false;
    }
    return runs;
}

QList<std::shared_ptr<ZNTPDFPage>> ZNTPDFSelection::pages() const
{
    QList<std::shared_ptr<ZNTPDFPage>> pages;
    if (!mData)
        return pages;
    for (const Part& part : mData->parts) {
        // Pages removed since the selection was made are left out.
        if (p_holdsText(part) && mData->engine->hasPage(part.pageId))
            pages.append(std::make_shared<ZNTPDFPage>(mData->engine, part.pageId));
    }
    return pages;
}

QRectF ZNTPDFSelection::boundsForPage(const std::shared_ptr<ZNTPDFPage>& page) const
{
    // Page ids are compared only once the engines are known to be the same, because a page of
    // another document may carry the same id.
    if (!mData || !page || page->engine() != mData->engine)
        return {};
    QRectF bounds;
    for (const Part& part : mData->parts) {
        if (part.pageId != page->pageId())
            continue;
        const PdfPageText& model = mData->engine->pageText(part.pageId);
        for (qsizetype i = 0; i < part.taken.size() && i < model.rects.size(); ++i) {
            // Line endings are skipped so that their rectangles cannot widen the bounds.
            if (part.taken.at(i) && model.characters.at(i) != '\n')
                bounds = bounds.isNull() ? model.rects.at(i) : bounds.united(model.rects.at(i));
        }
    }
    return bounds;
}

QList<std::shared_ptr<ZNTPDFSelection>> ZNTPDFSelection::splitByLine() const
{
    QList<std::shared_ptr<ZNTPDFSelection>> lines;
    if (!mData)
        return lines;
    for (const Part& part : mData->parts) {
        const PdfPageText& model = mData->engine->pageText(part.pageId);
        // The flags keep the full length of the page, so a line's positions are still page
        // positions.
        Part line{part.pageId, QList<bool>(part.taken.size(), false)};
        const auto flush = [&] {
            // A line with nothing taken makes no selection, so blank lines and lines outside the
            // selection do not appear.
            if (p_holdsText(line)) {
                auto data = std::make_shared<Data>();
                data->engine = mData->engine;
                data->parts.append(line);
                // The constructor over Data is private, which std::make_shared cannot reach. The
                // new Data starts with the transparent colour; the highlight is not carried over.
                lines.append(std::shared_ptr<ZNTPDFSelection>(new ZNTPDFSelection(std::move(data))));
            }
            line.taken.fill(false);
        };
        // With "ab\ncd" and b, c and d taken, the first line gets flag 1 and the second flags 3
        // and 4.
        for (qsizetype i = 0; i < part.taken.size() && i < model.characters.size(); ++i) {
            if (model.characters.at(i) == '\n')
                flush();
            else if (part.taken.at(i))
                line.taken[i] = true;
        }
        // The last line of a page may have no line ending after it, so it is closed here.
        flush();
    }
    return lines;
}

QColor ZNTPDFSelection::selectionColor() const
{
    return mData ? mData->color : QColor(0, 0, 0, 0);
}

void ZNTPDFSelection::setSelectionColor(const QColor& color)
{
    if (mData)
        mData->color = color;
}

} // namespace ZNTPDFLib
