// A lookup list's view of its query on the engine under test: the search done by the
// engine (anywhere in the column, regardless of case and accents, a CPF or CNPJ typed bare
// or with its punctuation), the order of a column, and rows kept in bounded memory however
// far the list is read, given up blocks read back the same.

#include "EngineTestDb.h"

#include "data/DataModule.h"
#include "data/Db.h"
#include "toolkit/Exceptions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

const QString kFixture = QStringLiteral(KWZ_SOURCE_DIR "/tests/unit/data/fixtures/lists.sql");

// The customer list's statement as the screen's form file has it.
const std::vector<AnsiString> kCustomerList = {"SELECT CDCLIENTE, IDTPIJURCLIE, NRINSJURCLIE, NMRAZSOCCLIE, NMFANTCLIE",
                                               "  FROM CLIENTE", " ORDER BY NRINSJURCLIE"};

class ListView : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        suite_ = std::make_unique<ConnectedTestDatabase>(QStringLiteral("engine_lists"), QStringList{kFixture});
    }
    static void TearDownTestSuite() { suite_.reset(); }

    static std::unique_ptr<TADOIBQuery> Query(const std::vector<AnsiString>& sql)
    {
        auto q = std::make_unique<TADOIBQuery>(nullptr);
        q->SetModule(&suite_->Module());
        q->SetSQL(sql);
        for (const char* name : {"CDCLIENTE", "NRINSJURCLIE", "NMRAZSOCCLIE", "NMFANTCLIE"}) {
            auto* f = new TADOIBStringField(q.get());
            f->FieldName = AnsiString::FromBytes(name);
            q->ChildDeclared(f);
        }
        return q;
    }

    // The last two digits of each row's code, in list order.
    static std::string Codes(TADOIBQuery& q)
    {
        std::string out;
        for (bool more = !q.IsEmpty(); more; more = q.Next())
            out += (out.empty() ? "" : " ") + q.FieldByName("CDCLIENTE")->AsString().ToUtf8().substr(19);
        return out;
    }

    static inline std::unique_ptr<ConnectedTestDatabase> suite_;
};


struct SearchCase {
    const char* column;
    const char* typed;  // UTF-8
    const char* codes;  // in the statement's order (by number; a null number first or last)
};

TEST_F(ListView, SearchFindsWhatAPersonMeans)
{
    const bool nullsFirst = EngineUnderTest() != TestEngine::PostgreSql;
    const SearchCase cases[] = {
        {"NMRAZSOCCLIE", "sao jose", "01"},
        {"NMRAZSOCCLIE", "S\u00c3O JOS\u00c9", "01"},
        {"NMRAZSOCCLIE", "jos\u00e9", "03 01"},
        {"NMRAZSOCCLIE", "Vale", "02"},
        {"NMRAZSOCCLIE", "conceicao", "03"},
        {"NMRAZSOCCLIE", "d'avila", "04"},
        {"NMRAZSOCCLIE", "ltda", "07 01 04 02"},
        {"NMRAZSOCCLIE", "100%", "06"},
        {"NMRAZSOCCLIE", "%", "06"},
        {"NMRAZSOCCLIE", "_", "07"},
        {"NMRAZSOCCLIE", "nada disso", ""},
        {"NMRAZSOCCLIE", "F\u00c1TIMA", "05"},
        {"NMRAZSOCCLIE", "\u00c7A", "05 03"},
        {"NMRAZSOCCLIE", "a\\b", ""},
        {"NMRAZSOCCLIE", "", nullsFirst ? "08 05 07 03 01 04 06 02" : "05 07 03 01 04 06 02 08"},
        {"NMFANTCLIE", "vale", "07 02"},
        {"NRINSJURCLIE", "903003", "02"},
        {"NRINSJURCLIE", "90.300.300/0001-89", "02"},
        {"NRINSJURCLIE", "90.300.29", "06"},
        {"NRINSJURCLIE", "90300", "06 02"},
        {"NRINSJURCLIE", "123.456.789-09", "03"},
        {"NRINSJURCLIE", "0001-81", "07"},
        {"NRINSJURCLIE", "99.999.999/9999-99", ""},
        // Characters Firebird's WIN1252 cannot hold find nothing, as elsewhere, not an error;
        // beside one it can, the other needle still finds.
        {"NMRAZSOCCLIE", "\u03a9", ""},
        {"NRINSJURCLIE", "90300300\u20100001", ""},
        {"NMRAZSOCCLIE", "Vale \u03a9", ""},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " '" + c.typed + "'");
        auto q = Query(kCustomerList);
        q->SetListView({c.column, QString::fromUtf8(c.typed), "", false});
        q->Open();
        EXPECT_EQ(Codes(*q), c.codes);
    }
}

