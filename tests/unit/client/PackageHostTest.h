#pragma once
// What the client gives every package it loads, for the tests that load one: the application,
// the data module its form file refers to (on a database that is not there) and the MDI area;
// the packages are unloaded before these go.

#include "PackageLoader.h"
#include "data/DataModule.h"
#include "toolkit/Forms.h"

#include <QMdiArea>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

class PackageHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app_ = std::make_unique<TApplication>();
        DatabaseSettings settings;
        settings.path = dir_.filePath(QStringLiteral("none.sqlite"));
        data_ = std::make_unique<TDtmDBGeral>(settings);
        Application->AddDataModule(data_.get());
        mdi_ = std::make_unique<QMdiArea>();
        Application->SetMdiArea(mdi_.get());
    }
    void TearDown() override
    {
        loader_.UnloadAll(true);
        Application->SetMdiArea(nullptr);
        mdi_.reset();
        data_.reset();
        app_.reset();
    }

    QTemporaryDir dir_;
    std::unique_ptr<TApplication> app_;
    std::unique_ptr<TDtmDBGeral> data_;
    std::unique_ptr<QMdiArea> mdi_;
    PackageLoader loader_;
};
