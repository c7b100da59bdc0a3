/*
 * Assembles a report run from a definition read from the source tree and a fixed set of parameter
 * values. The name that EngineName gives is meant for Kwz360Run, which hands it to SqlFor to
 * choose the statement, so it has to match the definition's section names.
 */
#include "Kwz360Run.h"

#include "report/ReportCatalog.h"

QString EngineName(const DatabaseSettings& settings)
{
    switch (settings.engine) {
    case DatabaseSettings::Engine::PostgreSql: return QStringLiteral("postgresql");
    case DatabaseSettings::Engine::Firebird: return QStringLiteral("firebird");
    default: return QStringLiteral("sqlite");
    }
}

ReportDefinition Kwz360Definition()
{
    return ReportCatalog::Read(QStringLiteral(KWZ_SOURCE_DIR "/reports/KWZ360-conhecimentos.kwzrpt"));
}

ReportRun Kwz360Run(TDtmDBGeral& module, const ReportDefinition& def, const QString& engine,
                    const QString& company, const QString& registration, const QString& from, const QString& to)
{
    ReportRun run;
    // The run keeps a plain pointer, so the module has to outlive the run and its copies.
    run.module = &module;
    run.title = def.title;
    run.sql = def.SqlFor(engine);
    run.definition = def;
    run.ranAt = QDateTime::currentDateTime();
    auto add = [&](const char* name, const QString& value) { run.parameters.push_back({name, value}); };
    add("P_CDEMPRESA", company);
    add("P_CDINSCESTA", registration);
    // Each role adds three parameters: REMETENTE gives P_IDCADREMETENTE, P_CDREMETENTECLI and
    // P_CDREMETENTEFOR. Five roles make 15, and with the 2 before them, 6 places and 4 at the end
    // that is 27.
    for (const char* role : {"REMETENTE", "EXPEDIDOR", "RECEBEDOR", "DESTINATA", "TOMADOR"}) {
        add(qPrintable(QStringLiteral("P_IDCAD%1").arg(role)), QStringLiteral("2"));
        add(qPrintable(QStringLiteral("P_CD%1CLI").arg(role)), QString());
        add(qPrintable(QStringLiteral("P_CD%1FOR").arg(role)), QString());
    }
    for (const char* place : {"P_CDPAISINISERV", "P_SGESTADOINISERV", "P_CDMUNICINISERV", "P_CDPAISFIMSERV",
                              "P_SGESTADOFIMSERV", "P_CDMUNICFIMSERV"})
        add(place, QString());
    add("P_DTEMISSAOINI", from);
    add("P_DTEMISSAOFIM", to);
    add("P_CDTIPOOPER", QStringLiteral("T"));
    add("P_IDSTATUSCTE", QStringLiteral("_A_C_D_P_R_T_"));
    return run;
}
