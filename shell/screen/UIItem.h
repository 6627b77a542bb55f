#pragma once

#include "package/model/KeyDisplayValue.h"

#include <memory>
#include <vector>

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

using TUIItems = std::vector<std::unique_ptr<TUIItem>>;

// The slot items of a screen element, in document order (the screen uses
// the first item of a slot name); a relative refkey ("." + the rest) is made
// absolute with the test key.
TUIItems ReadScreenSlots(pugi::xml_node screen, const QString& testKey);

// Reads the definition file into the document and finds the screen of that
// key (case ignored) in its LAYOUT part: the screen's element, or none when
// the file, its LAYOUT or the screen is not there. A file that cannot be
// read raises the packed-file errors.
pugi::xml_node LoadLayoutScreen(pugi::xml_document& document, const QString& fileName, const QString& screenKey);

// The screen of that key (case ignored) in the LAYOUT part of a definition
// file, read into slotItems. False, with slotItems empty, when the file, its
// LAYOUT or the screen is not there; a file that cannot be read raises the
// packed-file errors.
bool ReadLayoutScreen(const QString& fileName, const QString& screenKey, const QString& testKey, TUIItems& slotItems);
