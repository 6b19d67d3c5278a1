/*
 * Drives the loaded mouse diagram from both ends and compares what comes out. Clicks and pointer
 * moves enter through the host's window, while button and drag messages enter through the
 * controller rig. Results are read from the controller's selection, from properties of named items
 * and from pixels of a grabbed image. The fixture builds a fresh controller and view for each
 * test, and coordinates in the tests are points of that view. A helper class listens to the
 * renderer's log to learn which area was repainted, and tests settle the view after a change
 * before reading it.
 */
#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include <QLoggingCategory>
#include <QTest>

#include <gtest/gtest.h>

#include "app/ui/editors/key_face.hpp"
#include "app/ui/editors/mouse_geometry.hpp"
#include "view_host.hpp"

namespace vostrel::testing {
namespace {

class MouseView : public ::testing::Test {
protected:
    void SetUp() override {
        Controller& c = rig.running();
        c.window().setShowing(true);
        host = std::make_unique<ViewHost>(c);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use host
        // without checking it.
        ASSERT_TRUE(host->load(QStringLiteral("Mouse"))) << host->errors.toStdString();
    }

    Controller& controller() { return *rig.controller; }
    QQuickItem* key(const char* name) { return host->find(QString::fromLatin1(name)); }
    void click(QPoint at) { QTest::mouseClick(&host->window, Qt::LeftButton, {}, at); }
    // Gives the button number under the pointer, or -1 for none. A missing property would read as
    // 0, which is the primary key, so the test that expects -1 at the start also proves the
    // property exists.
    int hover() { return host->item->property("hover").toInt(); }

