#pragma once

// Device definitions in the device tests: elements found by their keys and
// the short reply waits that keep the tests quick.

#include <QString>

#include <pugixml.hpp>

// An element of a definition document found by a path of keys below the
// root ("SAMPLELIST/SP00/CTRL/CTRL03"); fails the test when absent.
pugi::xml_node NodeByKeys(pugi::xml_document& document, const QString& path);
// The same in a packed definition file: the attribute's text.
QString FileValue(const QString& file, const QString& path, const char* attribute = "value");
// Loading timing small enough for the tests: replies awaited for at most
// 200 ms (queries 400 ms), contact lost after lostMs.
void FastTiming(pugi::xml_document& document, int lostMs = 10000);
