#pragma once

#include "plugins/testmethod/common/online/OnlineData.h"

#include "package/intf/OnLineIntf.h"
#include "package/model/ParamAttrItem.h"

#include <QStringList>

#include <memory>

class TDataSet;

namespace TestMethod {

class TMethodTest;

// The online upload of one test: the definition's ONLINE element (the module
// and the mapping of upload fields to the test's values), the online state
// rebuilt from the module at each activation, and the records made from the
// test's current state or from its stored rows. Records go through the main
// window's online service (IOnLine) to the module the ONLINE element names.
// Owned by the test, whose values it reads and whose plug-in hooks
// (TakeOnlineGroupNumber, BeforeOnlineBlock) it calls.
class TTestOnline
{
public:
    explicit TTestOnline(TMethodTest& test);
    ~TTestOnline();

    // The ONLINE tree and the plug-in's online state (data) made where not there yet.
    void MakeParts(const std::function<std::unique_ptr<TOnlineData>()>& makeData);
    void FreeParts();
    // The ONLINE element's tree (nullptr while the parts are not made).
    TParamAttrList* Params() const { return m_params.get(); }
    // The online state (nullptr while the parts are not made).
    TOnlineData* Data() const { return m_data.get(); }

    // True when the ONLINE element names a configuration.
    bool Configured() const;
    // The ONLINE child mapping upload field F (its "type" and source); nullptr when there is none.
    TParamAttrItem* Child(const QString& field) const;
    // The online state rebuilt from the module of the ONLINE configuration:
    // options, the field lists, the init record sent (its error ignored),
    // the group numbers, and "ZH" from them (the test's TakeOnlineGroupNumber).
    void Init();
    // The group numbers the module listed, and whether other numbers are
    // accepted too; false without online.
    bool GroupNumbers(QStringList& numbers, bool& open) const;

    // The value of upload field F from the test's current state (its
    // ONLINE child's source); empty without a child. Never raises.
    QString FieldValue(const QString& field) const;
    // FieldValue of every field of the occasion's list, in its order.
    QStringList Record(TEventType event) const;
    // One record to the online service; its error text, empty on success.
    // Without the service the error "没有加载在线模块!".
    static QString UploadRecord(TEventType event, const QStringList& values, bool overwrite);
    // Each tick: the on-time record, when configured and the module asks for fields.
    void UploadOnTime();
    // The stored blocks (etOnSingle, one record each, in block order) and the
    // group result (etOnGroup) of the test's group with that record code;
    // the accumulated error texts, empty when everything went. Reads only.
    QString UploadGroup(const QString& code, bool overwrite);
    // After a group was completed and stored: UploadGroup when configured for
    // automatic upload, its error shown.
    void UploadCompletedGroup();
    // Sends the init record: "联网成功" and true, or "联网失败:" with the
    // module's error and false; without a configuration "未设置联网", false.
    bool Link();

private:
    QString ParamCode(const QString& code) const;
    QString UploadBlocks(const QString& code, bool overwrite);
    QString UploadGroupRecord(const QString& code, bool overwrite);
    QStringList StoredRecord(const TDataSet& row, TEventType event, const QString& code, QString& error);

    TMethodTest& m_test;
    std::unique_ptr<TParamAttrList> m_params;
    std::unique_ptr<TOnlineData> m_data;
};

} // namespace TestMethod
