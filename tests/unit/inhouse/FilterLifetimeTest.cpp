// The event filters of the in-house controls are children of the widget they watch and are
// held by the control they work for: whichever of the two goes first takes the filter with
// it, so no key or focus event reaches a control that is gone and nothing is freed twice.
// Run under the sanitizers (docs/fuzzing.md), a use after free or a double free here fails.

#include "inhouse/BtnPesquisa.h"
#include "inhouse/DateEditPlus.h"
#include "toolkit/Forms.h"
#include "toolkit/StdCtrls.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A shown form holding a code field and a lookup button that counts its presses.
struct LookupPair {
    LookupPair()
    {
        field = Place(new TMaskEdit(&form));
        other = Place(new TMaskEdit(&form));
        button = Place(new TBtnPesquisa(&form));
        button->OnClick = [this](TObject*) { ++presses; };
        button->SetAssociate(field);
        form.SetVisible(true);
    }
    template <class T>
    T* Place(T* control)
    {
        control->SetParent(&form);
        return control;
    }
    static void PressF2(TWinControl* control) { QTest::keyClick(control->FocusWidget(), Qt::Key_F2); }

    TForm form{nullptr};
    TMaskEdit* field = nullptr;
    TMaskEdit* other = nullptr;
    TBtnPesquisa* button = nullptr;
    int presses = 0;
};

TEST(FilterLifetime, F2PressesTheButtonFromTheFieldItIsAssociatedWithOnly)
{
    LookupPair pair;

    LookupPair::PressF2(pair.field);
    LookupPair::PressF2(pair.other);
    EXPECT_EQ(pair.presses, 1);

    pair.button->SetAssociate(pair.other);
    LookupPair::PressF2(pair.field);
    LookupPair::PressF2(pair.other);
    EXPECT_EQ(pair.presses, 2);
}

TEST(FilterLifetime, AFieldThatOutlivesItsButtonTakesF2AsAPlainKey)
{
    LookupPair pair;
    QPointer<QWidget> fieldWidget = pair.field->FocusWidget();

    delete pair.button;
    LookupPair::PressF2(pair.field);

    EXPECT_EQ(pair.presses, 0);
    EXPECT_TRUE(fieldWidget);
}

TEST(FilterLifetime, AButtonThatOutlivesItsFieldIsFreedWithoutItsFilter)
{
    LookupPair pair;

    delete pair.field;
    // The filter went with the field's widget; the button must not free it again, and a new
    // field takes a new one.
    pair.button->SetAssociate(pair.other);
    LookupPair::PressF2(pair.other);
    delete pair.button;

    EXPECT_EQ(pair.presses, 1);
}

TEST(FilterLifetime, ADateEditFreedWithTheFocusInItsEditorGetsNoLastFocusOut)
{
    TForm form(nullptr);
    auto* before = new TEdit(&form);
    before->SetParent(&form);
    auto* date = new TDateEditPlus(&form);
    date->SetParent(&form);
    form.SetVisible(true);
    QApplication::setActiveWindow(form.Widget());
    date->FocusWidget()->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(date->FocusWidget()->hasFocus());
    date->SetText("31/02/2026");
    QPointer<QWidget> editor = date->FocusWidget();

    // The editor is freed after the date edit's own part: its focus-out must find no filter.
    delete date;

    EXPECT_FALSE(editor);
    before->FocusWidget()->setFocus(Qt::OtherFocusReason);
}

}  // namespace
