// The unpacking module's one entry: libarchive's reader, libchm's and
// libmobi's, behind UnpackLibraries::Module. Everything else of the module stays
// inside it (built with hidden symbols).
#include "ebook/extraction/UnpackLibraries.h"

#include <archive.h>
#include <archive_entry.h>
#include <chm_lib.h>
#include <mobi.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace {

using namespace UnpackLibraries;

// Wraps one libarchive read handle that only moves forward: next() steps to an entry, readBlock()
// then drains that entry's data, and calling next() early makes libarchive skip whatever was left
// unread.
class LibArchive final : public Archive {
public:
    explicit LibArchive(archive* handle) : mArchive(handle) {}
    // archive_read_free also closes the file. The handle belongs to this object from construction,
    // so nothing else may free it.
    ~LibArchive() override { archive_read_free(mArchive); }
    LibArchive(const LibArchive&) = delete;
    LibArchive& operator=(const LibArchive&) = delete;

    Step next(QString* name, Kind* kind) override
    {
        archive_entry* entry = nullptr;
        for (;;) {
            const int r = archive_read_next_header(mArchive, &entry);
            // ARCHIVE_RETRY means the call may succeed if repeated, so it asks again. ARCHIVE_WARN
            // still leaves a usable entry and is accepted below.
            if (r == ARCHIVE_RETRY)
                continue;
            if (r == ARCHIVE_EOF)
                return Step::End;
            if (r != ARCHIVE_OK && r != ARCHIVE_WARN)
                return Step::Damaged;
            break;
        }
        // The UTF-8 form is null when libarchive can't convert the stored name. The raw bytes are
        // then read in the locale's encoding, and an entry with neither gets an empty name. The
        // text is copied because the entry belongs to the handle and is reused for the next
        // header.
        if (const char* utf8 = archive_entry_pathname_utf8(entry))
            *name = QString::fromUtf8(utf8);
        else if (const char* raw = archive_entry_pathname(entry))
            *name = QString::fromLocal8Bit(raw);
        else
            *name = QString();
        // A hard link can carry the type of a regular file while only pointing at another entry,
        // so the type alone doesn't decide. Hard links, symlinks and devices all end up as
        // Kind::Other.
        const bool hardLink = archive_entry_hardlink(entry) != nullptr;
        const auto type = archive_entry_filetype(entry);
        if (type == AE_IFDIR && !hardLink)
            *kind = Kind::Folder;
        else if (type == AE_IFREG && !hardLink && archive_entry_symlink(entry) == nullptr)
            *kind = Kind::File;
        else
            *kind = Kind::Other;
        return Step::Entry;
    }

    // The block stays in libarchive's own buffer and is valid only until the next call on this
    // handle. Sparse entries can leave gaps between blocks, so place the bytes by offset rather
    // than by adding up sizes.
    Data readBlock(const char** bytes, qint64* size, qint64* offset) override
    {
        const void* block = nullptr;
        size_t got = 0;
        la_int64_t at = 0;
        const int r = archive_read_data_block(mArchive, &block, &got, &at);
        if (r == ARCHIVE_EOF)
            return Data::End;
        // libarchive's codes fall as severity grows (WARN is -20, FAILED -25, FATAL -30), so this
        // catches the last two and lets a warning through with its block.
        if (r < ARCHIVE_WARN)
            return Data::Damaged;
        *bytes = static_cast<const char*>(block);
        *size = qint64(got);
        *offset = qint64(at);
        return Data::Block;
    }

    // Filter -1 is the one nearest the file, so this counts bytes taken from the archive as
    // stored, not after decompression.
    qint64 consumed() override { return archive_filter_bytes(mArchive, -1); }

private:
    archive* mArchive;
};

// Owns a libchm handle. find() turns a name into a number, which length() and read() take; list()
// and directory() walk the whole book and need no find() first.
class ChmBook final : public HelpBook {
public:
    explicit ChmBook(chmFile* handle) : mHandle(handle) {}
    ~ChmBook() override { chm_close(mHandle); }
    ChmBook(const ChmBook&) = delete;
    ChmBook& operator=(const ChmBook&) = delete;

