#pragma once

#include "package/model/KeyDisplayValue.h"

class QWidget;

// One slot of a test screen's layout (the LAYOUT part of a definition file):
// its key is the slot name, refkey the user-interface manager key of the
// panel put there (empty for splitters), height and width in pixels (0 = not
// set). Attributes "tag", "visible", "refkey", "height", "width"; numbers
// that do not read count as 0, and a missing attribute keeps the cleared value.
class TUIItem : public TKeyDisplayValue
{
public:
    TUIItem();

    void ClearKDV(bool clearKey) override;
    bool LoadFrom(pugi::xml_node element) override;
    bool SaveTo(pugi::xml_node element) override;

    QWidget* Control = nullptr; // the designer's panel for the slot (borrowed; never saved)
    int Tag = 0;                // 1 panel slot, 2 splitter slot
    bool Visible = false;
    QString RefKey;
    int Height = 0;
    int Width = 0;
};
