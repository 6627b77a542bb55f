#pragma once

// The field matching of an online configuration, without a window: the
// option lists of the five kinds ("code=name" lines), one row per upload
// field of the configuration with the source the ONLINE tree maps it to,
// and the tree rebuilt from the rows.

#include <QMap>
#include <QString>
#include <QStringList>

#include <vector>

class IOnLine;
class TParamAttrItem;

namespace TestMethod {

// One upload field and its source.
struct TOnlineMatchRow
{
    QString Key;   // the upload field's key
    QString Name;  // its name in the configuration
    QString Type;  // the source kind (CONST, SYSTEM, CUSTOM, PARAM, CHANNEL), empty when unmapped
    QString Value; // the source key or constant
};

class TOnlineMatching
{
public:
    // The option list of a kind: "ONLINE" (the configuration's upload
    // fields) or a source kind.
    QStringList& Options(const QString& kind) { return m_options[kind.toUpper()]; }
    const QStringList Options(const QString& kind) const { return m_options.value(kind.toUpper()); }

    // "ONLINE": the configuration's fields through the online service, each time.
    void FillOnline(IOnLine* online, const QString& configuration);
    // "CUSTOM": once, when empty and the file exists, from the GROUP items of its UITESTPARAM.
    void FillCustom(const QString& definitionFile);
    // "PARAM": the editor's parameter rows ("key=name"), then the stored columns and codes.
    void FillParam(const QStringList& parameterRows);
    // "CHANNEL": once, TIME and LOAD.
    void FillChannel();

    // One row per "ONLINE" line; a field the tree maps shows its type and value.
    void Load(const TParamAttrItem& online);
    std::vector<TOnlineMatchRow>& Rows() { return m_rows; }
    const std::vector<TOnlineMatchRow>& Rows() const { return m_rows; }
    // The kind's name (empty for an unmapped row) and the source's name from
    // the kind's option list (the source itself when the list lacks it).
    static QString TypeText(const TOnlineMatchRow& row);
    QString ValueText(const TOnlineMatchRow& row) const;
    // Row r takes that source.
    void Choose(int r, const QString& type, const QString& value);
    // The tree's children rebuilt: one per row (key, name, source, "type"),
    // to be written as ITEM elements.
    void Save(TParamAttrItem& online) const;

private:
    QMap<QString, QStringList> m_options;
    std::vector<TOnlineMatchRow> m_rows;
};

} // namespace TestMethod