TEST_F(ListView, AHeadingOrdersTheWholeListAndTheSearchKeepsThatOrder)
{
    auto q = Query(kCustomerList);
    q->SetListView({"", "", "CDCLIENTE", true});
    q->Open();
    EXPECT_EQ(Codes(*q), "08 07 06 05 04 03 02 01");

    q->SetListView({"NMRAZSOCCLIE", "ltda", "NMRAZSOCCLIE", false});
    q->Open();
    EXPECT_EQ(Codes(*q), "01 04 07 02");

    q->SetListView({});
    q->Open();
    EXPECT_EQ(Codes(*q).substr(0, 2), EngineUnderTest() == TestEngine::PostgreSql ? "05" : "08");
}

TEST_F(ListView, AColumnThatIsNotAPlainNameIsRefused)
{
    auto q = Query(kCustomerList);
    for (const char* bad : {"NMRAZSOCCLIE; DROP TABLE CLIENTE", "1", "A.B", "X)"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(q->SetListView({bad, "x", "", false}), EDatabaseError);
        EXPECT_THROW(q->SetListView({"", "", bad, false}), EDatabaseError);
    }
}

// 512 rows, each a distinct triple of codes, in a fixed order.
const std::vector<AnsiString> kTriples = {
    "SELECT A.CDCLIENTE AS CDCLIENTE, B.CDCLIENTE AS NRINSJURCLIE, C.CDCLIENTE AS NMRAZSOCCLIE",
    "  FROM CLIENTE A, CLIENTE B, CLIENTE C", " ORDER BY A.CDCLIENTE, B.CDCLIENTE, C.CDCLIENTE"};

std::string RowText(TADOIBQuery& q)
{
    return q.FieldByName("CDCLIENTE")->AsString().ToUtf8() + q.FieldByName("NRINSJURCLIE")->AsString().ToUtf8() +
           q.FieldByName("NMRAZSOCCLIE")->AsString().ToUtf8();
}

TEST_F(ListView, RowsAreHeldInBoundedMemoryAndReadBackTheSame)
{
    auto q = Query(kTriples);
    q->SetCacheBlocks(16, 4);
    q->Open();
    std::vector<std::string> rows;
    for (bool more = !q->IsEmpty(); more; more = q->Next()) {
        rows.push_back(RowText(*q));
        ASSERT_LE(q->CachedRows(), 64);
    }
    ASSERT_EQ(rows.size(), 512u);
    EXPECT_NE(rows.front(), rows.back());
    // Back to the top, a jump to the middle, a walk backwards from the end, a jump across
    // a block's edge: each row as it was first read, memory within its bound.
    std::vector<int> visits = {0, 1, 255, 256, 511, 17, 15, 16, 300};
    for (int row = 511; row >= 400; row -= 7)
        visits.push_back(row);
    for (int row : visits) {
        SCOPED_TRACE(row);
        ASSERT_TRUE(q->MoveTo(row));
        EXPECT_EQ(RowText(*q), rows[static_cast<size_t>(row)]);
        EXPECT_LE(q->CachedRows(), 64);
    }
    EXPECT_FALSE(q->MoveTo(512));
}

TEST_F(ListView, ABlockGivenUpWhileTheListIsStillBeingReadComesBackTheSame)
{
    std::vector<std::string> rows;
    {
        auto whole = Query(kTriples);
        whole->Open();
        for (bool more = !whole->IsEmpty(); more; more = whole->Next())
            rows.push_back(RowText(*whole));
    }
    ASSERT_EQ(rows.size(), 512u);
    // Read half way, so that the reading (on PostgreSQL its cursor) is still open when the
    // first blocks are wanted again, then on to the end from where it stood.
    auto q = Query(kTriples);
    q->SetCacheBlocks(16, 4);
    q->Open();
    ASSERT_TRUE(q->MoveTo(300));
    ASSERT_TRUE(q->CanFetchMore());
    for (int row : {0, 15, 16, 17, 100, 299, 240, 301, 302, 511, 0, 510}) {
        SCOPED_TRACE(row);
        ASSERT_TRUE(q->MoveTo(row));
        EXPECT_EQ(RowText(*q), rows[static_cast<size_t>(row)]);
        EXPECT_LE(q->CachedRows(), 64);
    }
    EXPECT_EQ(q->FetchedRows(), 512);
}

TEST_F(ListView, ASearchedListIsHeldInBoundedMemoryToo)
{
    auto q = Query(kTriples);
    q->SetCacheBlocks(16, 4);
    q->SetListView({"NMRAZSOCCLIE", "05", "", false});
    q->Open();
    int rows = 0;
    std::string last;
    for (bool more = !q->IsEmpty(); more; more = q->Next()) {
        ++rows;
        EXPECT_EQ(q->FieldByName("NMRAZSOCCLIE")->AsString().ToUtf8().substr(19), "05");
        last = RowText(*q);
    }
    EXPECT_EQ(rows, 64);
    ASSERT_TRUE(q->MoveTo(0));
    ASSERT_TRUE(q->MoveTo(63));
    EXPECT_EQ(RowText(*q), last);
    EXPECT_LE(q->CachedRows(), 64);
}

}  // namespace
