// The web link label under the mouse: its colours, cursor, underline and
// text by its event table, what a click posts, and what it ignores.
#include "ui/forms/FieldEditorTestSupport.h"

#include "core/Pair.h"
#include "database/records/DBLocation.h"
#include "ui/forms/LabelLocation.h"

#include <QEnterEvent>

namespace {

const QColor kBlue(0, 0, 255);
const QColor kBlack(0, 0, 0);

// The address goes in as bytes, and urlRequests() expects bytes to come out again. The default
// kind is the one the label accepts; a test passes another kind to see it ignored.
DBLocationRef linkTo(const QByteArray& address, const QString& label, const QString& kind = QStringLiteral("urlType"))
{
    auto location = std::make_shared<DBLocation>();
    location->setLabel(label);
    location->setContent(address);
    location->setDataType(kind);
    return location;
}

// Puts a 200 by 20 label in a window that each test shows for itself, since showing is what opens
// the label. The handlers write what reaches the holder into lists, and the mouse helpers send
// events straight to the label, so the outcome does not hang on where the real pointer is.
class LinkLabelFixture : public FieldEditorFixture {
protected:
    void SetUp() override
    {
        FieldEditorFixture::SetUp();
        window.resize(300, 100);
        label = new LabelLocation(&window);
        label->setGeometry(10, 10, 200, 20);
        // Keeps the link colour as it is at the moment of the call. The list therefore tells how
        // often the handler ran and also what had been set by then.
        label->openHandler = [this] { opens.append(label->linkColor()); };
        label->mouseEnterHandler = [this] { holder.append(QStringLiteral("enter")); };
        label->mouseExitHandler = [this] { holder.append(QStringLiteral("exit")); };
        // The answer tells the label whether the holder takes the press. Only after a true does
        // the matching release reach mouseUpHandler.
        label->mouseDownHandler = [this](int x, int y) {
            holder.append(QStringLiteral("down %1,%2").arg(x).arg(y));
            return holderTakesPresses;
        };
        label->mouseUpHandler = [this](int x, int y) { holder.append(QStringLiteral("up %1,%2").arg(x).arg(y)); };
    }
    void enter() const
    {
        // The same point in two systems: (5, 5) in the label is (15, 15) in the window, as the
        // label stands at (10, 10).
        QEnterEvent event(QPointF(5, 5), QPointF(15, 15), label->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(label, &event);
    }
    void leave() const
    {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(label, &event);
    }
    // The event skips hit testing, so a point outside the label, such as (250, 5), still arrives
    // there, as it would in a drag that began inside.
    void mouse(QEvent::Type type, const QPoint& at) const
    {
        // In Qt the held buttons of a release no longer include the one let go, while a press or a
        // drag still has it down.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(at), label->mapToGlobal(QPointF(at)), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(label, &event);
    }
    void click(const QPoint& at) const
    {
        mouse(QEvent::MouseButtonPress, at);
        mouse(QEvent::MouseButtonRelease, at);
    }
    // The addresses posted, "+" after those asking for the system's browser.
    QStringList urlRequests() const
    {
        // Checks each post's name and sender on the way, so every test that reads the addresses
        // also proves that nothing else was posted.
        QStringList requests;
        for (const QuietShell::Post& post : shell.posts) {
            EXPECT_EQ(post.name, QStringLiteral("showURLRequired"));
            EXPECT_EQ(senderOf(post), label);
            const Pair pair = post.data.value<Pair>();
            // toString() would read the same from a string as from bytes, so the type needs a
            // check of its own.
            EXPECT_EQ(pair.left.metaType(), QMetaType::fromType<QByteArray>()) << "the address's bytes";
            requests.append(pair.left.toString() + (pair.right.toBool() ? QStringLiteral("+") : QString()));
        }
        return requests;
    }

    QWidget window;
    LabelLocation* label = nullptr;
    QList<QColor> opens;
    QStringList holder;
    bool holderTakesPresses = false;
};

} // namespace

TEST_F(LinkLabelFixture, UntilOpenAllIsBlackThenTheLinkIsBlueBeforeTheHoldersOpen)
{
    EXPECT_EQ(label->linkColor(), kBlack);
    EXPECT_EQ(label->linkOverColor(), kBlack);
    EXPECT_EQ(label->noLinkColor(), kBlack);
    EXPECT_TRUE(label->defaultText().isEmpty());
    window.show();
    // The comparison also shows that the handler ran just once.
    EXPECT_EQ(opens, QList<QColor>{kBlue}) << "the holder's Open sees the link colour set";
    EXPECT_EQ(label->linkOverColor(), kBlue);
    EXPECT_EQ(label->noLinkColor(), kBlack);
}

TEST_F(LinkLabelFixture, ALinkFollowsItsEventTable)
{
    window.show();
    // Opening makes the over colour blue like the link colour, so hovering would not show. Red is
    // set after show() to tell the two apart.
    label->setLinkOverColor(QColor(255, 0, 0));
    label->setDefaultText(QStringLiteral("Web Page: n/a"));
    label->setLocation(linkTo("https://example.org/a", QStringLiteral("Example")));
    EXPECT_EQ(label->text(), QStringLiteral("Example"));
    EXPECT_TRUE(label->font().underline());
    EXPECT_EQ(label->textColor(), kBlue);

    // The steps build on each other: each starts from the state the one before it left, and
    // requests is the running total of posts, not the number made by that step.
    struct Step {
        const char* what;
        std::function<void()> act;
        QColor colour;
        Qt::CursorShape cursor;
        int requests;
    };
    // A press puts the colour back to blue, and dragging back in restores the hand but not the
    // red; that takes a new enter. The edges count as inside: (200, 20) is one past the last pixel
    // (199, 19) and still posts, while x 201 or y 21 does not. Those two releases come without a
    // move, so the cursor keeps its hand.
    const Step steps[] = {
        {"enter", [&] { enter(); }, QColor(255, 0, 0), Qt::PointingHandCursor, 0},
        {"press", [&] { mouse(QEvent::MouseButtonPress, {5, 5}); }, kBlue, Qt::PointingHandCursor, 0},
        {"drag out", [&] { mouse(QEvent::MouseMove, {250, 5}); }, kBlue, Qt::ArrowCursor, 0},
        {"drag back", [&] { mouse(QEvent::MouseMove, {100, 10}); }, kBlue, Qt::PointingHandCursor, 0},
        {"release inside", [&] { mouse(QEvent::MouseButtonRelease, {100, 10}); }, kBlue, Qt::PointingHandCursor, 1},
        {"release on the far corner", [&] { click({200, 20}); }, kBlue, Qt::PointingHandCursor, 2},
        {"release just outside", [&] { mouse(QEvent::MouseButtonPress, {5, 5}); mouse(QEvent::MouseButtonRelease, {201, 5}); },
         kBlue, Qt::PointingHandCursor, 2},
        {"release below", [&] { mouse(QEvent::MouseButtonPress, {5, 5}); mouse(QEvent::MouseButtonRelease, {5, 21}); },
         kBlue, Qt::PointingHandCursor, 2},
        {"enter again", [&] { enter(); }, QColor(255, 0, 0), Qt::PointingHandCursor, 2},
        {"an update while hovered", [&] { label->invalidate(); }, kBlue, Qt::PointingHandCursor, 2},
        {"exit", [&] { leave(); }, kBlue, Qt::ArrowCursor, 2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(label->textColor(), s.colour);
        EXPECT_EQ(label->cursor().shape(), s.cursor);
        EXPECT_EQ(shell.posts.size(), s.requests);
        EXPECT_TRUE(label->font().underline()) << "hovering changes neither the underline";
        EXPECT_EQ(label->text(), QStringLiteral("Example")) << "nor the text";
    }
    // One request from "release inside" and one from "release on the far corner"; neither has a
    // "+", as the option key was up.
    EXPECT_EQ(urlRequests(), (QStringList{QStringLiteral("https://example.org/a"), QStringLiteral("https://example.org/a")}));
    EXPECT_EQ(holder, (QStringList{QStringLiteral("enter"), QStringLiteral("enter"), QStringLiteral("exit")}))
        << "presses on a link never reach the holder";
}

TEST_F(LinkLabelFixture, AltAtTheReleaseAsksForTheSystemsBrowser)
{
    window.show();
    // The label is empty here, so the text has to come from the default text, which is not set yet
    // either.
    label->setLocation(linkTo("https://example.org/b", QString()));
    EXPECT_TRUE(label->text().isEmpty()) << "no label and no default text";
    label->setDefaultText(QStringLiteral("Web Page: n/a"));
    EXPECT_EQ(label->text(), QStringLiteral("Web Page: n/a")) << "a link without a label shows the default text";
    EXPECT_TRUE(label->font().underline());
    mouse(QEvent::MouseButtonPress, {5, 5});
    // The key goes down only after the press, so a label that read it at the press would miss it.
    // It is let go again before the second click, which must give the address without "+".
    ZNTPlatform::testOnlySetOptionKeyDown(true);
    mouse(QEvent::MouseButtonRelease, {5, 5});
    ZNTPlatform::testOnlySetOptionKeyDown(false);
    click({5, 5});
    EXPECT_EQ(urlRequests(), (QStringList{QStringLiteral("https://example.org/b+"), QStringLiteral("https://example.org/b")}));
}

TEST_F(LinkLabelFixture, OnlyWebLocationsAreTakenAndNoneMakesAPlainLabel)
{
    window.show();
    label->setDefaultText(QStringLiteral("Web Page: n/a"));
    // The text stays black even with no link shown, and turns white further down, when the
    // location is set to null.
    label->setNoLinkColor(QColor(255, 255, 255));
    EXPECT_EQ(label->textColor(), kBlack) << "the no-link colour waits for the next update";
    const DBLocationRef web = linkTo("https://example.org/", QStringLiteral("Home"));
    label->setLocation(web);
    // A location of another kind is not treated as "no link": the web location set before it
    // stays, with its text.
    label->setLocation(linkTo("/etc/passwd", QStringLiteral("Passwords"), QStringLiteral("pathType")));
    EXPECT_EQ(label->location(), web) << "a path location is ignored";
    EXPECT_EQ(label->text(), QStringLiteral("Home"));

    // Null, unlike a path location, is taken: it clears the link and with it the text, the
    // underline and the colour.
    label->setLocation(nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Web Page: n/a"));
    EXPECT_FALSE(label->font().underline());
    EXPECT_EQ(label->textColor(), QColor(255, 255, 255));
    enter();
    EXPECT_NE(label->cursor().shape(), Qt::PointingHandCursor);
    click({7, 8});                                   // the holder does not take the press
    // The click at (7, 8) was refused and left only a "down" in the list. From here presses are
    // taken, so (200, 20) gives both "down" and "up". The points are in the label's own
    // coordinates.
    holderTakesPresses = true;
    click({200, 20});
    leave();
    EXPECT_EQ(holder, (QStringList{QStringLiteral("enter"), QStringLiteral("down 7,8"), QStringLiteral("down 200,20"),
                                   QStringLiteral("up 200,20"), QStringLiteral("exit")}));
    EXPECT_TRUE(shell.posts.isEmpty());
}