    // Declared before host and so destroyed after it: the view refers to the rig's controller and
    // has to go first.
    ControllerRig rig;
    std::unique_ptr<ViewHost> host;
};

TEST_F(MouseView, SideKeysFollowTheSidesUpperIsTheSecond) {
    ASSERT_EQ(controller().settings().config().sides, (std::vector<std::int64_t>{3, 4}));
    click({14, 130});
    EXPECT_EQ(controller().window().selected(), 4);
    click({14, 188});
    EXPECT_EQ(controller().window().selected(), 3);

    Config config = controller().settings().config();
    // The first entry belongs to the lower key and the second to the upper one. Here the larger
    // number comes first, so a view that sorted the numbers instead of keeping their order would
    // fail: y 130 must give 5 and y 188 must give 7.
    config.sides = {7, 5};
    controller().settings().setConfig(config);
    ViewHost::settle();
    click({14, 130});
    EXPECT_EQ(controller().window().selected(), 5);
    click({14, 188});
    EXPECT_EQ(controller().window().selected(), 7);
}

TEST_F(MouseView, ClicksSelectEachKeyByItsShape) {
    const struct {
        QPoint at;
        // The last two points both belong to the wheel. Its ridges run from y 60.5 to 109.5, so y
        // 60 lies just above the topmost ridge and still has to hit button 2.
        int button;
    } cases[] = {{{57, 100}, 0}, {{171, 100}, 1}, {{114, 85}, 2}, {{114, 60}, 2}};
    for (const auto& c : cases) {
        // Resets the selection to a number no case expects. Without it the second click on button
        // 2 would pass even if it hit nothing, because 2 would be left over from the case before.
        controller().window().setSelected(9);
        click(c.at);
        EXPECT_EQ(controller().window().selected(), c.button) << c.at.x() << "," << c.at.y();
    }
    // Outside the shell (the box's top corner) and on the body below the keys nothing is hit.
    controller().window().setSelected(9);
    // One check serves both clicks, since a hit by either would replace the 9 with a key's number.
    click({3, 3});
    click({114, 300});
    EXPECT_EQ(controller().window().selected(), 9);
}

TEST_F(MouseView, HoverPassesStraightFromKeyToKey) {
    EXPECT_EQ(hover(), -1);
    QTest::mouseMove(&host->window, {57, 100});
    EXPECT_EQ(hover(), 0);
    // The pointer jumps from inside one key to inside the next with no point between them, so the
    // old key's leaving and the new key's entering must both be settled by this one move.
    QTest::mouseMove(&host->window, {171, 100});
    EXPECT_EQ(hover(), 1);
    QTest::mouseMove(&host->window, {114, 85});
    EXPECT_EQ(hover(), 2);
    QTest::mouseMove(&host->window, {114, 300});
    EXPECT_EQ(hover(), -1);
    // The bound is not zero because an idle key keeps a fill of about 0.001 alpha, as the painting
    // test below expects.
    EXPECT_TRUE(key("key1")->property("fill").value<QColor>().alphaF() < 0.01);
}

TEST_F(MouseView, PaintsByPressedSelectedHovered) {
    const QColor accent = host->item->property("accent").value<QColor>();
    // Button 3 is the lower side key under the default sides {3, 4}. It is selected as well as
    // pressed, while button 4 is only pressed, so the two keys differ in stroke width alone.
    controller().window().setSelected(3);
    rig.deliver(EngineMessage::button(3, true));
    rig.deliver(EngineMessage::button(4, true));
    ViewHost::settle();
    QQuickItem* lower = key("lowerSide");  // button 3: pressed and selected
    QQuickItem* upper = key("upperSide");  // button 4: pressed only
    QQuickItem* primary = key("key0");
    EXPECT_EQ(lower->property("fill").value<QColor>(), accent);
    EXPECT_EQ(lower->property("stroke").value<QColor>(), accent);
    EXPECT_EQ(lower->property("strokeWidth").toReal(), 2);
    EXPECT_EQ(upper->property("fill").value<QColor>(), accent);
    EXPECT_EQ(upper->property("strokeWidth").toReal(), 1);

    // Button 3 stays held while 4 is released, which shows that a release clears its own key and
    // leaves the other one lit.
    rig.deliver(EngineMessage::button(4, false));
    ViewHost::settle();
    EXPECT_NEAR(lower->property("fill").value<QColor>().alphaF(), 1.0, 1e-6);
    // The tolerance is as large as the expected value, so anything from 0 to 0.002 counts as an
    // idle fill.
    EXPECT_NEAR(upper->property("fill").value<QColor>().alphaF(), 0.001, 1e-3);
    EXPECT_NEAR(upper->property("stroke").value<QColor>().alphaF(), 0.28, 0.01);

    rig.deliver(EngineMessage::button(3, false));
    ViewHost::settle();
    // Selection shows once the press has ended. Fill alpha ranks the states: 1 for pressed, 0.33
    // for selected, 0.16 for hovered and 0.001 for idle, while a stroke width of 2 marks selection
    // whether or not the key is pressed.
    EXPECT_NEAR(lower->property("fill").value<QColor>().alphaF(), 0.33, 0.01);
    EXPECT_EQ(lower->property("strokeWidth").toReal(), 2);

    QTest::mouseMove(&host->window, {57, 100});
    EXPECT_NEAR(primary->property("fill").value<QColor>().alphaF(), 0.16, 0.01);
    EXPECT_NEAR(primary->property("stroke").value<QColor>().alphaF(), 0.28, 0.01);
    EXPECT_EQ(primary->property("strokeWidth").toReal(), 1);

    // What is drawn: the pressed key is opaque accent in the middle.
    rig.deliver(EngineMessage::button(3, true));
    const QImage image = host->grab();
    // QColor::rgb() reports full opacity, so this compares the red, green and blue channels and
    // ignores alpha.
    EXPECT_EQ(image.pixelColor(14, 188).rgb(), accent.rgb());
}

TEST_F(MouseView, MainKeysAreClippedToTheShellStrokeAndAll) {
    controller().window().setSelected(0);
    const QImage image = host->grab();
    // The selected key's accent stroke shows on its inner edge, beside the secondary key.
    EXPECT_LT(image.pixelColor(112, 130).red(), image.pixelColor(100, 130).red() - 40);
    // Along the shell the key's own edge lies outside and is clipped away: the rows at the
    // shell's edge are no darker than the key's fill a little further in.
    const QPainterPath shell = MouseGeometry::shellPath();
    for (int x : {30, 57, 90}) {
        // Walks down the column in steps of 0.05 until the point enters the shell, which gives the
        // shell's top edge at this x. The loop ends only for columns that cross the shell.
        double edge = 0;
        while (!shell.contains(QPointF(x, edge))) edge += 0.05;
        // Samples the plain fill 8 rows below the edge as the reference. With an edge at 10.35,
        // rows 10 to 13 would be compared with row 18. The accent stroke has less red than the
        // fill, so a stroke left unclipped would show as a drop of more than 20.
        const int fill = image.pixelColor(x, int(edge) + 8).red();
        for (int y = int(edge); y < int(edge) + 4; ++y)
            EXPECT_GE(image.pixelColor(x, y).red(), fill - 20) << x << "," << y;
    }
}

TEST_F(MouseView, ThirteenRidgesStackedThreeApartCentredInTheWheel) {
    std::vector<QRectF> ridges;
    for (QQuickItem* child : host->item->childItems())
        if (child->objectName() == QStringLiteral("ridge"))
            ridges.push_back(child->mapRectToItem(host->item, child->boundingRect()));
    // Must be fatal, because front() and back() below need a list that is not empty.
    ASSERT_EQ(ridges.size(), 13u);
    std::sort(ridges.begin(), ridges.end(),
              [](const QRectF& a, const QRectF& b) { return a.top() < b.top(); });
    for (std::size_t i = 0; i < ridges.size(); ++i) {
        EXPECT_EQ(ridges[i].size(), QSizeF(15, 1)) << i;
        EXPECT_DOUBLE_EQ(ridges[i].center().x(), 114) << i;
        if (i > 0) {
            EXPECT_DOUBLE_EQ(ridges[i].top() - ridges[i - 1].bottom(), 3) << i;
        }
    }
    // Thirteen ridges of height 1 with twelve gaps of 3 make 49 in all, so a middle of 85 puts the
    // stack between 60.5 and 109.5.
    EXPECT_DOUBLE_EQ((ridges.front().top() + ridges.back().bottom()) / 2, 85);
}

// The region each frame of the software renderer repaints, as the renderer reports it.
class Repaints {
public:
    // Enables the renderer's log category and takes over Qt's message handler until destruction.
    // The state behind it is static, so no two instances may be alive together.
    Repaints() {
        QLoggingCategory::setFilterRules(
            QStringLiteral("qt.scenegraph.softwarecontext.renderer=true"));
        // Set before the handler is installed, so that the first message to arrive already finds
        // its object.
        current = this;
        previous = qInstallMessageHandler(&Repaints::take);
    }
    ~Repaints() {
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
        current = nullptr;
    }
    // A copy's destructor would put the old handler back and clear current while the original was
    // still listening.
    Repaints(const Repaints&) = delete;
    Repaints& operator=(const Repaints&) = delete;

