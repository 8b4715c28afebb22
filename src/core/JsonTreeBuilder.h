#pragma once
// JsonTreeBuilder: makes the values JsonItem::parse gives (Dictionary,
// QVariantList, scalars) from a reader's events, in document order: the
// fast scanner (JsonScanner) and the full parser in JsonItem.cpp both drive
// it, so a text reads into the same tree whichever reads it.
//  - Nesting costs heap, never call stack: the members of every open object
//    wait on one stack, the elements of every open array on another; a
//    container that closes takes its own off the top (an object's members
//    are moved into its dictionary as their bytes, in one allocation).
//  - Member names come from the thread's NameCache (JsonTexts.h), short
//    texts from shared blocks (TextBlocks.h).
//  - More than JsonItem::kMaxDepth open containers are refused:
//    startObject()/startArray() return false and the reader stops.
// A reader may stop anywhere: whatever was built is let go with the
// builder. One parse, one thread.

#include "core/Dictionary.h"
#include "core/JsonTexts.h"
#include "core/TextBlocks.h"

#include <QByteArrayView>
#include <QStringView>
#include <QVariant>
#include <deque>
#include <vector>

class JsonTreeBuilder {
public:
    explicit JsonTreeBuilder(JsonTexts::NameCache& names);
    ~JsonTreeBuilder();
    JsonTreeBuilder(const JsonTreeBuilder&) = delete;
    JsonTreeBuilder& operator=(const JsonTreeBuilder&) = delete;

    [[nodiscard]] bool startObject();   // false past the depth limit
    [[nodiscard]] bool startArray();
    void endObject();                   // requires an open object
    void endArray();                    // requires an open array
    bool inObject() const { return mFrames[size_t(mDepth)].object; }
    qsizetype depth() const { return mDepth; } // open containers

    // The next member's name, as the well-formed UTF-8 of its text.
    void key(QByteArrayView utf8);

    void null();
    void boolean(bool value);
    // A number from its text, which is JSON's form of one: an integer that
    // fits 64 bits is one (a qint64, or a quint64 above that), anything
    // else the double nearest to it (zero when it is nearer to zero than
    // any). False for a number past the largest double, which is added as
    // nothing.
    [[nodiscard]] bool number(const char* text, qsizetype length);
    void text(const char* utf8, qsizetype length);      // well-formed UTF-8
    void asciiText(const char* ascii, qsizetype length); // known to be ASCII
    void text(QStringView units);                        // decoded already

    // The value read, once the reader is done; none before.
    bool hasRoot() const { return mDepth == 0 && mElements.count == 1; }
    QVariant takeRoot();

private:
    using Name = JsonTexts::Name;

    // Storage for values that move as their bytes (QVariant and
    // Dictionary::Entry are relocatable): growing copies bytes, and a
    // container that closes takes its items without a destructor running.
    template <class T>
    struct Pile {
        T* items = nullptr;
        qsizetype count = 0;
        qsizetype room = 0;
        T* push()                       // raw space for one more, constructed by the caller
        {
            if (count == room)
                grow();
            return items + count++;
        }
        void grow();
        void release();                 // destroys what is left
    };

    // One per depth, kept from one container to the next at that depth.
    struct Frame {
        bool object = false;
        qsizetype start = 0;            // its first member or element on the piles
        Name* key = nullptr;            // the member name read last, whose value comes or came
        Name* firstKey = nullptr;       // the first member name of the last object at this depth
    };

    bool p_open(bool object);
    static bool p_pastLargestDouble(const char* text, const char* end);
    QVariant* p_slot();                 // raw space for the next value
    void p_sharedText(const char* bytes, qsizetype length, bool ascii);

    static constexpr qsizetype kMaxRememberedValue = 32; // bytes

    JsonTexts::NameCache& mNames;
    TextBlocks mTexts;
    std::deque<Name> mOtherNames;       // of this parse, that the cache does not keep
    Name* mValueName = nullptr;         // the name just read, until its value comes
    std::vector<Frame> mFrames;         // [0] holds the root as an array holds elements
    qsizetype mDepth = 0;
    Pile<Dictionary::Entry> mEntries;
    Pile<size_t> mHashes;               // of mEntries' names
    Pile<QVariant> mElements;
};
