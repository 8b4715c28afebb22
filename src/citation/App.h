#pragma once
// App: the application object of FolvaneCitationEngine, the console program
// that the desktop application starts to list citation styles and to format
// references. One command per process, one thread, no state between runs.
//
// Command line (options compared without regard to letter case; the first
// occurrence counts; a value is the element right after its option):
//   -vers                  the version line
//   -l                     one line per style: "Name:<key>\tIdentifier:<name>\tVers:<version>"
//   -path <file> -style <identifier>
//                          the references of the book list <file> in that
//                          style: <list><cit>Base64 of each reference's
//                          UTF-8 bytes, lines of 76</cit>...</list>, one "cit"
//                          per book in list order, nothing after it
// Standard output carries only those answers. Every failure writes a line on
// standard error and ends with exit code 1:
//   "Failed to read initialization data..."   no style registered
//   "Invalid Passed Parameters..."            -path or -style missing or last
//   "Invalid path..."                         an empty -path value
//   "No books data found !"                   a missing, unreadable or empty book list
//   "Unknown citation style: <identifier>"    no style has that identifier
//   "A fatal error has occurred", "Code: <n>", "Message: <text>"
//                                             an error that nothing else handles
// Property lists that do not parse report their message and code on standard
// error (EngineErrorSink).
//
// The style registry is the property list "info.plist" of the engine's
// resources: the file named by the environment variable
// FOLVANE_CITATION_REGISTRY when set (an absolute path), else
// citation/info.plist in the resource folder (core/ResourceFolder.h: the
// installed share/folvane/resources, or the source tree's resources/ that
// the build recorded beside the program); never a file of the current
// directory. Its "citstyles" array holds one dictionary per
// style; "name" picks the class (createCitation), the style reads the rest.
//
// The book list is an XML property list whose root dictionary holds "books",
// an array of book dictionaries as the application serialises its books
// (the book-list form, ebook/record/BookListForm.h); books without a title are left out.
//
// App owns its styles and hands out the records it reads to the caller.

#include "citation/ZNTCitation.h"
#include "core/FolderItem.h"
#include "ebook/record/ZNTEBook.h"

#include <QList>
#include <QStringList>

class App {
public:
    explicit App(const QString& versionText);

    // Runs one command with its guard: installs the engine's error display,
    // runs Event_Run, and turns an error that escapes it into the fatal
    // report. Returns the exit code.
    int exec(const QStringList& args);
    // The command itself; args[0] is the program's path. Returns the exit
    // code; an error it does not handle leaves it (exec() catches it).
    int Event_Run(const QStringList& args);
    // Writes the three fatal-error lines on standard error; returns the exit code.
    int Event_UnhandledException(qint64 code, const QString& message);

    // Builds the registry from the registry file (at most once is meaningful;
    // a second call appends again). A missing file is reported on standard
    // error; a file that does not read as a dictionary with "citstyles"
    // leaves the registry empty; a "citstyles" that is not an array throws
    // ZNTException (a broken resource, not a user error).
    void pp_initStylesInfos();
    const QList<ZNTCitationLib::ZNTCitationRef>& citations() const { return mmCitations; }

    // The valid books of the book-list file, in file order; empty when the
    // file is missing, does not parse or holds none.
    QList<ZNTEBookLib::ZNTEBookRef> pp_loadListOfBooks(const FolderItem& file) const;
    // One record from one book dictionary (the book-list form's keys);
    // an empty record for none. The caller tests isValid().
    ZNTEBookLib::ZNTEBookRef pp_createBookWithData(const Dictionary& data) const;
    // The texts of a list value: empty unless value is an array; stops at
    // the first element that has no text form.
    static QStringList pp_stringValues(const QVariant& value);
    // The XML reference list of books in citation, as the bytes written out.
    QByteArray pp_createStyledReferencesList(const ZNTCitationLib::ZNTCitation& citation,
                                             const QList<ZNTEBookLib::ZNTEBookRef>& books) const;

    // The registry file as the lookup above finds it (it may not exist).
    static FolderItem registryFile();
    // A new style object of the class that a registry entry's "name" selects
    // (letter case ignored); the base class for any other name.
    static ZNTCitationLib::ZNTCitationRef createCitation(const QString& name);

private:
    void p_log(const QString& line) const;       // one line on standard error
    void p_print(const QString& text) const;     // UTF-8 on standard output, as given
    void p_write(const QByteArray& bytes) const; // bytes on standard output, as given

    const QString mVersionText;
    QList<ZNTCitationLib::ZNTCitationRef> mmCitations;
};
