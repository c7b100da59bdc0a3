// The date edit's calendar opens beside its field, under it, or above it when the screen has
// no room below, and inside the screen's free area; the keys that open it are F2 and Alt+Down.

#include "inhouse/DateEditPlus.h"
#include "toolkit/Forms.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

struct Opened {
    bool seen = false;
    QRect frame;
};

// Closes the next modal dialog with Escape, noting where it stood.
void NoteAndEscape(Opened* opened)
{
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [opened, poll] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) {
            QTimer::singleShot(10, *poll);
            return;
        }
        // Placed again once shown, when its frame is known: looked at a moment later.
        QTimer::singleShot(50, modal, [opened, modal] {
            opened->seen = true;
            opened->frame = modal->frameGeometry();
            QTest::keyClick(modal->focusWidget() ? modal->focusWidget() : modal, Qt::Key_Escape);
        });
        *poll = nullptr;
    };
    QTimer::singleShot(0, *poll);
}

struct PlaceCase {
    const char* name;
    bool nearBottom;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

class DateCalendar : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(DateCalendar, OpensBesideItsFieldByTheKeys)
{
    const PlaceCase& c = GetParam();
    TForm form(nullptr);
    auto* date = new TDateEditPlus(&form);
    date->SetParent(&form);
    date->SetBounds(8, 8, 74, 21);
    form.SetVisible(true);
    QWidget* window = form.Widget()->window();
    const QRect free = window->screen()->availableGeometry();
    window->move(free.left() + 100, c.nearBottom ? free.bottom() - 60 : free.top() + 100);
    QApplication::setActiveWindow(window);
    form.SetActiveControl(date);
    date->SetText("15/11/2026");

    Opened opened;
    NoteAndEscape(&opened);
    QTest::keyClick(date->FocusWidget(), c.key, c.modifiers);

    ASSERT_TRUE(opened.seen);
    const QWidget* editor = date->FocusWidget();
    const QPoint fieldTop = editor->mapToGlobal(QPoint(0, 0));
    const QPoint fieldBottom = editor->mapToGlobal(QPoint(0, editor->height()));
    EXPECT_EQ(opened.frame.left(), fieldTop.x());
    if (c.nearBottom)
        EXPECT_LE(opened.frame.bottom(), fieldTop.y());
    else
        EXPECT_EQ(opened.frame.top(), fieldBottom.y());
    EXPECT_TRUE(free.contains(opened.frame)) << "outside the screen's free area";
    EXPECT_EQ(date->Text().ToQString(), QStringLiteral("15/11/2026"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor->hasFocus(); }, 1000));
}

INSTANTIATE_TEST_SUITE_P(Keys, DateCalendar,
                         ::testing::Values(PlaceCase{"f2_below", false, Qt::Key_F2, Qt::NoModifier},
                                           PlaceCase{"alt_down_below", false, Qt::Key_Down, Qt::AltModifier},
                                           PlaceCase{"f2_above_near_the_bottom", true, Qt::Key_F2, Qt::NoModifier}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
