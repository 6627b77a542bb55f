#pragma once

// A loaded elastic-modulus test whose blocks the case finishes itself, over
// the test's real databases.

#include "tests/testmethod/LumoFixture.h"

namespace tmfakes {

// The test with the block list open to the case, as the run leaves it.
class ProbeTest : public TestMethod::TLumoTest
{
public:
    using TLumoTest::TLumoTest;
    using TestMethod::TMethodTest::BlockData;
    using TestMethod::TMethodTest::SetBlockCount;
};

class StorageFixture : public LumoFixture
{
protected:
    void SetUp() override
    {
        LumoFixture::SetUp();
        file = system->WriteDefinition();
        probe = new ProbeTest();
        test.reset(probe);
        test->LoadTestFile(file);
        test->UpdateArea();
    }
    // Block n (0-based) finished with these texts and a curve rising to peak (N) and falling.
    void FinishBlock(const QString& text1, const QString& text2, float peak = 200000)
    {
        test->InitRecord(TestMethod::TBreakSettings{}, 0);
        for (int i = 0; i <= 10; ++i)
            test->ProcessSample(float(i), peak * float(i) / 10);
        for (int i = 1; i <= 5; ++i)
            test->ProcessSample(float(10 + i), peak * (1 - 0.15f * float(i)));
        const int n = test->BlockCount();
        probe->BlockData(n) = TestMethod::TQDData{text1, text2, false};
        probe->SetBlockCount(n + 1);
    }
    QVariant Value(IDB* db, const QString& sql, const QVariantList& values = {})
    {
        QVariant v;
        EXPECT_TRUE(db->GetValue(sql, v, values)) << sql.toStdString();
        return v;
    }
    int Count(IDB* db, const QString& table)
    {
        return Value(db, QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
    }
    ProbeTest* probe = nullptr;
};

} // namespace tmfakes
