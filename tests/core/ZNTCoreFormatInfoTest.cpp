/*
 * Checks a format description that keeps its properties in a dictionary: when it counts as valid,
 * which key holds which property, and what copying, cloning and saving to a property list
 * preserve. The key, copy, clone and round-trip tests start from one sample with six properties
 * set, while the others build small cases of their own. Typed getters and setters are checked
 * against the raw dictionary values beneath them, including a value of the wrong type.
 */
#include "core/ZNTCoreFormatInfo.h"
#include "core/ZNTException.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Adds nothing to its base; the copy test needs just an object whose identity it can compare.
class HeldObject : public ZNTCoreLib::ZNTObjectWithProperties {};

// Builds a new object per call, so a test may change its sample freely. Setting all six properties
// matters: the key test counts them.
std::shared_ptr<ZNTCoreFormatInfo> epub()
{
    auto info = std::make_shared<ZNTCoreFormatInfo>();
    info->setExtension(QStringLiteral("epub"));
    info->setName(QStringLiteral("EPUB book"));
    info->setMimeType(QStringLiteral("application/epub+zip"));
    info->setUtiType(QStringLiteral("org.idpf.epub-container"));
    // The explicit length takes the four bytes and leaves out the literal's closing nul.
    info->setMagicNumber(QByteArray("PK\x03\x04", 4));
    info->setContentType(QStringLiteral("book"));
    return info;
}

} // namespace

