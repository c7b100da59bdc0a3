// The focus protocol: leaving a control runs its exit handler before the next control's
// enter handler; an exit that raises keeps the focus, the target sees nothing, and the
// message shows once. Tab, Backtab and the mouse all go through it.

#include "formfile/ClassRegistry.h"
#include "inhouse/Consiste.h"
#include "formfile/FormLoader.h"
#include "toolkit/StdCtrls.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Moves the focus between three edit fields with simulated keys and clicks, and records each
// handler run in a log, so the order of exits and enters can be compared as one string. TFocusForm
// registers the handlers by name, and Fixture loads a form text whose OnEnter and OnExit refer to
// them. A field's own text chooses what its exit does: "bad" raises an error, "jump" sends the
// focus to edtC, and other text is only logged. Messages are collected through
// Application->MessageHook. The last test leaves the handlers unbound and uses two MDI windows to
// check activation.
class TFocusForm : public TForm {
public:
    explicit TFocusForm(TComponent* owner) : TForm(owner)
    {
        SetClassName("TFocusForm");
        for (const char* name : {"edtA", "edtB", "edtC"}) {
            const std::string n = name;
            // The handlers are registered in the constructor because the loader looks for these
            // names when it reads the form text. The name is captured by value, as the loop's
            // string is gone by the time a handler runs.
            RegisterHandler(n + "Enter", TNotifyEvent([this, n](TObject*) { log += "enter " + n + ";"; }));
            RegisterHandler(n + "Exit", TNotifyEvent([this, n](TObject*) {
                                log += "exit " + n + ";";
                                auto* edit = dynamic_cast<TEdit*>(FindComponent(n));
                                if (edit->Text() == "bad") {
                                    try {
                                        Consiste::MensErro(AnsiString::FromUtf8("Código inválido."), true);
                                    } catch (...) {
                                        // The focus is put back on the field while its exit is
                                        // still failing, then the same exception goes on. This
                                        // nested SetFocus must not start a second exit: the tests
                                        // expect a single "exit edtA;" in the log.
                                        edit->SetFocus();
                                        throw;
                                    }
                                }
                                // This moves the focus from inside the exit, while the original
                                // move is still pending, and the pending move must then give way.
                                if (edit->Text() == "jump")
                                    dynamic_cast<TEdit*>(FindComponent("edtC"))->SetFocus();
                            }));
        }
    }
    TEdit* Edit(const char* name) { return dynamic_cast<TEdit*>(FindComponent(name)); }
    std::string log;
};

// The class registry is shared by the whole program, so the class is added once, however many
// tests build the form.
void RegisterFocusForm()
{
    static bool registered = false;
    if (!registered) {
        ClassRegistry::Instance().AddForm("TFocusForm", "TForm", "");
        registered = true;
    }
}

struct Fixture {
    Fixture()
    {
        RegisterFocusForm();
        form = std::make_unique<TFocusForm>(nullptr);
        std::string text = "object frmFocus: TFocusForm\n  Width = 300\n  Height = 200\n  Visible = True\n"
                           "  ActiveControl = edtA\n";
        // The fields stand at tops 8, 38 and 68 with a height of 21, so they do not overlap and a
        // click reaches just one. Their tab orders are 0, 1 and 2.
        int top = 8;
        int order = 0;
        for (const char* name : {"edtA", "edtB", "edtC"}) {
            text += std::string("  object ") + name + ": TEdit\n    Left = 8\n    Top = " + std::to_string(top) +
                    "\n    Width = 100\n    Height = 21\n    TabOrder = " + std::to_string(order++) +
                    "\n    OnEnter = " + name + "Enter\n    OnExit = " + name + "Exit\n  end\n";
            top += 30;
        }
        text += "end\n";
        FormLoader::LoadFromText(*form, text, "focus.dfm");
        form->AfterCreate();
        form->Widget()->activateWindow();
        // A widget reports hasFocus() only in the active window, so the form has to be active
        // before any move is tested.
        QApplication::setActiveWindow(form->Widget());
        (void)QTest::qWaitForWindowActive(form->Widget());
        // Showing the form may already have run the enter handler of edtA; the log is cleared so
        // that it holds only what the test's move causes.
        form->log.clear();
        Application->MessageHook = [this](const AnsiString& m) { messages.push_back(m.ToUtf8()); };
    }
    // The hook captures this fixture, so it is removed before the fixture's members go; a later
    // message would otherwise be written to a destroyed vector.
    ~Fixture() { Application->MessageHook = nullptr; }
    std::unique_ptr<TFocusForm> form;
    std::vector<std::string> messages;
};

