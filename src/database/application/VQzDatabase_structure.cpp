// The database's structure resource "PRQz" (checked, repaired from its previous version and
// saved), the settings it reads itself, the cache-size check and safe file names of design
// objects.

#include "database/application/VQzDatabase.h"

#include "database/access/StructureDescriptions.h"

#include "platform/base/VBlob.h"
#include "platform/base/VValueBag.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzTable.h"
#include "resources/CPseudoResContainer.h"
#include "runtime/dialogs/Alerts.h"

#include <cstring>
#include <limits>

using namespace ulmo;

namespace {

constexpr OsType kStructureResourceType = MakeOsType("PRQz");
constexpr uLONG8 kMiB = 1048576;

sWORD Word(const std::vector<uBYTE>& inBytes, size_t inOffset)
{
	sWORD value;
	std::memcpy(&value, inBytes.data() + inOffset, sizeof(value));
	return value;
}

bool IsValidStructureResource(const std::vector<uBYTE>& inBytes)
{
	return inBytes.size() >= kStructureResourceHeaderSize && Word(inBytes, 0) == kStructureResourceSignature;
}

// 0, -5 when absent, another error otherwise.
int16_t ReadStructureResource(CPseudoResContainer* inContainer, sLONG inID, std::vector<uBYTE>& outBytes)
{
	VBlobWithPtr blob;
	bool swap = false;
	int16_t err = inContainer->GetResourceIntoValue(kStructureResourceType, inID, 0, blob, &swap);
	if (err == kPseudoResEmpty) {
		outBytes.clear();
		return kPseudoResOK;
	}
	if (err != kPseudoResOK)
		return err;
	if (swap && !inContainer->SwapAfterRead(true, kStructureResourceType, sLONG(blob.GetSize()), blob.GetDataPtr()))
		return kPseudoResFailed;
	outBytes.assign(blob.GetDataPtr(), blob.GetDataPtr() + blob.GetSize());
	return kPseudoResOK;
}

// The engine's table slots but its own-records tables (the resource store's): the tables the
// structure resource describes.
sWORD CountEngineStructureTables(const CDBQzDatabase& inEngine)
{
	sWORD count = 0;
	for (sWORD n = 1, slots = inEngine.CountTables(); n <= slots; ++n) {
		VRefPtr<CDBQzTable> table(inEngine.RetainTable(n), false);
		if (!table || table->GetSpecialKind() != DBT_OWN_RECORDS)
			++count;
	}
	return count;
}

const VValueBag* SettingsElement(const VValueBag* inSettings, const char* inPath)
{
	return inSettings ? inSettings->GetUniqueElementByPath(VString(inPath)) : nullptr;
}

bool MiscSetting(const VValueBag* inSettings, const char* inName, bool inDefault)
{
	if (!inSettings)
		return false;
	const VValueBag* misc = SettingsElement(inSettings, "com.qz/database/misc");
	return misc ? misc->GetBoolOrDefault(inName, inDefault) : inDefault;
}

} // namespace

bool VQzDatabase::CheckStructureResource(std::vector<uBYTE>& ioBytes)
{
	if (IsValidStructureResource(ioBytes))
		return true;
	std::vector<uBYTE> previous;
	if (!fResources || ReadStructureResource(fResources, 1, previous) != kPseudoResOK) {
		ShowPlainAlert(VString("PRQz resource damaged and no previous version available!"));
		return false;
	}
	if (!IsValidStructureResource(previous)) {
		ShowPlainAlert(VString("Both PRQz resource and its previous version are damaged!"));
		return false;
	}
	if (!AskYesNo(VString("PRQz resource damaged!"), VString("Do you want to use its previous version?")))
		return false;
	ioBytes = previous;
	return fResources->AddResourceData(ioBytes.data(), sLONG(ioBytes.size()), kStructureResourceType, 0, nullptr, nullptr, false) == kPseudoResOK;
}

bool VQzDatabase::LoadStructureResource()
{
	if (!fResources)
		return false;
	std::vector<uBYTE> bytes;
	int16_t err = ReadStructureResource(fResources, 0, bytes);
	if (err != kPseudoResOK && err != kPseudoResNotFound)
		return false;
	// Absent counts as damaged: the previous version may stand in.
	if (!CheckStructureResource(bytes))
		return false;
	fStructureResource = std::move(bytes);
	return true;
}

bool VQzDatabase::ReloadStructureResource()
{
	if (!fResources || fResources->IsReadOnly())
		return false;
	return LoadStructureResource();
}

bool VQzDatabase::SaveStructureResource()
{
	if (!fResources)
		return false;
	// Bytes damaged in memory would overwrite both stored versions: nothing is written unless
	// they are signed and sized for their table count, and that count is the engine's.
	const std::vector<uBYTE>& bytes = fStructureResource;
	bool sound = IsValidStructureResource(bytes);
	if (sound) {
		sWORD count = Word(bytes, 2);
		sound = count >= 0 && bytes.size() == kStructureResourceHeaderSize + size_t(count) * kStructureResourceTableEntrySize && (!fEngineDatabase || count == CountEngineStructureTables(*fEngineDatabase));
	}
	if (!sound) {
		ShowPlainAlert(VString("PRQz resource has been damaged in memory! Please quit as soon as possible."));
		return false;
	}
	// The version stored until now becomes the previous one (the bytes about to be written
	// when there is none yet).
	std::vector<uBYTE> stored;
	int16_t err = ReadStructureResource(fResources, 0, stored);
	if (err != kPseudoResOK && err != kPseudoResNotFound)
		return false;
	const std::vector<uBYTE>& previous = err == kPseudoResOK && IsValidStructureResource(stored) ? stored : bytes;
	if (fResources->AddResourceData(previous.data(), sLONG(previous.size()), kStructureResourceType, 1, nullptr, nullptr, false) != kPseudoResOK)
		return false;
	return fResources->AddResourceData(bytes.data(), sLONG(bytes.size()), kStructureResourceType, 0, nullptr, nullptr, false) == kPseudoResOK;
}

