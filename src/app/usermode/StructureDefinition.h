#pragma once

// Structure definitions as XML (root "base"), new structures made from them with their
// default resources, and value bags written as XML files. Documents are read with external
// entities and DTD loading off: a definition never makes the program fetch or read anything.

#include "platform/base/VCollator.h"
#include "platform/base/VString.h"

#include <string>

namespace ulmo {
class VFile;
class VIntlMgr;
class VValueBag;
} // namespace ulmo

class CDBQzDatabase;
class CPseudoResContainer;

// A bag from XML text whose root element has the given name (any name when empty); null, with
// the reason in *outMessage, when the text is no such document.
ulmo::VValueBag* LoadBagFromXMLText(const ulmo::VString& inXML, const ulmo::VString& inRootElementName, ulmo::VString* outMessage = nullptr);
// The same from a file, its character set taken from a byte order mark (UTF-8 without one).
ulmo::VValueBag* LoadBagFromXMLFile(const ulmo::VFile& inFile, const ulmo::VString& inRootElementName, ulmo::VString* outMessage = nullptr);
// A structure definition (root "base"); null when the file is missing or is no definition.
ulmo::VValueBag* ParseStructureDefinition(const ulmo::VFile* inFile, ulmo::VString* outMessage = nullptr);

// The options byte of the collator a definition asks for: 1, 3 when it ignores the wildcard
// in the middle, 0x20 added when only dead characters count for keywords, 0x5c added for
// Japanese.
ulmo::uBYTE GetCollatorOptionsForDefinition(const ulmo::VValueBag* inDefinition, ulmo::DialectCode inDialect);
// The international manager of a definition's "collation_locale" (the default dialect
// without one) and options; retained, never null.
ulmo::VIntlMgr* GetIntlManagerForDefinition(const ulmo::VValueBag* inDefinition);

// Makes a structure file (and, with a non-empty path, its data file) from a definition:
// pre-processed, every field's "field_extra" enumeration reset to -1, the base's "uuid" (a
// new one without) and the collation it names. With a settings file (".QzSettings", root
// "preferences") the settings are stored as 'DBSt'. The files stay when only the elements or
// resources failed; the answer is false then too, with the reason in outMessage.
bool CreateDatabaseFromDefinition(const std::string& inStructurePath, const std::string& inDataPath, const ulmo::VValueBag* inDefinition, const ulmo::VFile* inSettingsFile, ulmo::VString& outMessage);

// The definition of an open structure, the same bag CreateDatabaseFromDefinition takes: the
// engine's description with the base's collation ("collation_locale" and the two collator
// options). Null, with the reason, for a structure a definition cannot describe.
ulmo::VValueBag* RetainStructureDefinition(const CDBQzDatabase& inDatabase, ulmo::VString& outMessage);

// The resources of a new structure: 'PRQz', 'LIBA', 'OLGV', 'TPQz' and 'LiHe', id 0. No user
// or group is written. False when one cannot be added.
bool InitNewDatabaseResources(CPseudoResContainer* inContainer);
// Stores the settings bag, in the bag's stream form, as 'DBSt' id 0.
bool ApplySettingsFile(CPseudoResContainer* inContainer, const ulmo::VValueBag& inSettings);

// The XML text of a bag: the UTF-8 declaration, a DOCTYPE line when inDTDName is not empty,
// the bag as the root element, indented.
ulmo::VString MakeBagXMLText(const ulmo::VValueBag& inBag, const ulmo::VString& inRootElementName, const ulmo::VString& inDTDName);
// Writes that text as the file's whole content; false without file or when it cannot be written.
bool WriteBagXMLToFile(const ulmo::VValueBag& inBag, const ulmo::VString& inRootElementName, const ulmo::VString& inDTDName, const ulmo::VFile* inFile);
// The same through a descriptor opened on the destination (made when missing), written from
// position 0; false when it cannot be opened or written. A style sheet needs the XML
// subsystem, which is not here: an XSL file answers false with nothing written.
bool WriteBagXMLToFileDesc(const ulmo::VValueBag& inBag, const ulmo::VString& inRootElementName, const ulmo::VString& inDTDName, const ulmo::VFile* inXSLFile, const ulmo::VFile* inDestination);