    bool list(qint64 most, QStringList* names) override
    {
        Listing listing{most, names, false};
        chm_enumerate(mHandle, CHM_ENUMERATE_ALL, collect, &listing);
        // A list cut short is never handed back. With most = 2 and three objects, the third sets
        // tooMany, the names are cleared and the answer is false; exactly two objects pass.
        if (listing.tooMany)
            names->clear();
        return !listing.tooMany;
    }

    int find(const QString& name) override
    {
        const QByteArray utf8 = name.toUtf8();
        // A zero byte inside the name would end the C string early and look up a shorter name. The
        // length limit is that of the path field in chmUnitInfo, against which the name is
        // compared below.
        if (name.isEmpty() || utf8.contains('\0') || utf8.size() > CHM_MAX_PATHLEN)
            return -1;
        chmUnitInfo unit{};
        // libchm matches without regard to case; object names are exact here.
        if (chm_resolve_object(mHandle, utf8.constData(), &unit) != CHM_RESOLVE_SUCCESS
            || QByteArray(unit.path) != utf8)
            return -1;
        // Keeps a copy of the unit; its position is the number handed out. Nothing is ever
        // removed, so numbers stay valid for the book's life, and finding a name twice gives two
        // numbers.
        mObjects.push_back(unit);
        return int(mObjects.size() - 1);
    }

    // at() checks the number: the -1 of a failed find() becomes a huge size_t and throws
    // std::out_of_range instead of reading outside the vector.
    qint64 length(int object) override { return qint64(mObjects.at(size_t(object)).length); }

    // Returns the count libchm delivered, which can be less than want near the object's end and is
    // 0 past it.
    qint64 read(int object, qint64 at, char* bytes, qint64 want) override
    {
        return qint64(chm_retrieve_object(mHandle, &mObjects.at(size_t(object)),
                                          reinterpret_cast<unsigned char*>(bytes), LONGUINT64(at), LONGINT64(want)));
    }

    // Works in three steps: learn the compressed section's length from the reset table, check each
    // listed object against it, then read the section's last byte. A book without the table passes
    // only if it lists no compressed object.
    Directory directory(qint64 most) override
    {
        Walk walk{most};
        chmUnitInfo table{};
        if (chm_resolve_object(mHandle, kResetTable, &table) == CHM_RESOLVE_SUCCESS) {
            // The reset table: version, block count, a reserved word, the
            // table's offset (4 bytes each), then the section's length (8).
            unsigned char head[24] = {};
            if (chm_retrieve_object(mHandle, &table, head, 0, sizeof head) != LONGINT64(sizeof head))
                return Directory::Damaged;
            walk.compressedLength = 0;
            // Builds the little-endian length from its highest byte down. Bytes 10 27 00 00 00 00
            // 00 00 at offset 16 give 0x2710, or 10000.
            for (int i = 7; i >= 0; --i)
                walk.compressedLength = *walk.compressedLength << 8 | head[16 + i];
        }
        if (chm_enumerate(mHandle, CHM_ENUMERATE_ALL, check, &walk) != 1)
            return Directory::Damaged;
        // check() stops early with CHM_ENUMERATOR_SUCCESS, which chm_enumerate reports as 1, just
        // like a full walk. Only the state tells the two apart.
        if (walk.state != Directory::Whole)
            return walk.state;
        if (walk.compressedLength && *walk.compressedLength > 0) {
            // A unit made by hand that spans the whole section, its start left at 0. Reading the
            // final byte makes libchm decompress the end of the section. An empty section is
            // skipped above because length - 1 would wrap.
            chmUnitInfo section{};
            section.space = CHM_COMPRESSED;
            section.length = *walk.compressedLength;
            unsigned char last = 0;
            if (chm_retrieve_object(mHandle, &section, &last, section.length - 1, 1) != 1)
                return Directory::Damaged;
        }
        return Directory::Whole;
    }

private:
    static constexpr const char* kResetTable =
        "::DataSpace/Storage/MSCompressed/Transform/{7FC28940-9D31-11D0-9B27-00A0C91E9C7C}/InstanceData/ResetTable";

