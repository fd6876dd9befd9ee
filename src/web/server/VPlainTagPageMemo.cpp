/*
 * Keeps finished page answers in memory, keyed by host and URL path, and gives one back while the
 * file's stamp and the text settings still match. Stamps from StampOf and settings from
 * CurrentTextSettings go into both Find and Remember, which compare or store them. The entries and
 * fTotalBytes change together under fLock.
 */
#include "web/server/VPlainTagPageMemo.h"

#include "platform/wire/http/IHTTPServerComponent.h"
#include "web/server/VWebSettings.h"

#include <sys/stat.h>

using namespace ulmo;

VPlainTagPageMemo& VPlainTagPageMemo::Get()
{
	static VPlainTagPageMemo memo;
	return memo;
}

bool VPlainTagPageMemo::StampOf(IVirtualHost* inHost, const VString& inURLPath, Stamp& outStamp)
{
	outStamp = Stamp();
	if (!inHost || !inHost->ResolveURLPath(inURLPath, outStamp.fPath))
		return false;
	struct stat info {};
	if (::stat(outStamp.fPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
		return false;
	// Seconds and nanoseconds joined in one number: 5 s and 20 ns give 5000000020, so two writes
	// within one second can still differ.
	outStamp.fModified = sLONG8(info.st_mtim.tv_sec) * 1000000000 + sLONG8(info.st_mtim.tv_nsec);
	outStamp.fSize = sLONG8(info.st_size);
	return true;
}

VPlainTagPageMemo::TextSettings VPlainTagPageMemo::CurrentTextSettings()
{
	VWebSettings& settings = VWebSettings::Get();
	return TextSettings{ settings.GetCharacterSet(), settings.GetSendExtended() };
}

std::string VPlainTagPageMemo::KeyOf(const VString& inHostID, const VString& inURLPath)
{
	std::string key = inHostID.ToUTF8();
	// The line break keeps host "a" with path "bc" apart from host "ab" with path "c".
	key += '\n';
	key += inURLPath.ToUTF8();
	return key;
}

void VPlainTagPageMemo::Remember(const VString& inHostID, const VString& inURLPath, const Stamp& inStamp, const TextSettings& inSettings, Answer inAnswer)
{
	if (inAnswer.fBytes.size() > kMostBytes || inStamp.fPath.empty())
		return;
	std::string key = KeyOf(inHostID, inURLPath);
	std::lock_guard<std::mutex> lock(fLock);
	// The old entry of this key goes first, so that its bytes are not counted twice and replacing
	// one of 256 entries does not count as a 257th.
	auto known = fEntries.find(key);
	if (known != fEntries.end()) {
		fTotalBytes -= known->second.fAnswer.fBytes.size();
		fEntries.erase(known);
	}
	if (fEntries.size() >= kMostEntries || fTotalBytes + inAnswer.fBytes.size() > kMostTotalBytes) {
		fEntries.clear();
		fTotalBytes = 0;
	}
	// Must precede the move below, after which the size of fBytes can no longer be relied on.
	fTotalBytes += inAnswer.fBytes.size();
	fEntries.emplace(std::move(key), Entry{ inStamp, inSettings, std::move(inAnswer) });
}

bool VPlainTagPageMemo::Find(const VString& inHostID, const VString& inURLPath, const Stamp& inStamp, const TextSettings& inSettings, Answer& outAnswer)
{
	const std::string key = KeyOf(inHostID, inURLPath);
	std::lock_guard<std::mutex> lock(fLock);
	auto found = fEntries.find(key);
	if (found == fEntries.end())
		return false;
	if (!(found->second.fStamp == inStamp) || !(found->second.fSettings == inSettings)) {
		fTotalBytes -= found->second.fAnswer.fBytes.size();
		fEntries.erase(found);
		return false;
	}
	outAnswer = found->second.fAnswer;
	return true;
}

void VPlainTagPageMemo::Clear()
{
	std::lock_guard<std::mutex> lock(fLock);
	fEntries.clear();
	fTotalBytes = 0;
}

size_t VPlainTagPageMemo::Count() const
{
	std::lock_guard<std::mutex> lock(fLock);
	return fEntries.size();
}
