// Registers the in-house components with the class registry.

#include "inhouse/BtnPesquisa.h"
#include "formfile/ClassRegistry.h"
#include "inhouse/DateEditPlus.h"
#include "data/Db.h"
#include "inhouse/Messages.h"

namespace {
// Each entry pairs a factory with the setters for that class. Plain values are converted by the
// load context, references arrive as typed pointers, and events are bound through member pointers.
void RegisterInHouseClasses(ClassRegistry& r)
{
    // Has no parent entry, so the properties registered for TControl are not among its own.
    ClassDef& msg = r.Add("TMessages", "", [](TComponent* o) -> TComponent* { return new TMessages(o); });
    Prop<TMessages>(msg, "Messages.Strings",
                    [](TMessages& m, const FormValue& v, LoadContext& x) { m.SetLines(x.Strings(v)); });

    ClassDef& btn = r.Add("TBtnPesquisa", "TControl", [](TComponent* o) -> TComponent* { return new TBtnPesquisa(o); });
    // Goes through SetAssociate, not a plain assignment, because that call also installs the F2
    // filter on the field. DataSource below needs no such step and is stored directly.
    RefProp<TBtnPesquisa, TWinControl>(btn, "Associate", [](TBtnPesquisa& b, TWinControl* c) { b.SetAssociate(c); });
    RefProp<TBtnPesquisa, TDataSource>(btn, "DataSource", [](TBtnPesquisa& b, TDataSource* d) { b.DataSource = d; });
    Prop<TBtnPesquisa>(btn, "Title", [](TBtnPesquisa& b, const FormValue& v, LoadContext& x) { b.Title = x.Str(v); });
    Prop<TBtnPesquisa>(btn, "EmptyError",
                       [](TBtnPesquisa& b, const FormValue& v, LoadContext& x) { b.EmptyError = x.Str(v); });
    EventProp<TBtnPesquisa, TPesqEvent>(btn, "OnBeforePesq", &TBtnPesquisa::OnBeforePesq);
    EventProp<TBtnPesquisa, TNotifyEvent>(btn, "OnAfterPesq", &TBtnPesquisa::OnAfterPesq);
    EventProp<TBtnPesquisa, TNotifyEvent>(btn, "OnClick", &TBtnPesquisa::OnClick);
    // The button takes no focus, so its place in the tab order means nothing.
    IgnoreProps(btn, {"TabOrder", "TabStop"});

    // With TMaskEdit as parent, only what the date edit adds is registered here. Its constructor
    // has already set the date mask before any property is applied.
    ClassDef& date =
        r.Add("TDateEditPlus", "TMaskEdit", [](TComponent* o) -> TComponent* { return new TDateEditPlus(o); });
    Prop<TDateEditPlus>(date, "ValidDateColor", [](TDateEditPlus& d, const FormValue& v, LoadContext& x) {
        d.ValidDateColor = TColor{x.Ident(v)};
    });
    Prop<TDateEditPlus>(date, "SaveTime",
                        [](TDateEditPlus& d, const FormValue& v, LoadContext& x) { d.SaveTime = x.Bool(v); });
    Prop<TDateEditPlus>(date, "NomeSemana.Strings",
                        [](TDateEditPlus& d, const FormValue& v, LoadContext& x) { d.NomeSemana = x.Strings(v); });
    // The name is accepted, but SetButtonBitmap does nothing with it: the button's icon comes from
    // the style.
    Prop<TDateEditPlus>(date, "ButtonBitmap",
                        [](TDateEditPlus& d, const FormValue& v, LoadContext& x) { d.SetButtonBitmap(x.Str(v)); });
}

// Placed after the function, so no forward declaration is needed.
const ClassRegistrar inHouseClasses(ClassRegistrar::InHouse, RegisterInHouseClasses);
}  // namespace
