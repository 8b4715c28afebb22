#include "ui/forms/BookFormSave.h"

#include "library/AppDatabase.h"
#include "library/LibraryPictures.h"

BookFormSave::Outcome BookFormSave::run(AppDatabase& db, const Request& request, const std::atomic<bool>* stop,
                                        const std::function<void(Stage stage, qsizetype done)>& progress)
{
    const BookFormEdits& edits = request.edits;
    const bool coverEmptied = edits.cover && edits.cover->isNull();
    ManyBooksSave::Request save;
    // Last first, the order in which the books were always written.
    save.ids = QList<qint64>(request.ids.crbegin(), request.ids.crend());
    save.cover = edits.cover;
    save.stop = stop;
    save.progress = progress;
    save.slice = request.slice;
    save.store = [&](AppDatabase& library, const QList<AppBookRef>& books) {
        for (const AppBookRef& target : books)
            edits.applyTo(*target);
        // The reviews added in the form are the form's first book's.
        if (!request.newReviews.isEmpty())
            for (const AppBookRef& target : books)
                if (target->storedID() == request.ids.first())
                    target->addReview(request.newReviews);
        // An emptied well takes the shelf's picture of the cover too.
        if (coverEmptied)
            for (const AppBookRef& target : books)
                if (!LibraryPictures(library).bookCoverRemove(target))
                    return false;
        return library.updateBooksAsOne(books);
    };
    return ManyBooksSave::run(db, save);
}
