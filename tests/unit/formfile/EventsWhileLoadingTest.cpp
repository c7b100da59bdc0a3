// No control fires an event while its form is read from its file, and each fires once per
// change or press afterwards. The form's own Loaded runs inside the reading, so a change or
// press made there stands for whatever the reading does to the controls.

#include "formfile/ClassRegistry.h"
#include "formfile/FormLoader.h"
#include "inhouse/BtnPesquisa.h"
#include "toolkit/Exceptions.h"
#include "toolkit/Forms.h"
#include "toolkit/StdCtrls.h"
#include "NamedRow.h"

#include <QComboBox>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

struct EventCase : NamedRow {
    const char* object;  // the control's block in the form file, bound to the handler "Fired"
    std::function<void(TComponent&)> act;
};

class TEventsForm : public TForm {
public:
    explicit TEventsForm(TComponent* owner) : TForm(owner)
    {
        SetClassName("TEventsForm");
        RegisterHandler("Fired", TNotifyEvent([this](TObject*) { ++fired; }));
    }
    void Loaded() override
    {
        TForm::Loaded();
        if (act)
            act(*FindComponent("ctl"));
        firedWhileLoading = fired;
    }
    std::function<void(TComponent&)> act;
    int fired = 0;
    int firedWhileLoading = -1;
};

class EventsWhileLoading : public ::testing::TestWithParam<EventCase> {};

TEST_P(EventsWhileLoading, FireNothingThenOncePerChange)
{
    static const bool registered = (ClassRegistry::Instance().AddForm("TEventsForm", "TForm", ""), true);
    ASSERT_TRUE(registered);
    const EventCase& c = GetParam();
    auto form = std::make_unique<TEventsForm>(nullptr);
    form->act = c.act;

    FormLoader::LoadFromText(*form, std::string("object frmEvents: TEventsForm\n") + c.object + "end\n", "events.dfm");

    EXPECT_EQ(form->firedWhileLoading, 0);
    EXPECT_EQ(form->fired, 0);
    c.act(*form->FindComponent("ctl"));
    EXPECT_EQ(form->fired, 1);
}

template <class T>
T& As(TComponent& c)
{
    return dynamic_cast<T&>(c);
}

INSTANTIATE_TEST_SUITE_P(
    Controls, EventsWhileLoading,
    ::testing::Values(
        EventCase{"edit_text_set", "  object ctl: TEdit\n    OnChange = Fired\n  end\n",
                  [](TComponent& c) {
                      As<TEdit>(c).SetText(As<TEdit>(c).Text() == "a" ? AnsiString("b") : AnsiString("a"));
                  }},
        EventCase{"mask_edit_text_set",
                  "  object ctl: TMaskEdit\n    EditMask = '99;0; '\n    OnChange = Fired\n  end\n",
                  [](TComponent& c) {
                      As<TMaskEdit>(c).SetText(As<TMaskEdit>(c).Text() == "1" ? AnsiString("2") : AnsiString("1"));
                  }},
        EventCase{"edit_change_run", "  object ctl: TEdit\n    OnChange = Fired\n  end\n",
                  [](TComponent& c) { As<TEdit>(c).DoChange(); }},
        EventCase{
            "combo_box_picked",
            "  object ctl: TComboBox\n    Items.Strings = (\n      'A'\n      'B')\n    OnChange = Fired\n  end\n",
            [](TComponent& c) { emit qobject_cast<QComboBox*>(As<TComboBox>(c).Widget())->activated(1); }},
        EventCase{"check_box_pressed", "  object ctl: TCheckBox\n    OnClick = Fired\n  end\n",
                  [](TComponent& c) { As<TCheckBox>(c).Click(); }},
        EventCase{"radio_button_pressed", "  object ctl: TRadioButton\n    OnClick = Fired\n  end\n",
                  [](TComponent& c) { As<TRadioButton>(c).DoClick(); }},
        EventCase{"speed_button_pressed", "  object ctl: TSpeedButton\n    OnClick = Fired\n  end\n",
                  [](TComponent& c) { As<TSpeedButton>(c).Click(); }},
        EventCase{"lookup_button_pressed", "  object ctl: TBtnPesquisa\n    OnClick = Fired\n  end\n",
                  [](TComponent& c) { As<TBtnPesquisa>(c).DoClick(); }},
        EventCase{"control_entered", "  object ctl: TEdit\n    OnEnter = Fired\n  end\n",
                  [](TComponent& c) { As<TEdit>(c).DoEnter(); }},
        EventCase{"control_left", "  object ctl: TEdit\n    OnExit = Fired\n  end\n",
                  [](TComponent& c) { As<TEdit>(c).DoExit(); }}),
    ::testing::PrintToStringParamName());

// A handler that raises while code changes the text passes its failure to that code; the
// loading rule does not swallow it afterwards.
TEST(EventsAfterLoading, AChangeHandlerFailurePassesToTheCodeThatSetTheText)
{
    TEdit edit(nullptr);
    edit.OnChange = [](TObject*) { throw Exception("recusado"); };
    EXPECT_THROW(edit.SetText("x"), Exception);
    EXPECT_THROW(edit.DoChange(), Exception);
}

}  // namespace