bool VQzDatabase::IsStructureResourceStored() const
{
	std::vector<uBYTE> stored;
	return fResources && ReadStructureResource(fResources, 0, stored) == kPseudoResOK && stored == fStructureResource;
}

sWORD VQzDatabase::CountStructureTables() const
{
	return fEngineDatabase ? CountEngineStructureTables(*fEngineDatabase) : 0;
}

sLONG VQzDatabase::GetStructureFormatVersion() const
{
	if (fStructureResource.size() < kStructureResourceHeaderSize)
		return 0;
	sLONG version;
	std::memcpy(&version, fStructureResource.data() + 4, sizeof(version));
	return version;
}

bool VQzDatabase::AcceptsDotSyntax() const
{
	if (!fSettings || fStructureResource.empty())
		return fDotSyntax;
	const VValueBag* misc = SettingsElement(fSettings.Get(), "com.qz/database/misc");
	bool stored = false;
	if (misc && misc->GetBool("accept_dot_syntax", stored))
		return stored;
	return GetStructureFormatVersion() > 22;
}

bool VQzDatabase::GetStoreUnicodeTokens() const
{
	return MiscSetting(fSettings.Get(), "store_unicode_tokens", true);
}

bool VQzDatabase::GetUnicodeModeSetting() const
{
	return MiscSetting(fSettings.Get(), "unicode_mode", true);
}

bool CheckCacheSize(const VQzDatabase* inDatabase, uLONG8 inAvailable, const std::function<bool(uLONG8, uLONG8)>& inAskSmaller)
{
	if (!inDatabase || inDatabase->IsApplicationRemote())
		return true;
	const VValueBag* cache = SettingsElement(inDatabase->GetSettings(), "com.qz/database/cache");
	bool adaptive = cache ? cache->GetBoolOrDefault("adaptative", true) : true;
	sLONG setting = adaptive ? 100 : 200;
	if (cache)
		(void)cache->GetLong(adaptive ? "size_minimum" : "size_fixed", setting);
	uLONG8 wanted = setting <= 0 ? 0
		: setting < 4096         ? uLONG8(setting) * kMiB
								 : uLONG8(std::numeric_limits<uLONG>::max());
	if (inAvailable + kMiB < wanted) {
		ShowAlertFromList(nullptr, 91, 123);
		return false;
	}
	if (inAvailable<wanted&& double(wanted - inAvailable)> double(wanted) * 0.01)
		return inAskSmaller ? inAskSmaller(wanted >> 20, inAvailable >> 20) : false;
	return true;
}

void EscapeFileName(VString& ioName)
{
	// Each unsafe character becomes '%' and its code in two hexadecimal digits ('%' itself
	// too), so two names never give one file name.
	static constexpr char kDigits[] = "0123456789ABCDEF";
	std::u16string_view name = ioName.View();
	std::u16string escaped;
	escaped.reserve(name.size());
	for (size_t i = 0; i < name.size(); ++i) {
		char16_t c = name[i];
		// A leading dot would hide the file, or make "." and ".." steps of the path.
		bool unsafe = c < 0x20 || c == 0x7F || std::u16string_view(u"\\/:*?\"<>|%").find(c) != std::u16string_view::npos || (i == 0 && c == u'.');
		if (!unsafe) {
			escaped += c;
			continue;
		}
		escaped += u'%';
		escaped += char16_t(kDigits[(c >> 4) & 0xF]);
		escaped += char16_t(kDigits[c & 0xF]);
	}
	ioName.FromBlock(escaped.data(), escaped.size() * sizeof(char16_t), VTC_UTF_16);
}

bool VQzDatabase::ExportStructureDescription(VValueBag& ioBag, uLONG inFlags) const
{
	// The engine makes one description form: bits 0 to 2 each ask for it. Style sheets, menu
	// bars and the security manager's parts (bits 3 to 8) have no description here.
	if ((inFlags & 0x7) == 0 || !fEngineDatabase)
		return true;
	VString message;
	VRefPtr<VValueBag> structure(fEngineDatabase->RetainDefinition(message), false);
	if (!structure)
		return false;
	// The description's form has no place for a subtable (a definition has): refused whole.
	for (VIndex t = 1; t <= structure->GetElementsCount("table"); ++t) {
		const VValueBag* table = structure->GetNthElement("table", t);
		for (VIndex f = 1; f <= table->GetElementsCount("field"); ++f) {
			if (table->GetNthElement("field", f)->GetStringOrDefault("kind", VString()).ToUTF8() == "subtable")
				return false;
		}
	}
	WriteIndexFieldRefs(*structure);
	CompleteStructureIndexRefs(*fEngineDatabase, *structure);
	ioBag.AddElement("base", structure.Get());
	return true;
}
