#pragma once
// Pair: two values, left and right, as notifications and lists pass them
// ("a pair with the book on the left and the picture on the right").
// A value type; compare with variantEquals.

#include <QMetaType>
#include <QVariant>

struct Pair {
    QVariant left;
    QVariant right;

    Pair() = default;
    Pair(QVariant l, QVariant r) : left(std::move(l)), right(std::move(r)) {}

    QVariant toVariant() const;
    static bool isPair(const QVariant& v);
};

// Two variants, which move as their bytes: so does a pair.
Q_DECLARE_TYPEINFO(Pair, Q_RELOCATABLE_TYPE);
Q_DECLARE_METATYPE(Pair)

inline QVariant Pair::toVariant() const { return QVariant::fromValue(*this); }
inline bool Pair::isPair(const QVariant& v) { return v.metaType() == QMetaType::fromType<Pair>(); }
