// Registers the standard controls and the form class with the class registry: which
// properties a form file may set on each, and how.

#include "formfile/ClassRegistry.h"
#include "toolkit/StdCtrls.h"

namespace {

// Matches the name exactly, case included, against the six pairs in the table. Nothing is returned
// after Fail, so this function depends on Fail not coming back to it.
TAlign ParseAlign(const std::string& s, LoadContext& ctx)
{
    static const std::pair<const char*, TAlign> kAligns[] = {
        {"alNone", TAlign::alNone}, {"alTop", TAlign::alTop},     {"alBottom", TAlign::alBottom},
        {"alLeft", TAlign::alLeft}, {"alRight", TAlign::alRight}, {"alClient", TAlign::alClient},
    };
    for (const auto& [name, align] : kAligns)
        if (s == name)
            return align;
    ctx.Fail("unknown alignment", s);
}

// Looks for fsBold alone: a set of fsBold and fsItalic gives true and the italic is dropped, while
// an empty set gives false and so turns bold off.
bool HasBold(const std::vector<std::string>& styles)
{
    return std::find(styles.begin(), styles.end(), "fsBold") != styles.end();
}

// Fills the TControl entry alone. The other visual classes name TControl as parent, directly or
// through TWinControl, instead of repeating these properties.
void ControlProperties(ClassDef& d)
{
    Prop<TControl>(d, "Left", [](TControl& c, const FormValue& v, LoadContext& x) { c.SetLeft(x.Int(v)); });
    Prop<TControl>(d, "Top", [](TControl& c, const FormValue& v, LoadContext& x) { c.SetTop(x.Int(v)); });
    Prop<TControl>(d, "Width", [](TControl& c, const FormValue& v, LoadContext& x) { c.SetWidth(x.Int(v)); });
    Prop<TControl>(d, "Height", [](TControl& c, const FormValue& v, LoadContext& x) { c.SetHeight(x.Int(v)); });
    Prop<TControl>(d, "Align",
                   [](TControl& c, const FormValue& v, LoadContext& x) { c.SetAlign(ParseAlign(x.Ident(v), x)); });
    Prop<TControl>(d, "Visible", [](TControl& c, const FormValue& v, LoadContext& x) { c.SetVisible(x.Bool(v)); });
    Prop<TControl>(d, "Enabled", [](TControl& c, const FormValue& v, LoadContext& x) { c.SetEnabled(x.Bool(v)); });
    Prop<TControl>(d, "Hint", [](TControl& c, const FormValue& v, LoadContext& x) { c.SetHint(x.Str(v)); });
    Prop<TControl>(d, "ShowHint", [](TControl& c, const FormValue& v, LoadContext& x) { c.ShowHint = x.Bool(v); });
    Prop<TControl>(d, "Tag", [](TControl& c, const FormValue& v, LoadContext& x) { c.Tag = x.Int(v); });
    // The name is tested before a TColor is built from it, so an unknown colour is reported with
    // its name and not handed to the control.
    Prop<TControl>(d, "Color", [](TControl& c, const FormValue& v, LoadContext& x) {
        const std::string name = x.Ident(v);
        if (!TColor::IsKnown(name))
            x.Fail("unknown colour", name);
        c.SetColor(TColor{name});
    });
    // The setter is registered for TControl and can meet a group box, whose bold goes to its
    // caption through a setter of its own. The cast picks that case at run time; other controls
    // take the plain font setter.
    Prop<TControl>(d, "Font.Style", [](TControl& c, const FormValue& v, LoadContext& x) {
        const bool bold = HasBold(x.Set(v));
        if (auto* g = dynamic_cast<TGroupBox*>(&c))
            g->SetCaptionBold(bold);
        else
            c.SetFontBold(bold);
    });
    IgnoreProps(d, {"ParentFont"});
}

// What a control needs to take part in keyboard focus. Classes registered directly under TControl,
// such as TLabel, TBevel and TSpeedButton, do not name this entry as parent.
void WinControlProperties(ClassDef& d)
{
    Prop<TWinControl>(d, "TabOrder",
                      [](TWinControl& c, const FormValue& v, LoadContext& x) { c.SetTabOrder(x.Int(v)); });
    Prop<TWinControl>(d, "TabStop", [](TWinControl& c, const FormValue& v, LoadContext& x) { c.TabStop = x.Bool(v); });
    EventProp<TWinControl, TNotifyEvent>(d, "OnEnter", &TWinControl::OnEnter);
    EventProp<TWinControl, TNotifyEvent>(d, "OnExit", &TWinControl::OnExit);
}

// TEdit and TMaskEdit are both registered under TWinControl, with no common edit entry between
// them, so this has to be called for each. A property added here reaches both.
void EditProperties(ClassDef& d)
{
    Prop<TCustomEdit>(d, "Text", [](TCustomEdit& c, const FormValue& v, LoadContext& x) { c.SetText(x.Str(v)); });
    Prop<TCustomEdit>(d, "MaxLength",
                      [](TCustomEdit& c, const FormValue& v, LoadContext& x) { c.SetMaxLength(x.Int(v)); });
    // Only the two named cases are told apart. Any other identifier gives ecNormal without a
    // failure, unlike Align, where an unknown name is reported.
    Prop<TCustomEdit>(d, "CharCase", [](TCustomEdit& c, const FormValue& v, LoadContext& x) {
        const std::string s = x.Ident(v);
        c.SetCharCase(s == "ecUpperCase"   ? TEditCharCase::ecUpperCase
                      : s == "ecLowerCase" ? TEditCharCase::ecLowerCase
                                           : TEditCharCase::ecNormal);
    });
    EventProp<TCustomEdit, TNotifyEvent>(d, "OnChange", &TCustomEdit::OnChange);
}

// The factory is fixed by T and the entry by the name string, and nothing ties the two together:
// the caller must pass a matching pair. The returned reference is to the new definition, for the
// caller to add properties to.
template <class T>
ClassDef& AddControl(ClassRegistry& r, const char* name, const char* parent)
{
    return r.Add(name, parent, [](TComponent* owner) -> TComponent* { return new T(owner); });
}

}  // namespace

