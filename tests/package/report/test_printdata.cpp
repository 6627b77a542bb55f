// Report jobs: lazy containers, ownership, clearing and the user data sets.
#include "package/db/DataSet.h"
#include "package/report/PrintData.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A data set that counts its own destruction.
class CountedDataSet : public TDataSet
{
public:
    // The counter is held by reference, so the caller's int must outlive every instance; a test
    // reads it to learn how many sets the job destroyed.
    explicit CountedDataSet(int& freed) : m_freed(freed) {}
    // Each destruction adds one, so three sets added and then cleared must leave the counter at 3.
    ~CountedDataSet() override { ++m_freed; }

private:
    int& m_freed;
};

// A fresh job has empty report and connection strings, and every Has* query answers false.
TEST(PrintData, ANewJobHasNothingAndAskingMakesNoContainer)
{
    TPrintData job;
    EXPECT_TRUE(job.ReportFile.isEmpty());
    EXPECT_TRUE(job.Connection.isEmpty());
    // The queries are asked twice, which shows the first round left nothing behind that would turn
    // the second answer true.
    for (int round = 0; round < 2; ++round) {
        EXPECT_FALSE(job.HasVar());
        EXPECT_FALSE(job.HasFunc());
        EXPECT_FALSE(job.HasDS());
        EXPECT_FALSE(job.HasUserDS());
    }
    job.Clear();
    // Even after VarList has been read and found empty, HasVar still answers false.
    EXPECT_EQ(job.VarList().Count(), 0);
    EXPECT_FALSE(job.HasVar()) << "an empty container answers false";
}

// Three sets are added, two of them under one name, to check that DSList and DSNAMEList grow in
// step and keep insertion order.
TEST(PrintData, DataSetsKeepTheirOrderAndRepeatedNamesAndAreFreedByClear)
{
    int freed = 0;
    TPrintData job;
    job.ReportFile = "/p/test/prt/Lumo1.fr3";
    job.Connection = "Quenda.DB.1";
    // AddDS takes ownership of the set through unique_ptr and stores the field-label pairs in the
    // parallel name list under the same key.
    job.AddDS("主信息表", std::make_unique<CountedDataSet>(freed), {"bm=编码", "zh=组号"});
    job.AddDS("参数表", std::make_unique<CountedDataSet>(freed), {"bmxh=序号"});
    // A second set under a name already present is appended, not merged: both lists reach three
    // entries and index 2 carries the repeated name.
    job.AddDS("主信息表", std::make_unique<CountedDataSet>(freed), {});
    ASSERT_TRUE(job.HasDS());
    ASSERT_EQ(job.DSList().Count(), 3);
    ASSERT_EQ(job.DSNAMEList().Count(), 3);
    // The two lists stay aligned by position, so the set at i and its field list at i share one
    // key.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(job.DSList().Key(i), job.DSNAMEList().Key(i));
    EXPECT_EQ(job.DSList().Key(2), "主信息表");
    EXPECT_EQ(*job.DSNAMEList().Object(0), QStringList({"bm=编码", "zh=组号"}));
    EXPECT_EQ(job.DSList().IndexOf("参数表"), 1);

    // A variable and a function are added here so that Clear can be seen to empty those lists as
    // well.
    job.AddVariable("c", "v", 5);
    job.AddFunction("function F(x: Integer): Integer", "c", "d",
                    [](const QString&, QVariantList& params) { return params.value(0); });
    // Clear destroys the three owned sets (freed reaches 3) and also resets the report path and
    // the connection string.
    job.Clear();
    EXPECT_EQ(freed, 3);
    EXPECT_TRUE(job.ReportFile.isEmpty());
    EXPECT_TRUE(job.Connection.isEmpty());
    EXPECT_EQ(job.DSList().Count(), 0);
    EXPECT_EQ(job.FuncList().Count(), 0);
    EXPECT_FALSE(job.HasVar());
}

// The job is shared, and its data sets are freed only when the job itself is destroyed.
TEST(PrintData, JobOwnsItsDataSetsUntilTheLastSharerLetsGo)
{
    int freed = 0;
    auto job = std::make_shared<TPrintData>();
    job->AddDS("a", std::make_unique<CountedDataSet>(freed), {});
    std::shared_ptr<TPrintData> service = job; // the report service keeps the job after the call
    job.reset();                                 // the producer goes
    // One owner is left, so nothing has been destroyed and the set is still listed.
    EXPECT_EQ(freed, 0);
    EXPECT_EQ(service->DSList().Count(), 1);
    service.reset();
    // The last owner is gone, so the job's destruction frees its set.
    EXPECT_EQ(freed, 1);
}

