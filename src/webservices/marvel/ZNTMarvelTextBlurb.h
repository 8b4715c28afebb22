#pragma once
// ZNTMarvelTextBlurb: one of a comic's text objects (its solicitation text,
// a preview...): "text", "type" and "language" of the object, whose
// dictionary it shares with the comic. Valid while it has a dictionary and
// a text. Built once, then read; one thread at a time.

#include "core/ZNTObjectWithProperties.h"

#include <memory>

namespace ZNTMarvelLib {

class ZNTMarvelTextBlurb : public ZNTCoreLib::ZNTObjectWithProperties {
public:
    explicit ZNTMarvelTextBlurb(const Dictionary& data);   // shared; a null handle: not valid

    bool isValid() const override;
    QString contents() const;                              // "text"
    QString type() const;
    QString language() const;
};

using ZNTMarvelTextBlurbRef = std::shared_ptr<ZNTMarvelTextBlurb>;

} // namespace ZNTMarvelLib
