// Registers the report runner's component with the class registry.

#include "formfile/ClassRegistry.h"
#include "report/ReportDesigner.h"

namespace {
// Registers TReportDesignerDialog under its class name with a factory, plus setters through which
// form data fills its ReportCode and binds its BeforeGetQueryParams event.
void RegisterReportClasses(ClassRegistry& r)
{
    ClassDef& rpd =
        r.Add("TReportDesignerDialog", "", [](TComponent* o) -> TComponent* { return new TReportDesignerDialog(o); });
    Prop<TReportDesignerDialog>(rpd, "ReportCode", [](TReportDesignerDialog& d, const FormValue& v, LoadContext& x) {
        d.ReportCode = x.Str(v);
    });
    EventProp<TReportDesignerDialog, TGetQueryParamsEvent>(rpd, "BeforeGetQueryParams",
                                                           &TReportDesignerDialog::BeforeGetQueryParams);
}

// Constructing this static object passes the function on, so nothing here calls it directly.
const ClassRegistrar reportClasses(ClassRegistrar::Report, RegisterReportClasses);
}  // namespace
