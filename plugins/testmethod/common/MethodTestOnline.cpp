// The online upload of TMethodTest: the online state rebuilt at activation,
// the field values of the records, the on-time record, the upload of a
// stored group and the link test. Records go through the main window's
// online service (IOnLine) to the module the ONLINE element names.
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
    // An empty mapping name is never looked up, so a Custom or Param field with no source sends an
    // empty value instead of reading some column of the row.
    return !column.isEmpty() && row.FindField(column, value) ? OleToStr(value) : QString();
}

} // namespace

std::unique_ptr<TOnlineData> TMethodTest::MakeOnlineData()
{
    return std::make_unique<TOnlineData>();
}

bool TMethodTest::OnlineConfigured() const
{
    // The upload entry points below check this first: it needs the ONLINE element, the online
    // state and a non-empty module name in the element's value.
    return m_onlineParams && m_onlineData && !m_onlineParams->GetValue().isEmpty();
}

TParamAttrItem* TMethodTest::OnlineChild(const QString& field) const
{
    // Null when there is no ONLINE element or it has no child for that field; callers turn a null
    // child into an empty value that still keeps its place in the record.
    return m_onlineParams ? m_onlineParams->GetChildByKey(field) : nullptr;
}

// ---- activation ------------------------------------------------------------------------------

void TMethodTest::InitOnline()
{
    if (!m_onlineData)
        return;
    // Cleared before the configuration check, so a test whose ONLINE element was emptied keeps no
    // field lists or group list from an earlier activation.
    m_onlineData->Clear();
    if (!OnlineConfigured())
        return;
    // Reads an integer attribute of the ONLINE element; a missing or non-numeric text gives the
    // default, e.g. an uploadtype of "abc" gives 1.
    const auto option = [this](const char* name, int def) {
        bool ok = false;
        const int value = m_onlineParams->GetAttrValue(QString::fromLatin1(name)).trimmed().toInt(&ok);
        return ok ? value : def;
    };
    m_onlineData->UploadType = option("uploadtype", 1);
    m_onlineData->UploadExists = option("uploadexists", 0);
    IOnLine* online = sys().OnLine();
    // Without the service the upload options stay set but no field list is downloaded, so every
    // record built later is empty.
    if (!online)
        return;
    try {
        online->SelectOnLine(m_onlineParams->GetValue());
    } catch (const std::exception& error) {
        // A module that does not load leaves the test without one: its
        // uploads then fail with the service's error, and the test still loads.
        sys().Dialogs()->ShowError(error);
    }
    // The init field list has to be downloaded before the init record is built, because
    // OnlineRecord takes its fields from it; the upload's error text is not used here.
    online->DownloadParam(etOnInit, m_onlineData->InitFields);
    UploadRecord(etOnInit, OnlineRecord(etOnInit), m_onlineData->Overwrite());
    // Fills the group numbers offered by the module and whether numbers outside that list are
    // allowed.
    online->GetZHList(m_onlineData->GroupList, m_onlineData->GroupListOpen);
    for (TEventType event : {etOnTime, etOnSingle, etOnGroup})
        online->DownloadParam(event, m_onlineData->Fields(event));
    // Runs after the group list is downloaded, since it reads that list.
    TakeOnlineGroupNumber();
}

void TMethodTest::TakeOnlineGroupNumber()
{
    TParamAttrItem* zh = ParamItem(QStringLiteral("ZH"));
    if (!zh)
        return;
    const QStringList& groups = m_onlineData->GroupList;
    // A non-empty list puts its first number into ZH; an empty closed list clears ZH; an empty
    // open list leaves the number already entered.
    if (!groups.isEmpty())
        zh->SetValue(groups.first());
    else if (!m_onlineData->GroupListOpen)
        zh->SetValue(QString());
}

bool TMethodTest::OnlineGroupNumbers(QStringList& numbers, bool& open) const
{
    const bool configured = OnlineConfigured() && m_onlineData;
    numbers = configured ? m_onlineData->GroupList : QStringList();
    // Without online configuration the result is an empty list marked open, and false is returned.
    open = !configured || m_onlineData->GroupListOpen;
    return configured;
}

// ---- records from the test's current state ---------------------------------------------------

