/*
 * Keeps page bodies in memory under a pair of host and URL, with a limit for the whole cache and
 * one for each object. Files and ready data both enter through AddEntry, which keeps the byte
 * total in step with the entries, and Lookup copies a body out when its time and size still match.
 * One mutex guards entries, limits and counters. It is not recursive, so a method must release it
 * before it calls another one that locks.
 */
#include "platform/wire/http/VHTTPCacheManager.h"

#include "platform/wire/http/VHTTPHeader.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include <sys/stat.h>

namespace ulmo {

namespace {

// Works in one pass, so the ampersands it writes are not escaped again. The apostrophe is left
// alone because the attributes built below stand in double quotes.
std::string EscapeXML(std::string_view inText)
{
	std::string out;
	for (char c : inText) {
		switch (c) {
			case '<': out += "&lt;"; break;
			case '>': out += "&gt;"; break;
			case '&': out += "&amp;"; break;
			case '"': out += "&quot;"; break;
			default: out += c;
		}
	}
	return out;
}

} // namespace

bool VHTTPCacheManager::IsEnabled() const
{
	std::lock_guard<std::mutex> lock(fLock);
	return fEnabled;
}

// Disabling drops the entries along with their byte total but keeps the hit and miss counters,
// which Clear resets.
void VHTTPCacheManager::SetEnabled(bool inEnabled)
{
	std::lock_guard<std::mutex> lock(fLock);
	fEnabled = inEnabled;
	if (!inEnabled) {
		fEntries.clear();
		fCurrentSize = 0;
	}
}

// Negative limits become 0. Entries already held stay even when they exceed the new limits; these
// apply to later additions.
void VHTTPCacheManager::SetSizes(sLONG inMaxSize, sLONG inObjectMaxSize)
{
	std::lock_guard<std::mutex> lock(fLock);
	fMaxSize = inMaxSize < 0 ? 0 : inMaxSize;
	fObjectMaxSize = inObjectMaxSize < 0 ? 0 : inObjectMaxSize;
}

void VHTTPCacheManager::Clear()
{
	std::lock_guard<std::mutex> lock(fLock);
	fEntries.clear();
	fCurrentSize = 0;
	fHits = 0;
	fMisses = 0;
}

void VHTTPCacheManager::GetStatisticsXML(VString& outXML, const VString& inContentTypeFilter) const
{
	std::lock_guard<std::mutex> lock(fLock);
	const std::string filter = inContentTypeFilter.ToUTF8();
	std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
	// The page elements are built first because their count goes into the root element's
	// attributes. With a filter, that count covers the matching pages, while size, hits and misses
	// still describe the whole cache.
	size_t shown = 0;
	std::string pages;
	for (const auto& [key, entry] : fEntries) {
		std::string type = entry.fMediaType.ToUTF8();
		if (!filter.empty() && !EqualsNoCase(type, filter))
			continue;
		++shown;
		pages += "  <page url=\"" + EscapeXML(key.second) + "\" host=\"" + EscapeXML(key.first) + "\" content_type=\"" + EscapeXML(type) + "\" size=\"" + std::to_string(entry.fData.size()) + "\" hits=\"" + std::to_string(entry.fHits) + "\"/>\n";
	}
	xml += "<cache_statistics enabled=\"" + std::string(fEnabled ? "true" : "false") + "\" max_size=\"" + std::to_string(fMaxSize) + "\" object_max_size=\"" + std::to_string(fObjectMaxSize) + "\" current_size=\"" + std::to_string(fCurrentSize) + "\" pages=\"" + std::to_string(shown) + "\" hits=\"" + std::to_string(fHits) + "\" misses=\"" + std::to_string(fMisses) + "\">\n";
	xml += pages;
	xml += "</cache_statistics>\n";
	outXML.FromUTF8(xml);
}

void VHTTPCacheManager::GetStatisticsJSON(std::string& outJSON) const
{
	std::lock_guard<std::mutex> lock(fLock);
	nlohmann::json stats;
	stats["enabled"] = fEnabled;
	stats["maxSize"] = fMaxSize;
	stats["objectMaxSize"] = fObjectMaxSize;
	stats["currentSize"] = fCurrentSize;
	stats["hits"] = fHits;
	stats["misses"] = fMisses;
	nlohmann::json pages = nlohmann::json::array();
	for (const auto& [key, entry] : fEntries)
		pages.push_back({ { "url", key.second }, { "host", key.first }, { "contentType", entry.fMediaType.ToUTF8() }, { "size", entry.fData.size() }, { "hits", entry.fHits } });
	stats["pages"] = std::move(pages);
	outJSON = stats.dump();
}

sLONG8 VHTTPCacheManager::GetPageList(std::vector<VString>& outURLs, std::vector<sLONG>& outHits) const
{
	outURLs.clear();
	outHits.clear();
	std::lock_guard<std::mutex> lock(fLock);
	for (const auto& [key, entry] : fEntries) {
		VString url;
		url.FromUTF8(key.second);
		outURLs.push_back(url);
		// The hit count is wider than the list's type, so it is capped at the largest 32-bit
		// signed value.
		outHits.push_back(sLONG(std::min<sLONG8>(entry.fHits, 0x7FFFFFFF)));
	}
	return fCurrentSize;
}

bool VHTTPCacheManager::Contains(const VString& inURL, const VString& inHostID) const
{
	std::lock_guard<std::mutex> lock(fLock);
	return fEntries.count({ inHostID.ToUTF8(), inURL.ToUTF8() }) != 0;
}

// Nothing is evicted to make room: an entry that does not fit is refused, and an older one under
// the same key then stays as it was.
bool VHTTPCacheManager::AddEntry(const VString& inURL, const VString& inHostID, std::string inData, const VString& inMediaType, std::time_t inModified)
{
	std::lock_guard<std::mutex> lock(fLock);
	if (!fEnabled || sLONG8(inData.size()) > fObjectMaxSize)
		return false;
	auto key = std::make_pair(inHostID.ToUTF8(), inURL.ToUTF8());
	auto found = fEntries.find(key);
	sLONG8 replaced = found == fEntries.end() ? 0 : sLONG8(found->second.fData.size());
	// The bytes being replaced are taken off first. With a limit of 100, 90 in use and a 30-byte
	// entry replaced by 35 bytes, 90 - 30 + 35 = 95 fits.
	if (fCurrentSize - replaced + sLONG8(inData.size()) > fMaxSize)
		return false;
	// The total is updated before the data is moved away below, while its size can still be read.
	fCurrentSize += sLONG8(inData.size()) - replaced;
	// A replaced entry keeps its own hit count, since just the data, type and time are
	// overwritten.
	Entry& entry = fEntries[key];
	entry.fData = std::move(inData);
	entry.fMediaType = inMediaType;
	entry.fModified = inModified;
	return true;
}

bool VHTTPCacheManager::AddFile(const VString& inURL, const VString& inHostID, const std::string& inNativePath, const VString& inMediaType)
{
	// The time is read before the bytes: a change while they are read leaves a newer time
	// on the file than on the entry.
	struct stat info {};
	if (::stat(inNativePath.c_str(), &info) != 0)
		return false;
	const auto size = info.st_size;
	{
		// This early test spares reading a file that would be refused. The lock is dropped before
		// the disk read so that other threads are not held up, and AddEntry tests again because
		// the settings may have changed meanwhile.
		std::lock_guard<std::mutex> lock(fLock);
		if (!fEnabled || sLONG8(size) > fObjectMaxSize)
			return false;
	}
	std::ifstream file(inNativePath, std::ios::binary);
	if (!file)
		return false;
	std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
	if (sLONG8(bytes.size()) != sLONG8(size))
		return false; // changing while read
	return AddEntry(inURL, inHostID, std::move(bytes), inMediaType, info.st_mtime);
}

bool VHTTPCacheManager::AddData(const VString& inURL, const VString& inHostID, const std::string& inData, const VString& inMediaType)
{
	// Time 0 marks data that has no file behind it; a Lookup that passes a non-zero time does not
	// match it.
	return AddEntry(inURL, inHostID, inData, inMediaType, 0);
}

bool VHTTPCacheManager::Lookup(const VString& inURL, const VString& inHostID, std::time_t inModified, std::string& outData, VString& outMediaType, sLONG8 inSize)
{
	std::lock_guard<std::mutex> lock(fLock);
	if (!fEnabled)
		return false;
	auto found = fEntries.find({ inHostID.ToUTF8(), inURL.ToUTF8() });
	// A time of 0 or a negative size switches that check off. A stale entry counts as a miss and
	// stays in place until it is replaced or cleared.
	if (found == fEntries.end() || (inModified != 0 && found->second.fModified != inModified) || (inSize >= 0 && sLONG8(found->second.fData.size()) != inSize)) {
		++fMisses;
		return false;
	}
	++fHits;
	++found->second.fHits;
	// The body is copied under the lock, so the caller's data outlives a later replacement or
	// Clear.
	outData = found->second.fData;
	outMediaType = found->second.fMediaType;
	return true;
}

} // namespace ulmo
