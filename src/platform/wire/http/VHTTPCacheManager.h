#pragma once

// The page cache: small static files and data kept in memory by URL and host, within a total
// size and a size per object.

#include "platform/wire/http/IHTTPServerComponent.h"

#include <ctime>
#include <map>
#include <mutex>

namespace ulmo {

class VHTTPCacheManager : public IHTTPCacheManager {
public:
	bool IsEnabled() const override;
	void SetEnabled(bool inEnabled);
	void SetSizes(sLONG inMaxSize, sLONG inObjectMaxSize);
	void Clear() override;
	void GetStatisticsXML(VString& outXML, const VString& inContentTypeFilter) const override;
	void GetStatisticsJSON(std::string& outJSON) const override;
	sLONG8 GetPageList(std::vector<VString>& outURLs, std::vector<sLONG>& outHits) const override;
	bool Contains(const VString& inURL, const VString& inHostID) const override;
	bool AddFile(const VString& inURL, const VString& inHostID, const std::string& inNativePath, const VString& inMediaType) override;
	bool AddData(const VString& inURL, const VString& inHostID, const std::string& inData, const VString& inMediaType) override;
	// The bytes kept under the URL when they are as recent as inModified (0: any) and, when
	// inSize is not negative, of that size (a file rewritten within the second); counts a hit
	// or a miss.
	bool Lookup(const VString& inURL, const VString& inHostID, std::time_t inModified, std::string& outData, VString& outMediaType, sLONG8 inSize = -1);

private:
	struct Entry {
		std::string fData;
		VString fMediaType;
		std::time_t fModified = 0;
		sLONG8 fHits = 0;
	};
	bool AddEntry(const VString& inURL, const VString& inHostID, std::string inData, const VString& inMediaType, std::time_t inModified);

	mutable std::mutex fLock;
	std::map<std::pair<std::string, std::string>, Entry> fEntries; // (host, URL)
	bool fEnabled = true;
	sLONG8 fMaxSize = 524288;
	sLONG8 fObjectMaxSize = 512;
	sLONG8 fCurrentSize = 0;
	sLONG8 fHits = 0;
	sLONG8 fMisses = 0;
};

} // namespace ulmo