    struct Listing {
        qint64 most;
        QStringList* names;
        bool tooMany;
    };

    struct Walk {
        qint64 most;
        std::optional<quint64> compressedLength;   // none: the book has no compressed section
        qint64 seen = 0;
        Directory state = Directory::Whole;
    };

    static int check(chmFile* handle, chmUnitInfo* unit, void* context)
    {
        auto* walk = static_cast<Walk*>(context);
        // Counts before comparing, so exactly most objects pass and the next one gives TooMany
        // without being looked up.
        if (++walk->seen > walk->most)
            walk->state = Directory::TooMany;
        else if (!placed(handle, *unit, walk->compressedLength))
            walk->state = Directory::Damaged;
        return walk->state == Directory::Whole ? CHM_ENUMERATOR_CONTINUE : CHM_ENUMERATOR_SUCCESS; // stops the walk
    }

    // Whether the object listed is the one its name finds, and its bytes lie
    // where its section has them.
    static bool placed(chmFile* handle, const chmUnitInfo& unit, std::optional<quint64> compressedLength)
    {
        chmUnitInfo found{};
        // When two entries share a name, the lookup answers with one of them, so the other fails
        // here unless it has the same place and length.
        if (chm_resolve_object(handle, unit.path, &found) != CHM_RESOLVE_SUCCESS || found.space != unit.space
            || found.start != unit.start || found.length != unit.length)
            return false;
        switch (unit.space) {
        case CHM_UNCOMPRESSED: {
            // An empty object has no last byte to probe, and length - 1 would wrap around.
            if (unit.length == 0)
                return true;
            unsigned char last = 0;
            return chm_retrieve_object(handle, &found, &last, found.length - 1, 1) == 1;
        }
        case CHM_COMPRESSED:
            // Subtracts instead of adding start and length, whose sum could overflow 64 bits; the
            // first test keeps the subtraction from wrapping. In a section of 1000 bytes, start
            // 900 with length 100 passes and length 101 fails.
            return compressedLength && unit.start <= *compressedLength && unit.length <= *compressedLength - unit.start;
        default:
            return false;
        }
    }

    static int collect(chmFile*, chmUnitInfo* unit, void* context)
    {
        auto* listing = static_cast<Listing*>(context);
        if (listing->names->size() >= listing->most) {
            listing->tooMany = true;
            return CHM_ENUMERATOR_SUCCESS; // stops the walk
        }
        listing->names->append(QString::fromUtf8(unit->path));
        return CHM_ENUMERATOR_CONTINUE;
    }

    chmFile* mHandle;
    std::vector<chmUnitInfo> mObjects;            // those find() answered
};

// libmobi hands out malloc'ed texts.
QString take(char* text)
{
    // Takes ownership of text, which must come from malloc. A null pointer, for a field the book
    // lacks, becomes a null QString.
    if (!text)
        return QString();
    const QString value = QString::fromUtf8(text).trimmed();
    std::free(text);
    return value;
}

QString extensionOf(MOBIFiletype type)
{
    return QString::fromLatin1(mobi_get_filemeta_by_type(type).extension);
}

QString mediaTypeOf(MOBIFiletype type)
{
    return QString::fromLatin1(mobi_get_filemeta_by_type(type).mime_type);
}

bool isImage(MOBIFiletype type)
{
    return type == T_JPG || type == T_GIF || type == T_PNG || type == T_BMP;
}

// Pads the number to at least five digits: 7 with "jpg" gives resource00007.jpg. Both picture
// readers build names here, so book->cover matches the name of its part.
QString resourceName(size_t uid, const QString& extension)
{
    return QStringLiteral("resource%1.%2").arg(uid, 5, 10, QLatin1Char('0')).arg(extension);
}

