#pragma once

// Document and folder icons as the desktop shows them: the MIME type of a file name from
// shared-mime-info's globs ("mime/globs2"), the type's icon names (its own, its generic icon
// from "mime/generic-icons", its media's generic one), and the icon themes' PNGs of those
// names ("icons/<theme>/<N>x<N>/<context>/<name>.png"), all under the data folders.

#include "platform/base/VTypes.h"

#include <string>
#include <string_view>
#include <vector>

namespace ulmo {

class VPicture;

class VFileIconTheme {
public:
	// XDG_DATA_DIRS's folders, else /usr/local/share and /usr/share.
	static std::vector<std::string> SystemDataFolders();

	// The themes searched in order, each for every name before the next. The globs are read
	// here.
	explicit VFileIconTheme(std::vector<std::string> inDataFolders, std::vector<std::string> inThemes = { "Adwaita", "hicolor" });

	// The type of the glob with the highest weight that matches the name (the longest
	// pattern among equal weights; case-insensitive unless the glob says "cs"); "" when none.
	std::string GetMimeType(std::string_view inFileName) const;
	// "media-subtype", then the generic icon of the type, else "media-x-generic".
	std::vector<std::string> GetIconNames(std::string_view inMimeType) const;
	// The PNG of the first name a theme has, at the size when it has one, else at the nearest
	// larger size, else at its largest; "" when no theme has any. outFileSize gets its size.
	std::string FindIconFile(const std::vector<std::string>& inNames, sLONG inSize, sLONG* outFileSize) const;
	// The icon of a folder ("folder") or of a document by its name (an unknown type as
	// "application/octet-stream"), a PNG of inSize × inSize pixels (scaled when the theme has
	// no icon of that size). False, the picture emptied, when no icon is found or read.
	bool GetIconPicture(std::string_view inFileName, bool inFolder, sLONG inSize, VPicture& outPicture) const;

private:
	struct Glob {
		int fWeight;
		std::string fType;
		std::string fPattern;
		bool fCaseSensitive;
	};
	std::vector<std::string> fDataFolders;
	std::vector<std::string> fThemes;
	std::vector<Glob> fGlobs; // read once, at construction

};

} // namespace ulmo
