#include "ui/reader/TextDocumentLoader.h"

#include "core/gui/ZNTTextData.h"
#include "ebook/formats/ZNTEBookRTF.h"

#include <QCoreApplication>
#include <QTextDocument>
#include <QThread>

TextDocumentHandOver::TextDocumentHandOver(std::unique_ptr<QTextDocument> document) : mDocument(std::move(document))
{
}

TextDocumentHandOver::~TextDocumentHandOver()
{
    // A report dropped on the worker: the document is the event loop's by now.
    if (mDocument && mDocument->thread() != QThread::currentThread())
        mDocument.release()->deleteLater();
}

void TextDocumentLoader::load(const QString& location, const QFont& font)
{
    mLocation = location;
    mFont = font;
    start();
}

std::unique_ptr<QTextDocument> TextDocumentLoader::documentFor(const QString& location, const QFont& font,
                                                                const std::function<void()>& safePoint)
{
    const auto pause = [&] {
        if (safePoint)
            safePoint();
    };
    const FolderItem file = ZNTEBookLib::ZNTEBookRTF::textFileAt(location);
    if (file.isNull())
        return nullptr;
    const ZNTTextData text(file);
    pause();
    if (!text.isValid())
        return nullptr;
    std::unique_ptr<QTextDocument> document = text.toTextDocument();
    pause();
    if (!document || document->isEmpty())
        return nullptr;
    document->setDefaultFont(font);
    document->setUndoRedoEnabled(false);
    // No layout here: what a layout keeps of the fonts belongs to the thread
    // that made it (the pane gives the document its layout).
    return document;
}

void TextDocumentLoader::onRun()
{
    std::unique_ptr<QTextDocument> document = documentFor(mLocation, mFont, [this] { checkStop(); });
    checkStop();
    if (document)
        document->moveToThread(QCoreApplication::instance()->thread());
    updateUI(Loaded{document ? std::make_shared<TextDocumentHandOver>(std::move(document)) : nullptr});
}
