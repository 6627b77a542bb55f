#pragma once

// The stored groups of the manual upload window and their upload, without
// a window: the query by group number and date range, the ticked rows
// uploaded one after another with the main window's progress window.

#include <QDate>
#include <QString>
#include <QVariantList>

#include <vector>

namespace TestMethod {

class TMethodTest;

// One stored group in the window's grid.
struct TOnlineUploadRow
{
    bool Checked = false;
    QString Code;     // bm (hidden)
    QString Group;    // zh
    QString Date;     // syrq
    QString Blocks;   // syks
    QString Load;     // yxlz
    QString Strength; // yxqd
    QString LastError; // the error text of the last upload, empty after a success
};

// The filter strip; an empty text or an invalid date filters nothing.
struct TOnlineUploadFilter
{
    QString GroupFrom;
    QString GroupTo;
    QDate DateFrom;
    QDate DateTo; // excluded: groups of that day are not listed
};

class TOnlineUploadList
{
public:
    explicit TOnlineUploadList(TMethodTest& test);

    // The query text, one condition a line, newest first; values holds the
    // bound values in order (the test key first: the rows of this test only).
    static QString QueryText(const TOnlineUploadFilter& filter, const QString& testKey, QVariantList& values);
    // Empties the rows and reads the groups of the filter from the test's
    // data database, none ticked. A failed query shows "查询出错:", a line
    // break and the query text, and gives false.
    bool Query(const TOnlineUploadFilter& filter);

    std::vector<TOnlineUploadRow>& Rows() { return m_rows; }
    int CheckedCount() const;
    // Uploads each ticked row in order (UploadGroup with the overwrite flag),
    // its LastError taking the answer, under a progress window "上传数据..."
    // that is closed whatever happens. Nothing without ticked rows.
    void Upload(bool overwrite);

private:
    TMethodTest& m_test;
    std::vector<TOnlineUploadRow> m_rows;
};

} // namespace TestMethod
