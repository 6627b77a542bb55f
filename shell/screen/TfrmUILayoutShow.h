#pragma once

#include "shell/screen/UIItem.h"
#include "package/intf/BaseIntf.h"
#include "package/ui/BaseForm.h"

#include <QHash>

#include <array>

#include <memory>
#include <vector>

class QSplitter;

// The test screen of the loaded test: a frame of 41 named slotItems around a
// centre, built from the LAYOUT part of the test's definition file into the
// main window's host. From the outside in: top rows 2 and 1 and bottom rows
// 2 and 1 across the whole width; between them left columns 1 and 0 and
// right columns 1 and 0; in the centre area its own top and bottom row 0
// and the centre slot C. Each row or column holds two panel slotItems and an
// inner splitter; its outer splitter sits on its centre side.
//
// Rows and columns are nested QSplitters: a splitter slot that is missing or
// not visible is a hidden handle (no resizing there). The panels come from
// the user-interface manager; the screen closes them through IUI when it is
// rebuilt or freed, which gives them back to their owners. A window is held
// in one slot only: a slot whose request yields a window already placed (or
// none, as for a second run panel) stays empty.
class TfrmUILayoutShow : public TfrmBaseForm
{
    Q_OBJECT
public:
    explicit TfrmUILayoutShow(QWidget* parent = nullptr);
    ~TfrmUILayoutShow() override;

    // Builds the loaded test's screen from the file into the host (the form
    // itself when none). A refkey the user-interface manager does not know
    // shows "not find KDVUI " + refkey and raises the manager's index error;
    // the panels built so far stay.
    void ShowLayout(const QString& fileName, QWidget* host);
    // LoadData on every created panel, in creation order.
    void LoadUIs();

    const QString& FileName() const { return m_fileName; }
    // The panels made, in creation order (borrowed: each frees itself when closed).
    const std::vector<IUI*>& UIs() const { return m_uis; }
    // The panel placed in a slot (case ignored); nullptr when the slot has none.
    QWidget* SlotWidget(const QString& slot) const;
    // The splitter handle of a splitter slot (nullptr when the slot was not built).
    QWidget* SplitterHandle(const QString& slot) const;
    // The built frame's outermost widget (nullptr before a build).
    QWidget* Root() const { return m_root; }

private:
    // What a group placed in one of the frame's splitters brings to it.
    struct TPart
    {
        QString Outer;      // its outer splitter slot
        int Extent = 0;     // its height (rows) or width (columns); 0 = not set
        bool BeforeCentre;  // top rows and left columns
    };
    void CloseAll();
    void Build(const TUIItems& slotItems);
    // A row (panels side by side) or a column group into the splitter at the
    // position; false when neither panel slot is there.
    bool BuildGroup(const std::array<const char*, 4>& group, QSplitter* into, int position, bool beforeCentre);
    QWidget* MakePanel(const TUIItem& slot);
    TUIItem* Slot(const QString& name) const;
    // Handles shown by their splitter slotItems, sizes by the parts' extents;
    // the centre takes what is left.
    void Finish(QSplitter* splitter);
    void ApplyHandle(QSplitter* splitter, int index, const QString& slot);
    // As docked panels do, the groups keep their lengths whenever a splitter
    // is resized and the centre takes the rest.
    void ApplySizes(QSplitter* splitter);

    QString m_fileName;
    QWidget* m_host = nullptr;
    QWidget* m_root = nullptr;
    std::vector<IUI*> m_uis;
    QHash<QString, QWidget*> m_slotWidgets;  // slot name (upper case) -> panel
    QHash<QString, QWidget*> m_handles;      // splitter slot (upper case) -> handle
    QHash<QString, TUIItem*> m_slots;        // during a build
    QHash<QWidget*, TPart> m_parts;          // during a build
    struct TPendingSizes
    {
        QList<int> Sizes; // the centre's entry is 0
        int Centre = -1;
    };
    QHash<QSplitter*, TPendingSizes> m_pendingSizes; // the groups' lengths per splitter
};
