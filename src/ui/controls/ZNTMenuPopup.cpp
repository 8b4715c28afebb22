#include "ui/controls/ZNTMenuPopup.h"

#include <QMenu>

namespace ZNTMenuPopup {

namespace {
Answer& answerSlot()
{
    static Answer answer;
    return answer;
}
} // namespace

QAction* popUp(QMenu* menu, const QPoint& globalPoint)
{
    if (!menu)
        return nullptr;
    if (const Answer& answer = answerSlot())
        return answer(menu, globalPoint);
    return menu->exec(globalPoint);
}

void testOnlySetAnswer(Answer answer)
{
    answerSlot() = std::move(answer);
}

} // namespace ZNTMenuPopup