// Declared ahead because the registrar below takes the function's address before its definition.
void RegisterStandardControls(ClassRegistry& r);
// Constructed during static initialisation, whose order between source files the language leaves
// open. The Controls tag tells this registration from the in-house one, whose classes name
// TControl and TMaskEdit as parents.
const ClassRegistrar standardControls(ClassRegistrar::Controls, RegisterStandardControls);

// Adds the base classes before those that name them as parent, and fills each definition before
// the next Add, so no reference has to stay usable across a later one.
void RegisterStandardControls(ClassRegistry& r)
{
    // An empty parent name marks the root. The null factory here, and for TWinControl and TForm,
    // means the entry carries properties but no way to create an object.
    ClassDef& control = r.Add("TControl", "", nullptr);
    ControlProperties(control);
    ClassDef& win = r.Add("TWinControl", "TControl", nullptr);
    WinControlProperties(win);

    ClassDef& form = r.Add("TForm", "TWinControl", nullptr);
    Prop<TForm>(form, "Caption", [](TForm& f, const FormValue& v, LoadContext& x) { f.SetCaption(x.Str(v)); });
    // Everything but fsMDIChild becomes fsNormal, so a form file's other styles load as an
    // ordinary form.
    Prop<TForm>(form, "FormStyle", [](TForm& f, const FormValue& v, LoadContext& x) {
        f.FormStyle = x.Ident(v) == "fsMDIChild" ? TFormStyle::fsMDIChild : TFormStyle::fsNormal;
    });
    Prop<TForm>(form, "WindowState", [](TForm& f, const FormValue& v, LoadContext& x) {
        const std::string s = x.Ident(v);
        f.SetWindowState(s == "wsMinimized"   ? TWindowState::wsMinimized
                         : s == "wsMaximized" ? TWindowState::wsMaximized
                                              : TWindowState::wsNormal);
    });
    // The client size is turned into the outer size by fixed additions: ClientWidth 400 calls
    // SetWidth(416), and ClientHeight 300 calls SetHeight(339). Width and Height use the same
    // setters, so where both kinds are applied the last one decides.
    Prop<TForm>(form, "ClientWidth", [](TForm& f, const FormValue& v, LoadContext& x) { f.SetWidth(x.Int(v) + 16); });
    Prop<TForm>(form, "ClientHeight", [](TForm& f, const FormValue& v, LoadContext& x) { f.SetHeight(x.Int(v) + 39); });
    // The value names another control, so the setter receives a TWinControl pointer instead of a
    // FormValue to convert.
    RefProp<TForm, TWinControl>(form, "ActiveControl", [](TForm& f, TWinControl* c) { f.SetActiveControl(c); });
    EventProp<TForm, TNotifyEvent>(form, "OnShow", &TForm::OnShow);
    EventProp<TForm, TCloseEvent>(form, "OnClose", &TForm::OnClose);
    IgnoreProps(form, {"BorderStyle", "Position", "PixelsPerInch", "TextHeight", "OldCreateOrder", "Scaled"});

    ClassDef& label = AddControl<TLabel>(r, "TLabel", "TControl");
    Prop<TLabel>(label, "Caption", [](TLabel& l, const FormValue& v, LoadContext& x) { l.SetCaption(x.Str(v)); });
    // The reference is accepted with its type, but the empty setter leaves the label unchanged.
    RefProp<TLabel, TWinControl>(label, "FocusControl", [](TLabel&, TWinControl*) {});

    ClassDef& edit = AddControl<TEdit>(r, "TEdit", "TWinControl");
    EditProperties(edit);
    Prop<TEdit>(edit, "ReadOnly", [](TEdit& e, const FormValue& v, LoadContext& x) { e.SetReadOnly(x.Bool(v)); });

    ClassDef& mask = AddControl<TMaskEdit>(r, "TMaskEdit", "TWinControl");
    EditProperties(mask);
    Prop<TMaskEdit>(mask, "EditMask",
                    [](TMaskEdit& e, const FormValue& v, LoadContext& x) { e.SetEditMask(x.Str(v)); });

    ClassDef& combo = AddControl<TComboBox>(r, "TComboBox", "TWinControl");
    Prop<TComboBox>(combo, "Style", [](TComboBox& c, const FormValue& v, LoadContext& x) {
        c.SetStyle(x.Ident(v) == "csDropDownList" ? TComboBoxStyle::csDropDownList : TComboBoxStyle::csDropDown);
    });
    Prop<TComboBox>(combo, "Items.Strings",
                    [](TComboBox& c, const FormValue& v, LoadContext& x) { c.SetItems(x.Strings(v)); });
    Prop<TComboBox>(combo, "ItemIndex",
                    [](TComboBox& c, const FormValue& v, LoadContext& x) { c.SetItemIndex(x.Int(v)); });
    EventProp<TComboBox, TNotifyEvent>(combo, "OnChange", &TComboBox::OnChange);

    // Both classes take the same properties through TButtonControl. Each branch returns a ClassDef
    // reference, so b is the registry's own entry and not a copy. The name is wrapped in
    // std::string because comparing two const char pointers would compare addresses, not text.
    for (const char* name : {"TCheckBox", "TRadioButton"}) {
        ClassDef& b = std::string(name) == "TCheckBox" ? AddControl<TCheckBox>(r, name, "TWinControl")
                                                       : AddControl<TRadioButton>(r, name, "TWinControl");
        Prop<TButtonControl>(b, "Caption",
                             [](TButtonControl& c, const FormValue& v, LoadContext& x) { c.SetCaption(x.Str(v)); });
        Prop<TButtonControl>(b, "Checked",
                             [](TButtonControl& c, const FormValue& v, LoadContext& x) { c.SetChecked(x.Bool(v)); });
        // Reduces the state to checked or not: cbChecked gives true, anything else, cbGrayed
        // included, gives false. It shares SetChecked with Checked, so the one applied last
        // stands.
        Prop<TButtonControl>(b, "State", [](TButtonControl& c, const FormValue& v, LoadContext& x) {
            c.SetChecked(x.Ident(v) == "cbChecked");
        });
        EventProp<TButtonControl, TNotifyEvent>(b, "OnClick", &TButtonControl::OnClick);
    }

    ClassDef& group = AddControl<TGroupBox>(r, "TGroupBox", "TWinControl");
    Prop<TGroupBox>(group, "Caption", [](TGroupBox& g, const FormValue& v, LoadContext& x) { g.SetCaption(x.Str(v)); });

    ClassDef& panel = AddControl<TPanel>(r, "TPanel", "TWinControl");
    Prop<TPanel>(panel, "Caption", [](TPanel& p, const FormValue& v, LoadContext& x) { p.SetCaption(x.Str(v)); });
    // The bevel is only on or off here: bvRaised and bvLowered both give true, and bvNone gives
    // false.
    Prop<TPanel>(panel, "BevelOuter",
                 [](TPanel& p, const FormValue& v, LoadContext& x) { p.SetBevelOuter(x.Ident(v) != "bvNone"); });
    IgnoreProps(panel, {"BevelInner"});

    ClassDef& bevel = AddControl<TBevel>(r, "TBevel", "TControl");
    IgnoreProps(bevel, {"Shape", "Style"});

    ClassDef& scroll = AddControl<TScrollBox>(r, "TScrollBox", "TWinControl");
    // Applied here, while the form's entry ignores the property of the same name. Any value but
    // bsNone turns the border on.
    Prop<TScrollBox>(scroll, "BorderStyle",
                     [](TScrollBox& s, const FormValue& v, LoadContext& x) { s.SetBorder(x.Ident(v) != "bsNone"); });

    ClassDef& page = AddControl<TPage>(r, "TPage", "TWinControl");
    Prop<TPage>(page, "Caption", [](TPage& p, const FormValue& v, LoadContext& x) { p.SetCaption(x.Str(v)); });

    ClassDef& notebook = AddControl<TNotebook>(r, "TNotebook", "TWinControl");
    Prop<TNotebook>(notebook, "PageIndex",
                    [](TNotebook& n, const FormValue& v, LoadContext& x) { n.SetPageIndex(x.Int(v)); });

    // Registered under TControl, so it stays apart from the check box and radio button loop and
    // needs its own Caption and OnClick.
    ClassDef& speed = AddControl<TSpeedButton>(r, "TSpeedButton", "TControl");
    Prop<TSpeedButton>(speed, "Caption",
                       [](TSpeedButton& b, const FormValue& v, LoadContext& x) { b.SetCaption(x.Str(v)); });
    EventProp<TSpeedButton, TNotifyEvent>(speed, "OnClick", &TSpeedButton::OnClick);
    IgnoreProps(speed, {"Flat", "Glyph", "NumGlyphs"});
}
