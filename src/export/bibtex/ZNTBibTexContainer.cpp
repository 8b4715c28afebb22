/*
 * Reads BibTeX text into a list of entries and writes such a list back as text. For a text it
 * accepts, validateData() clears the old entries and macros and runs a BibTexReader, which moves
 * one shared index through the text. Each block goes to special(), which makes no entry, or to
 * entry(), which hands type, key and fields to p_parseEntity(). Macros are stored in the container
 * as they are met, so a definition serves just the values after it. Outcomes travel up to run(),
 * which records failures and decides whether to read on.
 */
#include "export/bibtex/ZNTBibTexContainer.h"

#include "core/FileUtilities.h"
#include "export/bibtex/ZNTBibTexLib.h"


namespace ZNTBibTexLib {

// One reading of a text into a container (see the header for the rules).
class BibTexReader {
public:
    BibTexReader(ZNTBibTexContainer& into, QStringView text) : mInto(into), s(text), n(text.size()) {}

    void run()
    {
        while (i < n) {
            const qsizetype at = s.indexOf(QLatin1Char('@'), i);
            if (at < 0)
                return;
            // Stepping past the "@" before any test guarantees progress on every continue below.
            // In "me@home, @book{k}" the first "@" yields "home" followed by ",", so the search
            // goes on from there and finds the second.
            i = at + 1;
            skipSpace();
            const QStringView type = identifier();
            if (type.isEmpty())
                continue;
            skipSpace();
            if (i >= n || (s[i] != QLatin1Char('{') && s[i] != QLatin1Char('(')))
                continue;                            // "@" in running text
            mEntryStart = at;
            mClose = s[i] == QLatin1Char('{') ? u'}' : u')';
            ++i;
            const Outcome outcome = isSpecialEntity(type.toString()) ? special(type) : entry(type);
            if (outcome == Unterminated) {
                mInto.pp_fail(ZNTBibTexContainer::kUnterminated,
                              QStringLiteral("line %1: the entry that begins here is not closed before the text ends; "
                                             "the entries before it were read")
                                  .arg(lineOf(mEntryStart)));
                return;
            }
            if (outcome == Malformed) {
                // Nothing is skipped after a malformed entry: i still stands at the character that
                // did not fit, which gives the first line number, and the search for the next "@"
                // resumes there. A later failure replaces this message.
                mInto.pp_fail(ZNTBibTexContainer::kMalformedEntry,
                              QStringLiteral("line %1: the entry that begins on line %2 is not BibTeX here; it was "
                                             "left out (a field is \"name = {value}\", fields are separated by \",\")")
                                  .arg(lineOf(i))
                                  .arg(lineOf(mEntryStart)));
            }
        }
    }

private:
    // Malformed leaves i at the character that did not fit; Unterminated means that i has reached
    // n. run() relies on both, for the line it reports and for where it goes on.
    enum Outcome { Read, Malformed, Unterminated };

    static bool isIdentifierCharacter(QChar c)
    {
        switch (c.unicode()) {
        case u'"': case u'#': case u'%': case u'\'': case u'(': case u')': case u',': case u'=': case u'{': case u'}':
            return false;
        default:
            return !c.isSpace();
        }
    }

    void skipSpace()
    {
        while (i < n && s[i].isSpace())
            ++i;
    }

    QStringView identifier()
    {
        const qsizetype from = i;
        while (i < n && isIdentifierCharacter(s[i]))
            ++i;
        return s.mid(from, i - from);
    }

    qsizetype lineOf(qsizetype position) const
    {
        return s.left(std::min(position, n)).count(QLatin1Char('\n')) + 1;
    }

    // From just after an opening brace to just after its partner; false
    // when the text ends first.
    bool skipBraced()
    {
        int depth = 0;
        for (; i < n; ++i) {
            const char16_t c = s[i].unicode();
            // The decrement happens inside the test, so an inner "}" lowers depth and only one met
            // at depth 0 ends the scan. For "b{c}d}" depth goes 0, 1, 0, and the last brace
            // matches.
            if (c == u'{')
                ++depth;
            else if (c == u'}' && depth-- == 0) {
                ++i;
                return true;
            }
        }
        return false;
    }

