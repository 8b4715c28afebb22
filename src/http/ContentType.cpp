/*
 * Turns media type text into ContentType values, writes them back out, and weighs an offered type
 * against a client's list. There are two ways in: the constructor reads one type with its
 * parameters through p_parseData and p_parseEntry, while parseTypes splits a comma-separated list
 * itself and reads only the weight. Both pass names through nameOrAny and weights through
 * readWeight, so a blank name becomes "*" and an unreadable weight leaves the default of 1.
 * quality then combines accepts, which finds the matching entries, with specificity, which picks
 * the one that decides.
 */
#include "http/ContentType.h"

#include "http/TextScan.h"


namespace HTTP {

namespace {

const QByteArray kAny = QByteArrayLiteral("*");

QByteArray nameOrAny(const QByteArray& name)
{
    const QByteArray trimmed = name.trimmed();
    return trimmed.isEmpty() ? kAny : trimmed;
}

bool namesMatch(const QByteArray& a, const QByteArray& b)
{
    return a == kAny || b == kAny || TextScan::equalsIgnoringCase(a, b);
}

// A "q" value: a plain decimal number; anything else is ignored.
bool readWeight(QByteArrayView text, float* weight)
{
    // Out of range values are not refused: a negative weight becomes 0 here, and one above 1 is
    // kept as it is until quality caps it.
    const QByteArray trimmed = text.toByteArray().trimmed();
    double value = 0;
    if (!TextScan::leadingNumber(trimmed, &value))
        return false;
    *weight = float(qMax(0.0, value));
    return true;
}

std::optional<QStringConverter::Encoding> encodingNamed(QByteArrayView name)
{
    // The name is handed on as a C string, which ends at its first NUL; without this check, text
    // after a NUL would be dropped and the part before it taken as the whole name.
    if (name.isEmpty() || name.contains('\0'))
        return std::nullopt;
    const auto encoding = QStringConverter::encodingForName(name.toByteArray().constData());
    // System stands for the machine's own encoding, so accepting it would make the same header
    // mean different things on different machines.
    if (!encoding || *encoding == QStringConverter::System)
        return std::nullopt;
    return encoding;
}

// How specific an Accept entry is: 2 for type/sub, 1 for type/*, 0 for */*.
int specificity(const ContentType& entry)
{
    if (entry.SuperType == kAny)
        return entry.SubType == kAny ? 0 : 1;
    return entry.SubType == kAny ? 1 : 2;
}

} // namespace

ContentType::ContentType(QByteArrayView data)
{
    p_parseData(data);
}

void ContentType::p_parseData(QByteArrayView data)
{
    if (data.isEmpty()) {
        SuperType = kAny;
        SubType = kAny;
        return;
    }
    // The first piece is the type; the later ones are parameters, so a
    // parameter value holding "/" (a boundary) never replaces the type.
    const QList<QByteArray> pieces = data.toByteArray().split(';');
    for (qsizetype i = 0; i < pieces.size(); ++i)
        p_parseEntry(pieces[i], i == 0);
}

void ContentType::p_parseEntry(QByteArrayView entry, bool isTypePiece)
{
    if (entry.trimmed().isEmpty())
        return; // "text/html;" keeps its type
    if (isTypePiece) {
        if (!entry.contains('/'))
            return;
        const QList<QByteArray> parts = entry.toByteArray().split('/');
        SuperType = nameOrAny(parts[0]);
        // The slash was found above, so a second part exists; a third is dropped, "a/b/c" giving
        // "a/b".
        SubType = nameOrAny(parts.value(1));
        return;
    }
    const qsizetype equals = entry.indexOf('=');
    if (equals < 0)
        return;
    const QByteArray name = entry.first(equals).toByteArray().trimmed();
    const QByteArray rest = entry.sliced(equals + 1).toByteArray();
    // The value ends at a second "=", so "charset=utf-8=x" gives "utf-8".
    QByteArray value = rest.left(rest.indexOf('=') < 0 ? rest.size() : rest.indexOf('=')).trimmed();
    // The size check keeps a lone quote character, which both starts and ends with a quote, from
    // being cut to a negative length.
    if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
        value = value.mid(1, value.size() - 2);
    if (TextScan::equalsIgnoringCase(name, "q")) {
        // The result can be ignored because readWeight leaves Weight alone when it fails. When "q"
        // is repeated the last readable one wins here, whereas parseTypes stops at the first.
        readWeight(value, &Weight);
    } else if (TextScan::equalsIgnoringCase(name, "charset")) {
        // An unknown name leaves CharSet as it was instead of clearing it.
        if (const auto encoding = encodingNamed(value))
            CharSet = encoding;
    }
}

bool ContentType::accepts(const ContentType& other) const
{
    return namesMatch(SuperType, other.SuperType) && namesMatch(SubType, other.SubType);
}

float ContentType::acceptance(const ContentType& other) const
{
    if (!other.accepts(*this))
        return 0;
    // Weights 1 and 0.5 give 0.75.
    return (Weight + other.Weight) / 2;
}

QByteArray ContentType::toString() const
{
    QByteArray out = SuperType + '/' + SubType;
    if (Weight < 1) {
        // qvalue form: "0", "0.5", "0.25", "0.125"; never a bare ".5".
        QByteArray q = QByteArray::number(double(qMax(Weight, 0.0f)), 'f', 3);
        // The point ends this loop, so the digit before it survives: 0 is written "0.000", cut to
        // "0." and then to "0", and 0.5 goes from "0.500" to "0.5".
        while (q.endsWith('0'))
            q.chop(1);
        if (q.endsWith('.'))
            q.chop(1);
        out += "; q=" + q;
    }
    if (CharSet)
        out += QByteArrayLiteral("; CharSet=") + QStringConverter::nameForEncoding(*CharSet);
    return out;
}

QList<ContentType> ContentType::parseTypes(QByteArrayView raw)
{
    QList<ContentType> types;
    for (const QByteArray& entry : raw.toByteArray().split(',')) {
        ContentType type(QByteArrayView{});
        const QList<QByteArray> pieces = entry.split(';');
        // split gives at least one piece even for empty text, so the first index is in range.
        const QByteArray typePart = pieces[0].trimmed();
        const qsizetype slash = typePart.indexOf('/');
        type.SuperType = nameOrAny(slash < 0 ? typePart : typePart.left(slash));
        if (slash >= 0) {
            const QByteArray sub = typePart.mid(slash + 1);
            type.SubType = nameOrAny(sub.left(sub.indexOf('/') < 0 ? sub.size() : sub.indexOf('/')));
        }
        // The weight is the "q" parameter wherever it stands among the
        // parameters; the others (charset, level) are not read here.
        for (qsizetype i = 1; i < pieces.size(); ++i) {
            const qsizetype equals = pieces[i].indexOf('=');
            if (equals >= 0 && TextScan::equalsIgnoringCase(pieces[i].left(equals).trimmed(), "q")) {
                readWeight(QByteArrayView(pieces[i]).sliced(equals + 1), &type.Weight);
                break;
            }
        }
        types.append(type);
    }
    return types;
}

float ContentType::quality(const QList<ContentType>& acceptable, const ContentType& offered)
{
    if (acceptable.isEmpty())
        return 1;
    int best = -1;
    float weight = 0;
    for (const ContentType& entry : acceptable) {
        if (!entry.accepts(offered))
            continue;
        const int rank = specificity(entry);
        // Strictly greater: of entries equally specific, the first written decides.
        if (rank > best) {
            best = rank;
            weight = entry.Weight;
        }
    }
    return best < 0 ? 0 : qMin(weight, 1.0f);
}

} // namespace HTTP
