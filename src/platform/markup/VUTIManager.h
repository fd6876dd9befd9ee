#pragma once

// Uniform type identifiers: the kinds of files the program knows ("com.qz.qz.data-file"), their
// file name extensions and what each conforms to, read from property lists ("BasicUTIs.plist",
// an application's "Info.plist": their UTExportedTypeDeclarations and
// UTImportedTypeDeclarations). A file conforms to a type when its extension names a type that
// is, or conforms through its parents to, that type. One process-wide manager.

#include "platform/base/VFilePath.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace ulmo {

class VFile;
class VLocalizationManager;

class VUTIManager {
public:
	static VUTIManager* GetUTIManager();

	// Adds the file's declarations (a later one of the same identifier replaces the earlier);
	// false when the file cannot be read or holds no valid property list, nothing then added.
	bool LoadXMLFile(const VFile& inFile);
	// The localization of the types' descriptions (retained; may be null).
	void SetLocalizationManager(VLocalizationManager* inManager);
	VLocalizationManager* GetLocalizationManager() const;

	// The first type declared for the extension (compared ignoring case), false when none.
	bool GetUTIForExtension(const VString& inExtension, VString& outUTI) const;
	// Whether the type is the other or conforms to it through its parents.
	bool ConformsTo(const VString& inUTI, const VString& inParentUTI) const;
	bool FileConformsTo(const VFilePath& inFile, const VString& inUTI) const;
	// The declared description, empty when the type is unknown.
	VString GetDescription(const VString& inUTI) const;

	// Forgets every declaration (tests start from nothing).
	void Clear();

private:
	struct Declaration {
		std::string fIdentifier;
		std::vector<std::string> fConformsTo;
		std::vector<std::string> fExtensions; // lower case
		VString fDescription;
	};

	bool ConformsLocked(const std::string& inUTI, const std::string& inParent, size_t inDepth) const;

	mutable std::mutex fLock;
	std::map<std::string, Declaration> fDeclarations;
	std::vector<std::string> fOrder; // identifiers in the order first declared
	VRefPtr<VLocalizationManager> fLocalization;
};

} // namespace ulmo
