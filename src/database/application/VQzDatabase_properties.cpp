// The structure's property bags: the stamps of its source and compiled code, how it was last
// opened, the journal switch and the structure-opener flag.

#include "database/application/VQzDatabase.h"

#include "platform/engine/CDBQzDatabase.h"

using namespace ulmo;

namespace {

constexpr const char* kSourceCodeAvailable = "source_code_available";
constexpr const char* kSourceCodeStamp = "source_code_stamp";
constexpr const char* kIntelCodeStamp = "intel_code_stamp";
constexpr const char* kIntel64CodeStamp = "intel64_code_stamp";
constexpr const char* kLastOpeningMode = "last_opening_mode";
constexpr const char* kJournalElement = "journal_file";
constexpr const char* kJournalEnabled = "journal_file_enabled";
constexpr const char* kStructureOpener = "structure_opener";

VValueBag* CloneOrEmpty(VValueBag* inRetained)
{
	VRefPtr<VValueBag> bag(inRetained, false);
	return bag ? bag->Clone() : new VValueBag;
}

} // namespace

sLONG GetCodeAvailabilityOfBag(const VValueBag* inBag, sLONG* outMode)
{
	VRefPtr<VValueBag> empty;
	if (!inBag) {
		empty.Adopt(new VValueBag);
		inBag = empty.Get();
	}
	sLONG mode = 1;
	sLONG availability = 1;
	if (inBag->GetBoolOrDefault(kSourceCodeAvailable, true)) {
		const sLONG compiled = inBag->GetLongOrDefault(kIntelCodeStamp, 0);
		const bool current = compiled != 0 && compiled == inBag->GetLongOrDefault(kSourceCodeStamp, 0);
		availability = current ? 2 : 0;
		mode = current ? inBag->GetLongOrDefault(kLastOpeningMode, 0) : 0;
	}
	if (outMode)
		*outMode = mode;
	return availability;
}

VValueBag* VQzDatabase::RetainExtraProperties() const
{
	return fEngineDatabase ? fEngineDatabase->RetainExtraProperties() : nullptr;
}

VValueBag* VQzDatabase::RetainStructureProperties() const
{
	return fEngineDatabase ? fEngineDatabase->RetainStructureProperties() : nullptr;
}

VValueBag* VQzDatabase::CloneExtraProperties() const
{
	return CloneOrEmpty(RetainExtraProperties());
}

VValueBag* VQzDatabase::CloneStructureProperties() const
{
	return CloneOrEmpty(RetainStructureProperties());
}

VError VQzDatabase::SetExtraProperties(const VValueBag* inBag)
{
	return inBag && fEngineDatabase ? fEngineDatabase->SetExtraProperties(inBag) : VE_OK;
}

VError VQzDatabase::SetStructureProperties(const VValueBag* inBag)
{
	return inBag && fEngineDatabase ? fEngineDatabase->SetStructureProperties(inBag) : VE_OK;
}

bool VQzDatabase::IsSourceCodeAvailable() const
{
	VRefPtr<VValueBag> bag(RetainExtraProperties(), false);
	return !bag || bag->GetBoolOrDefault(kSourceCodeAvailable, true);
}

sLONG VQzDatabase::GetLastOpeningMode() const
{
	VRefPtr<VValueBag> bag(RetainExtraProperties(), false);
	return bag ? bag->GetLongOrDefault(kLastOpeningMode, 0) : 0;
}

bool VQzDatabase::IsJournalFileEnabled() const
{
	VRefPtr<VValueBag> bag(RetainExtraProperties(), false);
	const VValueBag* journal = bag ? bag->GetUniqueElement(kJournalElement) : nullptr;
	return journal && journal->GetBoolOrDefault(kJournalEnabled, false);
}

bool VQzDatabase::IsStructureOpener() const
{
	VRefPtr<VValueBag> bag(RetainExtraProperties(), false);
	return bag && bag->GetBoolOrDefault(kStructureOpener, false);
}

