#pragma once
// A temporary SQLite database for the tests: filled through a writable connection of its own
// and then served read-only by the data module, as the client serves its database.

#include "data/DataModule.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

class TestDatabase {
public:
    // Runs the statements in order on a writable connection, closes it, then opens the file
    // read-only through a new data module, given to the application (when there is one) as the
    // client gives its module.
    explicit TestDatabase(const QStringList& statements)
    {
        if (!dir_.isValid())
            throw std::runtime_error("no temporary folder");
        path_ = dir_.filePath(QStringLiteral("test.sqlite"));
        const QString fill = QStringLiteral("test-fill");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), fill);
            db.setDatabaseName(path_);
            if (!db.open())
                throw std::runtime_error(db.lastError().text().toStdString());
            QSqlQuery q(db);
            for (const QString& statement : statements)
                if (!statement.trimmed().isEmpty() && !q.exec(statement))
                    throw std::runtime_error((statement + ": " + q.lastError().text()).toStdString());
        }
        QSqlDatabase::removeDatabase(fill);
        DatabaseSettings settings;
        settings.engine = DatabaseSettings::Engine::Sqlite;
        settings.path = path_;
        module_ = std::make_unique<TDtmDBGeral>(settings);
        if (Application)
            Application->AddDataModule(module_.get());
        module_->Connect();
    }

    const QString& Path() const { return path_; }
    TDtmDBGeral& Module() const { return *module_; }

private:
    QTemporaryDir dir_;
    QString path_;
    std::unique_ptr<TDtmDBGeral> module_;
};
