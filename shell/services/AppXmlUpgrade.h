#pragma once

#include <pugixml.hpp>

// Brings an App.xml made by an earlier installation up to date. The build
// makes App.xml only when the program folder has none and never replaces it,
// so a folder set up before the display windows existed lacks their parts.
// The defaults are the installation's own App.xml, built into the program.
//
// Only the display parts are upgraded: EXPORTCHANNEL, KDVUI and
// DISPLAYBACKGROUND. A missing part is added whole; a part that is there gets
// the default children whose key it lacks (compared without letter case),
// appended after its own. Nothing that is there is changed or removed.
// Answers whether the document changed.
bool UpgradeAppXml(pugi::xml_node root);

// The default App.xml of the installation (plain XML); raises when it cannot
// be read, which would be a fault of the build.
void LoadDefaultAppXml(pugi::xml_document& document);
