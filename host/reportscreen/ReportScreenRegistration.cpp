// Registers the base report screen, whose components come from its own form file.

#include "formfile/ClassRegistry.h"
#include "reportscreen/DadosGerRel.h"

namespace {
void RegisterReportScreen(ClassRegistry& r)
{
    r.AddForm("TfrmDadosGerRel", "TForm", ":/forms/DadosGerRel.dfm");
}

const ClassRegistrar reportScreen(ClassRegistrar::ReportScreen, RegisterReportScreen);
}  // namespace
