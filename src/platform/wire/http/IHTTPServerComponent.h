#pragma once

// The HTTP server as the program sees it: one component for the process, one project per
// open application with its settings, the virtual host requests are addressed to, and the
// page cache.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/link/VSignal.h"

#include <string>
#include <vector>

namespace ulmo {

class IAuthenticationManager;
class IErrorProcessingHandler;
class IHTTPRequestHandler;
class IHTTPServerProject;
class VHTTPServerProjectSettings;

class IHTTPCacheManager : public IRefCountable {
public:
	virtual bool IsEnabled() const = 0;
	virtual void Clear() = 0;
	// The statistics as an XML document; inContentTypeFilter keeps only entries of that type.
	virtual void GetStatisticsXML(VString& outXML, const VString& inContentTypeFilter) const = 0;
	virtual void GetStatisticsJSON(std::string& outJSON) const = 0;
	// The pages kept, in URL order: each URL with its hit count; answers the bytes kept.
	virtual sLONG8 GetPageList(std::vector<VString>& outURLs, std::vector<sLONG>& outHits) const = 0;
	virtual bool Contains(const VString& inURL, const VString& inHostID) const = 0;
	// Adds the file's bytes under the URL for the host; false when it cannot be read or is
	// larger than the cache takes.
	virtual bool AddFile(const VString& inURL, const VString& inHostID, const std::string& inNativePath, const VString& inMediaType) = 0;
	virtual bool AddData(const VString& inURL, const VString& inHostID, const std::string& inData, const VString& inMediaType) = 0;
};

class IVirtualHost : public IRefCountable {
public:
	virtual IHTTPServerProject* GetProject() const = 0;
	virtual const VString& GetHostID() const = 0;
	// The web folder's file of a URL path (decoded once here): false, and no path, when it
	// does not decode or would lie outside the web folder.
	[[nodiscard]] virtual bool ResolveURLPath(const VString& inURLPath, std::string& outNativePath) const = 0;
	// The canonical web folder, "" when it does not exist.
	virtual std::string GetWebFolderPath() const = 0;
};

class IHTTPServerProject : public IRefCountable {
public:
	virtual VHTTPServerProjectSettings& GetSettings() = 0;
	virtual void AddRequestHandler(IHTTPRequestHandler* inHandler) = 0;
	virtual void SetAuthenticationManager(IAuthenticationManager* inManager) = 0;
	virtual void SetErrorProcessingHandler(IErrorProcessingHandler* inHandler) = 0;
	// Listens on the settings' address and port. 0, or the error why it cannot.
	[[nodiscard]] virtual VError StartProcessing() = 0;
	// Stops listening and reading; requests being answered finish first (WaitForStop).
	virtual void StopProcessing() = 0;
	virtual void WaitForStop() = 0;
	virtual bool IsProcessing() const = 0;
	// Requests being answered now.
	virtual sLONG CountBusyRequests() const = 0;
	virtual sLONG8 GetRequestCount() const = 0;
	// The port listened on (the one the system chose for port 0); 0 when not processing.
	virtual sLONG GetListeningPort() const = 0;
	// The HTTPS port listened on; 0 when HTTPS is not served.
	virtual sLONG GetListeningSecurePort() const = 0;
	// What is served now: HTTP, HTTPS (false when not processing).
	virtual bool IsHTTPEnabled() const = 0;
	virtual bool IsHTTPSEnabled() const = 0;
	virtual IHTTPRequestHandler* GetDefaultRequestHandler() const = 0;
	virtual IVirtualHost* GetVirtualHost() const = 0;
	// Triggered once the project listens, and once it stopped listening.
	virtual VSignalT_0& GetProcessingStartedSignal() = 0;
	virtual VSignalT_0& GetProcessingStoppedSignal() = 0;
};

class IHTTPServerComponent : public IRefCountable {
public:
	virtual IHTTPServerProject* NewHTTPServerProject() = 0;
	virtual IHTTPCacheManager* GetCacheManager() const = 0;
	// The current date in RFC 1123 form, as the Date field carries it.
	virtual void GetDateText(VString& outText) const = 0;
	virtual void GetServerText(VString& outText) const = 0;
	virtual void SetServerInformation(const VString& inName, const VString& inVersion) = 0;
	// The media type of a file extension (with or without its dot), and whether it is
	// compressible and tag-processed; "application/octet-stream" for an unknown one.
	virtual void GetMIMETypeFromExtension(const VString& inExtension, VString& outMediaType, bool* outCompressible = nullptr, bool* outTagProcessed = nullptr) const = 0;
	virtual bool IsMIMETypeCompressible(const VString& inMediaType) const = 0;
	virtual bool IsMIMETypeTagProcessed(const VString& inMediaType) const = 0;
};

// The process's component: made at the first call, never null.
IHTTPServerComponent* GetHTTPServerComponent();

} // namespace ulmo
