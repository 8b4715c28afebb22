#pragma once
// AppSearchURLPluginContext: what one web-search plugin run gives its
// script: the search words (query), a language and the separator the words
// are joined by. The script reads the three as read-only globals; it gets
// nothing else of this object.
//
// A plugin file is a text file with the extension "fvsrch" (letter case
// ignored) whose first line holds the marker "Folvane WebSearch Plugin"
// (letter case ignored, anywhere in the line); the whole text, marker line
// included, is the script's source, so the marker line is a comment.
//
// load() reads the file: call it on a worker (AppScriptWebSearch binds on
// its own). A file that cannot be read counts as empty. Not shared between
// threads.

#include "core/FolderItem.h"

#include <QString>
#include <QStringList>

class AppScriptWebSearch;

class AppSearchURLPluginContext {
public:
    static constexpr QLatin1String kExtension{"fvsrch"};
    static constexpr QLatin1String kMarker{"Folvane WebSearch Plugin"};
    static constexpr QLatin1String kSeparator{"%2B"};  // a "+" in a URL

    AppSearchURLPluginContext() = default;   // no file: load() finds nothing
    // Keeps file only when its extension is "fvsrch".
    explicit AppSearchURLPluginContext(const FolderItem& file);

    QString query;
    QString language;
    QString queryComponentSeparator = kSeparator;

    FolderItem source() const { return mSource; }

    // The words, each encoded (pp_encodeComponent), joined by the separator.
    void setQueryWords(const QStringList& words);
    // A code of two letters; anything else leaves language empty.
    void setLanguageCode(const QString& code);

    // The file's whole text when its first line holds the marker; empty
    // without a file, without the marker, or for a file that cannot be read.
    QString load() const;
    // Binds these values and the source to engine; false without an engine
    // or a source.
    bool load(AppScriptWebSearch* engine) const;

    // text as one URL component: UTF-8, percent-encoded but for the
    // unreserved characters (letters, digits, "-", ".", "_", "~").
    static QString pp_encodeComponent(const QString& text);
    // Whether the first line of source (up to the first CR or LF) holds the marker.
    static bool hasMarker(const QString& source);

private:
    FolderItem mSource;
};
