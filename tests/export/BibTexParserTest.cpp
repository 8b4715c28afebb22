// The BibTeX reader of the container: a table of small texts for each rule,
// the container's contract around it (formats, the list kept or emptied,
// failures with their status), writing, and text written by the container
// read back the same.
#include "export/bibtex/ZNTBibTexContainer.h"
#include "export/bibtex/ZNTBibTexLib.h"
#include "support/DiskFaults.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ZNTBibTexLib;

namespace {

// The entries as "[type|key|name=value|...]" one after another.
QString described(ZNTBibTexContainer& container)
{
    // The type and the key are written even when empty, so "[misc||title=T]" is an entry without a
    // key and "[misc|k]" one without fields. Fields come in the order the entry holds them, so the
    // rows check that order as well.
    QString out;
    for (const ZNTBibTexEntityRef& entry : container.elements()) {
        out += QLatin1Char('[') + entry->type() + QLatin1Char('|') + entry->uid();
        for (const auto& [name, value] : entry->data())
            out += QLatin1Char('|') + name.toString() + QLatin1Char('=') + value.toString();
        out += QLatin1Char(']');
    }
    return out;
}

// A container that makes its parsing reachable.
class Container : public ZNTBibTexContainer {
public:
    using ZNTBibTexContainer::ZNTBibTexContainer;
    using ZNTBibTexContainer::validateData;
};

// Makes the type from its name alone, so it requires nothing and no "n/a" presets slip in among
// the given fields. Fields are set in the order listed.
ZNTBibTexEntityRef entry(const char* type, const char* key, std::initializer_list<std::pair<const char*, QString>> fields)
{
    auto e = std::make_shared<ZNTBibTexEntity>(std::make_shared<ZNTBibTexEntityTypeInfo>(QString::fromLatin1(type)));
    e->setUid(QString::fromLatin1(key));
    for (const auto& [name, value] : fields)
        e->setValueForKey(QString::fromUtf8(name), value);
    return e;
}

} // namespace

