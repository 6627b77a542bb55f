#pragma once

// A data set filled in memory, as a test plug-in fills the data sets of a
// report job: the report tests and the report-template fuzz target build
// their jobs from it.

#include "package/db/DataSet.h"

#include <QList>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace testdata {

// The fields named, one row per list (values in field order), positioned on
// the first row.
inline std::unique_ptr<TDataSet> Table(const QStringList& fields, const QList<QVariantList>& rows)
{
    auto ds = std::make_unique<TDataSet>();
    ds->SetFields(fields);
    for (const QVariantList& row : rows)
        ds->AppendRow(row);
    ds->First();
    return ds;
}

} // namespace testdata