// The handler is called with the method name and a mutable argument list, and its result is what
// the report receives.
TEST(PrintData, VariablesAndFunctionsAreStoredAsGiven)
{
    TPrintData job;
    job.AddVariable("试验", "组号", QStringLiteral("A1"));
    job.AddFunction("function Twice(x: Integer): Integer", "math", "doubles",
                    [](const QString& method, QVariantList& params) {
                        return method == "TWICE" ? QVariant(params.value(0).toInt() * 2) : QVariant();
                    });
    ASSERT_TRUE(job.HasVar());
    EXPECT_EQ(job.VarList().Object(0)->Category, "试验");
    EXPECT_EQ(job.VarList().Object(0)->Value.toString(), "A1");
    ASSERT_TRUE(job.HasFunc());
    QVariantList args{21};
    // The handler doubles its first argument only when the method name is "TWICE", so 21 gives 42.
    EXPECT_EQ(job.FuncList().Object(0)->Handler("TWICE", args).toInt(), 42);
    // There is one function, so index 1 is out of range and Object raises EListError instead of
    // returning null.
    EXPECT_THROW(job.FuncList().Object(1), EListError);
}

// Each test starts with one user data set registered under one name, and list points at the job's
// own user list, which stays valid as long as job lives.
class UserDataSets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Items().Add gives the list ownership of the new set.
        job.UserDSList().Items().Add("曲线", std::make_unique<TPrintUserDS>());
        list = &job.UserDSList();
    }
    TPrintData job;
    TPrintUserDSList* list = nullptr;
};

// RecordCount is the value count of the field that last received a value, not a count fixed for
// the whole set.
TEST_F(UserDataSets, RecordCountFollowsTheFieldAppendedToLast)
{
    EXPECT_TRUE(job.HasUserDS());
    // The two fields take positions 0 and 1, and the call returns 1, the position of the last one.
    EXPECT_EQ(list->AddUserDSFields("曲线", {"time", "load"}, {"时间", "力值"}), 1);
    // Each value goes into field 0, and the return is its row in that field: 0, then 1, then 2.
    EXPECT_EQ(list->AddUserDSValue("曲线", 0, "0"), 0);
    EXPECT_EQ(list->AddUserDSValue("曲线", 0, "1"), 1);
    EXPECT_EQ(list->AddUserDSValue("曲线", 0, "2"), 2);
    EXPECT_EQ(list->GetPrintUserDS("曲线")->RecordCount(), 3);
    // "LOAD" finds the field "load", and its first value lands at row 0.
    EXPECT_EQ(list->AddUserDSValue("曲线", "LOAD", "10.5"), 0) << "field names ignore letter case";
    // The record count now follows load, which holds one value, although time holds three.
    EXPECT_EQ(list->GetPrintUserDS("曲线")->RecordCount(), 1);
    EXPECT_EQ(list->GetUserDSValue("曲线", "Time", 2), "2");
    // The Values() keys are the display labels in field order, so key 1 is the label of load.
    EXPECT_EQ(list->GetPrintUserDS("曲线")->Values().Key(1), "力值");
    // One value goes to each field in order: "3" becomes time row 3 and "11" becomes load row 1;
    // the return 1 is the index of the last field written.
    EXPECT_EQ(list->AddUserDSValues("曲线", {"3", "11"}), 1);
    EXPECT_EQ(list->GetUserDSValue("曲线", "load", 1), "11");
    // An empty value list writes nothing and returns -1.
    EXPECT_EQ(list->AddUserDSValues("曲线", {}), -1);
}

TEST_F(UserDataSets, UnknownNamesFieldsAndIndexesRaiseAndChangeNothing)
{
    list->AddUserDSField("曲线", "time", "时间");
    // GetPrintUserDS does not create a missing set; it throws, and the list keeps its single item.
    EXPECT_THROW(list->GetPrintUserDS("nothing"), EListError);
    EXPECT_EQ(list->Items().Count(), 1) << "nothing is made by a failed lookup";
    EXPECT_THROW(list->AddUserDSValue("曲线", "nope", "1"), EListError);
    // Field index 5 lies past the single field 0.
    EXPECT_THROW(list->AddUserDSValue("曲线", 5, "1"), EListError);
    // Field time has no rows yet, so row 0 is out of range.
    EXPECT_THROW(list->GetUserDSValue("曲线", "time", 0), EListError);
    EXPECT_EQ(list->GetPrintUserDS("曲线")->RecordCount(), 0);
}

TEST_F(UserDataSets, ShortLabelsAndLongRecordsStopAtTheFirstMissingEntry)
{
    // Fields and labels pair by position: "a" gets the one label and is added, "b" has none and
    // raises, and "c" is not reached.
    EXPECT_THROW(list->AddUserDSFields("曲线", {"a", "b", "c"}, {"A"}), EListError);
    TPrintUserDS* ds = list->GetPrintUserDS("曲线");
    EXPECT_EQ(ds->Fields(), QStringList({"a"}));
    // Value "1" goes into field a, then the missing second field raises, leaving the earlier
    // append in place.
    EXPECT_THROW(list->AddUserDSValues("曲线", {"1", "2"}), EListError);
    EXPECT_EQ(ds->GetUserDSValue("a", 0), "1") << "values before the missing field were appended";
    // Clearing a set drops its field list as well as its records.
    ds->Clear();
    EXPECT_EQ(ds->RecordCount(), 0);
    EXPECT_TRUE(ds->Fields().isEmpty());
    // Clearing the job drops the user data sets themselves, not just their contents.
    job.Clear();
    EXPECT_EQ(job.UserDSList().Items().Count(), 0);
}

} // namespace
