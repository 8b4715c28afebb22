#pragma once
// Books of the HTML pane, made at test time: crafted EPUB and HTMLZ packages
// written by our zip writer (EpubWriter), EPUB 2, EPUB 3 and ODT books by
// pandoc, MOBI and AZW3 books by ebook-convert from pandoc's EPUB, and CHM
// books by chmcmd (with a sitemap and without). The tool-made books are made
// once per test program; a tool that fails leaves an empty path and says why.
// A recording page view stands in for the web engine.

#include "ui/reader/BookPageView.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <utility>

namespace HTMLBookFixtures {

using Entries = QList<std::pair<QString, QByteArray>>;

// A zip of entries in order, the first stored (our EPUB writer); the path.
QString writeZip(const QString& path, const Entries& entries);

// An EPUB 2 package: "mimetype", the container, OEBPS/content.opf naming
// files (paths inside OEBPS, in manifest order) and a spine of hrefs (an
// href that names no file gives an itemref to no item); ncx, when not null,
// is OEBPS/toc.ncx with the given navMap content.
Entries epub(const QString& title, const Entries& files, const QStringList& spine, const QByteArray& navMap = {});
// One navPoint: label (none: no navLabel), src (none: no content) and children.
QByteArray navPoint(const char* label, const char* src, const QByteArray& children = {});
// A page whose body is body, styled by the sheet at css (none: none).
QByteArray page(const QByteArray& title, const QByteArray& body, const QByteArray& css = {});

// The tool-made books: "epub2", "epub3", "odt", "mobi", "azw3", "chm",
// "chm-nositemap", and pandoc's pages as an HTML book: "html-folder" (the
// folder "Tales Site": two.html, index.html linking it and showing pic.png,
// notes/three.html) and "html-file" ("Tales.html" alone in its folder).
// Three chapters ("One", "Two", "Three"), titled "Tales".
QString toolBook(const QString& kind);
// The same kinds of book of a short text in another language: "tr" (Turkish)
// or "fr" (French), two chapters; whyNot(kind + "-" + language) says why
// one could not be made.
QString languageBook(const QString& kind, const QString& language);
QString whyNot(const QString& kind);

// A page view that records what the pane asks of it.
class RecordingView : public QWidget, public BookPageView {
public:
    using QWidget::QWidget;
    QWidget* widget() override { return this; }
    void loadUrl(const QUrl& url) override { loads.append(url); }
    void loadHtml(const QString& html) override { pages.append(html); }

    QList<QUrl> loads;
    QStringList pages;
};

} // namespace HTMLBookFixtures
