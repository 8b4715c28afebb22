#pragma once
// ZNTBandedScrollBarStyle: the application's style for the scroll bars of
// views that scroll frame after frame (the shelf, the lists). It draws
// exactly what the application's style draws, the same pixels in every
// state, but band by band (paintInBandsWhateverTheClip): a style fills a
// scroll bar's groove and slider with gradients over its whole length,
// which Qt's raster engine hands to its thread pool and waits for, frame
// after frame; and it replaces the painter's clip part-way, so a clip of
// the painter alone cannot hold it to a band. Where bands cannot be drawn
// (another paint engine, a clip already set) it draws all at once.
// A bar is drawn frame after frame with only its slider moved: what lies
// under the slider (groove, pages, arrows) is drawn once per look (size,
// states, palette, whether the slider is at an end) into a picture kept
// here, which each paint copies before the style draws the bar again in
// the rows around the slider alone.
// Only an opaque picture is kept (copied, it leaves the pixels the style
// would); a style whose groove lets the window show through is drawn in
// bands every time, as is a bar painted through a transform other than a
// move, or at a ratio that is not a whole number.
// Everything else is the application's style's.
//
// One instance for the application, made on first use from the
// application's style by its name (QStyleFactory; the name
// ZNTApplicationStyle gives, which sees through its proxy), owned by the
// application object; a later change of the application's style is not
// followed. Event-loop thread only.

#include <QHash>
#include <QImage>
#include <QProxyStyle>
#include <algorithm>

class QScrollBar;
class QStyleOptionSlider;

class ZNTBandedScrollBarStyle : public QProxyStyle {
    Q_OBJECT
public:
    // Gives the bar the shared style; nothing when the application's style
    // cannot be made again by its name (the bar keeps its own).
    static void install(QScrollBar* bar);
    // The shared style; nullptr as above.
    static ZNTBandedScrollBarStyle* shared();

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;

    // Pictures kept of what lies under a slider (tests).
    int testOnlyKeptGrooves() const
    {
        return int(std::count_if(mGrooves.cbegin(), mGrooves.cend(), [](const QImage& kept) { return !kept.isNull(); }));
    }

private:
    explicit ZNTBandedScrollBarStyle(QStyle* base);

    // Draws bar from its kept groove and the style's slider; false, drawing
    // nothing, where the groove cannot be kept (see above).
    bool pp_drawOnKeptGroove(const QStyleOptionSlider& bar, QPainter* painter, const QWidget* widget) const;
    void pp_drawBanded(const QStyleOptionComplex* option, const QRect& area, QPainter* painter,
                       const QWidget* widget) const;

    // What the groove's look depends on: everything of the option but the
    // slider's place, reduced to whether it is at either end.
    struct GrooveKey {
        QSize size;
        int ratio = 1;
        int state = 0;
        int active = 0;
        int controls = 0;
        int orientation = 0;
        int direction = 0;
        bool upsideDown = false;
        bool atMinimum = false;
        bool atMaximum = false;
        qint64 palette = 0;
        bool operator==(const GrooveKey& other) const = default;
    };
    friend size_t qHash(const GrooveKey& key, size_t seed)
    {
        return qHashMulti(seed, key.size.width(), key.size.height(), key.state, key.active, key.controls,
                          key.atMinimum, key.atMaximum, key.palette);
    }
    static constexpr int kAroundSlider = 3;          // pixels about the slider's box the style draws itself
    static constexpr qsizetype kKeptGrooves = 32;    // a few bars in a few states each
    // Opaque pictures (RGB32); a null one: that look is not opaque, drawn as it comes.
    mutable QHash<GrooveKey, QImage> mGrooves;
};
