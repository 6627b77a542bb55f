#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class IDB;
class TDataSet;

// One unit type as the unit dialog's tree carries it.
struct TUnitType
{
    QString id;
    QString chs;
    QString baseunitid;
    bool issys = false;
};

// One unit of measure: value in the base unit = value × k.
struct TUnitData
{
    QString id;
    QString utid;
    QString chs;
    QString sign;
    double k = 0;
    bool issys = false;
};

// The unit types and units of the system database edited in a batch through
// two cached data sets (UnitType, UnitList). Nothing reaches the database
// before Save, which writes both tables in one transaction; dropping the
// editor without saving discards every change.
class TUnitEditor
{
public:
    // Reads both tables through the connection (borrowed).
    explicit TUnitEditor(IDB& db);
    ~TUnitEditor();

    // The types, and the units of one type, in table order, pending changes included.
    std::vector<TUnitType> Types() const;
    std::vector<TUnitData> Units(const QString& typeId) const;
    // The label of a unit: its sign followed by its name in parentheses;
    // empty when there is no unit of that id.
    QString BaseUnitLabel(const QString& unitId) const;

    // A new type with a new base unit (k = 1), both under new ids.
    TUnitType AddType(const QString& chs, const QString& baseChs, const QString& baseSign);
    // Renames the type and makes baseUnitId its base unit (empty: none). When
    // the base unit changes to one whose factor is neither 0 nor 1, every
    // factor of the type is divided by that factor, so the new base unit gets
    // 1 and the others keep their ratio to it.
    void ChangeType(const QString& typeId, const QString& chs, const QString& baseUnitId);
    // Empty when the type may be deleted, else the reason ("系统单位类型不可以删除!").
    static QString CheckDeleteType(const TUnitType& type);
    // Deletes the type with all its units.
    void DeleteType(const QString& typeId);

    // True when the factor text is a number other than 0 (plain or with an exponent).
    static bool ValidFactor(const QString& text);
    // The factor as the editor shows it: the shortest text that reads back
    // to the same number, in plain decimals unless they would run long.
    static QString FactorText(double k);
    TUnitData AddUnit(const QString& typeId, const QString& chs, const QString& sign, double k);
    void ChangeUnit(const QString& unitId, const QString& chs, const QString& sign, double k);
    // Empty when the unit may be deleted, else the reason ("系统单位不可以删除!").
    static QString CheckDeleteUnit(const TUnitData& unit);
    void DeleteUnit(const QString& unitId);

    bool Pending() const;
    // Writes both tables in one transaction, then has the shared unit tables
    // read again. Raises when the write fails; every change then stays pending.
    void Save();

private:
    using TEdit = std::function<void()>;
    // Applies the edit to the data sets and keeps it for a replay after a failed save.
    void Do(TEdit edit);
    void Open();

    void DoAddType(const TUnitType& type, const TUnitData& base);
    void DoChangeType(const QString& typeId, const QString& chs, const QString& baseUnitId);
    void DoDeleteType(const QString& typeId);
    void DoAddUnit(const TUnitData& unit);
    void DoChangeUnit(const QString& unitId, const QString& chs, const QString& sign, double k);
    void DoDeleteUnit(const QString& unitId);

    IDB& m_db;
    std::unique_ptr<TDataSet> m_types;
    std::unique_ptr<TDataSet> m_units;
    std::vector<TEdit> m_edits; // since the last save, in order
};