// The status tells two failures apart. After a malformed entry the reader goes on with the next
// one, while an entry cut off by the end of the text ends the reading. In both cases the entries
// read whole are kept.
TEST(BibTexParser, ReadsAsBibTeXDoes)
{
    struct Row {
        const char* why;
        const char* text;
        const char* entries;
        qint64 status;
    };
    // A value may be joined from parts with #: the macro pub, a quoted blank, {Press}, the number
    // 7 and the month mar give "Blue Press7March". Braces count even after a backslash, so "{a\}"
    // ends at that brace and its value is "a\".
    const Row rows[] = {
        {"the classic example",
         "@article{doe2001,\nauthor={Doe, John},\ntitle={The {B}ig Book},\nyear=2001,\n}\n@comment{x}\n"
         "@book{roe, title={X} # {Y},}",
         "[article|doe2001|author=Doe, John|title=The {B}ig Book|year=2001][book|roe|title=XY]", 0},
        {"quoted values keep commas, braces and a quote inside braces",
         "@misc{k, title = \"A, {B} and {\"}C\"}", "[misc|k|title=A, {B} and {\"}C]", 0},
        {"blanks and line ends around every delimiter",
         "@ Article \n (\n k1 ,\n Title\n =\n {T} \n , year = 1999 \n)",
         "[Article|k1|Title=T|year=1999]", 0},
        {"concatenation of every kind of part",
         "@string{pub = \"Blue\"}@misc{k, note = pub # \" \" # {Press} # 7 # mar}",
         "[misc|k|note=Blue Press7March]", 0},
        {"months predefined, macros without letter case, an unknown one stays",
         "@STRING(Series = {Notes})@misc{k, month = DEC, series = series, x = undefinedmacro}",
         "[misc|k|month=December|series=Notes|x=undefinedmacro]", 0},
        {"comments and preambles wherever they stand",
         "@comment{a {nested} @misc{no,}}@preamble{\"\\newcommand{\\x}{}\"}@misc{k,}@comment{last}",
         "[misc|k]", 0},
        {"text outside entries is ignored",
         "Notes by a@b.com\n% a comment line\n@misc{k, a = {1}} trailing words @ and more",
         "[misc|k|a=1]", 0},
        {"a key alone, an empty key",
         "@misc{onlykey}@misc{,title={T},}", "[misc|onlykey][misc||title=T]", 0},
        {"a value with = and , and @ inside braces",
         "@misc{k, note={a = b, c @misc{x,}}}", "[misc|k|note=a = b, c @misc{x,}]", 0},
        {"a name with a hyphen is one identifier",
         "@x-type{k, my-field = {v}}", "[x-type|k|my-field=v]", 0},
        {"the same field twice keeps the later value",
         "@misc{k, title={A}, TITLE={B}}", "[misc|k|title=B]", 0},
        {"values kept character for character",
         "@misc{k, abstract={Line one\n  line\ttwo \\% \\emph{x}}}",
         "[misc|k|abstract=Line one\n  line\ttwo \\% \\emph{x}]", 0},
        {"a backslash does not hide a brace", "@misc{k, t={a\\}, u={b}}", "[misc|k|t=a\\|u=b]", 0},
        {"a malformed entry is left out, the next one read",
         "@misc{bad, title {no equals}}\n@misc{good, title={T}}", "[misc|good|title=T]",
         ZNTBibTexContainer::kMalformedEntry},
        {"a missing comma between fields",
         "@misc{bad, a={1} b={2}}\n@misc{good,}", "[misc|good]", ZNTBibTexContainer::kMalformedEntry},
        {"a truncated entry ends the reading, what was read stays",
         "@misc{one, a={1}}\n@misc{two, title={The unfinished", "[misc|one|a=1]", ZNTBibTexContainer::kUnterminated},
        {"a truncated name", "@misc{one,}@misc{two, tit", "[misc|one]", ZNTBibTexContainer::kUnterminated},
        {"a text without an entry", "just words, no entries", "", 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        Container container;
        // Puts an entry in the list beforehand, so each row also shows that a reading replaces the
        // old list, even when the text has no entry to offer.
        container.elements().append(entry("misc", "old", {}));
        const bool answer = container.validateData(QString::fromUtf8(r.text), QStringLiteral("txt"));
        EXPECT_EQ(described(container), QString::fromUtf8(r.entries));
        // The answer tells whether there are entries now, not whether all went well. A text with
        // one malformed and one good entry answers true and still leaves a status, so callers have
        // to look at both.
        EXPECT_EQ(answer, !container.elements().isEmpty());
        EXPECT_EQ(container.error(), r.status);
        // A status and its text come together: a reading without trouble leaves no text behind,
        // and each failure brings one.
        EXPECT_EQ(container.statusText().isEmpty(), r.status == 0) << container.statusText().toStdString();
    }
}

TEST(BibTexParser, ContractAroundTheReading)
{
    // An empty text or another format leaves the list; "TXT" is "txt".
    Container container;
    container.elements().append(entry("misc", "old", {}));
    // Here true doesn't mean that something was read: the call succeeds because the old entry is
    // still in the list.
    EXPECT_TRUE(container.validateData(QString(), QStringLiteral("txt")));
    EXPECT_TRUE(container.validateData(QStringLiteral("@misc{k,}"), QStringLiteral("xml")));
    EXPECT_EQ(described(container), QStringLiteral("[misc|old]"));
    EXPECT_TRUE(container.validateData(QStringLiteral("@misc{k,}"), QStringLiteral("TXT")));
    EXPECT_EQ(described(container), QStringLiteral("[misc|k]"));

    // The status tells where a reading stopped.
    EXPECT_FALSE(container.validateData(QStringLiteral("\n\n@misc{k, a={"), QStringLiteral("txt")));
    EXPECT_EQ(container.error(), ZNTBibTexContainer::kUnterminated);
    EXPECT_TRUE(container.statusText().startsWith(QStringLiteral("line 3:"))) << container.statusText().toStdString();

    // Over 64 MiB is refused whole, the list as it was.
    container.validateData(QStringLiteral("@misc{kept,}"), QStringLiteral("txt"));
    QString huge = QStringLiteral("@misc{k, a={");
    // One hundred mebi characters of plain ASCII are over the limit whether it is counted in
    // characters or in UTF-8 bytes. The entry itself is well formed, so its size is the only
    // reason to refuse it.
    huge += QString(100 * 1024 * 1024, QLatin1Char('x'));
    huge += QStringLiteral("}}");
    EXPECT_TRUE(container.validateData(huge, QStringLiteral("txt")) == false);
    EXPECT_EQ(container.error(), ZNTBibTexContainer::kTooLarge);
    EXPECT_EQ(described(container), QStringLiteral("[misc|kept]"));
}

TEST(BibTexContainer, TextFileAndFixedAnswers)
{
    ZNTBibTexContainer container;
    EXPECT_EQ(container.toString(), QString());
    EXPECT_EQ(container.fileExtension(), QStringLiteral("bib"));
    EXPECT_EQ(container.availableFormats(), QStringList({QStringLiteral("txt")}));

    const auto valid = entry("book", "k1", {{"title", "T"}});
    // With no key this entry is invalid, and setElements drops it while the other two keep their
    // order.
    const auto keyless = entry("misc", "", {});
    const auto other = entry("misc", "k2", {});
    container.setElements({valid, keyless, other});
    EXPECT_EQ(container.elements(), QList<ZNTBibTexEntityRef>({valid, other}));
    // Entries are parted by one line end, with none after the last.
    EXPECT_EQ(container.toString(), QStringLiteral("@book{k1,title={T}}\n@misc{k2,}"));

    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/out.bib");
    EXPECT_TRUE(container.write(FolderItem(path)));
    EXPECT_EQ(readFile(path), QByteArray("@book{k1,title={T}}\n@misc{k2,}"));
    // A folder as the destination and an item without a path both have to fail, and the listing
    // after them shows that no partly written file stays behind.
    EXPECT_FALSE(container.write(FolderItem(dir.path())));
    EXPECT_FALSE(container.write(FolderItem()));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({QStringLiteral("out.bib")}));
    // Folders that don't exist are not created on the way, so the write fails and leaves its
    // status and a text.
    EXPECT_FALSE(container.write(FolderItem(dir.path() + QStringLiteral("/no/such/folder/x.bib"))));
    EXPECT_EQ(container.error(), ZNTBibTexContainer::kWriteFailed);
    EXPECT_FALSE(container.statusText().isEmpty());

    // Constructing from a file reads it at once. Writing the result out again gives the same text,
    // so nothing is lost on the way through the disk.
    ZNTBibTexContainer fromFile{FolderItem(path)};
    EXPECT_EQ(fromFile.toString(), container.toString());
    ZNTBibTexContainer missing{FolderItem(dir.path() + QStringLiteral("/missing.bib"))};
    EXPECT_TRUE(missing.elements().isEmpty());

    container.setElements(container.elements()); // its own list, given back
    EXPECT_EQ(container.elements().size(), 2);
}