QString TMethodTest::OnlineParamCode(const QString& code) const
{
    try {
        // Codes for values held by no parameter of that name: ss1 is the computed area, sd1, ks1
        // and xs1 read SD, KS and XS; any other code gives an empty value.
        if (SameKey(code, QStringLiteral("ss1")))
            return FloatToStr(Area());
        if (SameKey(code, QStringLiteral("sd1")))
            return GetParamValue(QStringLiteral("SD"));
        if (SameKey(code, QStringLiteral("ks1")))
            return GetParamValue(QStringLiteral("KS"));
        if (SameKey(code, QStringLiteral("xs1")))
            return GetParamValue(QStringLiteral("XS"));
    } catch (const std::exception&) {
        // A value the test cannot read is sent empty.
    }
    return QString();
}

QString TMethodTest::OnlineFieldValue(const QString& field) const
{
    TParamAttrItem* child = OnlineChild(field);
    if (!child)
        return QString();
    // The type attribute chooses where the value comes from, and the child's own value names it.
    const QString type = child->GetAttrValue(QStringLiteral("type"));
    const QString source = child->GetValue();
    if (IsOnlineType(type, OnlineSource::Custom)) {
        TParamAttrItem* group = ParamGroup(QStringLiteral("GROUP"));
        // A Custom field names a child of the GROUP parameter group.
        TParamAttrItem* item = group ? group->GetChildByKey(source) : nullptr;
        return item ? item->GetValue() : QString();
    }
    if (IsOnlineType(type, OnlineSource::Param)) {
        // A Param field names a test parameter; a name that is no parameter is tried as one of the
        // codes of OnlineParamCode.
        if (TParamAttrItem* item = source.isEmpty() ? nullptr : ParamItem(source))
            return item->GetValue();
        return OnlineParamCode(source);
    }
    if (IsOnlineType(type, OnlineSource::Channel)) {
        // A Channel field sends the current reading of the time or load channel; any other name,
        // or a channel that is absent, sends empty.
        if (SameKey(source, QStringLiteral("TIME")) && m_timeChannel)
            return FloatToStr(m_timeChannel->CurrValue());
        if (SameKey(source, QStringLiteral("LOAD")) && m_loadChannel)
            return FloatToStr(m_loadChannel->CurrValue());
        return QString();
    }
    // Any other type sends the mapping's text itself as a constant.
    return source;
}

QStringList TMethodTest::OnlineRecord(TEventType event) const
{
    QStringList values;
    if (!m_onlineData)
        return values;
    // One value per field, in the order of the field list downloaded for that event.
    for (const QString& field : m_onlineData->Fields(event))
        values << OnlineFieldValue(field);
    return values;
}

QString TMethodTest::UploadRecord(TEventType event, const QStringList& values, bool overwrite)
{
    IOnLine* online = sys().OnLine();
    // Errors come back as text: an empty result means the upload went through, and a missing
    // service gives a fixed message instead of an exception.
    if (!online)
        return Utf8("没有加载在线模块!");
    QString error;
    online->UpLoadParam(event, values, overwrite, error);
    return error;
}

void TMethodTest::UploadOnTime()
{
    // With no on-time fields nothing is sent, so the service is not called at each tick.
    if (!OnlineConfigured() || m_onlineData->TimeFields.isEmpty())
        return;
    try {
        UploadRecord(etOnTime, OnlineRecord(etOnTime), m_onlineData->Overwrite());
    } catch (const std::exception&) {
        // The on-time record is sent again at the next tick; its result is not used.
    }
}

// ---- stored groups ---------------------------------------------------------------------------

QString TMethodTest::UploadGroup(const QString& code, bool overwrite)
{
    if (!OnlineConfigured())
        return QString();
    QString error;
    try {
        // Block errors come first and the group record is still uploaded when some blocks failed;
        // an exception keeps the text gathered before it and appends its own message.
        error = UploadBlocks(code, overwrite);
        error += UploadGroupRecord(code, overwrite);
    } catch (const std::exception& e) {
        error += ExceptionMessage(e);
    }
    return error;
}

void TMethodTest::BeforeOnlineBlock(const TDataSet&, bool)
{
}

