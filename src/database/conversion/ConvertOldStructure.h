#pragma once

// The checks and the file steps of the conversion of a structure of the older generation:
// whether its container can be converted, where its data file is, the folder the replaced
// files go to.

#include "platform/base/VString.h"

#include <string>
#include <vector>

class VOldResourceContainer;
namespace ulmo {
class VValueBag;
}

// The list 1012 items the run names.
constexpr ulmo::sLONG kConversionList = 1012;
constexpr ulmo::sLONG kConversionNotConvertibleItem = 39; // a structure with 'MODQ' resources
constexpr ulmo::sLONG kConversionReplacedFolderItem = 58; // the replaced-files folder's name
constexpr ulmo::sLONG kCompiledOnlyList = 400;
constexpr ulmo::sLONG kCompiledOnlyItem = 5;

// The name of the folder the replaced files go into (list 1012 item 58).
ulmo::VString ReplacedFilesFolderName();

// Why CheckOldStructureVersion refused; kOldStructureOK when it did not.
enum EOldStructureCheck {
	kOldStructureOK = 0,
	kOldStructureNoHeader, // silent: not an old structure
	kOldStructureTooOld, // "too old!"
	kOldStructureCompiledOnly, // list 400 item 5
	kOldStructureHasModules // list 1012 item 39
};

// The header 'PRQz' 0 and what it allows. The format and secondary versions are given for a
// convertible container (the secondary one the format version when below 10, both 0 without a
// header). Every refusal but a missing header shows its alert.
EOldStructureCheck CheckOldStructureVersion(const VOldResourceContainer& inContainer, ulmo::uBYTE& outFormat, ulmo::uBYTE& outSecondary);

// The file (or its companion ".rsr") holds a structure of the older generation: its header
// 'PRQz' 0 is there, whole and signed. Nothing is shown.
bool IsOldStructureFile(const std::string& inPath);

// Compiled code ('IPPC' 0 or 'IX86' 0, not empty) and no method code ('CCQz').
bool IsCompiledWithoutSource(const VOldResourceContainer& inContainer);

// The data file named by 'DTPT' -1 (UTF-16): a Mac path (colons) or a path from the
// structure's folder (a leading backslash) resolved in that folder, never outside it; a full
// path as it stands. Empty when there is none or it would leave the folder.
std::string GetOldDataFilePath(const VOldResourceContainer& inContainer, const std::string& inStructurePath);

// The folder, or "N 1", "N 2" ... when a folder N is there, created. Empty when it can't be.
std::string MakeUniqueFolder(const std::string& inFolderPath);

// What a conversion made: the converted structure, its catalog, the replaced-files folder.
struct VConvertedStructure {
	std::string fStructure;
	std::string fCatalog;
	std::string fReplacedFolder;
	std::vector<ulmo::VString> fAlerts; // relations refused
};

// Converts the old structure at the path: its catalog beside it ("catalog.xml", whose UUIDs an
// earlier one gives), a new structure of its tables under the old name with the extension
// "QzB", the old files (the structure, its companion ".rsr", the earlier catalog) moved into
// the replaced-files folder (inReplacedFolder, else "Replaced Files" beside, made unique).
// Nothing is moved until the new files are whole; a failure leaves the old files in place, no
// temporary file, and says why in outMessage.
bool ConvertOldStructureFile(const std::string& inOldPath, const std::string& inReplacedFolder, const ulmo::VString& inDTDHost, VConvertedStructure& outResult, ulmo::VString& outMessage);

// An object library of the older generation converted the same way into a library of the
// current kind, with the extension "QIL": its tables and resources, no catalog file and no
// settings; the old file moves into "Replaced Files" beside it (made unique). outConverted is
// the converted library.
bool ConvertOldLibrary(const std::string& inLibrary, std::string& outConverted, ulmo::VString& outMessage);

// The run both share.
enum EConversionKind { kConvertStructure = 0, kConvertLibrary = 1 };
bool ConvertResourceFile(const std::string& inOldPath, EConversionKind inKind, const std::string& inReplacedFolder, const ulmo::VString& inDTDHost, VConvertedStructure& outResult, ulmo::VString& outMessage);

// The catalog's tables, fields, indexes and relations as the engine makes them: field kinds by
// name, relations by "Table.Field" ends, indexes by field.
ulmo::VValueBag* MakeEngineDefinitionOfCatalog(const ulmo::VValueBag& inCatalog);