// A picture record's type by its first bytes; T_UNKNOWN for anything else.
MOBIFiletype sniffPicture(const unsigned char* d, size_t size)
{
    // Each size test comes before the bytes it guards, so a short or empty record is never read
    // past its end.
    if (size >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF)
        return T_JPG;
    if (size >= 8 && d[0] == 0x89 && d[1] == 'P' && d[2] == 'N' && d[3] == 'G')
        return T_PNG;
    if (size >= 6 && d[0] == 'G' && d[1] == 'I' && d[2] == 'F' && d[3] == '8')
        return T_GIF;
    if (size >= 2 && d[0] == 'B' && d[1] == 'M')
        return T_BMP;
    return T_UNKNOWN;
}

// Owns the loaded book and, after parse(), the rebuilt text. Metadata and plain pictures need only
// the loaded records, but readParts() follows mRawml unchecked and may run only after parse()
// answered true.
class LibMobiBook final : public MobiBook {
public:
    explicit LibMobiBook(MOBIData* data) : mData(data) {}
    ~LibMobiBook() override
    {
        // parse() keeps mRawml even when parsing fails, so a half-built result is freed here too.
        if (mRawml)
            mobi_free_rawml(mRawml);
        mobi_free(mData);
    }
    LibMobiBook(const LibMobiBook&) = delete;
    LibMobiBook& operator=(const LibMobiBook&) = delete;

    bool headerConsistent() override
    {
        const MOBIData* m = mData;
        // Record 0 holds the headers, so the text records must number fewer than all records: a
        // file of 10 can have at most 9.
        if (!m->ph || !m->rh || m->rh->text_record_count >= m->ph->rec_count)
            return false;
        const bool palmDoc = std::strcmp(m->ph->type, "TEXt") == 0 && std::strcmp(m->ph->creator, "REAd") == 0;
        if (!m->mh && !palmDoc)
            return false;
        // libmobi loads a header whose fields are garbage as long as its
        // magic is there.
        constexpr quint32 kPalmDocHeaderBytes = 16;
        constexpr quint32 kLeastMobiHeaderBytes = 24; // magic, length, type, encoding, uid, version
        const quint16 compression = m->rh->compression_type;
        if (compression != MOBI_COMPRESSION_NONE && compression != MOBI_COMPRESSION_PALMDOC
            && compression != MOBI_COMPRESSION_HUFFCDIC)
            return false;
        const MOBIMobiHeader* mh = m->mh;
        if (!mh)
            return true;                                 // PalmDOC text: the record 0 header alone
        // A file holding both an older book and a KF8 one has a record 0 for each. The offset
        // picks the one belonging to the version in use, so the lengths below are measured against
        // the right record.
        const MOBIPdbRecord* record0 = mobi_get_record_by_seqnumber(m, mobi_get_kf8offset(m));
        if (!record0 || !mh->header_length || *mh->header_length < kLeastMobiHeaderBytes
            || quint64(kPalmDocHeaderBytes) + *mh->header_length > record0->size)
            return false;
        if (mh->text_encoding && *mh->text_encoding != MOBI_CP1252 && *mh->text_encoding != MOBI_UTF8)
            return false;
        // Added in 64 bits: an offset of 0xFFFFFFFF with length 2 would wrap to 1 in 32 bits and
        // pass. If either field is absent, there is nothing to check.
        if (mh->full_name_offset && mh->full_name_length
            && quint64(*mh->full_name_offset) + *mh->full_name_length > record0->size)
            return false;
        return true;
    }

    bool isEncrypted() override { return mobi_is_encrypted(mData); }