    // To just after the block's closing delimiter.
    Outcome skipBlock()
    {
        if (mClose == u'}')
            return skipBraced() ? Read : Unterminated;
        int depth = 0;
        for (; i < n; ++i) {
            const char16_t c = s[i].unicode();
            if (c == u'{')
                ++depth;
            else if (c == u'}')
                --depth;
            else if (c == u')' && depth <= 0) {
                ++i;
                return Read;
            }
        }
        return Unterminated;
    }

    // One value: parts joined by "#"; appended to out.
    Outcome value(QString& out)
    {
        for (;;) {
            skipSpace();
            if (i >= n)
                return Unterminated;
            const QChar c = s[i];
            if (c == QLatin1Char('{')) {
                const qsizetype from = ++i;
                if (!skipBraced())
                    return Unterminated;
                // skipBraced() leaves i after the closing brace, hence the extra 1: for "{ab}" at
                // position 0, from is 1 and i is 4, which gives the two characters "ab".
                out += s.mid(from, i - 1 - from);
            } else if (c == QLatin1Char('"')) {
                const qsizetype from = ++i;
                int depth = 0;
                for (; i < n; ++i) {
                    const char16_t d = s[i].unicode();
                    // A quote ends the value just at depth 0, so in "a {"}b" the inner one is
                    // text. A "}" without a partner makes the value malformed.
                    if (d == u'{')
                        ++depth;
                    else if (d == u'}' && --depth < 0)
                        return Malformed;
                    else if (d == u'"' && depth == 0)
                        break;
                }
                if (i >= n)
                    return Unterminated;
                out += s.mid(from, i - from);
                ++i;
            } else {
                const QStringView word = identifier();
                if (word.isEmpty())
                    return Malformed;
                // Numbers come this way too and stand for themselves unless defined as a macro.
                // With the predefined months, jan # " 2017" becomes "January 2017".
                const QVariant defined = mInto.mmAbbreviationsDict.value(word.toString());
                if (defined.isValid())
                    out += defined.toString();
                else
                    out += word;
            }
            skipSpace();
            if (i < n && s[i] == QLatin1Char('#')) {
                ++i;
                continue;
            }
            return Read;
        }
    }

    // "name = value": the name trimmed.
    Outcome assignment(QString& name, QString& text)
    {
        name = identifier().toString();
        // An empty name covers a doubled comma as well: in "title={x},,year=2017" the second ","
        // is where a name should start, so the entry is malformed.
        if (name.isEmpty())
            return i >= n ? Unterminated : Malformed;
        skipSpace();
        if (i >= n)
            return Unterminated;
        if (s[i] != QLatin1Char('='))
            return Malformed;
        ++i;
        return value(text);
    }

    // After a value: Read at a ","
    // (passed), Malformed at anything but the closing delimiter (which is
    // left for the caller).
    Outcome separator()
    {
        skipSpace();
        if (i >= n)
            return Unterminated;
        if (s[i] == QLatin1Char(','))
            ++i;
        else if (s[i].unicode() != mClose)
            return Malformed;
        return Read;
    }

    // "name = value" pairs, "," after each (the last one's optional), up to
    // the closing delimiter, which is passed.
    Outcome assignments(Dictionary& into)
    {
        for (;;) {
            skipSpace();
            if (i >= n)
                return Unterminated;
            if (s[i].unicode() == mClose) {
                ++i;
                return Read;
            }
            QString name;
            QString text;
            if (const Outcome read = assignment(name, text); read != Read)
                return read;
            into.setValue(name, text);
            if (const Outcome next = separator(); next != Read)
                return next;
        }
    }

    Outcome special(QStringView type)
    {
        if (type.compare(QLatin1String("string"), Qt::CaseInsensitive) != 0)
            return skipBlock();
        // Definitions go straight into the container's dictionary, so those read before a
        // malformed one in the same block stay in force.
        return assignments(mInto.mmAbbreviationsDict);
    }

