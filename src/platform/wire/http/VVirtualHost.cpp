#include "platform/wire/http/VVirtualHost.h"

#include "platform/wire/http/VHTTPHeader.h"
#include "platform/wire/http/VHTTPServerProjectSettings.h"

#include <filesystem>
#include <string_view>

namespace ulmo {

namespace fs = std::filesystem;

VVirtualHost::VVirtualHost(IHTTPServerProject* inProject, const VString& inHostID)
	: fProject(inProject)
	, fHostID(inHostID)
{}

std::string VVirtualHost::GetWebFolderPath() const
{
	std::string folder = fProject ? fProject->GetSettings().Get().fWebFolder : std::string();
	if (folder.empty())
		return {};
	{
		std::lock_guard<std::mutex> lock(fFolderLock);
		if (folder == fFolderText && !fCanonicalFolder.empty())
			return fCanonicalFolder;
	}
	std::error_code ec;
	fs::path canonical = fs::canonical(folder, ec);
	if (ec || !fs::is_directory(canonical, ec))
		return {};
	std::lock_guard<std::mutex> lock(fFolderLock);
	fFolderText = folder;
	fCanonicalFolder = canonical.string();
	return fCanonicalFolder;
}

namespace {

// A path under a canonical folder resolved from the folder down: each name of the rest is
// looked at once, without resolving the folder again. Answers 1 inside (outCanonical set),
// 0 not found, -1 when the rest needs the full resolution (a "..", a link, a name past a file).
int ResolveBelowFolder(const std::string& inFolder, std::string_view inRest, std::string& outCanonical)
{
	std::string path = inFolder;
	size_t pos = 0;
	while (pos <= inRest.size()) {
		size_t end = inRest.find('/', pos);
		if (end == std::string_view::npos)
			end = inRest.size();
		const std::string_view name = inRest.substr(pos, end - pos);
		pos = end + 1;
		if (name.empty() || name == ".")
			continue; // only ever after a folder
		if (name == "..")
			return -1;
		path += '/';
		path.append(name);
		std::error_code ec;
		const fs::file_type type = fs::symlink_status(path, ec).type();
		if (type == fs::file_type::not_found)
			return 0;
		if (ec || type == fs::file_type::symlink || type == fs::file_type::none || type == fs::file_type::unknown)
			return -1;
		if (type != fs::file_type::directory && pos <= inRest.size())
			return -1; // a name (or "/") after a file
	}
	outCanonical = std::move(path);
	return 1;
}

} // namespace

bool VVirtualHost::IsInsideFolder(const std::string& inFolder, const std::string& inPath, std::string& outCanonical)
{
	// Most requests name plain files and folders below the folder: no need to resolve it again.
	if (inFolder.size() > 1 && inFolder.front() == '/' && inFolder.back() != '/' && inPath.size() > inFolder.size() && inPath.compare(0, inFolder.size(), inFolder) == 0 && inPath[inFolder.size()] == '/') {
		const int below = ResolveBelowFolder(inFolder, std::string_view(inPath).substr(inFolder.size() + 1), outCanonical);
		if (below >= 0)
			return below == 1;
	}
	std::error_code ec;
	fs::path canonical = fs::canonical(inPath, ec);
	if (ec)
		return false;
	// Component by component, so that "/web2" is not taken for a file of "/web".
	fs::path folder(inFolder);
	auto f = folder.begin();
	auto p = canonical.begin();
	for (; f != folder.end(); ++f, ++p) {
		if (f->empty())
			continue;
		if (p == canonical.end() || *f != *p)
			return false;
	}
	outCanonical = canonical.string();
	return true;
}

bool VVirtualHost::ResolveURLPath(const VString& inURLPath, std::string& outNativePath) const
{
	outNativePath.clear();
	const std::string folder = GetWebFolderPath();
	if (folder.empty())
		return false;
	std::string decoded;
	// Decoded once: "%2e%2e" becomes "..", which the canonical check below then catches; a
	// "%252e" stays "%2e", a name.
	if (!DecodeURLComponent(inURLPath.ToUTF8(), decoded) || decoded.empty() || decoded.front() != '/')
		return false;
	if (decoded.find('\0') != std::string::npos || decoded.find('\\') != std::string::npos)
		return false;
	std::string canonical;
	if (!IsInsideFolder(folder, folder + decoded, canonical))
		return false;
	outNativePath = canonical;
	return true;
}

} // namespace ulmo
