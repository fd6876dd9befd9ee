#pragma once

// The one host of a project: its identifier and its web folder, and the only way from a URL
// path to a file of that folder.

#include "platform/wire/http/IHTTPServerComponent.h"

#include <mutex>
#include <string>

namespace ulmo {

class VVirtualHost : public IVirtualHost {
public:
	VVirtualHost(IHTTPServerProject* inProject, const VString& inHostID);

	IHTTPServerProject* GetProject() const override { return fProject; }
	const VString& GetHostID() const override { return fHostID; }
	bool ResolveURLPath(const VString& inURLPath, std::string& outNativePath) const override;
	std::string GetWebFolderPath() const override;

	// The canonical form of inPath when it lies in inFolder (itself canonical) or is that
	// folder; false otherwise, and for a path that does not exist.
	static bool IsInsideFolder(const std::string& inFolder, const std::string& inPath, std::string& outCanonical);

private:
	IHTTPServerProject* fProject; // the project holds the host
	const VString fHostID;
	// The folder's canonical form, found again when the settings name another folder.
	mutable std::mutex fFolderLock;
	mutable std::string fFolderText;
	mutable std::string fCanonicalFolder;
};

} // namespace ulmo
