/*
 * Turns the text of a key and value table into a hash, entry by entry, and goes on after an entry
 * it cannot read. fromText drives one Scanner through a fixed round of key, "=", value and ";",
 * and a step runs only when the one before it succeeded. The Scanner holds the single position and
 * line count that its reading methods move forward, so they must be called in the order in which
 * the text is written. A failed step leaves its reason in why, which becomes a line of mProblems,
 * and skipEntry finds the place to start again.
 */
#include "base/StringsTable.h"

#include "core/FileUtilities.h"

namespace {

// A cursor over the table text that counts lines for the problem notes.
class Scanner {
public:
    explicit Scanner(const QString& text) : s(text) {}

    bool atEnd() const { return i >= s.size(); }
    int line() const { return mLine; }

    // Skips blanks, line ends and comments; false on an unterminated comment.
    bool skipSpace()
    {
        while (i < s.size()) {
            const QChar c = s.at(i);
            if (c == u'\n') {
                ++mLine;
                ++i;
            } else if (c.isSpace()) {
                ++i;
            } else if (c == u'/' && i + 1 < s.size() && s.at(i + 1) == u'*') {
                const qsizetype end = s.indexOf(QLatin1String("*/"), i + 2);
                if (end < 0) {
                    i = s.size();
                    return false;
                }
                // The jump past the comment bypasses the branch that counts line ends, so those
                // inside the comment are added here.
                mLine += int(QStringView(s).mid(i, end - i).count(u'\n'));
                i = end + 2;
            } else if (c == u'/' && i + 1 < s.size() && s.at(i + 1) == u'/') {
                // Stops on the line end without taking it, so that the next turn of the outer loop
                // counts it.
                while (i < s.size() && s.at(i) != u'\n')
                    ++i;
            } else {
                return true;
            }
        }
        return true;
    }

    bool take(QChar c)
    {
        if (i < s.size() && s.at(i) == c) {
            ++i;
            return true;
        }
        return false;
    }

    // A quoted or bare text; false (with why) when there is none here.
    bool readText(QString* out, QString* why)
    {
        out->clear();
        if (i >= s.size()) {
            *why = QStringLiteral("the table ends where a text belongs");
            return false;
        }
        if (s.at(i) != u'"') {
            while (i < s.size() && (s.at(i).isLetterOrNumber() || s.at(i) == u'_' || s.at(i) == u'.' || s.at(i) == u'-'))
                out->append(s.at(i++));
            // A bare text needs at least one character, while a quoted "" is accepted as an empty
            // text.
            if (out->isEmpty()) {
                *why = QStringLiteral("\"%1\" where a quoted text belongs").arg(s.at(i));
                return false;
            }
            return true;
        }
        ++i;
        while (i < s.size()) {
            const QChar c = s.at(i++);
            if (c == u'"')
                return true;
            if (c == u'\n')
                ++mLine;
            if (c != u'\\') {
                out->append(c);
                continue;
            }
            if (i >= s.size())
                break;
            const QChar e = s.at(i++);
            switch (e.unicode()) {
            case 'n': out->append(u'\n'); break;
            case 't': out->append(u'\t'); break;
            case 'r': out->append(u'\r'); break;
            case 'U':
            case 'u': {
                bool ok = false;
                const uint code = QStringView(s).mid(i, 4).toUInt(&ok, 16);
                // mid() clips at the end of the text, so fewer than four digits there could still
                // convert; the size test refuses them. \U00e9 appends the single UTF-16 unit
                // U+00E9, and a character beyond 16 bits needs two escapes, one for each
                // surrogate.
                if (!ok || i + 4 > s.size()) {
                    *why = QStringLiteral("a \\U escape without four hexadecimal digits");
                    return false;
                }
                out->append(QChar(char16_t(code)));
                i += 4;
                break;
            }
            default: out->append(e); break; // \" \\ and any other character stand for themselves
            }
        }
        *why = QStringLiteral("a quoted text is not closed");
        return false;
    }

    // After a bad entry: on to the character after the next ";" (or the end).
    void skipEntry()
    {
        // Starts wherever the failed step stopped. For a b = "c;d"; the "=" is missed at b, the
        // semicolon between the quotes is passed over, and the scan ends after the last one.
        bool quoted = false;
        while (i < s.size()) {
            const QChar c = s.at(i++);
            if (c == u'\n')
                ++mLine;
            else if (c == u'\\' && quoted)
                ++i;
            else if (c == u'"')
                quoted = !quoted;
            else if (c == u';' && !quoted)
                return;
        }
    }

private:
    // Only a reference: the text must outlive the Scanner, as it does within fromText.
    const QString& s;
    qsizetype i = 0;
    int mLine = 1;
};

} // namespace

StringsTable StringsTable::fromText(const QString& text)
{
    StringsTable table;
    Scanner in(text);
    while (true) {
        if (!in.skipSpace()) {
            table.mProblems.append(QStringLiteral("line %1: a comment is not closed").arg(in.line()));
            break;
        }
        if (in.atEnd())
            break;
        // Taken before the key is read, so an entry spread over several lines is reported at the
        // line where it starts.
        const int line = in.line();
        QString key, value, why;
        bool ok = in.readText(&key, &why);
        if (ok) {
            // The result can be ignored here: an unclosed comment moves the position to the end of
            // the text, so the next step fails and the entry is reported through why.
            in.skipSpace();
            ok = in.take(u'=');
            if (!ok)
                why = QStringLiteral("no \"=\" after the key \"%1\"").arg(key);
        }
        if (ok) {
            in.skipSpace();
            ok = in.readText(&value, &why);
        }
        if (ok) {
            in.skipSpace();
            ok = in.take(u';');
            if (!ok)
                why = QStringLiteral("no \";\" after the value of \"%1\"").arg(key);
        }
        if (!ok) {
            // why goes in last, so a "%1" inside a key that it quotes is not taken for a
            // placeholder.
            table.mProblems.append(QStringLiteral("line %1: %2; entry skipped").arg(line).arg(why));
            in.skipEntry();
            continue;
        }
        table.mEntries.insert(key, value);
    }
    return table;
}

StringsTable StringsTable::fromFile(const FolderItem& file)
{
    // The table does not keep the file's path, so a caller that reports problems() has to add it,
    // as ZNTBundledApp::pp_table does.
    return fromText(ZNTCoreLib::zntLoadText(file));
}
