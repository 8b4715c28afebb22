#pragma once
// What the reader tests share: books written as our RTF writer writes them,
// or as plain text, their records as the application makes them, the
// reader windows shown, and the dialog answerer installed.

#include "support/DialogAnswerer.h"
#include "model/book/AppBookKinds.h"
#include "support/TestSupport.h"

#include "core/RtfWriter.h"
#include "core/StyleRun.h"
#include "ebook/record/ZNTEBook.h"
#include "model/book/AppBook.h"
#include "model/book/AppBookReaders.h"
#include "ui/reader/BookReaderWind.h"

#include <QApplication>
#include <QTemporaryDir>

namespace ReaderTest {

inline StyleRun run(const QString& text, bool bold = false, quint32 colour = 0)
{
    StyleRun r;
    r.text = text;
    r.bold = bold;
    r.textColor = colour;
    return r;
}

// Paragraphs of different lengths, so that lines and pages do not repeat.
inline QString paragraph(int i)
{
    QString text = QStringLiteral("Paragraph %1.").arg(i);
    for (int w = 0; w < 8 + (i * 7) % 23; ++w)
        text += QStringLiteral(" word%1").arg((i * 31 + w) % 97);
    return text;
}

// An RTF book: a bold run and a red run on its first line, then paragraphs
// (the same opening words again unstyled on the second line), ending in
// "THE END".
inline QByteArray styledBook(int paragraphs)
{
    StyledText runs;
    appendStyleRun(runs, run(QStringLiteral("HEAVY"), true));
    appendStyleRun(runs, run(QStringLiteral(" and ")));
    appendStyleRun(runs, run(QStringLiteral("REDRUN"), false, 0xC00000));
    appendStyleRun(runs, run(QStringLiteral("\nHEAVY and REDRUN\n")));
    for (int i = 0; i < paragraphs; ++i)
        appendStyleRun(runs, run(paragraph(i) + QLatin1Char('\n')));
    appendStyleRun(runs, run(QStringLiteral("THE END")));
    return RtfWriter::write(runs).toLatin1();
}

inline QByteArray plainBook(int paragraphs)
{
    QString text;
    for (int i = 0; i < paragraphs; ++i)
        text += paragraph(i) + QLatin1Char('\n');
    return (text + QStringLiteral("THE END")).toUtf8();
}

// The record of the file as the application reads one (with its package reader).
inline ZNTEBookLib::ZNTEBookRef recordOf(const QString& path)
{
    AppBookReaders::installStandardReaders();
    return AppBookKinds::ebookForFile(FolderItem(path), true);
}

// The reader windows shown.
inline QList<BookReaderWind*> readerWindows()
{
    QList<BookReaderWind*> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* reader = qobject_cast<BookReaderWind*>(w); reader && reader->isVisible())
            windows.append(reader);
    return windows;
}

// Installs an answerer for the life of the scope.
class ScopedAnswerer {
public:
    ScopedAnswerer() : mPrevious(DialogService::install(answerer)) {}
    ~ScopedAnswerer() { DialogService::install(mPrevious); }
    std::shared_ptr<::Answerer> answerer = std::make_shared<::Answerer>();

private:
    std::shared_ptr<DialogService> mPrevious;
};

} // namespace ReaderTest