// A name, extension, MIME type or type identifier is enough by itself. Content type and magic
// bytes do not count, and validity follows the current values: a name set to "x" and then emptied
// no longer helps.
TEST(CoreFormatInfo, IsValidWithANameOrAnIdentifierOnly)
{
    struct Row { const char* why; std::function<void(ZNTCoreFormatInfo&)> set; bool valid; };
    const Row rows[] = {
        {"nothing set", [](ZNTCoreFormatInfo&) {}, false},
        {"content type only", [](ZNTCoreFormatInfo& f) { f.setContentType(QStringLiteral("book")); }, false},
        {"magic bytes only", [](ZNTCoreFormatInfo& f) { f.setMagicNumber(QByteArray("%PDF")); }, false},
        {"display name", [](ZNTCoreFormatInfo& f) { f.setName(QStringLiteral("PDF")); }, true},
        {"extension", [](ZNTCoreFormatInfo& f) { f.setExtension(QStringLiteral("pdf")); }, true},
        {"MIME type", [](ZNTCoreFormatInfo& f) { f.setMimeType(QStringLiteral("application/pdf")); }, true},
        {"type identifier", [](ZNTCoreFormatInfo& f) { f.setUtiType(QStringLiteral("com.adobe.pdf")); }, true},
        {"set back to empty", [](ZNTCoreFormatInfo& f) { f.setName(QStringLiteral("x")); f.setName(QString()); }, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // A new object per row, so a property set by one row cannot make the next one valid.
        ZNTCoreFormatInfo info;
        r.set(info);
        EXPECT_EQ(info.isValid(), r.valid);
    }
}

TEST(CoreFormatInfo, StoresEachPropertyUnderItsKey)
{
    const auto info = epub();
    const Dictionary d = info->serialize();
    EXPECT_TRUE(variantEquals(d.value(QStringLiteral("extension")), QStringLiteral("epub")));
    // Keys do not always match the getter names: name() is stored under "description" and
    // magicNumber() under "magik". Code that reads the dictionary directly must use these
    // spellings.
    EXPECT_TRUE(variantEquals(d.value(QStringLiteral("description")), QStringLiteral("EPUB book")));
    EXPECT_TRUE(variantEquals(d.value(QStringLiteral("mimetype")), QStringLiteral("application/epub+zip")));
    EXPECT_TRUE(variantEquals(d.value(QStringLiteral("uti")), QStringLiteral("org.idpf.epub-container")));
    EXPECT_TRUE(variantEquals(d.value(QStringLiteral("magik")), QByteArray("PK\x03\x04", 4)));
    EXPECT_TRUE(variantEquals(d.value(QStringLiteral("contenttype")), QStringLiteral("book")));
    // The exact count catches an additional key that the lookups above would not notice.
    EXPECT_EQ(d.count(), 6);

    const ZNTCoreFormatInfo empty;
    // Unset text reads as an empty string, while unset magic bytes read as nullopt, so callers
    // must test the optional before using it.
    EXPECT_EQ(empty.name(), QString());
    EXPECT_EQ(empty.magicNumber(), std::nullopt);
}

TEST(CoreFormatInfo, CopyOwnsItsDictionaryAndMagicBytes)
{
    const auto source = epub();
    const auto thing = std::make_shared<HeldObject>();
    source->setValueForKey(QStringLiteral("reader"), objectVariant(thing));
    ZNTCoreFormatInfo copy(*source);

    // The contents are equal but the dictionary is a separate one, so later changes to either
    // object stay its own.
    EXPECT_FALSE(copy.data().isSameObject(source->data()));
    EXPECT_TRUE(copy.equal(source.get()));
    EXPECT_EQ(variantObject<HeldObject>(copy.valueForKey(QStringLiteral("reader"))), thing); // shared, not copied
    // An ordinary QByteArray copy shares its buffer until one side is written to. Different
    // addresses show that the bytes themselves were duplicated.
    EXPECT_NE(copy.magicNumber()->constData(), source->magicNumber()->constData());

    QByteArray magic = *copy.magicNumber();
    magic[0] = 'X';
    // With a shared dictionary these two setters would show up in source, whose first magic byte
    // would then be X instead of P.
    copy.setMagicNumber(magic);
    copy.setName(QStringLiteral("changed"));
    EXPECT_EQ(*source->magicNumber(), QByteArray("PK\x03\x04", 4));
    EXPECT_EQ(source->name(), QStringLiteral("EPUB book"));
}

TEST(CoreFormatInfo, CopyWithoutMagicBytesHasNoMagicKey)
{
    ZNTCoreFormatInfo source;
    source.setExtension(QStringLiteral("txt"));
    source.setValueForKey(QStringLiteral("extra"), 7);
    const ZNTCoreFormatInfo copy(source);
    EXPECT_FALSE(copy.data().hasKey(QStringLiteral("magik")));
    EXPECT_EQ(copy.extension(), QStringLiteral("txt"));
    EXPECT_TRUE(variantEquals(copy.valueForKey(QStringLiteral("extra")), 7));
    // The two keys are "extension" and "extra": keys without a getter are carried over, and no
    // empty placeholder is added for the missing magic bytes.
    EXPECT_EQ(copy.data().count(), 2);
}

TEST(CoreFormatInfo, ClonesOnlyWhenValid)
{
    const auto source = epub();
    // clone() returns the general object type, so the cast also proves that the copy kept its
    // class.
    const ZNTObjectRef clone = source->clone();
    const auto info = std::dynamic_pointer_cast<ZNTCoreFormatInfo>(clone);
    ASSERT_TRUE(info);
    EXPECT_NE(info.get(), source.get());
    EXPECT_TRUE(info->equal(source.get()));
    // An object with nothing set is invalid and clones to null, so callers must check the result
    // before using it.
    EXPECT_EQ(ZNTCoreFormatInfo().clone(), nullptr);
}

TEST(CoreFormatInfo, RoundTripsThroughAPropertyList)
{
    QTemporaryDir dir;
    const FolderItem file(dir.filePath(QStringLiteral("format.plist")));
    const auto source = epub();
    source->serialize(file);
    // Reading into a new object ensures that its values come from the file.
    ZNTCoreFormatInfo read;
    read.deserialize(file);
    EXPECT_EQ(read.error(), 0);
    EXPECT_EQ(read.name(), source->name());
    EXPECT_EQ(read.utiType(), source->utiType());
    // The magic bytes must come back from the file as binary data, because the getter throws when
    // it finds text under that key.
    EXPECT_EQ(read.magicNumber(), source->magicNumber());
    EXPECT_TRUE(read.equal(source.get()));
}

TEST(CoreFormatInfo, MagicKeyHoldingTextIsATypeError)
{
    ZNTCoreFormatInfo info;
    // The generic setter accepts any value here, so the wrong type goes unnoticed until the typed
    // getter reads it.
    info.setValueForKey(QStringLiteral("magik"), QStringLiteral("%PDF"));
    // Caught by hand because the error number and the sender are checked as well as the exception
    // type.
    try {
        (void)info.magicNumber();
        ADD_FAILURE() << "text was read as magic bytes";
    } catch (const ZNTCoreLib::ZNTException& e) {
        EXPECT_EQ(e.errorNumber(), -108);
        EXPECT_EQ(e.senderName(), QStringLiteral("ZNTCoreFormatInfo"));
    }
}
