// The statements at work on a real driver, and with them the state checks.
#include "support/files/declared_file.h"
#include "support/values.h"

#include <morvane/errors.h>
#include <morvane/transactions.h>

#include <gtest/gtest.h>

using namespace Declare;

namespace {

struct Orders : DeclaredFile {
    Orders()
        : DeclaredFile{"Orders",
                       {Long("Id"), String("Name", 8), Decimal("Total", 4, 2)},
                       {Declare::Key("ById", {"Id"}), Declare::Key("ByName", {"Name", "-Total"}).Dup().NoCase()},
                       {Declare::Memo("Notes", 4), Blob("Scan")}}
    {
    }
};

class MemoryDriver : public testing::Test {
protected:
    MemoryDriver() { file.Create({{"3", "bob", "-1.5"}, {"-1", "Ada", "7"}, {"2", "BOB", "20"}}); }

    // The Ids that are left in a direction.
    std::string Rest(int (*step)(RequestBlock*) = Mor$FILE_NEXT)
    {
        std::string ids;
        while (step(file), CurrentError() == Error::None)
            ids += file.Get("Id") + " ";
        return ids;
    }

    Orders file;
};

TEST_F(MemoryDriver, ReadsInEachOrder)
{
    Mor$FILE_SETf(file);
    EXPECT_EQ(Rest(), "3 -1 2 ");
    Mor$FILE_SETk(file.Key("ById"));
    EXPECT_EQ(Rest(Mor$FILE_PREV), "3 2 -1 ");
    Mor$FILE_SETk(file.Key("ByName"));
    EXPECT_EQ(Rest(), "-1 2 3 ");
    file.Set("Id", 2);
    Mor$FILE_SETkk(file.Key("ById"), file.Key("ById"));
    EXPECT_EQ(Rest(Mor$FILE_PREV), "2 -1 ");
    EXPECT_EQ(file.TakeReadCount(), 11U);
}

TEST_F(MemoryDriver, ReturnsToAPosition)
{
    Mor$FILE_GETfl(file, 3);
    Mor$FILE_POSITIONk(file.Key("ByName"));
    const std::string position = Pop();
    Push(position + "   ");
    Mor$FILE_RESETk(file.Key("ByName"));
    EXPECT_EQ(Rest(), "2 3 ");
    Push(position);
    Mor$FILE_REGETk(file.Key("ByName"));
    EXPECT_EQ(file.Get("Id"), "2");
}

TEST_F(MemoryDriver, KeepsMemosAndBlobs)
{
    std::ranges::copy(std::string_view{"note"}, file.Memo("Notes").begin());
    Push("picture");
    Mor$BLOB_TAKE(file, 2, 0, 6);
    file.Add({"9"});
    Mor$FILE_GETfl(file, 1);
    EXPECT_EQ(Mor$BLOB_SIZE(file, 2), 0);
    Mor$FILE_GETfl(file, 4);
    Mor$BLOB_YIELD(file, 2, 1, 3);
    EXPECT_EQ(Pop() + std::string(file.Memo("Notes").data(), 4), "ictnote");
}

TEST_F(MemoryDriver, RefusesRequestsInTheWrongState)
{
    const auto error = [](int) { return Mor$ERRORCODE(); };
    Orders other;
    EXPECT_EQ(error(Mor$FILE_NEXT(other)), 37);
    Mor$FILE_OPEN(other, OpenMode::Read);
    EXPECT_EQ(error(Mor$FILE_OPEN(other, OpenMode::Read)), 52);
    EXPECT_EQ(error(Mor$FILE_NEXT(other)), 33);
    EXPECT_EQ(error(Mor$FILE_ADDf(other)), 5);
    EXPECT_EQ(error(Mor$FILE_BUILDf(file)), 63);
    EXPECT_EQ(error(Mor$FILE_ADDf(file)), 40);
    Push("  ");
    EXPECT_EQ(error(Mor$FILE_REGETf(file)), 35);
    Mor$LOGOUT(1, file.block(), nullptr);
    EXPECT_EQ(error(Mor$FILE_CLOSE(file)), 56);
    Mor$COMMIT();
}

TEST_F(MemoryDriver, NoticesAChangeToAWatchedRecord)
{
    Orders other;
    Mor$FILE_OPEN(other, Orders::kShared);
    Mor$FILE_WATCH(file);
    Mor$FILE_GETfl(file, 1);
    Mor$FILE_GETfl(other, 1);
    other.Set("Total", 5);
    Mor$FILE_PUTf(other);
    Mor$FILE_PUTf(file);
    EXPECT_EQ(CurrentError(), Error::RecordChanged);
}

TEST_F(MemoryDriver, RollsBackAndFailsOnDemand)
{
    Mor$LOGOUT(1, file.block(), nullptr);
    file.Add({"4"});
    Mor$FILE_GETfl(file, 1);
    Mor$FILE_DELETE(file);
    Mor$ROLLBACK();
    file.FailOn(DriverOp::Next, Error::FileSystemError, 2);
    Mor$FILE_SETk(file.Key("ById"));
    EXPECT_EQ(Rest(), "-1 2 ");
    EXPECT_EQ(CurrentError(), Error::FileSystemError);
    Mor$FILE_SETk(file.Key("ById"));
    EXPECT_EQ(Rest(), "-1 2 3 ");
}

} // namespace
