// The book model reaches the application only through its environment: the
// texts and resources it shows come from the installed one.
#include "BookTestSupport.h"

#include "model/book/AppListItemGenericCover.h"

#include <QImage>

namespace {

// Answers every text with a mark and every resource with one picture file,
// and keeps what it was asked.
class MarkingEnvironment : public TestEnvironment {
public:
    MarkingEnvironment(const QString& documents, const QString& picture)
        : TestEnvironment(documents), mPicture(picture) {}

    // The key "Untitled" comes back as "<Untitled>", so a text that did not pass through the
    // environment is recognised by its missing brackets.
    QString localizedString(const QString& key) const override { return QLatin1Char('<') + key + QLatin1Char('>'); }
    FolderItem resource(const QString& name, const QString& type, const QString& subFolder) const override
    {
        // Noted as name.type@subFolder; with an empty sub-folder the entry ends in the "@", as in
        // "favorite.png@".
        asked.append(name + QLatin1Char('.') + type + QLatin1Char('@') + subFolder);
        return mPicture;
    }

    // Mutable because resource() is const and still has to add to it.
    mutable QStringList asked;

private:
    FolderItem mPicture;
};

} // namespace

class ModelEnvironmentTest : public BookTest {
protected:
    void SetUp() override
    {
        // Runs first because library() and outsidePath(), used below, come from the base fixture.
        BookTest::SetUp();
        // The size serves as the mark: an icon or cover measuring 6 by 4 shows that this file was
        // used.
        QImage picture(6, 4, QImage::Format_ARGB32);
        picture.fill(Qt::blue);
        const QString path = outsidePath(QStringLiteral("marked.png"));
        ASSERT_TRUE(picture.save(path));
        environment = std::make_shared<MarkingEnvironment>(library().path(), path);
        // install() hands back the environment that was in place, which TearDown needs in order to
        // restore it.
        mPrevious = AppModelEnvironment::install(environment);
    }
    void TearDown() override
    {
        // Undone in reverse order, before the base fixture is torn down; otherwise later tests
        // would still get the marked texts and pictures.
        AppModelEnvironment::install(mPrevious);
        BookTest::TearDown();
    }

    std::shared_ptr<MarkingEnvironment> environment;

private:
    std::shared_ptr<const AppModelEnvironment> mPrevious;
};

TEST_F(ModelEnvironmentTest, TextsAndPicturesComeFromTheInstalledEnvironment)
{
    // The book is made without a record, so its label has to fall back on a text from the
    // environment.
    EXPECT_EQ(AppBook(ZNTEBookLib::ZNTEBookRef()).label(), QStringLiteral("<Untitled>"));

    EXPECT_EQ(AppBook::iconForMetadataSource(QStringLiteral("GOOGLE_BOOKS")).size(), QSize(6, 4));
    EXPECT_EQ(AppBook::iconForStatus(AppBook::Favorite).size(), QSize(6, 4));
    Dictionary entry = Dictionary::create();
    entry.setValue(QStringLiteral("name"), QStringLiteral("genericBook"));
    entry.setValue(QStringLiteral("extension"), QStringLiteral("png"));
    EXPECT_EQ(AppListItemGenericCover(entry).cover().size(), QSize(6, 4));

    // The whole list is compared, so order and number matter: one request for each of the three
    // pictures and none for the label. An extra lookup fails the test.
    EXPECT_EQ(environment->asked, (QStringList{QStringLiteral("googlebooks.png@mdsourceicons"),
                                               QStringLiteral("favorite.png@"),
                                               QStringLiteral("genericBook.png@")}));
}
