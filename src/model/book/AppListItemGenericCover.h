#pragma once
// AppListItemGenericCover: a generic cover template, the description of the
// cover drawn for a book without a cover of its own. Its whole state is the
// static lists' entry it was built from (shared, never changed): keys
// "type", "name" and "extension" (the background picture among the image
// resources), "activeRect" ("left,top,width,height": where text may go) and
// "titleColor", "authorColor", "publisherColor" (hexadecimal RGB).
//
// Nothing is cached: cover() opens the resource anew on each call, so a
// template may be used from any thread. Failures answer none or black.
#include "core/ZNTObjectWithProperties.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <optional>

class AppListItemGenericCover : public ZNTCoreLib::ZNTObjectWithProperties {
public:
    explicit AppListItemGenericCover(const Dictionary& entry); // none keeps an empty dictionary

    QImage cover() const;                            // the background; none when missing or unreadable
    std::optional<QRect> activeRect() const;         // none unless exactly four numbers
    QColor titleColor() const;
    QColor authorColor() const;
    QColor publisherColor() const;

private:
    QColor p_colorForKey(const QString& key) const;
};
using AppListItemGenericCoverRef = std::shared_ptr<AppListItemGenericCover>;
