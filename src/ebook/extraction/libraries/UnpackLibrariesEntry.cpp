// The unpacking module's one entry: libarchive's reader and libchm's,
// behind UnpackLibraries::Module. Everything else of the module stays
// inside it (built with hidden symbols).
#include "ebook/extraction/UnpackLibraries.h"

#include <archive.h>
#include <archive_entry.h>
#include <chm_lib.h>

#include <vector>

namespace {

using namespace UnpackLibraries;

class LibArchive final : public Archive {
public:
    explicit LibArchive(archive* handle) : mArchive(handle) {}
    ~LibArchive() override { archive_read_free(mArchive); }
    LibArchive(const LibArchive&) = delete;
    LibArchive& operator=(const LibArchive&) = delete;

    Step next(QString* name, Kind* kind) override
    {
        archive_entry* entry = nullptr;
        for (;;) {
            const int r = archive_read_next_header(mArchive, &entry);
            if (r == ARCHIVE_RETRY)
                continue;
            if (r == ARCHIVE_EOF)
                return Step::End;
            if (r != ARCHIVE_OK && r != ARCHIVE_WARN)
                return Step::Damaged;
            break;
        }
        if (const char* utf8 = archive_entry_pathname_utf8(entry))
            *name = QString::fromUtf8(utf8);
        else if (const char* raw = archive_entry_pathname(entry))
            *name = QString::fromLocal8Bit(raw);
        else
            *name = QString();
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

    Data readBlock(const char** bytes, qint64* size, qint64* offset) override
    {
        const void* block = nullptr;
        size_t got = 0;
        la_int64_t at = 0;
        const int r = archive_read_data_block(mArchive, &block, &got, &at);
        if (r == ARCHIVE_EOF)
            return Data::End;
        if (r < ARCHIVE_WARN)
            return Data::Damaged;
        *bytes = static_cast<const char*>(block);
        *size = qint64(got);
        *offset = qint64(at);
        return Data::Block;
    }

    qint64 consumed() override { return archive_filter_bytes(mArchive, -1); }

private:
    archive* mArchive;
};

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
        if (listing.tooMany)
            names->clear();
        return !listing.tooMany;
    }

    int find(const QString& name) override
    {
        const QByteArray utf8 = name.toUtf8();
        if (name.isEmpty() || utf8.contains('\0') || utf8.size() > CHM_MAX_PATHLEN)
            return -1;
        chmUnitInfo unit{};
        // libchm matches without regard to case; object names are exact here.
        if (chm_resolve_object(mHandle, utf8.constData(), &unit) != CHM_RESOLVE_SUCCESS
            || QByteArray(unit.path) != utf8)
            return -1;
        mObjects.push_back(unit);
        return int(mObjects.size() - 1);
    }

    qint64 length(int object) override { return qint64(mObjects.at(size_t(object)).length); }

    qint64 read(int object, qint64 at, char* bytes, qint64 want) override
    {
        return qint64(chm_retrieve_object(mHandle, &mObjects.at(size_t(object)),
                                          reinterpret_cast<unsigned char*>(bytes), LONGUINT64(at), LONGINT64(want)));
    }

private:
    struct Listing {
        qint64 most;
        QStringList* names;
        bool tooMany;
    };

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

class UnpackModule final : public Module {
public:
    int interfaceVersion() const override { return kInterfaceVersion; }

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
};

} // namespace

extern "C" Q_DECL_EXPORT UnpackLibraries::Module* folvaneUnpackLibraries()
{
    static UnpackModule* module = new UnpackModule; // for the process's life
    return module;
}