// Writing passes each value through the same mending as safeValue, which changes nothing in a text
// that is already safe. That is why the model stores safe values and can expect them back exactly.
TEST(BibTexContainer, WrittenEntriesReadBackEqual)
{
    // Values as an export stores them (already safe), hostile ones included.
    const QList<ZNTBibTexEntityRef> model = {
        entry("article", "20110415093012.482913",
              {{"author", "First Author and Second Author"}, {"title", "Tides, {Waves} and \\emph{Currents}"},
               {"journal", "n/a"}, {"doi", "10.1000/182_x%"}, {"keywords", "{sea},{tides}"}}),
        entry("misc", "u2", {{"title", safeValue(u"X},note={Y")}, {"note", safeValue(u"50% of $5 & R_2")}}),
        entry("book", "u3", {{"title", safeValue(u"}}@misc{evil,")}, {"publisher", safeValue(u"Line\nbreak {{")}}),
        entry("misc", "u4", {}),
        entry("misc", "u5", {{"title", QString::fromUtf8("Ünïcödé — “quoted” 日本")}, {"empty", ""}}),
    };
    ZNTBibTexContainer written;
    written.setElements(model);
    const QString text = written.toString();
    ZNTBibTexContainer read(text);
    EXPECT_EQ(read.error(), 0) << read.statusText().toStdString();
    // Fatal, because the loop takes the entries of both lists by the same index.
    ASSERT_EQ(read.elements().size(), model.size()) << text.toStdString();
    for (qsizetype i = 0; i < model.size(); ++i) {
        SCOPED_TRACE(model.at(i)->uid().toStdString());
        const ZNTBibTexEntityRef& back = read.elements().at(i);
        EXPECT_EQ(back->type(), model.at(i)->type());
        EXPECT_EQ(back->uid(), model.at(i)->uid());
        // Keys and values are compared as ordered lists, so the fields must come back in the order
        // in which they were written, including the empty one.
        EXPECT_EQ(back->data().keys(), model.at(i)->data().keys());
        EXPECT_EQ(back->data().values(), model.at(i)->data().values()) << "exactly, letter case included";
    }
}

TEST(BibTexContainer, ADiskThatRefusesKeepsTheOldFileAndSaysWhy)
{
    ZNTBibTexContainer container;
    container.setElements({entry("book", "k1", {{"title", "T"}})});
    for (const RefusingDisk& disk : refusingDisks()) {
        SCOPED_TRACE(disk.why);
        QTemporaryDir dir;
        const QString old = writeFile(dir.path() + QStringLiteral("/out.bib"), "old contents");
        {
            // The refusal lasts as long as this pointer. The inner scope ends it before the old
            // file is read and before the temporary folder is removed, both of which need a disk
            // that works.
            const std::shared_ptr<void> refusing = disk.make(dir.path());
            if (!refusing)
                continue;                            // not to be had on this file system
            EXPECT_FALSE(container.write(FolderItem(old)));
        }
        EXPECT_EQ(container.error(), ZNTBibTexContainer::kWriteFailed);
        // The status names the file and, in the check after this one, the reason given by the
        // disk, so that a reader of the message learns both.
        EXPECT_TRUE(container.statusText().contains(QStringLiteral("Could not save “%1”.").arg(old)))
            << container.statusText().toStdString();
        EXPECT_TRUE(container.statusText().contains(QLatin1String(disk.words))) << container.statusText().toStdString();
        // A write that fails must leave the earlier file whole, neither emptied nor partly
        // overwritten.
        EXPECT_EQ(readFile(old), QByteArray("old contents"));
    }
}
