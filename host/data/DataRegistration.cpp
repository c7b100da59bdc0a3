// Registers the data-access classes with the class registry.

#include "formfile/ClassRegistry.h"
#include "data/Db.h"

namespace {
// Matching is case-sensitive and lossy: wide strings count as ftString and date-times as ftDate.
// Another identifier, such as ftFloat, becomes ftUnknown without failing the load.
TFieldType ParseFieldType(const std::string& s)
{
    if (s == "ftString" || s == "ftWideString")
        return TFieldType::ftString;
    if (s == "ftInteger")
        return TFieldType::ftInteger;
    if (s == "ftDate" || s == "ftDateTime")
        return TFieldType::ftDate;
    return TFieldType::ftUnknown;
}
}  // namespace

// Declared ahead because the registrar below takes the function's address while this file's
// statics are being initialized.
void RegisterDataClasses(ClassRegistry& r);
const ClassRegistrar dataClasses(ClassRegistrar::Data, RegisterDataClasses);

void RegisterDataClasses(ClassRegistry& r)
{
    ClassDef& q = r.Add("TADOIBQuery", "", [](TComponent* o) -> TComponent* { return new TADOIBQuery(o); });
    Prop<TADOIBQuery>(q, "SQL.Strings",
                      [](TADOIBQuery& c, const FormValue& v, LoadContext& x) { c.SetSQL(x.Strings(v)); });
    Prop<TADOIBQuery>(q, "ParamCheck",
                      [](TADOIBQuery& c, const FormValue& v, LoadContext& x) { c.ParamCheck = x.Bool(v); });
    // Works before or after SQL.Strings: Add returns the parameter that SetSQL already parsed from
    // the text, and SetSQL run later carries the type over by name.
    Prop<TADOIBQuery>(q, "Params", [](TADOIBQuery& c, const FormValue& v, LoadContext& x) {
        if (v.kind != FormValue::Kind::Collection)
            x.Fail("collection expected", "Params");
        for (const auto& item : v.items) {
            std::string name;
            TFieldType type = TFieldType::ftUnknown;
            // ParamType, Size and Value are accepted but dropped, so a stored value is not bound
            // and the parameter stays null until code sets it.
            for (const auto& p : item) {
                x.line = p.line;
                if (p.name == "Name")
                    name = x.Str(p.value).Bytes();
                else if (p.name == "DataType")
                    type = ParseFieldType(x.Ident(p.value));
                else if (p.name != "ParamType" && p.name != "Size" && p.name != "Value")
                    x.Fail("unknown property", p.name);
            }
            // Checked after the whole item has been read, because Name may follow the other
            // properties.
            if (name.empty())
                x.Fail("parameter without a name", "Params");
            // An item without DataType sets ftUnknown, even on a parameter that had a type.
            c.Params().Add(name).DataType = type;
        }
    });
    // These references are plain pointers that the query does not own. Statements run on the
    // connection of dtmDBGeral, not through ADOConnection, DataBase or Transaction.
    RefProp<TADOIBQuery, TDataSource>(q, "DataSource", [](TADOIBQuery& c, TDataSource* d) { c.DataSource = d; });
    RefProp<TADOIBQuery, TComponent>(q, "ADOConnection", [](TADOIBQuery& c, TComponent* d) { c.ADOConnection = d; });
    RefProp<TADOIBQuery, TComponent>(q, "DataBase", [](TADOIBQuery& c, TComponent* d) { c.DataBase = d; });
    RefProp<TADOIBQuery, TComponent>(q, "Transaction", [](TADOIBQuery& c, TComponent* d) { c.Transaction = d; });
    // The cursor settings of the original engines: every query here is a read-only,
    // fetch-as-you-go cursor whatever they say.
    IgnoreProps(q,
                {"CursorLocation", "CursorType", "LockType", "CacheSize", "MaxRecords", "Prepared", "CachedUpdates"});

    // The setters below are written against TField, the base class, because the members they fill
    // are declared there.
    ClassDef& f = r.Add("TADOIBStringField", "", [](TComponent* o) -> TComponent* { return new TADOIBStringField(o); });
    Prop<TField>(f, "FieldName", [](TField& c, const FormValue& v, LoadContext& x) { c.FieldName = x.Str(v); });
    Prop<TField>(f, "DisplayLabel", [](TField& c, const FormValue& v, LoadContext& x) { c.DisplayLabel = x.Str(v); });
    Prop<TField>(f, "DisplayWidth", [](TField& c, const FormValue& v, LoadContext& x) { c.DisplayWidth = x.Int(v); });
    Prop<TField>(f, "Size", [](TField& c, const FormValue& v, LoadContext& x) { c.Size = x.Int(v); });
    Prop<TField>(f, "Visible", [](TField& c, const FormValue& v, LoadContext& x) { c.Visible = x.Bool(v); });
    Prop<TField>(f, "Required", [](TField& c, const FormValue& v, LoadContext& x) { c.Required = x.Bool(v); });
    EventProp<TField, TFieldGetTextEvent>(f, "OnGetText", &TField::OnGetText);

    ClassDef& d = r.Add("TDataSource", "", [](TComponent* o) -> TComponent* { return new TDataSource(o); });
    // The data source keeps a plain pointer and does not own the query.
    RefProp<TDataSource, TADOIBQuery>(d, "DataSet", [](TDataSource& c, TADOIBQuery* q2) { c.DataSet = q2; });
}
