#pragma once
// Fixtures shared by the lookup list's tests and its benchmark: a temporary SQLite file filled
// through a writable connection of its own and then served read-only by the data module, as
// the client serves its database; and a lookup query built in code as a form file builds one.

#include "DataModule.h"
#include "Db.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class TestDatabase {
public:
    // Runs the statements in order on a writable connection, closes it, then opens the file
    // read-only through a new data module, which becomes `dtmDBGeral`.
    explicit TestDatabase(const QStringList& statements)
    {
        if (!dir_.isValid())
            throw std::runtime_error("no temporary folder");
        path_ = dir_.filePath(QStringLiteral("lookup.sqlite"));
        const QString fill = QStringLiteral("lookup-fill");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), fill);
            db.setDatabaseName(path_);
            if (!db.open())
                throw std::runtime_error(db.lastError().text().toStdString());
            QSqlQuery q(db);
            for (const QString& statement : statements)
                if (!q.exec(statement))
                    throw std::runtime_error((statement + ": " + q.lastError().text()).toStdString());
        }
        QSqlDatabase::removeDatabase(fill);
        DatabaseSettings settings;
        settings.engine = DatabaseSettings::Engine::Sqlite;
        settings.path = path_;
        module_ = std::make_unique<TDtmDBGeral>(settings);
        module_->Connect();
    }

    const QString& Path() const { return path_; }

private:
    QTemporaryDir dir_;
    QString path_;
    std::unique_ptr<TDtmDBGeral> module_;
};

// A query with its string fields declared as children and a data source showing it.
struct TestQuery {
    explicit TestQuery(const std::vector<AnsiString>& sql)
    {
        query->SetSQL(sql);
        source.DataSet = query.get();
        query->DataSource = &source;
    }

    TADOIBStringField* Field(const char* name, const AnsiString& label = {}, int displayWidth = 0,
                             bool visible = true, int size = 0)
    {
        auto* f = new TADOIBStringField(query.get());
        f->SetName(query->Name() + name);
        f->FieldName = name;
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