    // The box of everything repainted so far; empty while nothing was.
    QRect united;

private:
    // Static because Qt takes a plain function pointer as handler; the object is reached through
    // current.
    static void take(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        // "render QRegion(3,159 22x58) ..." or "render QRegion(size=3, bounds=(3,4 215x343) ...".
        static const std::regex region(
            R"(render QRegion\((?:size=\d+, bounds=\()?(-?\d+),(-?\d+) (\d+)x(\d+))");
        // The match keeps iterators into this string, so it needs a name and must outlive the
        // reads from m.
        const std::string line = text.toStdString();
        std::smatch m;
        if (current && std::regex_search(line, m, region)) {
            // Widens the box by the reported rectangle: "3,159 22x58" adds QRect(3, 159, 22, 58).
            // For a region of several rectangles only its bounds are used, so the box may be
            // larger than the area really painted.
            current->united |=
                QRect(std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]));
            return;
        }
        // Other messages of the renderer's category are dropped, since they appear only because
        // the constructor enabled them. Everything else goes on to the earlier handler.
        if (previous && context.category != std::string("qt.scenegraph.softwarecontext.renderer"))
            previous(type, context, text);
    }

    static inline Repaints* current = nullptr;
    static inline QtMessageHandler previous = nullptr;
};

// A lit key repaints that key alone: the parts around it are images the renderer redraws only
// where something changed, where shapes would be painted whole (the whole diagram).
TEST_F(MouseView, ALitKeyRepaintsOnlyThatKey) {
    using Part = KeyFace::Part;
    const struct {
        int button;
        Part part;
    } cases[] = {{0, Part::Primary},
                 {1, Part::Secondary},
                 {2, Part::Middle},
                 {3, Part::LowerSide},
                 {4, Part::UpperSide}};
    (void)host->grab();
    for (const auto& c : cases) {
        for (const bool down : {true, false}) {
            // Lets frames still due from the previous step finish before listening starts, or
            // their area would be counted against this key.
            ViewHost::settle();
            Repaints repaints;
            rig.deliver(EngineMessage::button(c.button, down));
            // Waits in steps of 10 ms for the first reported repaint and gives up after 100 of
            // them, about one second.
            for (int i = 0; i < 100 && repaints.united.isEmpty(); ++i) QTest::qWait(10);
            // The key with its stroke and a point for antialiasing.
            const QRect key =
                KeyFace::shape(c.part).boundingRect().toAlignedRect().adjusted(-3, -3, 3, 3);
            EXPECT_FALSE(repaints.united.isEmpty()) << c.button;
            EXPECT_TRUE(key.contains(repaints.united))
                << c.button << (down ? " down: " : " up: ") << repaints.united.x() << ","
                << repaints.united.y() << " " << repaints.united.width() << "x"
                << repaints.united.height();
        }
    }
}

