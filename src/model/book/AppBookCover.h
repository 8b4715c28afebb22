#pragma once
// AppBookCover: a cover item for the cover shelf: one cover picture, or
// none, and the kind of book it covers (AppLocalization::coverType; any
// other value stands for no kind and uses the e-book template). Without a
// picture of its own it stands for the generic cover of its kind.
//
// image() draws the shelf picture (the cover with its size in pixels in a
// box at the bottom-right corner) on a new picture every call; the item's
// own picture is never changed. Any thread; failures answer none.
#include "core/ZNTObject.h"
#include "core/gui/ZNTViewableItem.h"

#include <QImage>
#include <utility>

class AppBookCover : public ZNTCoreLib::ZNTObject, public ZNTShelvable {
public:
    explicit AppBookCover(qint64 genericType);
    AppBookCover(const QImage& cover, qint64 genericType);

    // The own picture, else the background of the kind's template; none
    // when neither exists.
    QImage cover() const;
    void setCover(const QImage& cover) { mCover = cover; }
    bool hasCover() const { return !mCover.isNull(); }
    qint64 genericType() const { return mGenericType; }

    QString label() const override;                  // the kind's label; "" for no kind
    QImage image() const;                            // the shelf picture; none without a cover
    QImage image() override { return std::as_const(*this).image(); }

    static QString sizeLabel(const QSize& size);     // "600 x 800"

private:
    QImage mCover;
    qint64 mGenericType = 0;
};
using AppBookCoverRef = std::shared_ptr<AppBookCover>;
