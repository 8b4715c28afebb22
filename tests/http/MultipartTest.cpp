// Multipart form bodies: parsed into fields and private uploads, and written.
#include "http/MultipartForm.h"

#include "core/ZNTException.h"

#include "support/TestSupport.h"

#include "PrintBytes.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace HTTP;

namespace {

// MultipartForm is tested in both directions: fromData() splits a body into fields and uploaded
// files, and toString() writes a form back. part() and kClose build bodies for the boundary "B",
// used both as parser input and as the text expected from the writer. Fields are held as byte
// arrays and files as FolderItem values, so fileBytes() reads the stored file to compare its
// content. Uploads last as long as the form that parsed them, so their files must be examined
// while it is alive.
QByteArray part(const QByteArray& disposition, const QByteArray& content, const QByteArray& extra = QByteArray())
{
    // extra holds whole header lines with their line ends. The "\r\n" after it makes the blank
    // line that closes the head, with or without extra.
    return "--B\r\nContent-Disposition: form-data; " + disposition + "\r\n" + extra + "\r\n" + content + "\r\n";
}

// part() does not write this closing delimiter, so a body without it ends in an unterminated part.
const QByteArray kClose = "--B--\r\n";

QByteArray fileBytes(const QVariant& value)
{
    return readFile(value.value<FolderItem>().path());
}

} // namespace

TEST(Multipart, EmptyFormWritten)
{
    const MultipartForm form;
    // Even without elements the writer gives its header, the blank line and the closing delimiter.
    EXPECT_EQ(form.toString(), QByteArray("Content-Type: multipart/form-data; boundary=qUiLlSeRvEbOuNdArY\r\n\r\n"
                                          "--qUiLlSeRvEbOuNdArY--\r\n"));
}

TEST(Multipart, FieldsRoundTrip)
{
    MultipartForm form;
    form.Boundary = "B";
    form.setElement(QStringLiteral("title"), QByteArray("Dune"));
    form.setElement(QStringLiteral("empty"), QByteArray());
    form.setElement(QStringLiteral("notes"), QByteArray("line one\r\n\r\nline two"));
    form.setElement(QStringLiteral("number"), 42); // neither text nor file: not written
    EXPECT_EQ(form.count(), 4);
    const QByteArray text = form.toString();
    EXPECT_EQ(text, "Content-Type: multipart/form-data; boundary=B\r\n\r\n"
                        + part("name=\"title\"", "Dune") + part("name=\"empty\"", "")
                        + part("name=\"notes\"", "line one\r\n\r\nline two") + kClose);

    // The text still starts with its Content-Type header. The parser passes over it as it does
    // over other text before the first delimiter.
    const auto back = MultipartForm::fromData(text, "B");
    // Four elements were set and three come back, because the number was not written. The blank
    // line inside "notes" must not cut it: the first one in a part ends the head, later ones are
    // content.
    ASSERT_EQ(back->count(), 3);
    EXPECT_EQ(back->name(0), QStringLiteral("title"));
    EXPECT_EQ(back->element(QStringLiteral("TITLE")).toByteArray(), QByteArray("Dune"));
    EXPECT_EQ(back->element(QStringLiteral("empty")).toByteArray(), QByteArray());
    EXPECT_EQ(back->element(QStringLiteral("notes")).toByteArray(), QByteArray("line one\r\n\r\nline two"));
    EXPECT_TRUE(back->clientFileName(QStringLiteral("title")).isEmpty());
}

