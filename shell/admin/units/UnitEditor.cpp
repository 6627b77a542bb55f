/*
 * Keeps the unit types and units in two cached data sets opened by Open, reads them back as
 * TUnitType and TUnitData values, and turns every add, change and delete into a closure that Do
 * runs at once and records in m_edits. Save applies both caches inside one database transaction.
 * If that throws, it rolls back, reopens both tables and replays the recorded closures in order,
 * so the caches again hold every change. Ids are made by NewGuid before a closure is built, so a
 * replay writes the same ids the caller already holds.
 */
#include "shell/admin/units/UnitEditor.h"

#include "shell/admin/CachedRows.h"
#include "package/db/DataSet.h"
#include "package/files/SysFunction.h"
#include "package/intf/DBIntf.h"
#include "package/registry/Sys.h"

#include <QLocale>

#include <exception>

namespace {

const QString kId = QStringLiteral("id");

// Ids are matched ignoring case, so "ABC" and "abc" name the same row.
bool SameId(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Builds a value from the current row only, with empty text or false as the default passed to each
// getter.
TUnitType TypeOf(const TDataSet& rows)
{
    return {GetStr(rows, kId, QString()), GetStr(rows, QStringLiteral("chs"), QString()),
            GetStr(rows, QStringLiteral("baseunitid"), QString()), GetBoolean(rows, QStringLiteral("issys"), false)};
}

TUnitData UnitOf(const TDataSet& rows)
{
    return {GetStr(rows, kId, QString()),          GetStr(rows, QStringLiteral("utid"), QString()),
            GetStr(rows, QStringLiteral("chs"), QString()), GetStr(rows, QStringLiteral("sign"), QString()),
            GetFloat(rows, QStringLiteral("k"), 0), GetBoolean(rows, QStringLiteral("issys"), false)};
}

} // namespace

TUnitEditor::TUnitEditor(IDB& db)
    : m_db(db)
{
    Open();
}

// Drops whatever the caches still hold unsaved, so changes that Save did not write are lost; a
// data set that is null or not active is skipped.
TUnitEditor::~TUnitEditor()
{
    for (TDataSet* rows : {m_types.get(), m_units.get()}) {
        if (rows && rows->Active())
            rows->CancelUpdates();
    }
}

// Replaces both caches with fresh reads. Save calls it after a failed write, so any cached state,
// the row cursor included, is lost and must be rebuilt by replay.
void TUnitEditor::Open()
{
    m_types = OpenCachedRows(m_db, QStringLiteral("SELECT * FROM UnitType"));
    m_units = OpenCachedRows(m_db, QStringLiteral("SELECT * FROM UnitList"));
}

void TUnitEditor::Do(TEdit edit)
{
    // The edit runs before it is stored, so an edit that throws is never recorded and will not be
    // replayed.
    edit();
    m_edits.push_back(std::move(edit));
}

std::vector<TUnitType> TUnitEditor::Types() const
{
    std::vector<TUnitType> types;
    // Walks the whole cache and leaves its cursor at the end; the other methods position it again
    // with First or Locate before they use it.
    for (m_types->First(); !m_types->Eof(); m_types->Next())
        types.push_back(TypeOf(*m_types));
    return types;
}

std::vector<TUnitData> TUnitEditor::Units(const QString& typeId) const
{
    std::vector<TUnitData> units;
    for (m_units->First(); !m_units->Eof(); m_units->Next()) {
        TUnitData unit = UnitOf(*m_units);
        // Units of every type are read, and only those whose utid matches typeId are kept.
        if (SameId(unit.utid, typeId))
            units.push_back(std::move(unit));
    }
    return units;
}

QString TUnitEditor::BaseUnitLabel(const QString& unitId) const
{
    // An empty id returns empty without a lookup. A found row with sign "kg" and name "kilogram"
    // gives "kg(kilogram)".
    if (unitId.isEmpty() || !m_units->Locate(kId, unitId))
        return QString();
    const TUnitData unit = UnitOf(*m_units);
    return unit.sign + QLatin1Char('(') + unit.chs + QLatin1Char(')');
}

TUnitType TUnitEditor::AddType(const QString& chs, const QString& baseChs, const QString& baseSign)
{
    // The base unit's id is made here and stored as the type's baseunitid, so both rows refer to
    // each other from the start.
    const TUnitType type{NewGuid(), chs, NewGuid(), false};
    // The base unit gets factor 1, since a value in it is already a value in the base unit.
    const TUnitData base{type.baseunitid, type.id, baseChs, baseSign, 1, false};
    Do([this, type, base] { DoAddType(type, base); });
    return type;
}

void TUnitEditor::DoAddType(const TUnitType& type, const TUnitData& base)
{
    // The type row is posted before its base unit is appended, and new types are never system
    // types.
    m_types->Append();
    m_types->SetFieldValue(kId, type.id);
    m_types->SetFieldValue(QStringLiteral("chs"), type.chs);
    m_types->SetFieldValue(QStringLiteral("baseunitid"), type.baseunitid);
    m_types->SetFieldValue(QStringLiteral("issys"), 0);
    m_types->Post();
    DoAddUnit(base);
}

void TUnitEditor::ChangeType(const QString& typeId, const QString& chs, const QString& baseUnitId)
{
    Do([this, typeId, chs, baseUnitId] { DoChangeType(typeId, chs, baseUnitId); });
}

void TUnitEditor::DoChangeType(const QString& typeId, const QString& chs, const QString& baseUnitId)
{
    // An id that is not in the cache makes the whole edit a no-op.
    if (!m_types->Locate(kId, typeId))
        return;
    // It is read before the edit, to tell whether the base unit really changes.
    const QString oldBase = GetStr(*m_types, QStringLiteral("baseunitid"), QString());
    m_types->Edit();
    m_types->SetFieldValue(QStringLiteral("chs"), chs);
    m_types->SetFieldValue(QStringLiteral("baseunitid"), baseUnitId);
    m_types->Post();
    // The edit stays a rename when the base is the same or the new base is not found, which
    // includes an empty baseUnitId. On success, Locate leaves the new base unit current for the
    // read below.
    if (SameId(oldBase, baseUnitId) || !m_units->Locate(kId, baseUnitId))
        return;
    // The factor as the unit tables keep it: single precision.
    const double factor = double(float(GetFloat(*m_units, QStringLiteral("k"), 0)));
    // A factor of 0 would divide by zero, and 1 changes nothing. Example: a new base with k = 1000
    // and another unit with k = 1 become 1 and 0.001.
    if (factor == 0 || factor == 1)
        return;
    // The factor is fixed before the loop, so the new base unit itself is divided too and ends at
    // or near 1. Units of other types are untouched.
    for (m_units->First(); !m_units->Eof(); m_units->Next()) {
        if (!SameId(GetStr(*m_units, QStringLiteral("utid"), QString()), typeId))
            continue;
        const double k = GetFloat(*m_units, QStringLiteral("k"), 0);
        m_units->Edit();
        m_units->SetFieldValue(QStringLiteral("k"), k / factor);
        m_units->Post();
    }
}

QString TUnitEditor::CheckDeleteType(const TUnitType& type)
{
    return type.issys ? QStringLiteral("系统单位类型不可以删除!") : QString();
}

void TUnitEditor::DeleteType(const QString& typeId)
{
    Do([this, typeId] { DoDeleteType(typeId); });
}

void TUnitEditor::DoDeleteType(const QString& typeId)
{
    // Every unit of the type is removed first, then the type row if it is found; a type id that is
    // not cached still loses its units.
    m_units->First();
    while (!m_units->Eof()) {
        if (SameId(GetStr(*m_units, QStringLiteral("utid"), QString()), typeId))
            m_units->Delete(); // the next row becomes current
        else
            m_units->Next();
    }
    if (m_types->Locate(kId, typeId))
        m_types->Delete();
}

bool TUnitEditor::ValidFactor(const QString& text)
{
    try {
        // Surrounding spaces are ignored. "0" gives false, and so does text that StrToFloat
        // rejects with a std::exception; " 2.5 " is valid and "abc" is not.
        return StrToFloat(text.trimmed()) != 0;
    } catch (const std::exception&) {
        return false;
    }
}

QString TUnitEditor::FactorText(double k)
{
    // A factor such as 2.54e-5 (inch to millimetre ratios of small units)
    // must come back from its text to the digit: the operator's OK stores
    // what the field holds.
    constexpr qsizetype kPlainLength = 24;
    // Example: 2.54e-5 gives "0.0000254" (9 characters) and stays plain. In plain form 1e-30 runs
    // to 32 characters, so it falls back to "1e-30".
    const QString plain = QString::number(k, 'f', QLocale::FloatingPointShortest);
    return plain.size() <= kPlainLength ? plain : QString::number(k, 'g', QLocale::FloatingPointShortest);
}

TUnitData TUnitEditor::AddUnit(const QString& typeId, const QString& chs, const QString& sign, double k)
{
    const TUnitData unit{NewGuid(), typeId, chs, sign, k, false};
    Do([this, unit] { DoAddUnit(unit); });
    return unit;
}

void TUnitEditor::DoAddUnit(const TUnitData& unit)
{
    // New units are never system units, so issys is written as 0.
    m_units->Append();
    m_units->SetFieldValue(kId, unit.id);
    m_units->SetFieldValue(QStringLiteral("utid"), unit.utid);
    m_units->SetFieldValue(QStringLiteral("chs"), unit.chs);
    m_units->SetFieldValue(QStringLiteral("sign"), unit.sign);
    m_units->SetFieldValue(QStringLiteral("k"), unit.k);
    m_units->SetFieldValue(QStringLiteral("issys"), 0);
    m_units->Post();
}

void TUnitEditor::ChangeUnit(const QString& unitId, const QString& chs, const QString& sign, double k)
{
    Do([this, unitId, chs, sign, k] { DoChangeUnit(unitId, chs, sign, k); });
}

void TUnitEditor::DoChangeUnit(const QString& unitId, const QString& chs, const QString& sign, double k)
{
    // A unit that is not in the cache makes the edit a no-op.
    if (!m_units->Locate(kId, unitId))
        return;
    m_units->Edit();
    m_units->SetFieldValue(QStringLiteral("chs"), chs);
    m_units->SetFieldValue(QStringLiteral("sign"), sign);
    m_units->SetFieldValue(QStringLiteral("k"), k);
    m_units->Post();
}

QString TUnitEditor::CheckDeleteUnit(const TUnitData& unit)
{
    return unit.issys ? QStringLiteral("系统单位不可以删除!") : QString();
}

void TUnitEditor::DeleteUnit(const QString& unitId)
{
    Do([this, unitId] { DoDeleteUnit(unitId); });
}

void TUnitEditor::DoDeleteUnit(const QString& unitId)
{
    // An unknown id deletes nothing.
    if (m_units->Locate(kId, unitId))
        m_units->Delete();
}

bool TUnitEditor::Pending() const
{
    return m_types->UpdatesPending() || m_units->UpdatesPending();
}

void TUnitEditor::Save()
{
    // Types are applied before units, both inside the one transaction.
    m_db.BeginTrans();
    try {
        m_types->ApplyUpdates();
        m_units->ApplyUpdates();
        m_db.CommitTrans();
    } catch (...) {
        m_db.RollbackTrans();
        // The first table may count as written although the transaction was
        // rolled back: read both again and redo every edit, so that all of
        // them wait for the next save.
        Open();
        for (const TEdit& edit : m_edits)
            edit();
        // After the replay, the original exception reaches the caller.
        throw;
    }
    // The recorded edits are forgotten only after a successful write, and only then are the shared
    // UnitType and UnitList tables closed.
    m_edits.clear();
    ISysData* tables = sys().SysData();
    tables->UnitType()->Close();
    tables->UnitList()->Close();
}
