/*
 * Builds and finds the files and folders that sit around a database, and reads and writes two
 * short texts in its resources. MakeMaintenanceLogName is the one source of log names: the search
 * uses its undated form as a prefix and the creation of a new path uses its full form. Dates are
 * written and parsed in local time, so a name can be turned back into a time and compared.
 * Failures come back as empty paths, null or error codes.
 */
#include "database/opening/MaintenanceLogNames.h"

#include "database/opening/DatabaseFiles.h"
#include "database/opening/DatabaseLocation.h"
#include "database/opening/OpeningStandIns.h"
#include "database/opening/VDatabaseStartupParameters.h"
#include "platform/base/VBlob.h"
#include "platform/base/VFolder.h"
#include "resources/CPseudoResContainer.h"
#include "resources/SpecialFolders.h"
#include "platform/wire/net/VNetAddress.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>

using namespace ulmo;

namespace fs = std::filesystem;

namespace {

// TimeOfDatePart parses this same layout, so the two patterns must change together.
constexpr const char* kDatePattern = "_%04d-%02d-%02d %02d-%02d-%02d";

// The tm fields count years from 1900 and months from 0: year 119, month 2, day 1 at midnight
// gives "_2019-03-01 00-00-00".
VString DatePart(std::time_t inWhen)
{
	std::tm local{};
	localtime_r(&inWhen, &local);
	char text[64];
	std::snprintf(text, sizeof text, kDatePattern, local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
	return VString(text);
}

// The local time a dated name's rest gives ("_2019-03-01 00-00-00.xml"), when it is one.
std::optional<std::time_t> TimeOfDatePart(const std::string& inRest, const std::string& inExtension)
{
	std::tm local{};
	int consumed = 0;
	// The %n is not counted in the result, so six means that all the numbers were read and
	// consumed was set; for "_2019-03-01 00-00-00" it is 20.
	if (std::sscanf(inRest.c_str(), "_%4d-%2d-%2d %2d-%2d-%2d%n", &local.tm_year, &local.tm_mon, &local.tm_mday, &local.tm_hour, &local.tm_min, &local.tm_sec, &consumed) != 6)
		return std::nullopt;
	// What follows the date must be exactly the extension, so "_2019-03-01 00-00-00 copy.xml" is
	// no dated log.
	if (inRest.substr(size_t(consumed)) != inExtension)
		return std::nullopt;
	local.tm_year -= 1900;
	local.tm_mon -= 1;
	// A negative value lets mktime work out whether daylight saving applied at that date.
	local.tm_isdst = -1;
	std::time_t when = std::mktime(&local);
	if (when == std::time_t(-1))
		return std::nullopt;
	return when;
}

// Answers 0, the start of 1970, when the time cannot be read, so such a file loses to a log dated
// later than that.
std::time_t ModificationTime(const fs::path& inPath)
{
	std::error_code ec;
	auto when = fs::last_write_time(inPath, ec);
	if (ec)
		return 0;
	return std::chrono::system_clock::to_time_t(std::chrono::time_point_cast<std::chrono::system_clock::duration>(std::chrono::file_clock::to_sys(when)));
}

VFilePath PathOf(const fs::path& inPath)
{
	return VFilePath(VString(inPath.string().c_str()));
}

} // namespace

void MakeMaintenanceLogName(sLONG inKind, const VString& inBaseName, bool inWithDate, VString& outName, VString& outExtension, std::time_t inWhen)
{
	outName.Clear();
	outExtension = VString(".xml");
	switch (inKind) {
		case kVerifyLog:
			outName = inBaseName + VString("_Verify_Log");
			break;
		case kCompactLog:
			outName = inBaseName + VString("_Compact_Log");
			break;
		case kRepairLog:
			outName = inBaseName + VString("_Repair_Log");
			break;
		case kDataConversionLog:
			outName = VString("DataConversion_Log");
			outExtension = VString(".log");
			break;
		// The name stays empty for an unknown kind; callers test for that and not for the
		// extension, which is already set.
		default:
			return;
	}
	if (inWithDate)
		outName += DatePart(inWhen);
}

VFilePath FindLatestLogFile(const VFilePath& inFolder, sLONG inKind, const VString& inBaseName)
{
	VString prefixText, extensionText;
	MakeMaintenanceLogName(inKind, inBaseName, false, prefixText, extensionText);
	if (prefixText.IsEmpty() || !inFolder.IsValid())
		return VFilePath();
	const std::string prefix = prefixText.ToUTF8();
	const std::string extension = extensionText.ToUTF8();
	fs::path folder(inFolder.GetNativePath());
	std::optional<std::time_t> latest;
	fs::path found;
	std::error_code ec;
	// The error-code forms do not throw: a missing folder gives no turns, and an error midway ends
	// the loop with the best match so far kept.
	for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
		std::string name = it->path().filename().string();
		std::error_code kind;
		// The length test also rejects a name equal to the prefix, which leaves no date to parse.
		if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0 || !it->is_regular_file(kind))
			continue;
		std::optional<std::time_t> when = TimeOfDatePart(name.substr(prefix.size()), extension);
		if (when && (!latest || *when > *latest)) {
			latest = when;
			found = it->path();
		}
	}
	fs::path undated = folder / (prefix + extension);
	bool undatedThere = fs::is_regular_file(undated, ec);
	// This compares a file's modification time with the time written in a name. A log dated 10:00
	// loses to an undated one modified at 10:05, but wins when both times are equal.
	if (undatedThere && (!latest || ModificationTime(undated) > *latest))
		found = undated;
	return found.empty() ? VFilePath() : PathOf(found);
}

