#pragma once

#include "package/model/ParamAttrItem.h"

#include <QString>

#include <memory>
#include <vector>

namespace TestMethod {

// One PARAM row as the configuration grid leaves it.
struct TParamRowEdit
{
    QString Key;
    QString Name;      // the item's display text
    QString Value;     // "参数默认值"
    QString ValueType; // "key" or "value"
    QString Index;     // empty: "99"
    QString K;         // factor; empty: none
    bool Used = false;
    bool Pk = false;
};

// The settings of a test definition the configuration panel shows beside its
// parameter tree. Keys and element names are found without regard to case,
// as the test finds them when it loads the file.
struct TDefinitionSettings
{
    QString Category;       // the root's "category"
    QString UnitType;       // SYS "S00"
    QString UnitId;         // SYS "S01"
    QString ForceChannel;   // EXPORTCHANNEL "ECSTRENGTH"
    QString ControlChannel; // EXPORTCONTROLCHANNEL "ECCSTRENGTH"
    // RESULT: the group rule and its rounding of force and strength.
    QString Rule;
    QString Lz;
    QString Qd;
    // RESULTCHART: the curve treatment chosen and the value of that choice.
    QString Curve;
    QString CurveValue;
    // ONLINE: the module (empty: no upload) and the upload options.
    QString OnlineModule;
    int UploadType = 1;
    int UploadExists = 0;
};

// The configuration of one test definition file test/xml/<key>.xml, read
// and written without a window: the settings above, the UITESTPARAM tree and
// the ONLINE tree being edited. Save writes them into the file as it is at
// that moment, leaving every other part as the file has it (another window
// may have written its own part since the load).
class TTestDefinitionEditor
{
public:
    TTestDefinitionEditor();
    ~TTestDefinitionEditor();

    // Reads the packed file; raises what reading it raises (the file named).
    // The settings, the working tree and the online tree are replaced.
    void Load(const QString& fileName);
    bool Loaded() const { return m_work != nullptr; }

    // The definition's own key (the root's "key").
    const QString& TestKey() const { return m_testKey; }
    TDefinitionSettings& Settings() { return m_settings; }
    const TDefinitionSettings& Settings() const { return m_settings; }
    // UITESTPARAM being edited; nullptr before Load.
    TParamAttrList* Params() const { return m_work.get(); }
    // The PARAM item of that key in the working tree; nullptr when there is none.
    TParamAttrItem* ParamItem(const QString& key) const;
    // ONLINE being edited; nullptr when the file has none.
    TParamAttrList* Online() const { return m_online.get(); }
    // The online tree, made empty when the file has none (it is then not saved).
    TParamAttrList& MakeOnline();

    // Writes the settings, the rows (the choice lists as edited in the
    // working tree) and the online tree into the file. Raises when the file
    // cannot be read or written, or has no UITESTPARAM; the file is then
    // left as it was.
    void Save(const QString& fileName, const std::vector<TParamRowEdit>& rows);

private:
    void LoadOnline(pugi::xml_node root);
    void SaveParams(pugi::xml_node root, const std::vector<TParamRowEdit>& rows) const;
    void SaveOnline(pugi::xml_node root);

    QString m_testKey;
    TDefinitionSettings m_settings;
    std::unique_ptr<TParamAttrList> m_work;
    std::unique_ptr<TParamAttrList> m_online;
};

} // namespace TestMethod
