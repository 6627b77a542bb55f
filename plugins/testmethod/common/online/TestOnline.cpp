/*
 * Maps a test's upload fields to values and sends them as records to the online service, both live
 * from the running test and afterwards from its stored rows. MakeParts must come first: the upload
 * entry points check Configured, which needs both parts and a non-empty ONLINE value. Init fills
 * m_data from the module with options, the field list of each occasion and the group numbers.
 * Record and FieldValue read the test's current state, while UploadGroup reads stored param and
 * info rows through UploadBlocks, UploadGroupRecord and StoredRecord. Each record goes through the
 * static UploadRecord, which turns the service's answer into an error text.
 */
#include "plugins/testmethod/common/online/TestOnline.h"

#include "plugins/testmethod/common/MethodTest.h"

#include "plugins/testmethod/common/definition/NumberText.h"
#include "plugins/testmethod/common/online/OnlineRecords.h"
#include "plugins/testmethod/common/TestText.h"

#include "package/db/DataSet.h"
#include "package/files/KeyCompare.h"
#include "package/files/SysFunction.h"
#include "package/registry/Sys.h"
#include "package/registry/SysException.h"

#include <optional>

namespace TestMethod {

namespace {

// The column of the stored row named by a mapping, as text; empty when the table has no such column.
QString ColumnText(const TDataSet& row, const QString& column)
{
    QVariant value;
    // A mapping to a column the row lacks gives empty text rather than raising, so that field is
    // sent empty.
    return !column.isEmpty() && row.FindField(column, value) ? OleToStr(value) : QString();
}

} // namespace

TTestOnline::TTestOnline(TMethodTest& test)
    : m_test(test)
{
}

TTestOnline::~TTestOnline() = default;

void TTestOnline::MakeParts(const std::function<std::unique_ptr<TOnlineData>()>& makeData)
{
    // Parts already made are kept: calling MakeParts again neither rebuilds the tree nor calls
    // makeData.
    if (!m_params)
        m_params = std::make_unique<TParamAttrList>();
    if (!m_data)
        m_data = makeData();
}

void TTestOnline::FreeParts()
{
    m_params.reset();
    m_data.reset();
}

bool TTestOnline::Configured() const
{
    return m_params && m_data && !m_params->GetValue().isEmpty();
}

TParamAttrItem* TTestOnline::Child(const QString& field) const
{
    return m_params ? m_params->GetChildByKey(field) : nullptr;
}

// ---- activation ------------------------------------------------------------------------------

void TTestOnline::Init()
{
    if (!m_data)
        return;
    // The state is cleared before the configuration check, so an activation without configuration
    // also drops the fields and group numbers of an earlier one.
    m_data->Clear();
    if (!Configured())
        return;
    // A missing or non-numeric attribute falls back to def; e.g. uploadtype " 2 " trims to 2,
    // while "x" gives 1.
    const auto option = [this](const char* name, int def) {
        bool ok = false;
        const int value = m_params->GetAttrValue(QString::fromLatin1(name)).trimmed().toInt(&ok);
        return ok ? value : def;
    };
    m_data->UploadType = option("uploadtype", 1);
    m_data->UploadExists = option("uploadexists", 0);
    IOnLine* online = sys().OnLine();
    if (!online)
        return;
    try {
        online->SelectOnLine(m_params->GetValue());
    } catch (const std::exception& error) {
        // A module that does not load leaves the test without one: its
        // uploads then fail with the service's error, and the test still loads.
        sys().Dialogs()->ShowError(error);
    }
    // The init field list is downloaded first because Record(etOnInit) walks it on the next line.
    online->DownloadParam(etOnInit, m_data->InitFields);
    UploadRecord(etOnInit, Record(etOnInit), m_data->Overwrite());
    online->GetZHList(m_data->GroupList, m_data->GroupListOpen);
    // TakeOnlineGroupNumber runs last so that it sees the group list fetched above.
    for (TEventType event : {etOnTime, etOnSingle, etOnGroup})
        online->DownloadParam(event, m_data->Fields(event));
    m_test.TakeOnlineGroupNumber();
}

bool TTestOnline::GroupNumbers(QStringList& numbers, bool& open) const
{
    const bool configured = Configured();
    numbers = configured ? m_data->GroupList : QStringList();
    // Without online the list is empty and every number is accepted.
    open = !configured || m_data->GroupListOpen;
    return configured;
}

// ---- records from the test's current state ---------------------------------------------------

QString TTestOnline::ParamCode(const QString& code) const
{
    // Fallback codes for a PARAM source that names no parameter item; any other code, or a read
    // that raises, gives empty text.
    try {
        if (SameKey(code, QStringLiteral("ss1")))
            return FloatToStr(m_test.Area());
        if (SameKey(code, QStringLiteral("sd1")))
            return m_test.GetParamValue(QStringLiteral("SD"));
        if (SameKey(code, QStringLiteral("ks1")))
            return m_test.GetParamValue(QStringLiteral("KS"));
        if (SameKey(code, QStringLiteral("xs1")))
            return m_test.GetParamValue(QStringLiteral("XS"));
    } catch (const std::exception&) {
        // A value the test cannot read is sent empty.
    }
    return QString();
}

QString TTestOnline::FieldValue(const QString& field) const
{
    TParamAttrItem* child = Child(field);
    if (!child)
        return QString();
    const QString type = child->GetAttrValue(QStringLiteral("type"));
    const QString source = child->GetValue();
    // For CUSTOM the source names an item of the test's GROUP group, for PARAM a parameter item,
    // for CHANNEL a channel; any other type, CONST and SYSTEM included, sends the source text
    // itself.
    if (IsOnlineType(type, OnlineSource::Custom)) {
        TParamAttrItem* group = m_test.ParamGroup(QStringLiteral("GROUP"));
        TParamAttrItem* item = group ? group->GetChildByKey(source) : nullptr;
        return item ? item->GetValue() : QString();
    }
    if (IsOnlineType(type, OnlineSource::Param)) {
        // An empty source skips ParamItem, and ParamCode then matches no code and gives empty
        // text.
        if (TParamAttrItem* item = source.isEmpty() ? nullptr : m_test.ParamItem(source))
            return item->GetValue();
        return ParamCode(source);
    }
    if (IsOnlineType(type, OnlineSource::Channel)) {
        if (SameKey(source, QStringLiteral("TIME")) && m_test.TimeChannel())
            return FloatToStr(m_test.TimeChannel()->CurrValue());
        if (SameKey(source, QStringLiteral("LOAD")) && m_test.LoadChannel())
            return FloatToStr(m_test.LoadChannel()->CurrValue());
        return QString();
    }
    return source;
}

QStringList TTestOnline::Record(TEventType event) const
{
    QStringList values;
    // Before MakeParts there are no field lists, so the record is empty.
    if (!m_data)
        return values;
    for (const QString& field : m_data->Fields(event))
        values << FieldValue(field);
    return values;
}

QString TTestOnline::UploadRecord(TEventType event, const QStringList& values, bool overwrite)
{
    IOnLine* online = sys().OnLine();
    if (!online)
        return Utf8("没有加载在线模块!");
    QString error;
    // An error the service leaves empty means the record went.
    online->UpLoadParam(event, values, overwrite, error);
    return error;
}

void TTestOnline::UploadOnTime()
{
    // An empty TimeFields list means the module asked for no on-time record, so nothing is sent at
    // the tick.
    if (!Configured() || m_data->TimeFields.isEmpty())
        return;
    try {
        UploadRecord(etOnTime, Record(etOnTime), m_data->Overwrite());
    } catch (const std::exception&) {
        // The on-time record is sent again at the next tick; its result is not used.
    }
}

// ---- stored groups ---------------------------------------------------------------------------

QString TTestOnline::UploadGroup(const QString& code, bool overwrite)
{
    // Without a configuration nothing is sent and no error is reported.
    if (!Configured())
        return QString();
    QString error;
    try {
        // Block errors come first, then the group record's; an exception from either stops the
        // rest and its message is appended to what was gathered.
        error = UploadBlocks(code, overwrite);
        error += UploadGroupRecord(code, overwrite);
    } catch (const std::exception& e) {
        error += ExceptionMessage(e);
    }
    return error;
}

QStringList TTestOnline::StoredRecord(const TDataSet& row, TEventType event, const QString& code, QString& error)
{
    // The curve is read at most once per row and shared by the TIME and LOAD fields of that
    // record.
    std::optional<TCurveTexts> curve;
    QStringList values;
    for (const QString& field : m_data->Fields(event)) {
        TParamAttrItem* child = Child(field);
        if (!child) {
            values << QString();
            continue;
        }
        const QString type = child->GetAttrValue(QStringLiteral("type"));
        const QString source = child->GetValue();
        // Stored rows hold CUSTOM and PARAM values under the column the source names. CHANNEL
        // fields are read from the curve only for a block record; for other occasions they fall
        // through to the source text, like CONST.
        if (IsOnlineType(type, OnlineSource::Custom) || IsOnlineType(type, OnlineSource::Param)) {
            values << ColumnText(row, source);
        } else if (event == etOnSingle && IsOnlineType(type, OnlineSource::Channel)) {
            const bool time = SameKey(source, QStringLiteral("TIME"));
            if (!time && !SameKey(source, QStringLiteral("LOAD"))) {
                values << QString();
                continue;
            }
            if (!curve) {
                // This param row's bmxh picks the block whose data rows ReadStoredCurve reads.
                const int bmxh = row.FieldValue(QStringLiteral("bmxh")).toInt();
                try {
                    curve = CurveTexts(ReadStoredCurve(sys().DBData(), m_test.GetKey(), code, bmxh, m_test.CurveRunLimit(),
                                                       BlockSpeed(row)));
                } catch (const std::exception& e) {
                    // E.g. a failure in block 3 reads "第3块: " and the message; the empty list
                    // returned tells UploadBlocks to send nothing for that block.
                    error = Utf8("第%1块: ").arg(bmxh) + ExceptionMessage(e);
                    return {};
                }
            }
            values << (time ? curve->Time : curve->Load);
        } else {
            values << source;
        }
    }
    return values;
}

QString TTestOnline::UploadBlocks(const QString& code, bool overwrite)
{
    TDataSet rows;
    // Rows in bmxh order send the block records in block order.
    rows.SetSQL(QStringLiteral("SELECT * FROM param WHERE \"key\"=? AND bm=? ORDER BY bmxh"), {m_test.GetKey(), code});
    if (!sys().DBData()->OpenSQL(&rows))
        return Utf8("读取单块试验数据出错!");
    if (rows.IsEmpty())
        return Utf8("找不到单块试验数据");
    QString errors;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        // The test's hook can refuse a block with its own error text; the block is then skipped
        // and the text joins the list.
        QString error = m_test.BeforeOnlineBlock(rows, overwrite);
        const QStringList values = error.isEmpty() ? StoredRecord(rows, etOnSingle, code, error) : QStringList();
        // A block whose curve cannot be read is not sent in part.
        if (error.isEmpty())
            error = UploadRecord(etOnSingle, values, overwrite);
        // Each failing block adds its text and a ';', so one bad block does not stop the others.
        if (!error.isEmpty())
            errors += error + QLatin1Char(';');
    }
    return errors;
}

