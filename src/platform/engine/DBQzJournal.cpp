#include "platform/engine/DBQzJournal.h"

#include "platform/base/VString.h"
#include "platform/engine/DBQzErrors.h"

#include <filesystem>
#include <fstream>

using namespace ulmo;

namespace {

constexpr const char* kMagic = "QZJOURNAL 1";
constexpr const char* kDataKey = "data_uuid ";

}	// namespace

namespace DBQzJournal {

std::string DefaultPathFor(const std::string& inDataPath)
{
	return std::filesystem::path(inDataPath).replace_extension("journal").string();
}

VError Create(const std::string& inPath, const VUUID& inDataUUID)
{
	VString uuid;
	inDataUUID.GetString(uuid);
	std::ofstream out(inPath, std::ios::binary | std::ios::trunc);
	out << kMagic << "\n" << kDataKey << uuid.ToUTF8() << "\n";
	out.flush();
	return out ? VE_OK : VE_DBQZ_CANNOT_OPEN_FILE;
}

VError ReadDataUUID(const std::string& inPath, VUUID& outDataUUID)
{
	outDataUUID = VUUID();
	std::ifstream in(inPath, std::ios::binary);
	std::string magic;
	std::string line;
	if (!in || !std::getline(in, magic) || magic != kMagic || !std::getline(in, line) || line.rfind(kDataKey, 0) != 0)
		return VE_DBQZ_JOURNAL_NOT_FOUND;
	bool valid = false;
	std::string text = line.substr(std::char_traits<char>::length(kDataKey));
	VString uuid;
	uuid.FromUTF8(text.data(), VSize(text.size()));
	if (!outDataUUID.FromString(uuid, &valid) || !valid)
		return VE_DBQZ_JOURNAL_NOT_FOUND;
	return VE_OK;
}

}	// namespace DBQzJournal