// During detection a drag shows as an arrow over its key until the next press.
TEST_F(MouseView, ADetectedDragIsAnArrowOverItsKey) {
    QQuickItem* badge = key("dragBadge");
    ASSERT_TRUE(badge);
    controller().detection().setDetecting(true);
    // Rotation is clockwise from an arrow pointing right, so down is 90, left 180 and up -90.
    // Spoken numbers start at one, so button 3 is "Button 4". Button 9 has no key here and its
    // badge sits on the body at (114, 250).
    const struct {
        std::int64_t button;
        Trigger direction;
        QPointF centre;
        qreal turn;
        const char* spoken;
    } cases[] = {{3, Trigger::dragLeft, {14, 188}, 180, "Button 4 dragged left"},
                 {4, Trigger::dragUp, {14, 130}, -90, "Button 5 dragged up"},
                 {1, Trigger::dragDown, {171, 100}, 90, "Secondary click dragged down"},
                 {9, Trigger::dragRight, {114, 250}, 0, "Button 10 dragged right"}};
    const QColor accent = host->item->property("accent").value<QColor>();
    for (const auto& c : cases) {
        // The new press has to hide the badge left by the case before.
        rig.deliver(EngineMessage::button(c.button, true));
        ViewHost::settle();
        EXPECT_FALSE(badge->isVisible()) << c.spoken;
        // The drag is reported while the button is still down, and the release that follows must
        // not take the badge away.
        rig.deliver(EngineMessage::dragged(c.button, c.direction));
        rig.deliver(EngineMessage::button(c.button, false));
        ViewHost::settle();
        ASSERT_TRUE(badge->isVisible()) << c.spoken;
        const QRectF box(badge->x(), badge->y(), badge->width(), badge->height());
        EXPECT_EQ(box.center(), c.centre) << c.spoken;
        EXPECT_EQ(key("dragArrow")->rotation(), c.turn) << c.spoken;
        QObject* attached = ViewHost::accessible(badge);
        ASSERT_TRUE(attached);
        EXPECT_EQ(attached->property("name").toString(), QString::fromUtf8(c.spoken));
        // What is drawn: the accent disc beside the arrow, over the released key.
        const QImage image = host->grab();
        // Nine points above the centre, so a badge at (14, 188) is sampled at (14, 179).
        const QPoint disc = (c.centre + QPointF(0, -9)).toPoint();
        EXPECT_EQ(image.pixelColor(disc).rgb(), accent.rgb()) << c.spoken;
    }
    controller().detection().setDetecting(false);
    ViewHost::settle();
    EXPECT_FALSE(badge->isVisible());
}

TEST_F(MouseView, KeysAreNamedForAccessibility) {
    // Accessible is an attached object, so its name cannot be read as a property of the item
    // itself and comes back empty. The loop below therefore asks ViewHost::accessible for the
    // attached object.
    EXPECT_EQ(key("key0")->property("Accessible.name").toString(), QString());
    const struct {
        const char* key;
        const char* name;
    } cases[] = {{"key0", "Primary click"},
                 {"key1", "Secondary click"},
                 {"key2", "Middle click"},
                 {"upperSide", "Button 5"},
                 {"lowerSide", "Button 4"}};
    for (const auto& c : cases) {
        QObject* attached = ViewHost::accessible(key(c.key));
        ASSERT_TRUE(attached) << c.key;
        EXPECT_EQ(attached->property("name").toString(), QString::fromUtf8(c.name)) << c.key;
    }
}

}  // namespace
}  // namespace vostrel::testing
