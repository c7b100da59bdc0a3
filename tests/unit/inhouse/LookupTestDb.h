#pragma once
// Fixtures shared by the lookup list's tests and its benchmark: a temporary SQLite file filled
// through a writable connection of its own and then served read-only by the data module, as
// the client serves its database; and a lookup query built in code as a form file builds one.

#include "data/Db.h"
#include "TempSqliteDb.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// A query with its string fields declared as children and a data source showing it, read
// through the module given.
struct TestQuery {
    TestQuery(TDtmDBGeral& module, const std::vector<AnsiString>& sql)
    {
        query->SetModule(&module);
        query->SetSQL(sql);
        source.DataSet = query.get();
        query->DataSource = &source;
    }

    TADOIBStringField* Field(const char* name, const AnsiString& label = {}, int displayWidth = 0, bool visible = true,
                             int size = 0)
    {
        auto* f = new TADOIBStringField(query.get());
        f->SetName(query->Name() + name);
        f->FieldName = AnsiString::FromBytes(name);
        f->DisplayLabel = label;
        f->DisplayWidth = displayWidth;
        f->Visible = visible;
        f->Size = size;
        query->ChildDeclared(f);
        return f;
    }

    std::unique_ptr<TADOIBQuery> query = std::make_unique<TADOIBQuery>(nullptr);
    TDataSource source{nullptr};
};
