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
// Everything else is the application's style's.
//
// One instance for the application, made on first use from the
// application's style by its name (QStyleFactory; the name
// ZNTApplicationStyle gives, which sees through its proxy), owned by the
// application object; a later change of the application's style is not
// followed. Event-loop thread only.

#include <QProxyStyle>

class QScrollBar;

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

private:
    explicit ZNTBandedScrollBarStyle(QStyle* base);
};
