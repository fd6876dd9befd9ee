#pragma once

// The document kinds the desktop opens with this program, from string list 181 (groups of
// four: the extension with its period, the type key, the description, the icon suffix; an
// empty extension ends the list). Written at every start under the user's data folder as a
// desktop entry ("applications/qz.desktop": the program with "%f", the MIME types it opens)
// and a shared-mime-info package ("mime/packages/qz.xml": one type per kind, its glob,
// description and icon name); the desktop's caches are refreshed by update-mime-database and
// update-desktop-database when they are there. Structures, compiled structures and shortcuts
// are opened; the other kinds only get their type and icon.

#include "platform/base/VString.h"

#include <filesystem>
#include <string>
#include <vector>

struct VDocumentKind {
	std::string fExtension; // ".QzB"
	std::string fTypeKey;
	std::string fDescription;
	std::string fIconSuffix;
};

// The groups of list 181 through the application's localization; none without a manager.
std::vector<VDocumentKind> ReadDocumentKinds();

// "application/x-" and the type key in lower case, every character but letters, digits,
// '+', '-' and '.' made '-'.
std::string GetMimeTypeOfKind(const VDocumentKind& inKind);
// Whether the program opens files of the kind (".QzB", ".QzC", ".QzLINK").
bool IsOpenedKind(const VDocumentKind& inKind);

// The two files' texts; the executable's path quoted as the desktop entry's Exec key wants.
std::string MakeDesktopEntry(const std::vector<VDocumentKind>& inKinds, const std::string& inExecutable);
std::string MakeMimePackage(const std::vector<VDocumentKind>& inKinds);

// The user's data folder: $XDG_DATA_HOME, else ~/.local/share; empty without either.
std::filesystem::path GetUserDataHome();

// Writes both files under the data folder unless they already hold the same, then refreshes
// the caches. Nothing is written without kinds. False when a file could not be written.
bool WriteFileAssociations(const std::vector<VDocumentKind>& inKinds, const std::filesystem::path& inDataHome, const std::string& inExecutable);