enum class Move { Tab, Backtab, Mouse };

struct MoveCase {
    Move move;
    const char* target;  // where the move aims from edtA
};

// Every move starts from edtA. The keys are sent to its widget, while a click goes straight to the
// target's widget.
class FocusMoves : public ::testing::TestWithParam<MoveCase> {
protected:
    void DoMove(Fixture& f, const MoveCase& c)
    {
        QWidget* from = f.form->Edit("edtA")->Widget();
        switch (c.move) {
        case Move::Tab: QTest::keyClick(from, Qt::Key_Tab); break;
        case Move::Backtab: QTest::keyClick(from, Qt::Key_Backtab, Qt::ShiftModifier); break;
        case Move::Mouse: QTest::mouseClick(f.form->Edit(c.target)->Widget(), Qt::LeftButton); break;
        }
        QCoreApplication::processEvents();
    }
};

TEST_P(FocusMoves, ExitRunsBeforeEnter)
{
    Fixture f;
    DoMove(f, GetParam());
    const std::string target = GetParam().target;
    // For the Tab case the whole log must be "exit edtA;enter edtB;", which also rules out
    // repeated handlers.
    EXPECT_EQ(f.form->log, "exit edtA;enter " + target + ";");
    EXPECT_EQ(f.form->ActiveControl()->Name(), target);
    EXPECT_TRUE(f.form->Edit(GetParam().target)->Widget()->hasFocus());
    EXPECT_TRUE(f.messages.empty());
}

TEST_P(FocusMoves, AnExitThatRaisesKeepsTheFocusAndShowsOneMessage)
{
    Fixture f;
    f.form->Edit("edtA")->SetText("bad");
    DoMove(f, GetParam());
    EXPECT_EQ(f.form->log, "exit edtA;");  // the target got neither enter nor exit
    EXPECT_EQ(f.form->ActiveControl()->Name(), "edtA");
    EXPECT_TRUE(f.form->Edit("edtA")->Widget()->hasFocus());
    // The handler both restores the focus and rethrows, yet the user must see the message once,
    // not once for each step.
    ASSERT_EQ(f.messages.size(), 1u);
    EXPECT_EQ(f.messages[0], "Código inválido.");
}

TEST_P(FocusMoves, SetFocusInsideTheExitHandlerWins)
{
    Fixture f;
    f.form->Edit("edtA")->SetText("jump");
    DoMove(f, GetParam());
    EXPECT_EQ(f.form->ActiveControl()->Name(), "edtC");
    // The log has no entry for edtB, so the field first aimed at is never entered, not even
    // briefly.
    EXPECT_EQ(f.form->log, "exit edtA;enter edtC;");
}

// Backtab from the first field wraps round to the last, edtC. That is also where "jump" leads, so
// it is the Tab and mouse cases that show the handler's choice overriding the move's own target.
INSTANTIATE_TEST_SUITE_P(Moves, FocusMoves,
                         ::testing::Values(MoveCase{Move::Tab, "edtB"}, MoveCase{Move::Backtab, "edtC"},
                                           MoveCase{Move::Mouse, "edtB"}),
                         [](const auto& info) {
                             return std::string(info.param.move == Move::Tab       ? "Tab"
                                                : info.param.move == Move::Backtab ? "Backtab"
                                                                                   : "Mouse");
                         });

TEST(FocusProtocol, DisabledAndNonTabStopControlsAreSkipped)
{
    Fixture f;
    // With edtB disabled, Tab from edtA lands on edtC. Then edtB is enabled again and edtA loses
    // its tab stop, so Tab from edtC wraps round, passes edtA and lands on edtB.
    f.form->Edit("edtB")->SetEnabled(false);
    QTest::keyClick(f.form->Edit("edtA")->Widget(), Qt::Key_Tab);
    EXPECT_EQ(f.form->ActiveControl()->Name(), "edtC");
    f.form->Edit("edtB")->SetEnabled(true);
    f.form->Edit("edtA")->TabStop = false;
    QTest::keyClick(f.form->Edit("edtC")->Widget(), Qt::Key_Tab);
    EXPECT_EQ(f.form->ActiveControl()->Name(), "edtB");
}

