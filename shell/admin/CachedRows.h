#pragma once

#include <QString>
#include <QVariantList>

#include <memory>

class IDB;
class TDataSet;

// The rows an administration editor works on: the statement (values bound
// to its parameters) opened on the database's connection with cached
// updates, so edits stay pending until the editor saves them. Raises what
// opening raises.
std::unique_ptr<TDataSet> OpenCachedRows(IDB& db, const QString& statement, const QVariantList& values = {});
