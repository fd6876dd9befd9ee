/*
 * Resolves a folder text from the settings to a path ending with "/", by string work alone: the
 * disk is not consulted.
 */
#include "web/server/WebFolderPaths.h"

#include <string>

using namespace ulmo;

namespace {

std::string WithSlash(std::string inPath)
{
	if (inPath.empty() || inPath.back() != '/')
		inPath += '/';
	return inPath;
}

} // namespace

VString ResolveWebFolderPath(const VString& inBase, const VString& inText)
{
	std::string base = inBase.ToUTF8();
	std::string text = inText.ToUTF8();
	if (text.empty())
		return inBase;
	if (text.front() == '/' || (text.size() > 2 && text[1] == ':' && text[2] == '/'))
		return VString(WithSlash(text).c_str());
	if (text.front() != '.' && text.find('\\', 1) != std::string::npos) {
		for (char& c : text)
			if (c == '\\')
				c = '/';
		return VString(WithSlash(text).c_str());
	}
	if (text.rfind("./", 0) == 0)
		text.erase(0, 2);
	base = WithSlash(base);
	// With the base "/db/site/", "../www" gives "/db/www/". At "/" further steps up change
	// nothing.
	while (text.rfind("../", 0) == 0) {
		text.erase(0, 3);
		// Up one folder: drop the base's last name.
		if (base.size() > 1) {
			// Searching from size - 2 skips the base's own trailing "/".
			size_t slash = base.find_last_of('/', base.size() - 2);
			base = slash == std::string::npos ? std::string("/") : base.substr(0, slash + 1);
		}
	}
	return VString(WithSlash(base + text).c_str());
}
