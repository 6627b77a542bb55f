#pragma once

#include "shell/display/DisplayBackground.h"
#include "shell/display/EXUIItem.h"

#include <memory>
#include <vector>

// The stored form of one display window in the test definition file:
// EX/UI/ITEM[key = screen key]/ITEM[key = window key], carrying the eight
// background attributes, with one child ITEM per display item. The part may
// hold other screens and windows; only the window's own element is touched.
//
// With relative keys (the horizontal window) a channel key that begins with
// "." stands for the test key followed by it: it is completed on loading and
// written relative again on saving.
class TDisplayStore
{
public:
    struct TWindowRef
    {
        QString FileName;  // the packed test definition
        QString ScreenKey; // TSys::GetTestParams(1)
        QString WindowKey; // "APP.UIDISPLAYH" or "APP.UIDISPLAYV"
        QString TestKey;   // the running test's key
        bool RelativeKeys = false;
    };

    // Loads the background and the items, sorted by "D" + position with four
    // digits; a missing element loads nothing (true). False when the file
    // does not read.
    static bool Load(const TWindowRef& ref, TDisplayBackground& background,
                     std::vector<std::unique_ptr<TEXUIItem>>& items);
    // Replaces the element's children by the items (positions as set) and
    // writes the file; the element and its parents are made when missing.
    static bool SaveItems(const TWindowRef& ref, const std::vector<TEXUIItem*>& items);
    // Writes the eight background attributes on the element.
    static bool SaveBackground(const TWindowRef& ref, const TDisplayBackground& background);

    // The window's element, made (with its parents) when create is set.
    static pugi::xml_node WindowNode(pugi::xml_node root, const TWindowRef& ref, bool create);
    // The child ITEM of parent whose "key" is the text, made when create is set.
    static pugi::xml_node KeyedChild(pugi::xml_node parent, const char* name, const QString& key, bool create);
    // "D" + the position with at least four digits.
    static QString SortName(int position);
};
