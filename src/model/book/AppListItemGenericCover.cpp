/*
 * Turns one entry of the static lists into the picture, text area and colours of a drawn cover.
 * The getters look their keys up in the dictionary given at construction, pass the value through
 * RecordValues::text and parse it on the spot, so they can be called in any order. Only the
 * background goes beyond the entry: its name and extension are resolved through the shared
 * AppModelEnvironment.
 */
#include "model/book/AppListItemGenericCover.h"

#include "core/gui/PictureFile.h"
#include "database/records/RecordValues.h"
#include "model/book/AppModelEnvironment.h"

namespace {
// The leading decimal number of a text, cut toward zero; 0 when it does not
// begin with one.
int pp_leadingNumber(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype end = 0;
    if (end < t.size() && (t[end] == u'-' || t[end] == u'+'))
        ++end;
    while (end < t.size() && (t[end].isDigit() || t[end] == u'.'))
        ++end;
    bool ok = false;
    const double value = t.left(end).toDouble(&ok);
    return ok ? static_cast<int>(value) : 0;
}
} // namespace

AppListItemGenericCover::AppListItemGenericCover(const Dictionary& entry)
{
    if (!entry.isNull())
        setData(entry);
}

QImage AppListItemGenericCover::cover() const
{
    const QString name = RecordValues::text(valueForKey(QStringLiteral("name")));
    if (name.isEmpty())
        return {};
    const FolderItem file = AppModelEnvironment::shared()->resource(
        name, RecordValues::text(valueForKey(QStringLiteral("extension"))), QString());
    if (file.isNull() || !file.isFile())
        return {};
    return ZNTCoreLib::zntPictureFromFile(file.path());
}

std::optional<QRect> AppListItemGenericCover::activeRect() const
{
    const QStringList parts = RecordValues::text(valueForKey(QStringLiteral("activeRect"))).split(u',');
    // The number of parts is tested, not their content: "10, 20,x,40" gives QRect(10, 20, 0, 40),
    // while an empty text splits into one empty part and gives none.
    if (parts.size() != 4)
        return std::nullopt;
    return QRect(pp_leadingNumber(parts[0]), pp_leadingNumber(parts[1]),
                 pp_leadingNumber(parts[2]), pp_leadingNumber(parts[3]));
}

QColor AppListItemGenericCover::p_colorForKey(const QString& key) const
{
    const QString text = RecordValues::text(valueForKey(key));
    quint64 value = 0;
    for (const QChar c : text) {
        const int digit = QString(c).toInt(nullptr, 16);
        const bool isHex = c.isDigit() || (c.toLower() >= u'a' && c.toLower() <= u'f');
        // Reading stops at the first character that is no hex digit, so a text that begins with
        // "#" stays at 0, which is black. "FF8000" gives QColor(255, 128, 0), and the short "F0"
        // gives QColor(0, 0, 240).
        if (!isHex)
            break;
        value = (value << 4) | quint64(digit);
    }
    // Only the lowest three bytes are a colour; higher digits fall away.
    return QColor(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF));
}

QColor AppListItemGenericCover::titleColor() const { return p_colorForKey(QStringLiteral("titleColor")); }
QColor AppListItemGenericCover::authorColor() const { return p_colorForKey(QStringLiteral("authorColor")); }
QColor AppListItemGenericCover::publisherColor() const { return p_colorForKey(QStringLiteral("publisherColor")); }
