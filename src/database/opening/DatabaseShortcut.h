#pragma once

// Database shortcut files ("NAME.QzLink", and the built application's "startup.qzlink"): one
// XML element "database_shortcut" whose attributes name what to open, among them
// "structure_file" and "data_file" as file URLs. Attributes this code does not know are kept
// when a shortcut is rewritten.

#include "database/opening/ApplicationOpener.h"
#include "platform/base/VFilePath.h"
#include "platform/base/VString.h"

#include <utility>
#include <vector>

inline constexpr const char* kShortcutExtension = "QzLink";
// The root element of every shortcut document (shortcuts, server links, credentials).
inline constexpr const char* kShortcutRootElement = "database_shortcut";

// "file://" and the path, its characters outside the unreserved ones and '/' percent-encoded.
ulmo::VString MakeFileURL(const ulmo::VFilePath& inPath);
// The path of a "file:" URL (or of a plain absolute path); empty for anything else.
ulmo::VFilePath ParseFileURL(const ulmo::VString& inURL);

class VDatabaseShortcut {
public:
	// False when the file is missing or is not a shortcut (its root is another element).
	bool Read(const ulmo::VFilePath& inFile);
	// Writes every attribute; false when the file cannot be written.
	bool Write(const ulmo::VFilePath& inFile) const;

	ulmo::VFilePath GetStructureFile() const { return GetFile("structure_file"); }
	ulmo::VFilePath GetDataFile() const { return GetFile("data_file"); }
	// An empty path removes the attribute.
	void SetStructureFile(const ulmo::VFilePath& inPath) { SetFile("structure_file", inPath); }
	void SetDataFile(const ulmo::VFilePath& inPath) { SetFile("data_file", inPath); }
	// What the shortcut opens (the data file only with a structure file).
	void FillRequest(VApplicationOpenRequest& outRequest) const;

private:
	ulmo::VFilePath GetFile(const char* inName) const;
	void SetFile(const char* inName, const ulmo::VFilePath& inPath);

	std::vector<std::pair<ulmo::VString, ulmo::VString>> fAttributes;
};