    void readMetadata(MobiContents* book) override
    {
        const MOBIData* m = mData;
        book->title = take(mobi_meta_get_title(m));
        book->authors = authorsOf(m);
        book->publisher = take(mobi_meta_get_publisher(m));
        book->language = take(mobi_meta_get_language(m));
        book->description = take(mobi_meta_get_description(m));
        book->isbn = take(mobi_meta_get_isbn(m));
        book->asin = take(mobi_meta_get_asin(m));
        book->subject = take(mobi_meta_get_subject(m));
        book->date = take(mobi_meta_get_publishdate(m));
        book->rights = take(mobi_meta_get_copyright(m));
        book->contributor = take(mobi_meta_get_contributor(m));
        // Without a title in the metadata, the full name from the header serves. Passing one byte
        // less than the buffer keeps its last zero as terminator.
        if (book->title.isEmpty()) {
            char name[1024] = {0};
            if (mobi_get_fullname(m, name, sizeof name - 1) == MOBI_SUCCESS)
                book->title = QString::fromUtf8(name).trimmed();
        }
    }

    void readPlainPictures(MobiContents* book) override
    {
        const MOBIData* m = mData;
        const size_t first = mobi_get_first_resource_record(m);
        const qint64 cover = coverOffset();
        size_t index = 0;
        for (const MOBIPdbRecord* record = m->rec; record; record = record->next, ++index) {
            // The loop header advances index even for skipped records, so it stays the record's
            // position in the file. MOBI_NOTSET means there are no resource records, hence no
            // pictures.
            if (index < first || first == size_t(MOBI_NOTSET))
                continue;
            const MOBIFiletype type = sniffPicture(record->data, record->size);
            if (type == T_UNKNOWN)
                continue;
            // Numbers count from the first resource record, and skipped records leave gaps so that
            // they still agree with the cover's number. With first = 120, record 123 becomes 3,
            // and a cover offset of 3 selects it.
            const size_t uid = index - first;
            MobiPart part{resourceName(uid, extensionOf(type)), mediaTypeOf(type),
                          QByteArray(reinterpret_cast<const char*>(record->data), qsizetype(record->size)), true};
            if (qint64(uid) == cover)
                book->cover = part.name;
            book->others.append(part);
        }
    }

    bool parse() override
    {
        // Call this at most once per book, since mRawml is simply overwritten.
        mRawml = mobi_init_rawml(mData);
        return mRawml && mobi_parse_rawml(mRawml, mData) == MOBI_SUCCESS;
    }

    void readParts(MobiContents* book) override
    {
        const MOBIRawml* rawml = mRawml;
        for (const MOBIPart* p = rawml->markup; p; p = p->next) {
            book->pages.append({QStringLiteral("part%1.html").arg(p->uid, 5, 10, QLatin1Char('0')),
                                QStringLiteral("application/xhtml+xml"),
                                QByteArray(reinterpret_cast<const char*>(p->data), qsizetype(p->size)), false});
        }
        // Flow 0 is the text itself, already in the pages; the rest are styles and drawings.
        for (const MOBIPart* p = rawml->flow; p; p = p->next) {
            if (p->uid == 0 || (p->type != T_CSS && p->type != T_SVG))
                continue;
            book->others.append({QStringLiteral("flow%1.%2").arg(p->uid, 5, 10, QLatin1Char('0')).arg(extensionOf(p->type)),
                                 mediaTypeOf(p->type),
                                 QByteArray(reinterpret_cast<const char*>(p->data), qsizetype(p->size)), false});
        }
        const qint64 cover = coverOffset();
        for (const MOBIPart* p = rawml->resources; p; p = p->next) {
            const QByteArray data(reinterpret_cast<const char*>(p->data), qsizetype(p->size));
            // The table of contents goes into its own field instead of the parts; if there are
            // several, the last one stays.
            if (p->type == T_NCX) {
                book->ncx = data;
                continue;
            }
            if (p->type == T_OPF || p->type == T_UNKNOWN || p->type == T_BREAK || extensionOf(p->type).isEmpty())
                continue;
            MobiPart part{resourceName(p->uid, extensionOf(p->type)), mediaTypeOf(p->type), data, isImage(p->type)};
            // Only an image can become the cover, so a font or other resource with that number is
            // passed over.
            if (part.image && qint64(p->uid) == cover)
                book->cover = part.name;
            book->others.append(part);
        }
    }

private:
    static QStringList authorsOf(const MOBIData* m)
    {
        QStringList authors;
        // The cursor of the search: libmobi moves it to the record after the match, or sets it to
        // null when the match was the last one.
        MOBIExthHeader* start = nullptr;
        while (const MOBIExthHeader* exth = mobi_next_exthrecord_by_tag(m, EXTH_AUTHOR, &start)) {
            const QString author =
                take(mobi_decode_exthstring(m, static_cast<const unsigned char*>(exth->data), exth->size));
            if (!author.isEmpty())
                authors.append(author);
            // A null cursor would start the search from the first record again and repeat the same
            // authors forever.
            if (!start)
                break;
        }
        return authors;
    }

