// A query and its fields may be freed in either order: a form frees its components newest
// first, so its fields usually go before their query. A freed field leaves its query's list,
// and a freed query leaves its fields without a data set. Under AddressSanitizer a write to a
// freed one stops the test.

#include "data/Db.h"
#include "NamedRow.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

enum class Order { FieldsFirst, QueryFirst, OwnerFreesAll };

struct LifetimeCase : NamedRow {
    Order order;
};

class FieldLifetime : public ::testing::TestWithParam<LifetimeCase> {};

TEST_P(FieldLifetime, NeitherReachesTheOtherOnceFreed)
{
    auto owner = std::make_unique<TComponent>(nullptr);
    auto* query = new TADOIBQuery(owner.get());
    auto* first = new TADOIBStringField(owner.get());
    auto* second = new TADOIBStringField(owner.get());
    first->FieldName = "CDEMPRESA";
    second->FieldName = "NMEMPRESA";
    query->ChildDeclared(first);
    query->ChildDeclared(second);
    ASSERT_EQ(query->Fields().size(), 2u);

    switch (GetParam().order) {
    case Order::FieldsFirst:
        delete second;
        EXPECT_EQ(query->Fields().size(), 1u);
        EXPECT_EQ(query->FindField("NMEMPRESA"), nullptr);
        EXPECT_EQ(query->FindField("CDEMPRESA"), first);
        delete first;
        EXPECT_TRUE(query->Fields().empty());
        delete query;
        break;
    case Order::QueryFirst:
        delete query;
        EXPECT_EQ(first->DataSet(), nullptr);
        EXPECT_EQ(second->DataSet(), nullptr);
        EXPECT_TRUE(first->AsString().IsEmpty());
        EXPECT_TRUE(second->IsNull());
        delete second;
        delete first;
        break;
    case Order::OwnerFreesAll:
        // Newest first: both fields, then the query.
        owner.reset();
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, FieldLifetime,
                         ::testing::Values(LifetimeCase{"fields freed before their query", Order::FieldsFirst},
                                           LifetimeCase{"query freed before its fields", Order::QueryFirst},
                                           LifetimeCase{"the owner frees all, newest first", Order::OwnerFreesAll}));

}  // namespace