    Outcome entry(QStringView type)
    {
        skipSpace();
        const qsizetype keyFrom = i;
        // The key also ends at the closing delimiter, which is left in place: "@book{k}" then
        // reads as an entry with key "k" and no fields.
        while (i < n && s[i] != QLatin1Char(',') && s[i].unicode() != mClose)
            ++i;
        if (i >= n)
            return Unterminated;
        const QString key = s.mid(keyFrom, i - keyFrom).trimmed().toString();
        if (s[i] == QLatin1Char(','))
            ++i;
        Dictionary fields = Dictionary::create();
        const Outcome read = assignments(fields);
        // The fields are collected in a local dictionary and handed over just on success, so a
        // broken entry leaves nothing behind in the list.
        if (read == Read)
            mInto.p_parseEntity(type.toString(), key, fields);
        return read;
    }

    ZNTBibTexContainer& mInto;
    const QStringView s;
    const qsizetype n;
    qsizetype i = 0;
    qsizetype mEntryStart = 0;
    char16_t mClose = u'}';
};

namespace {

// The macros the standard styles define.
Dictionary predefinedMacros()
{
    static const char* const months[][2] = {
        {"jan", "January"}, {"feb", "February"}, {"mar", "March"},     {"apr", "April"},
        {"may", "May"},     {"jun", "June"},     {"jul", "July"},      {"aug", "August"},
        {"sep", "September"}, {"oct", "October"}, {"nov", "November"}, {"dec", "December"},
    };
    Dictionary macros = Dictionary::create();
    for (const auto& month : months)
        macros.setValue(QString::fromLatin1(month[0]), QString::fromLatin1(month[1]));
    return macros;
}

} // namespace

ZNTBibTexContainer::ZNTBibTexContainer(const QString& text)
{
    p_tryFormats(text);
}

ZNTBibTexContainer::ZNTBibTexContainer(const FolderItem& file)
{
    read(file);
}

void ZNTBibTexContainer::setElements(const QList<ZNTBibTexEntityRef>& entries)
{
    mmElements = validMembers(entries);
}

QString ZNTBibTexContainer::toString()
{
    QString out;
    for (qsizetype e = 0; e < mmElements.size(); ++e) {
        if (e > 0)
            out += lineEnd();
        // The list can be filled directly through elements(), so a null entry is possible here.
        if (mmElements.at(e))
            mmElements.at(e)->appendTo(out);
    }
    return out;
}

bool ZNTBibTexContainer::write(const FolderItem& file)
{
    if (file.isNull() || file.isFolder())
        return false;
    QString why;
    if (!ZNTCoreLib::zntSaveFile(file, toString().toUtf8(), &why)) {
        pp_fail(kWriteFailed, why);
        return false;
    }
    return true;
}

void ZNTBibTexContainer::pp_fail(qint64 code, const QString& text)
{
    libraryError = code;
    mStatusText = text;
}

bool ZNTBibTexContainer::validateData(const QString& data, const QString& format)
{
    if (data.isEmpty() || format.compare(QLatin1String("txt"), Qt::CaseInsensitive) != 0)
        return !mmElements.isEmpty();
    if (data.size() > kMaxText) {
        pp_fail(kTooLarge, QStringLiteral("The text is larger than %1 MiB; it was not read.").arg(kMaxText >> 20));
        return false;
    }
    // Status, entries and macros are reset after the size check, so a refused text costs the
    // caller nothing already read. Starting again from the months keeps macros of an earlier text
    // out of this one.
    pp_fail(0, QString());
    mmElements.clear();
    mmAbbreviationsDict = predefinedMacros();
    BibTexReader(*this, data).run();
    // True means that at least one entry was read, even if others were left out, so the status has
    // to be looked at as well.
    return !mmElements.isEmpty();
}

void ZNTBibTexContainer::p_parseEntity(const QString& type, const QString& key, const Dictionary& fields)
{
    auto entry = std::make_shared<ZNTBibTexEntity>(std::make_shared<ZNTBibTexEntityTypeInfo>(type));
    entry->setUid(key);
    entry->setData(fields);
    mmElements.append(entry);
}

} // namespace ZNTBibTexLib
