#pragma once

// What a project of the HTTP server runs with. Read by the server's threads, changed by the
// program: every access holds the settings' lock. The request path reads a shared snapshot,
// made again at each change, instead of copying the values.

#include "platform/base/VString.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ulmo {

class VHTTPServerProjectSettings {
public:
	struct Values {
		std::string fListeningAddress = "0.0.0.0";
		sLONG fPort = 80;
		bool fHTTPEnabled = true;
		// HTTPS: served only when the certificates folder holds "cert.pem" and "key.pem"
		// ("dhparams.pem" beside them when present).
		bool fHTTPSEnabled = false;
		sLONG fHTTPSPort = 443;
		std::string fCertificatesFolder; // native path
		// Keep-alive: requests a connection may make and seconds it may stay idle.
		bool fKeepAlive = true;
		sLONG fKeepAliveMaxRequests = 100;
		sLONG fKeepAliveTimeout = 15;
		// Compression: level (-1 the library's default, 0 none, 1 to 9) and the body sizes
		// it applies to.
		sLONG fCompressionLevel = 1;
		sLONG fCompressionThreshold = 1024;
		sLONG fCompressionMaxSize = 52428800;
		sLONG fMaxRequestSize = 2147483647;
		std::string fWebFolder; // native path
		VString fDefaultIndexPage = VString("index.html");
		bool fUseCache = true;
		sLONG fCacheMaxSize = 524288;
		sLONG fCachedObjectMaxSize = 512;
		// Request workers: how many requests are answered at once.
		sLONG fRequestWorkers = 16;
		// The request log: 0 none, 1 to 4 its format; the tokens of formats 3 and 4.
		sLONG fLogFormat = 0;
		std::string fLogFolder; // native path
		std::string fLogFileName;
		std::vector<sLONG> fLogTokens;
		// Backup: mode 1 by size (bytes), 2 to 5 on a schedule (VHTTPLogBackup), the backups
		// kept (0 all).
		sLONG fLogBackupMode = 0;
		sLONG fLogBackupSize = 1048576;
		sLONG fLogBackupEvery = 0;
		sLONG fLogBackupAt = 0;
		std::map<sLONG, sLONG> fLogBackupDays;
		sLONG fMaxLogFilesToKeep = 0;
		bool fHSTSEnabled = false;
		sLONG fHSTSMaxAge = 63072000;
		// Web option 85, kept for the language's web options with the project.
		bool fWebOption85 = false;
	};

	Values Get() const
	{
		std::lock_guard<std::mutex> lock(fLock);
		return fValues;
	}
	// The values as they are now; a later change leaves this snapshot as it is.
	std::shared_ptr<const Values> GetShared() const
	{
		std::lock_guard<std::mutex> lock(fLock);
		if (!fSnapshot)
			fSnapshot = std::make_shared<const Values>(fValues);
		return fSnapshot;
	}
	template <class F>
	void Change(F inChange)
	{
		std::lock_guard<std::mutex> lock(fLock);
		inChange(fValues);
		fSnapshot.reset();
	}

private:
	mutable std::mutex fLock;
	Values fValues;
	mutable std::shared_ptr<const Values> fSnapshot;
};

} // namespace ulmo