void VQzDatabase::SetCompiledCodeStamps(sLONG inStamp, bool in32, bool in64)
{
	if (!fEngineDatabase || (!in32 && !in64))
		return;
	VRefPtr<VValueBag> bag(CloneExtraProperties(), false);
	if (in32)
		bag->SetLong(kIntelCodeStamp, inStamp);
	if (in64)
		bag->SetLong(kIntel64CodeStamp, inStamp);
	(void)SetExtraProperties(bag.Get());
}

bool VQzDatabase::IsCompiledCodeCurrent(sLONG inPlatform) const
{
	if (inPlatform != 0 && inPlatform != 1)
		return false;
	VRefPtr<VValueBag> bag(RetainExtraProperties(), false);
	if (!bag)
		return false;
	const sLONG compiled = bag->GetLongOrDefault(inPlatform == 0 ? kIntelCodeStamp : kIntel64CodeStamp, 0);
	return compiled != 0 && compiled == bag->GetLongOrDefault(kSourceCodeStamp, 0);
}

sLONG VQzDatabase::GetCodeAvailability(sLONG* outMode) const
{
	VRefPtr<VValueBag> bag(RetainExtraProperties(), false);
	return GetCodeAvailabilityOfBag(bag.Get(), outMode);
}

void VQzDatabase::SetLastOpeningMode(sLONG inMode)
{
	if (!fEngineDatabase || GetLastOpeningMode() == inMode)
		return;
	VRefPtr<VValueBag> bag(CloneExtraProperties(), false);
	bag->SetLong(kLastOpeningMode, inMode);
	(void)SetExtraProperties(bag.Get());
}

void VQzDatabase::SetJournalFileEnabled(bool inOn)
{
	if (!fEngineDatabase)
		return;
	VRefPtr<VValueBag> bag(CloneExtraProperties(), false);
	const VValueBag* stored = bag->GetUniqueElement(kJournalElement);
	VRefPtr<VValueBag> journal(stored ? stored->Clone() : new VValueBag, false);
	journal->SetBool(kJournalEnabled, inOn);
	bag->ReplaceElement(kJournalElement, journal.Get());
	(void)SetExtraProperties(bag.Get());
}

// --- The last verification, an element of the data file's properties

namespace {

constexpr const char* kLastVerificationElement = "last_verification";

} // namespace

bool VQzDatabase::GetLastVerification(sLONG& outStatus, VTime& outTime)
{
	StLocker<VCriticalSection> lock(fDatabaseLock);
	if (!fLastVerification.fRead && fEngineDatabase && fEngineDatabase->HasDataFile()) {
		VRefPtr<VValueBag> properties(fEngineDatabase->RetainDataExtraProperties(), false);
		const VValueBag* last = properties ? properties->GetUniqueElement(kLastVerificationElement) : nullptr;
		sLONG status = -1;
		VTime time;
		if (last && last->GetLong("status", status) && last->GetTime("time", time)) {
			fLastVerification.fStatus = status;
			fLastVerification.fTime = time;
		}
		fLastVerification.fRead = true;
	}
	outStatus = fLastVerification.fStatus;
	outTime = fLastVerification.fTime;
	return !outTime.IsNull();
}

void VQzDatabase::NotifyMaintenance(sLONG inCode, const VTime& inTime)
{
	{
		StLocker<VCriticalSection> lock(fDatabaseLock);
		fLastVerification.fRead = true;
		fLastVerification.fStatus = inCode;
		fLastVerification.fTime = inTime;
		if (fEngineDatabase && fEngineDatabase->HasDataFile()) {
			VRefPtr<VValueBag> stored(fEngineDatabase->RetainDataExtraProperties(), false);
			VRefPtr<VValueBag> properties(stored ? stored->Clone() : new VValueBag, false);
			VRefPtr<VValueBag> last(new VValueBag, false);
			last->SetLong("status", inCode);
			last->SetTime("time", inTime);
			properties->ReplaceElement(kLastVerificationElement, last.Get());
			// Kept for this run when the file cannot take it.
			(void)fEngineDatabase->SetDataExtraProperties(properties.Get());
		}
	}
	fMaintenanceSignal.Trigger(this, inCode, inTime);
}