TEST(Multipart, ReadsWhatBrowsersSend)
{
    // The awkward cases are a name with escaped quotes and a semicolon, a name without quotes, and
    // a delimiter followed by blanks. A content line starting with "--B" is no delimiter when
    // other text follows on it.
    const QByteArray body = "preamble to ignore\r\n"
        + part("name=\"a\"", "1")
        + part("name=\"quoted \\\"name\\\"; here\"", "2")
        + part("name=b", "3", "Content-Type: text/plain\r\n")
        + "--B  \r\nContent-Disposition: form-data; name=\"c\"\r\n\r\n--B is not a delimiter here\r\n"
        + "--B\r\nContent-Disposition: form-data\r\n\r\nno name\r\n"
        + "--B\r\n\r\nno headers\r\n"
        + kClose + "epilogue\r\n--B\r\nContent-Disposition: form-data; name=\"late\"\r\n\r\nx\r\n";
    const auto form = MultipartForm::fromData(body, "B");
    // Seven parts are in the body and four count. The one without a name, the one without headers
    // and the one after the closing delimiter are left out.
    ASSERT_EQ(form->count(), 4);
    EXPECT_EQ(form->element(QStringLiteral("a")).toByteArray(), QByteArray("1"));
    EXPECT_EQ(form->element(QStringLiteral("quoted \"name\"; here")).toByteArray(), QByteArray("2"));
    EXPECT_EQ(form->element(QStringLiteral("b")).toByteArray(), QByteArray("3"));
    EXPECT_EQ(form->element(QStringLiteral("c")).toByteArray(), QByteArray("--B is not a delimiter here"));
    EXPECT_FALSE(form->hasElement(QStringLiteral("late")));
}

