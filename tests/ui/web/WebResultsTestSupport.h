#pragma once
// What the web results views' tests share: a shell that records every
// notification with whether its sender was still on show, found records
// made by hand, and the colour checks of grabbed pictures.

#include "core/Pair.h"
#include "core/Variant.h"
#include "ebook/record/ZNTEBook.h"
#include "support/QuietShell.h"

#include <QImage>
#include <QWidget>

class RecordingShell : public QuietShell {
public:
    bool handleNotification(const QString& name, const QVariant& sender, const QVariant& data) override
    {
        const auto* widget = qobject_cast<const QWidget*>(sender.value<QObject*>());
        senderShown.append(widget && widget->isVisible());
        const QWidget* top = widget ? widget->window() : nullptr;
        windowShown.append(top && top->isVisible());
        return QuietShell::handleNotification(name, sender, data);
    }
    QStringList names() const
    {
        QStringList all;
        for (const Post& post : posts)
            all.append(post.name);
        return all;
    }
    QList<bool> senderShown;                     // the panel itself, at the post
    QList<bool> windowShown;                     // its window, at the post
};

struct FoundRecord {
    QString title;
    QStringList authors;
    QString source = QStringLiteral("GOOGLE_BOOKS");
    QString price;
    QList<Pair> identifiers;
};

inline ZNTEBookLib::ZNTEBookRef foundRecord(const FoundRecord& values)
{
    auto record = std::make_shared<ZNTEBookLib::ZNTEBook>();
    record->setTitle(values.title);
    record->setAuthors(values.authors);
    record->setMetadataSourceType(values.source);
    if (!values.identifiers.isEmpty())
        record->setIdentifiers(values.identifiers);
    if (!values.price.isNull())
        record->setValueForKey(QStringLiteral("price"), values.price);
    return record;
}

inline bool nearColour(QRgb a, QRgb b, int tolerance = 24)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance
        && qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}
