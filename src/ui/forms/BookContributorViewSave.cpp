// BookContributorView: the commit, the notifications, the web-page editor
// in the popover, the form files and the drops.
#include "ui/forms/BookContributorView.h"

#include "base/AppFileTypes.h"
#include "base/FileType.h"
#include "base/ZNTBundledApp.h"
#include "core/Pair.h"
#include "core/Variant.h"
#include "core/ZNTException.h"
#include "database/records/DBPictures.h"
#include "ui/controls/BookCoverWell.h"
#include "ui/controls/SegmentedControl.h"
#include "ui/forms/LabelLocation.h"
#include "ui/forms/LocationEditView.h"
#include "ui/forms/TextEditorView.h"
#include "library/AppDatabase.h"
#include "library/LibraryContributors.h"

#include <QLineEdit>
#include <QMimeData>

namespace {

// Lets notification names match in whatever letter case the sender used. b is read as Latin-1, so
// only literals in that range may be passed.
bool sameContributorText(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// A detached copy, so that editing one side never changes the location object held by the other.
// No location gives none, and callers rely on that to mean "no web page".
DBLocationRef contributorLocationCopy(const DBLocationRef& location)
{
    return location ? std::dynamic_pointer_cast<DBLocation>(location->clone()) : nullptr;
}

} // namespace

// ---- Commit

void BookContributorView::p_doUpdate()
{
    // A second commit while one is running is ignored; otherwise the same edits would be written
    // twice.
    if (isCommitting())
        return;
    const AppBookContributorRef shown = mContributor;
    // With no database or no record behind the form there is nothing to write to, so the form just
    // closes.
    if (!dataSource() || !shown || !shown->contributor()) {
        p_dismiss();
        return;
    }
    // An empty name stops the commit with the form still open, so the other edits are not lost.
    const QString name = shownName();
    if (name.isEmpty()) {
        pp_tell(localizedText("A contributor needs a name: nothing was saved."));
        return;
    }
    const QImage well = mContributorCover->image();
    // The portrait is compared by cache key, not by pixels: putting an identical picture into the
    // well again as a new image counts as a change. An empty well over a contributor shown without
    // a portrait (key 0) does not.
    const bool portraitChanged = well.cacheKey() != mShownPortrait && !(well.isNull() && mShownPortrait == 0);
    // Exact comparisons: a change of letter case is an edit.
    const QString description = mTextSynopsis->text();
    const bool descriptionEdited = description != mShown.description;
    // A contributor not yet in the database goes on to the write even when no field was edited;
    // only a stored one can leave here.
    if (shown->existsInDB() && name == mShown.name && shownSort() == mShown.sort && !descriptionEdited
        && mLabelWeb1->location() == mShown.location && !portraitChanged) {
        p_dismiss();                                 // nothing edited: nothing written
        return;
    }
    // The copy carries the edits to the writer; the contributor shown takes
    // them once they are stored.
    auto copy = std::make_shared<AppBookContributor>(
        std::dynamic_pointer_cast<DBContributor>(shown->contributor()->clone()));
    // The cast gives null when the clone is not a DBContributor, and the setters below would then
    // dereference it.
    if (!copy->contributor()) {
        pp_tell(localizedText("The contributor could not be saved: nothing was changed in the library."));
        return;
    }
    copy->contributor()->setOwner(nullptr);          // the writer's connection takes it
    copy->role = shown->role;
    copy->metadataSourceType = shown->metadataSourceType;
    copy->contributor()->setName(name);
    copy->contributor()->setSort(shownSort());
    // A sort form the person typed is theirs: no book's file replaces it.
    if (shownSort() != mShown.sort)
        copy->contributor()->setSortOrigin(DBContributor::SortOrigin::Typed);
    // An untouched box passes on the contributor's own description rather than the control's
    // reading of it.
    copy->description = descriptionEdited ? description : shown->description;
    copy->setLocation(contributorLocationCopy(mLabelWeb1->location()));
    if (portraitChanged)
        copy->setImage(well);                        // none: the stored picture goes
    // True only when a portrait was shown and the well is now empty. It is worked out here, with
    // the stored picture's id, so that the database step needs nothing from the form.
    const bool portraitCleared = portraitChanged && well.isNull();
    const qint64 storedPicture = shown->contributor()->pictureID();

    pp_commit(
        [copy, portraitCleared, storedPicture](AppDatabase& db) {
            // An id of 0 means there is no stored picture to remove. With id 12 and an emptied
            // well, picture 12 is removed first, and a failure there ends the step before the
            // contributor is updated.
            if (portraitCleared && storedPicture > 0) {
                auto picture = std::make_shared<DBPictures>();
                picture->setId(storedPicture);
                if (!db.remove(picture))
                    return false;
                // Without this the update would write back the id of the picture just removed.
                // pp_saved() later carries the 0 to the contributor shown.
                copy->contributor()->setPictureID(0);
            }
            return LibraryContributors(db).updateContributors(copy);
        },
        [this, copy, shown, portraitChanged, well](bool ok) {
            if (!ok) {
                pp_tell(localizedText("The contributor could not be saved: nothing was changed in the library."));
                return;
            }
            // The form may have moved on to another contributor during the write. pp_saved() works
            // on mContributor, so going on would put this copy's name and ids into the wrong
            // record.
            if (shown != mContributor)
                return;
            // pp_saved() does not carry the image over, so it is set here, before the change is
            // announced.
            if (portraitChanged)
                shown->setImage(well);
            pp_saved(copy);
        });
}

void BookContributorView::pp_saved(const AppBookContributorRef& copy)
{
    // The saved values go into the existing object instead of replacing it, so whoever shares that
    // pointer sees them too. The ids are taken as well, because the database step worked on the
    // copy alone.
    const AppBookContributorRef shown = mContributor;
    const DBContributorRef from = copy->contributor();
    const DBContributorRef to = shown->contributor();
    to->setName(from->name());
    to->setSort(from->sort());
    to->setSortOrigin(from->sortOrigin());
    to->setId(from->id());
    to->setDescriptionID(from->descriptionID());
    to->setPictureID(from->pictureID());
    to->setLocationID(from->locationID());
    // An owner already set is kept; only a record without one gets the form's database.
    if (!to->owner())
        to->setOwner(dataSource());
    shown->description = copy->description;
    shown->setLocation(copy->location());
    if (const DBLocationRef location = shown->location())
        location->setOwner(dataSource());
    // Posted after the last field is set, so that a listener reading the contributor finds the
    // saved values, and before the form closes.
    pp_post(QStringLiteral("contributorChanged"), objectVariant(shown));
    p_dismiss();
}

// ---- Notifications

bool BookContributorView::handleNotification(const QString& name, const QVariant& sender, const QVariant& data)
{
    const bool contributorNews = sameContributorText(name, "contributorimageChanged") || sameContributorText(name, "contributorChanged");
    if (contributorNews && Pair::isPair(data)) {
        const Pair pair = data.value<Pair>();
        const auto about = variantObject<AppBookContributor>(pair.left);
        // Matched by object, not by id: another object standing for the same stored contributor is
        // not taken. The search copy counts because web search results are applied to it.
        if (about && (about == mContributor || (mSearchCopy && about == mSearchCopy)) && mContributor) {
            // An image on the right side changes the portrait alone and leaves the typed texts as
            // they are; otherwise the fields are filled again from the contributor named.
            if (pair.right.metaType() == QMetaType::fromType<QImage>()) {
                const QImage picture = pair.right.value<QImage>();
                p_imageChanged(picture);
                mContributorCover->setImage(picture);
                return true;
            }
            pp_showRecord(*about);
            mBtnLocation->setSegmentEnabled(1, mLabelWeb1->location() != nullptr);
            return true;
        }
    }
    // Whatever the form's own editor sends is consumed here, even under a name that is not
    // handled. A locationchanged without a location clears the page shown.
    if (isOwnEditor(sender)) {
        if (sameContributorText(name, "locationchanged")) {
            const auto location = variantObject<DBLocation>(data);
            pp_showLocation(location ? contributorLocationCopy(location) : nullptr);
        }
        return true;
    }
    return false;
}

// ---- The web page

void BookContributorView::p_EditLocation()
{
    // The editor works on a copy, so the label keeps its page until locationchanged arrives. A
    // contributor without a page starts from a blank location.
    DBLocationRef location = contributorLocationCopy(mLabelWeb1->location());
    if (!location)
        location = std::make_shared<DBLocation>();
    pp_readLocationLabels([this, location](const QStringList& labels) {
        auto* editor = new LocationEditView(labels, location);
        showInPopover(editor, mLabelWeb1, FormOptionalViews::Anchor::LinkLabel);
    });
}

// ---- Form files

void BookContributorView::pp_exportForm(const FolderItem& folder)
{
    if (!mContributor || folder.isNull())
        return;
    // Built from the controls, not from the stored record, so edits not yet saved are exported
    // too. An empty sort form falls back to the name.
    auto file = std::make_shared<AppBookContributor>(shownName());
    file->role = mContributor->role;
    const QString sort = shownSort();
    file->contributor()->setSort(sort.isEmpty() ? file->contributor()->name() : sort);
    file->description = mTextSynopsis->text();
    file->setImage(mContributorCover->image());
    file->setLocation(contributorLocationCopy(mLabelWeb1->location()));
    // The portrait is encoded on a worker; the file is written by the shared export.
    pp_work([file, folder, this]() -> std::function<void()> {
        const AppExchangeFile::Form form = file->exportForm();
        return [this, form, folder] { pp_exportFile(form, folder); };
    });
}

void BookContributorView::pp_importForm(const FolderItem& file)
{
    if (!mContributor || file.isNull())
        return;
    // Role and generation are read before the work starts, so the worker does not touch the form's
    // state.
    const QString role = mContributor->role;
    const quint64 generation = mGeneration;
    pp_work([file, role, generation, this]() -> std::function<void()> {
        AppBookContributorRef read;
        try {
            if (file.extension().compare(AppBookContributor::kExtension, Qt::CaseInsensitive) != 0)
                return {};
            read = std::make_shared<AppBookContributor>(file);
        } catch (const ZNTCoreLib::ZNTException&) {
            return {};                               // a value of the wrong kind: nothing is taken
        }
        // A file of another role is dropped without a message, as is one that did not read as
        // valid.
        if (!read->isValid() || read->role.compare(role, Qt::CaseInsensitive) != 0)
            return {};
        const QImage portrait = read->image();      // the file's: no library asked
        return [this, read, portrait, generation] {
            // For example, an import started at generation 4 is dropped if the form has reached 5.
            if (generation != mGeneration)
                return;                              // another contributor is shown by now
            if (!portrait.isNull())
                mContributorCover->setImage(portrait);
            const DBContributorRef record = read->contributor();
            // These three texts replace what is shown even when the file's are empty, while a
            // missing portrait or page leaves the present one. Only the controls change: the
            // record waits for the commit.
            mTextTitle->setText(record->name());
            mTextTitleSort->setText(record->sort());
            mTextSynopsis->setText(read->description);
            if (read->location())
                mLabelWeb1->setLocation(read->location());
        };
    });
}

// ---- Drops

void BookContributorView::p_handleDrop(const QMimeData& item, Qt::DropAction)
{
    // Dropped text goes into the synopsis at the editor's choice of place, and a dropped file
    // takes the same path as an import from the menu.
    dropHandler(
        item, [this](const QString& text) { mTextSynopsis->dropText(text); },
        [this](const FolderItem& file) { pp_importForm(file); });
}