TEST(FocusProtocol, AFailingExitDuringSetFocusFromCodePassesTheExceptionOn)
{
    Fixture f;
    f.form->Edit("edtA")->SetText("bad");
    // When code moves the focus, the exception reaches the caller of SetFocus, so the statements
    // after that call do not run as if the move had worked.
    EXPECT_THROW(f.form->Edit("edtB")->SetFocus(), EAbort);
    EXPECT_EQ(f.form->ActiveControl()->Name(), "edtA");
}

// Two screens in the main window's area: a click into the one behind, or the focus given to
// one of its fields from code, activates its window, and Tab inside the active one keeps it
// active (a window hears of every focus change inside
// it, and is told only what concerns it).
TEST(FocusProtocol, AClickIntoTheScreenBehindActivatesItsWindow)
{
    RegisterFocusForm();
    QMdiArea area;
    area.resize(800, 600);
    area.show();
    // The area is set only while the two forms are made, so that they get their windows inside it,
    // and is cleared again because it is local to this test.
    Application->SetMdiArea(&area);
    // Declared after the area, so the forms are destroyed before it.
    std::vector<std::unique_ptr<TFocusForm>> forms;
    for (const char* name : {"frmOne", "frmTwo"}) {
        forms.push_back(std::make_unique<TFocusForm>(nullptr));
        std::string text = std::string("object ") + name +
                           ": TFocusForm\n  Width = 300\n  Height = 200\n  FormStyle = fsMDIChild\n  Visible = True\n";
        int order = 0;
        for (const char* edit : {"edtA", "edtB", "edtC"})
            text += std::string("  object ") + edit + ": TEdit\n    Left = 8\n    Top = " + std::to_string(8 + 30 * order) +
                    "\n    Width = 100\n    Height = 21\n    TabOrder = " + std::to_string(order++) + "\n  end\n";
        text += "end\n";
        // Read as a form file is when a screen is made, so that the form gets its window.
        static std::string formText;
        // The reader lambda captures nothing; it can use this text because the variable is static.
        formText = text;
        TForm::SetFormFileReader([](TForm& form) { FormLoader::LoadFromText(form, formText, "focus.dfm"); });
        forms.back()->LoadForm();
        // The reader is set for the class as a whole, so the real one is put back at once for
        // forms loaded later.
        TForm::SetFormFileReader(&FormLoader::Load);
        forms.back()->AfterCreate();
    }
    Application->SetMdiArea(nullptr);
    QApplication::setActiveWindow(&area);
    (void)QTest::qWaitForWindowActive(&area);
    auto* one = qobject_cast<QMdiSubWindow*>(forms[0]->WindowWidget());
    auto* two = qobject_cast<QMdiSubWindow*>(forms[1]->WindowWidget());
    // Both casts give null if a form did not get an MDI window, and the test must stop before
    // using them.
    ASSERT_TRUE(one && two);
    // frmTwo was made last, so frmOne is activated explicitly to have a known window in front
    // before the click.
    area.setActiveSubWindow(one);
    forms[0]->Edit("edtA")->SetFocus();
    ASSERT_EQ(area.activeSubWindow(), one);

    QWidget* behind = forms[1]->Edit("edtB")->Widget();
    QTest::mouseClick(behind, Qt::LeftButton, {}, behind->rect().center());
    EXPECT_EQ(area.activeSubWindow(), two);
    EXPECT_EQ(QApplication::focusWidget(), behind);
    // Tab moves from edtB to edtC within frmTwo, and this change of focus must not hand activation
    // back to frmOne.
    QTest::keyClick(behind, Qt::Key_Tab);
    EXPECT_EQ(area.activeSubWindow(), two);
    EXPECT_EQ(forms[1]->ActiveControl()->Name(), "edtC");
    // The window state is checked as well as the area's answer, and on both windows, so that
    // exactly one of them counts as active.
    EXPECT_TRUE(two->windowState() & Qt::WindowActive);
    EXPECT_FALSE(one->windowState() & Qt::WindowActive);

    // The focus given from code (a check putting it back on its field) activates too.
    forms[0]->Edit("edtC")->SetFocus();
    EXPECT_EQ(area.activeSubWindow(), one);
    EXPECT_TRUE(one->windowState() & Qt::WindowActive);
    EXPECT_FALSE(two->windowState() & Qt::WindowActive);
}

}  // namespace