VFilePath NewMaintenanceLogFile(const VFilePath& inFolder, sLONG inKind, const VString& inBaseName, bool inWithDate)
{
	VString name, extension;
	MakeMaintenanceLogName(inKind, inBaseName, inWithDate, name, extension);
	if (name.IsEmpty() || !inFolder.IsFolder())
		return VFilePath();
	VFilePath path(inFolder);
	return path.ToSubFile(name + extension);
}

VFilePath GetLogsFolderBeside(const VFilePath& inFile, bool inCreate)
{
	if (!inFile.IsValid())
		return VFilePath();
	fs::path folder = fs::path(inFile.GetNativePath()).parent_path() / "Logs";
	std::error_code ec;
	// A link named so is followed.
	if (inCreate && !fs::is_directory(folder, ec))
		fs::create_directories(folder, ec);
	// The result of creating the folder is not looked at; this test decides, so a folder that
	// something else made meanwhile is accepted too.
	if (!fs::is_directory(folder, ec))
		return VFilePath();
	return VFilePath(VString((folder.string() + "/").c_str()));
}

VFilePath GetDefaultDataFilePath(const VFilePath& inStructure)
{
	// A copy, because the To... calls change the path they are called on.
	VFilePath path(inStructure);
	path.ToFolder();
	path.ToSubFolder(VString(kDefaultDataFolderName));
	return path.ToSubFile(VString(kDefaultDataFileName) + VString(".") + VString(kDataFileExtension));
}

VString MakeClientLocalFolderName(const VString& inDatabaseName, const VDatabaseStartupParameters& inParameters)
{
	if (!inParameters.GetCacheFolderName().IsEmpty())
		return MakeFolderNameStep(inParameters.GetCacheFolderName());
	std::string address;
	if (const VNetAddress* server = inParameters.GetServerAddress())
		address = server->GetIP() + ":" + std::to_string(server->GetPort());
	else
		address = inParameters.GetServerPath().ToUTF8();
	// Replaces characters in the address alone; the database name goes to MakeFolderNameStep as it
	// is. For "Db" and the server path "/srv/db" the name passed on is "Db__srv_db".
	std::replace_if(address.begin(), address.end(), [](char inChar) { return inChar == ',' || inChar == '.' || inChar == '/' || inChar == ':' || inChar == '\\'; }, '_');
	VString name(inDatabaseName);
	name += VString("_");
	name += VString(address.c_str());
	return MakeFolderNameStep(name);
}

