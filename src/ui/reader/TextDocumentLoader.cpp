/*
 * Builds text documents from a book file on a worker and passes them to the event loop. load()
 * starts a run that tries the opening and then builds the whole text, both going through the same
 * finishing and hand-over steps. The shared wrapper lets a copyable report carry a document that
 * has a single owner.
 */
#include "ui/reader/TextDocumentLoader.h"

#include "core/FileUtilities.h"
#include "core/RtfReader.h"
#include "core/gui/StyledTextDocument.h"
#include "core/gui/ZNTTextData.h"
#include "ebook/formats/ZNTEBookRTF.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>

namespace {

std::unique_ptr<QTextDocument> ready(std::unique_ptr<QTextDocument> document, const QFont& font)
{
    // A document without characters counts as no text, so callers need to test only for null.
    if (!document || document->isEmpty())
        return nullptr;
    document->setDefaultFont(font);
    document->setUndoRedoEnabled(false);
    return document;
}

std::shared_ptr<TextDocumentHandOver> handedOver(std::unique_ptr<QTextDocument> document)
{
    if (!document)
        return nullptr;
    // Qt lets an object be pushed only from the thread it lives on, so this must happen here,
    // before the report leaves the worker.
    document->moveToThread(QCoreApplication::instance()->thread());
    return std::make_shared<TextDocumentHandOver>(std::move(document));
}

} // namespace

TextDocumentHandOver::TextDocumentHandOver(std::unique_ptr<QTextDocument> document) : mDocument(std::move(document))
{
}

// On the document's own thread the unique_ptr deletes it; elsewhere it is released first, so that
// deleteLater() is its only deletion.
TextDocumentHandOver::~TextDocumentHandOver()
{
    // A report dropped on the worker: the document is the event loop's by now.
    if (mDocument && mDocument->thread() != QThread::currentThread())
        mDocument.release()->deleteLater();
}

std::unique_ptr<QTextDocument> TextDocumentHandOver::take()
{
    // Copies of a report share this object, so the first call gets the document and later calls
    // get null.
    return std::move(mDocument);
}

void TextDocumentLoader::load(const QString& location, const QFont& font)
{
    mLocation = location;
    mFont = font;
    // Started last, because the run reads both members.
    start();
}

std::unique_ptr<QTextDocument> TextDocumentLoader::documentFor(const QString& location, const QFont& font,
                                                                const std::function<void()>& safePoint)
{
    const FolderItem file = ZNTEBookLib::ZNTEBookRTF::textFileAt(location);
    if (file.isNull())
        return nullptr;
    const ZNTTextData text(file);
    if (safePoint)
        safePoint();
    return text.isValid() ? ready(text.toTextDocument(), font) : nullptr;
}

std::unique_ptr<QTextDocument> TextDocumentLoader::openingFor(const QString& location, const QFont& font)
{
    const FolderItem file = ZNTEBookLib::ZNTEBookRTF::textFileAt(location);
    QFile in(file.isNull() ? QString() : file.path());
    // A file of exactly 262144 bytes is not long and yields null; one byte more yields an opening.
    if (file.isNull() || !in.open(QIODevice::ReadOnly) || in.size() <= kOpeningBytes)
        return nullptr;
    const QByteArray opening = in.read(kOpeningBytes);
    // Read as the whole would be: RTF as bytes (a group the cut leaves open
    // ends with the text), anything else decoded.
    const std::optional<StyledText> runs =
        RtfReader::isRtf(opening)
            ? RtfReader::read(opening)
            : styledTextFromPlainText(ZNTCoreLib::zntDecodeText(opening, std::nullopt, ZNTCoreLib::TextBytes::Opening));
    if (!runs || runs->isEmpty())
        return nullptr;
    auto document = std::make_unique<QTextDocument>();
    QTextCursor cursor(document.get());
    StyledTextDocument::insert(cursor, *runs);
    return ready(std::move(document), font);
}

void TextDocumentLoader::onRun()
{
    if (std::unique_ptr<QTextDocument> opening = openingFor(mLocation, mFont)) {
        checkStop();
        updateUI(TextOpeningLoaded{handedOver(std::move(opening))});
    }
    std::unique_ptr<QTextDocument> document = documentFor(mLocation, mFont, [this] { checkStop(); });
    // Checked while the document still belongs to this thread, before it is moved.
    checkStop();
    // Sent even without a document, so that the receiver learns that the load ended.
    updateUI(TextDocumentLoaded{handedOver(std::move(document))});
}