QStringList TMethodTest::StoredRecord(const TDataSet& row, TEventType event, const QString& code, QString& error)
{
    // The curve is read at most once per row, at the first TIME or LOAD field, and both fields
    // share it.
    std::optional<TCurveTexts> curve;
    QStringList values;
    for (const QString& field : m_onlineData->Fields(event)) {
        TParamAttrItem* child = OnlineChild(field);
        if (!child) {
            values << QString();
            continue;
        }
        const QString type = child->GetAttrValue(QStringLiteral("type"));
        const QString source = child->GetValue();
        // From a stored row, Custom and Param fields read the column the mapping names, not the
        // test's current parameters.
        if (IsOnlineType(type, OnlineSource::Custom) || IsOnlineType(type, OnlineSource::Param)) {
            values << ColumnText(row, source);
        } else if (event == etOnSingle && IsOnlineType(type, OnlineSource::Channel)) {
            const bool time = SameKey(source, QStringLiteral("TIME"));
            if (!time && !SameKey(source, QStringLiteral("LOAD"))) {
                values << QString();
                continue;
            }
            if (!curve) {
                const int bmxh = row.FieldValue(QStringLiteral("bmxh")).toInt();
                try {
                    curve = CurveTexts(ReadStoredCurve(sys().DBData(), GetKey(), code, bmxh));
                } catch (const std::exception& e) {
                    error = Utf8("第%1块: ").arg(bmxh) + ExceptionMessage(e);
                    // The empty list together with the set error makes UploadBlocks skip this
                    // block's upload.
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

QString TMethodTest::UploadBlocks(const QString& code, bool overwrite)
{
    TDataSet rows;
    // Ordered by bmxh so the blocks are sent in block-number order.
    rows.SetSQL(QStringLiteral("SELECT * FROM param WHERE \"key\"=? AND bm=? ORDER BY bmxh"), {GetKey(), code});
    if (!sys().DBData()->OpenSQL(&rows))
        return Utf8("读取单块试验数据出错!");
    if (rows.IsEmpty())
        return Utf8("找不到单块试验数据");
    QString errors;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        BeforeOnlineBlock(rows, overwrite);
        QString error;
        const QStringList values = StoredRecord(rows, etOnSingle, code, error);
        // A block whose curve cannot be read is not sent in part.
        if (error.isEmpty())
            error = UploadRecord(etOnSingle, values, overwrite);
        if (!error.isEmpty())
            errors += error + QLatin1Char(';');
    }
    return errors;
}

QString TMethodTest::UploadGroupRecord(const QString& code, bool overwrite)
{
    TDataSet rows;
    rows.SetSQL(QStringLiteral("SELECT * FROM info WHERE \"key\"=? AND bm=?"), {GetKey(), code});
    if (!sys().DBData()->OpenSQL(&rows))
        return Utf8("读取试验组数据出错!");
    if (rows.IsEmpty())
        return Utf8("找不到试验组数据");
    // Only the first info row of the group is sent.
    rows.First();
    QString error;
    // A group record reads no curve, so this error always stays empty.
    const QStringList values = StoredRecord(rows, etOnGroup, code, error);
    return UploadRecord(etOnGroup, values, overwrite);
}

void TMethodTest::UploadCompletedGroup()
{
    if (!OnlineConfigured() || !m_onlineData->AutoUpload())
        return;
    QString error;
    try {
        error = UploadGroup(GroupPrimaryKey(), m_onlineData->Overwrite());
    } catch (const std::exception& e) {
        error = ExceptionMessage(e);
    }
    // A failure is shown to the operator, but the group itself has already been stored.
    if (!error.isEmpty())
        sys().Dialogs()->ShowError(error);
}

// ---- operator commands -----------------------------------------------------------------------

bool TMethodTest::OnLineLink()
{
    if (!OnlineConfigured()) {
        sys().Dialogs()->ShowError(Utf8("未设置联网"));
        return false;
    }
    // The link test sends the same init record that activation sends, and reports the module's
    // error text when it fails.
    const QString error = UploadRecord(etOnInit, OnlineRecord(etOnInit), m_onlineData->Overwrite());
    if (!error.isEmpty()) {
        sys().Dialogs()->ShowInfo(Utf8("联网失败:\n") + error);
        return false;
    }
    sys().Dialogs()->ShowInfo(Utf8("联网成功"));
    return true;
}

bool TMethodTest::OnLineUpload()
{
    if (!OnlineConfigured()) {
        sys().Dialogs()->ShowError(Utf8("未设置联网"));
        return false;
    }
    if (m_forms.OnlineUpload)
        m_forms.OnlineUpload(*this);
    return true;
}

} // namespace TestMethod