// Looks in two places: an existing "ClientLocal" folder wins, and otherwise the name from
// MakeClientLocalFolderName is placed in the product's folder. The caller must release the folder
// returned, and must not assume that it exists on disk.
VFolder* RetainClientLocalFolder(const VString& inDatabaseName, const VDatabaseStartupParameters& inParameters, const ISpecialFolderDatabase* inDatabase)
{
	if (VRefPtr<VFolder> own(RetainSpecialFolder(1, false, inDatabase), false); own) {
		VFilePath path = own->GetPath();
		VRefPtr<VFolder> local(new VFolder(path.ToSubFolder(VString("ClientLocal"))), false);
		if (local->Exists())
			return local.Forget();
	}
	VRefPtr<VFolder> product(RetainSpecialFolder(45, true, inDatabase), false);
	if (!product)
		return nullptr;
	const VString name = MakeClientLocalFolderName(inDatabaseName, inParameters);
	if (name.IsEmpty())
		return nullptr;
	VFilePath path = product->GetPath();
	return new VFolder(path.ToSubFolder(name));
}

namespace {

constexpr ResType kBackupTextBXPP = MakeOsType("BXPP");
constexpr ResType kBackupTextLBKP = MakeOsType("LBKP");
constexpr sLONG kBackupTextID = 1;

// Clears the text before reading, so it is empty after each failure. The swap flag is ignored
// because single-byte characters behind a length byte have no byte order.
int16_t GetBackupText(CPseudoResContainer& inResources, ResType inType, VString& outText)
{
	outText.Clear();
	VBlobWithPtr blob;
	bool swap = false;
	const int16_t err = inResources.GetResourceIntoValue(inType, kBackupTextID, 0, blob, &swap);
	if (err != kPseudoResOK)
		return err;
	const uBYTE* bytes = static_cast<const uBYTE*>(blob.GetDataPtr());
	const VSize size = blob.GetSize();
	// The block must hold the length byte and all the characters it announces: a length of 5 needs
	// 6 bytes, so a block of 5 is refused.
	if (size == 0 || VSize(bytes[0]) >= size)
		return kPseudoResFailed;
	outText.FromBlock(bytes + 1, bytes[0], VTC_MacOSAnsi);
	return kPseudoResOK;
}

int16_t SetBackupText(CPseudoResContainer& ioResources, ResType inType, const VString& inText)
{
	// One length byte and up to 255 characters. An empty text leaves the zeros, so a single zero
	// byte is stored and reads back as empty.
	uBYTE bytes[256] = { 0 };
	if (!inText.IsEmpty())
		(void)inText.ToBlock(bytes, sizeof(bytes), VTC_MacOSAnsi, false, true);
	const sLONG size = sLONG(bytes[0]) + 1;
	// An existing resource has its data replaced, so a second one with the same type and id is not
	// added.
	if (ioResources.HasResource(inType, kBackupTextID))
		return ioResources.SetResourceData(inType, kBackupTextID, bytes, size, nullptr);
	return ioResources.AddResourceData(bytes, size, inType, kBackupTextID, nullptr, nullptr, false);
}

} // namespace

int16_t GetBackupTextBXPP(CPseudoResContainer& inResources, VString& outText) { return GetBackupText(inResources, kBackupTextBXPP, outText); }
int16_t SetBackupTextBXPP(CPseudoResContainer& ioResources, const VString& inText) { return SetBackupText(ioResources, kBackupTextBXPP, inText); }
int16_t GetBackupTextLBKP(CPseudoResContainer& inResources, VString& outText) { return GetBackupText(inResources, kBackupTextLBKP, outText); }
int16_t SetBackupTextLBKP(CPseudoResContainer& ioResources, const VString& inText) { return SetBackupText(ioResources, kBackupTextLBKP, inText); }

sLONG MapResourceKindToOdd(sLONG inKind)
{
	switch (inKind) {
		case 20:
		case 21:
		case 22:
		case 23:
		case 24:
		case 25:
		case 30:
		case 31:
		case 32:
		case 33:
		case 40:
		case 41:
			// Setting the lowest bit turns the even kind of a pair into the odd one and leaves the
			// odd one alone: 24 and 25 both give 25.
			return inKind | 1;
		default:
			return -1;
	}
}