TEST(Multipart, BrokenBodiesGiveWhatCanBeRead)
{
    struct Row { const char* why; QByteArray body; QByteArray boundary; int count; };
    // Broken input gives a smaller form, not an exception. A part counts once a delimiter follows
    // it: in the unterminated body "a" is ended by the start of "b", but nothing ends "b", so the
    // count is 1.
    const Row rows[] = {
        {"no delimiter", "just text", "B", 0},
        {"empty boundary", part("name=\"a\"", "1") + kClose, "", 0},
        {"unterminated last part", part("name=\"a\"", "1") + part("name=\"b\"", "2"), "B", 1},
        {"head without blank line", "--B\r\nContent-Disposition: form-data; name=\"a\"\r\n--B--\r\n", "B", 0},
        {"empty body", "", "B", 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(MultipartForm::fromData(r.body, r.boundary)->count(), r.count);
    }
}

TEST(Multipart, UploadsGoToAPrivateFolderUnderOurNames)
{
    // The explicit length 4 keeps the zero byte, which would otherwise end the literal. The
    // content ends in a line break of its own, and only the one before the delimiter may be taken
    // off. The empty filename, as from a file input left blank, adds no element, hence the count
    // of two.
    const QByteArray body = part("name=\"book\"; filename=\"../../etc/passwd\"", "first")
        + part("name=\"cover\"; filename=\"C:\\\\fakepath\\\\cover.jpg\"", QByteArray("\x00\xFF\r\n", 4),
               "Content-Type: image/jpeg\r\n")
        + part("name=\"none\"; filename=\"\"", "") + kClose;
    // The paths are kept outside the block so that they can be checked after the form is destroyed
    // at its end.
    QString folder;
    QString bookPath;
    {
        const auto form = MultipartForm::fromData(body, "B");
        ASSERT_EQ(form->count(), 2);
        const FolderItem book = form->element(QStringLiteral("book")).value<FolderItem>();
        const FolderItem cover = form->element(QStringLiteral("cover")).value<FolderItem>();
        bookPath = book.path();
        folder = book.parent().path();
        // The file on disk gets a numbered name. The client's "../../etc/passwd" is kept as text
        // for clientFileName() and has no say in the path.
        EXPECT_EQ(book.name(), QStringLiteral("upload-1"));
        EXPECT_EQ(cover.parent().path(), folder);
        EXPECT_TRUE(folder.startsWith(QDir::tempPath() + QStringLiteral("/folvane-upload-")));
        // Masking with the read bits of group and others must leave nothing.
        EXPECT_EQ(QFileInfo(folder).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                  QFileDevice::Permissions());
        EXPECT_EQ(readFile(bookPath), QByteArray("first"));
        EXPECT_EQ(fileBytes(form->element(QStringLiteral("cover"))), QByteArray("\x00\xFF\r\n", 4));
        EXPECT_EQ(form->clientFileName(QStringLiteral("book")), QStringLiteral("../../etc/passwd"));
        EXPECT_EQ(form->clientFileName(QStringLiteral("cover")), QStringLiteral("C:\\fakepath\\cover.jpg"));

        // Written back under the client's names, typed by them.
        const QByteArray text = form->toString();
        // The backslashes came in doubled as escapes and go out single.
        EXPECT_TRUE(text.contains("Content-Disposition: form-data; name=\"cover\"; "
                                  "filename=\"C:\\fakepath\\cover.jpg\"\r\nContent-Type: image/jpeg\r\n\r\n"));
        EXPECT_TRUE(text.contains("filename=\"../../etc/passwd\"\r\nContent-Type: application/octet-stream\r\n\r\n"
                                  "first\r\n"));
    }
    EXPECT_FALSE(QFileInfo::exists(bookPath)); // gone with the request's form
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST(Multipart, UploadsAreCapped)
{
    const QByteArray body = part("name=\"a\"; filename=\"a.bin\"", QByteArray(600, 'a'))
        + part("name=\"b\"; filename=\"b.bin\"", QByteArray(500, 'b'))
        + part("name=\"c\"; filename=\"c.bin\"", QByteArray(400, 'c'))
        + part("name=\"field\"", QByteArray(2000, 'f')) + kClose;
    // With a cap of 1000, "a" takes 600. "b" would make 1100 and is dropped without using up room,
    // so "c" brings the sum to exactly 1000 and still fits.
    const auto form = MultipartForm::fromData(body, "B", 1000);
    EXPECT_TRUE(form->hasElement(QStringLiteral("a")));
    EXPECT_FALSE(form->hasElement(QStringLiteral("b"))); // would pass the cap
    EXPECT_TRUE(form->hasElement(QStringLiteral("c")));
    EXPECT_TRUE(form->hasElement(QStringLiteral("field"))); // fields are not uploads
}

TEST(Multipart, ALaterPartOfTheSameNameWins)
{
    const QByteArray body = part("name=\"f\"; filename=\"a.txt\"", "one")
        + part("name=\"f\"; filename=\"b.txt\"", "two") + kClose;
    const auto form = MultipartForm::fromData(body, "B");
    ASSERT_EQ(form->count(), 1);
    EXPECT_EQ(fileBytes(form->element(QStringLiteral("f"))), QByteArray("two"));
    EXPECT_EQ(form->clientFileName(QStringLiteral("f")), QStringLiteral("b.txt"));
    // The survivor's folder leads to the name the first upload had. Replacing an element must
    // delete its file at once, not when the form goes.
    EXPECT_FALSE(QFileInfo::exists(form->element(QStringLiteral("f")).value<FolderItem>().parent()
                                       .child(QStringLiteral("upload-1")).path())); // the replaced upload
}

TEST(Multipart, ElementAccessFailures)
{
    MultipartForm form;
    EXPECT_THROW(form.element(QStringLiteral("x")), ZNTCoreLib::ZNTException);
    // An invalid value means removal, so it throws when there is no such element. Three lines
    // below, the same call removes an existing one.
    EXPECT_THROW(form.setElement(QStringLiteral("x"), QVariant()), ZNTCoreLib::ZNTException);
    EXPECT_THROW(form.name(0), ZNTCoreLib::ZNTException);
    form.setElement(QStringLiteral("x"), QByteArray("1"));
    form.setElement(QStringLiteral("x"), QVariant());
    EXPECT_EQ(form.count(), 0);

    // A missing file is accepted when it is set. The failure comes when toString() reads it.
    form.setElement(QStringLiteral("file"), QVariant::fromValue(FolderItem(QStringLiteral("/no/such/file"))));
    EXPECT_THROW(form.toString(), ZNTCoreLib::ZNTException);
}

TEST(Multipart, WritesOwnFilesWithTheirTypeAndEscapesNames)
{
    // The directory must outlive toString(), which reads the file at that moment.
    QTemporaryDir dir;
    const FolderItem file(writeFile(dir.filePath(QStringLiteral("cover.png")), "PNG"));
    MultipartForm form;
    form.Boundary = "B";
    // Written raw, the quote would close the name and the line break would start a header. They
    // are written as %22, %0D and %0A, while the colon and the blank stay. With no client name to
    // use, the file's own name is written, and the type matches its .png ending.
    form.setElement(QStringLiteral("pic\"\r\nX-Evil: 1"), QVariant::fromValue(file));
    EXPECT_EQ(form.toString(), "Content-Type: multipart/form-data; boundary=B\r\n\r\n"
                               "--B\r\nContent-Disposition: form-data; name=\"pic%22%0D%0AX-Evil: 1\"; "
                               "filename=\"cover.png\"\r\nContent-Type: image/png\r\n\r\nPNG\r\n" + kClose);
}
