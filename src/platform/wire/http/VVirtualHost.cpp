#include "platform/wire/http/VVirtualHost.h"

#include "platform/wire/http/VHTTPHeader.h"
#include "platform/wire/http/VHTTPServerProjectSettings.h"

#include <filesystem>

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

bool VVirtualHost::IsInsideFolder(const std::string& inFolder, const std::string& inPath, std::string& outCanonical)
{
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