    // The cover's resource number, counted from the first resource record.
    qint64 coverOffset() const
    {
        const MOBIExthHeader* exth = mobi_get_exthrecord_by_tag(mData, EXTH_COVEROFFSET);
        // No resource has number -1, so a book without this record simply gets no cover.
        if (!exth || !exth->data)
            return -1;
        // The value is big-endian, so bytes 00 00 00 03 give 3. It is unsigned 32-bit and widened
        // to 64, so no stored value can turn into -1.
        return qint64(mobi_decode_exthvalue(static_cast<const unsigned char*>(exth->data), exth->size));
    }

    MOBIData* mData;
    MOBIRawml* mRawml = nullptr;
};

class UnpackModule final : public Module {
public:
    int interfaceVersion() const override { return kInterfaceVersion; }

    // With xar as the only format registered, opening succeeds only if libarchive recognises the
    // leading bytes as xar, possibly beneath a compression filter. No entry is read.
    bool isXar(const QByteArray& nativePath, qint64 blockBytes) override
    {
        archive* probe = archive_read_new();
        archive_read_support_filter_all(probe);
        archive_read_support_format_xar(probe);
        const bool xar = archive_read_open_filename(probe, nativePath.constData(), size_t(blockBytes)) == ARCHIVE_OK;
        archive_read_free(probe);
        return xar;
    }

    std::unique_ptr<Archive> openArchive(const QByteArray& nativePath, qint64 blockBytes) override
    {
        archive* handle = archive_read_new();
        archive_read_support_filter_all(handle);
        archive_read_support_format_all(handle);
        // Wrapped before the file is opened, so the early return below frees the handle through
        // the destructor.
        auto opened = std::make_unique<LibArchive>(handle);
        if (archive_read_open_filename(handle, nativePath.constData(), size_t(blockBytes)) != ARCHIVE_OK)
            return nullptr;
        return opened;
    }

    std::unique_ptr<HelpBook> openHelpBook(const QByteArray& nativePath) override
    {
        chmFile* handle = chm_open(nativePath.constData());
        if (!handle)
            return nullptr;
        return std::make_unique<ChmBook>(handle);
    }

    std::unique_ptr<MobiBook> openMobi(const QByteArray& nativePath, std::optional<bool> preferKf8) override
    {
        MOBIData* data = mobi_init();
        if (!data)
            return nullptr;
        // The book owns data from here on, so a failed load frees it on return.
        auto book = std::make_unique<LibMobiBook>(data);
        // Must be set before loading, when libmobi chooses which half of a combined file to use.
        // With no preference given, the default from mobi_init stays.
        if (preferKf8)
            data->use_kf8 = *preferKf8;
        if (mobi_load_filename(data, nativePath.constData()) != MOBI_SUCCESS)
            return nullptr;
        return book;
    }
};

} // namespace

// C linkage keeps the name unmangled so it can be looked up at run time, and the export makes it
// visible although the module hides its other symbols.
extern "C" Q_DECL_EXPORT UnpackLibraries::Module* folvaneUnpackLibraries()
{
    // Created on the first call, which the language makes thread-safe for a local static. Every
    // caller gets the same object and must not delete it.
    static UnpackModule* module = new UnpackModule; // for the process's life
    return module;
}
