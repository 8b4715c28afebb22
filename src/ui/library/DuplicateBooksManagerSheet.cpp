/*
 * Puts a new manager into a sheet of its size, fills it with the pairs and shows it over the
 * caller's window; without pairs nothing opens.
 */
#include "ui/library/DuplicateBooksManagerSheet.h"

#include "ui/library/DuplicateBooksManagerView.h"
#include "ui/shared/PanelUtilsSheetWind.h"

void DuplicateBooksManagerSheet::showDuplicates(const QList<Pair>& pairs, const AppDatabaseRef& library,
                                                bool forcedCopy, QWidget* window)
{
    if (pairs.isEmpty())
        return;
    auto* sheet = new PanelUtilsSheetWind(window, PanelUtilsSheetWind::kSheetFrame);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    auto* manager = new DuplicateBooksManagerView();
    // Taken while the manager still has its constructor's size.
    sheet->resize(manager->size());
    sheet->embedView(manager);
    manager->setup(pairs, library, forcedCopy);
    sheet->ShowModalWithin(window);
}