QString TTestOnline::UploadGroupRecord(const QString& code, bool overwrite)
{
    TDataSet rows;
    // Only the first info row of that code is used.
    rows.SetSQL(QStringLiteral("SELECT * FROM info WHERE \"key\"=? AND bm=?"), {m_test.GetKey(), code});
    if (!sys().DBData()->OpenSQL(&rows))
        return Utf8("读取试验组数据出错!");
    if (rows.IsEmpty())
        return Utf8("找不到试验组数据");
    rows.First();
    QString error;
    const QStringList values = StoredRecord(rows, etOnGroup, code, error);
    return UploadRecord(etOnGroup, values, overwrite);
}

void TTestOnline::UploadCompletedGroup()
{
    if (!Configured() || !m_data->AutoUpload())
        return;
    QString error;
    try {
        // The store's GroupPrimaryKey is the record code of the group just stored.
        error = UploadGroup(m_test.Store().GroupPrimaryKey(), m_data->Overwrite());
    } catch (const std::exception& e) {
        error = ExceptionMessage(e);
    }
    if (!error.isEmpty())
        sys().Dialogs()->ShowError(error);
}

// ---- operator commands -----------------------------------------------------------------------

bool TTestOnline::Link()
{
    if (!Configured()) {
        sys().Dialogs()->ShowError(Utf8("未设置联网"));
        return false;
    }
    // The same init record that Init sends, but here its error is shown and decides the result.
    const QString error = UploadRecord(etOnInit, Record(etOnInit), m_data->Overwrite());
    if (!error.isEmpty()) {
        sys().Dialogs()->ShowInfo(Utf8("联网失败:\n") + error);
        return false;
    }
    sys().Dialogs()->ShowInfo(Utf8("联网成功"));
    return true;
}

} // namespace TestMethod
