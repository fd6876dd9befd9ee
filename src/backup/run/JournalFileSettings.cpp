/*
 * Reads and edits the journal element of the data file's extra properties. Readers fetch it
 * through RetainJournalElement, while writers hand a change to ChangeJournalElement, which works
 * on clones and stores the whole property bag again. GetJournalFilePath prefers the pending path
 * and falls back on the journal in use, the engine's or the server's.
 */
#include "backup/run/JournalFileSettings.h"

#include "backup/run/BackupServerRequests.h"
#include "platform/base/VStream.h"

#include "platform/base/VValueBag.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/DBQzErrors.h"

namespace ulmo {

namespace {

constexpr const char* kJournalElement = "journal_file";
constexpr const char* kNextPath = "next_filepath";
constexpr const char* kSequenceNumber = "sequence_number";
constexpr const char* kEnabled = "journal_file_enabled";

// The element as stored (null when the data file has none).
VRefPtr<VValueBag> RetainJournalElement(CDBQzDatabase* inBase)
{
	// The false argument hands over the reference the Retain call already took, so VRefPtr adds
	// none of its own.
	VRefPtr<VValueBag> properties(inBase ? inBase->RetainDataExtraProperties() : nullptr, false);
	if (!properties)
		return nullptr;
	return VRefPtr<VValueBag>(properties->RetainUniqueElement(kJournalElement), false);
}

// Changes a copy of the properties' element (made when missing, unless inCreate is false)
// and hands the copy back to the engine; VE_OK with nothing stored when no element is there
// to change.
template <class Change>
VError ChangeJournalElement(CDBQzDatabase* inBase, bool inCreate, Change inChange)
{
	if (!inBase)
		return VE_DBQZ_NO_DATA_FILE;
	VRefPtr<VValueBag> stored(inBase->RetainDataExtraProperties(), false);
	// The stored bag is not edited in place: the change reaches the engine through
	// SetDataExtraProperties. A data file without properties starts from an empty bag.
	VRefPtr<VValueBag> properties(stored ? stored->Clone() : new VValueBag, false);
	VRefPtr<VValueBag> element(properties->RetainUniqueElement(kJournalElement), false);
	if (!element && !inCreate)
		return VE_OK;
	VRefPtr<VValueBag> copy(element ? element->Clone() : new VValueBag, false);
	inChange(*copy);
	properties->ReplaceElement(kJournalElement, copy.Get());
	return inBase->SetDataExtraProperties(properties.Get());
}

} // namespace

bool GetJournalSequenceNumber(CDBQzDatabase* inBase, sLONG8& outNumber)
{
	outNumber = 0;
	VRefPtr<VValueBag> element = RetainJournalElement(inBase);
	return element && element->GetLong8(kSequenceNumber, outNumber);
}

bool GetNextJournalPath(CDBQzDatabase* inBase, VString& outPath)
{
	outPath.Clear();
	VRefPtr<VValueBag> element = RetainJournalElement(inBase);
	return element && element->GetString(kNextPath, outPath);
}

VError ClearNextJournalPath(CDBQzDatabase* inBase)
{
	return ChangeJournalElement(inBase, false, [](VValueBag& ioElement) { ioElement.RemoveAttribute(kNextPath); });
}

VError SetNextJournalPath(CDBQzDatabase* inBase, const VString& inPath)
{
	return ChangeJournalElement(inBase, true, [&](VValueBag& ioElement) { ioElement.SetString(kNextPath, inPath); });
}

VError ChangeNextJournalPath(CDBQzDatabase* inBase, const VString& inPath)
{
	if (!inBase)
		return VE_OK;
	if (inPath.IsEmpty())
		return ClearNextJournalPath(inBase);
	VString pending;
	const bool isPending = GetNextJournalPath(inBase, pending);
	// With /a in use and nothing pending, asking for /a stores nothing. With /b pending, asking
	// for /a stores /a, since /b would otherwise stay pending.
	if (!isPending && inPath == VString(inBase->GetJournalPath().c_str()))
		return VE_OK;
	return SetNextJournalPath(inBase, inPath);
}

void GetJournalFilePath(CDBQzDatabase* inBase, VString& outPath, sLONG& outState, IBackupServer* inServer)
{
	outPath.Clear();
	outState = -1;
	if (!inBase)
		return;
	// A pending path wins on a client too, and no request is sent then. A stored but empty path
	// counts as none.
	if (GetNextJournalPath(inBase, outPath) && !outPath.IsEmpty()) {
		outState = 1;
		return;
	}
	if (inServer) {
		std::unique_ptr<IBackupRequest> request = inServer->MakeRequest(kBackupRequestJournalFilePath);
		outPath.Clear();
		// A request that cannot be made or sent leaves the path empty, so the state stays -1.
		if (request && request->Send() == VE_OK && request->GetReplyStream() && outPath.ReadFromStream(request->GetReplyStream()) != VE_OK)
			outPath.Clear();
	} else {
		outPath = VString(inBase->GetJournalPath().c_str());
	}
	if (!outPath.IsEmpty())
		outState = 0;
}

VError DisableJournal(CDBQzDatabase* inBase)
{
	if (!inBase || !inBase->HasDataFile())
		return VE_OK;
	if (!inBase->GetJournalPath().empty())
		inBase->StopJournal();
	// The element is created when missing, since the off flag has to be stored somewhere. A
	// pending next path is left in place.
	return ChangeJournalElement(inBase, true, [](VValueBag& ioElement) {
		ioElement.SetBool(kEnabled, false);
		ioElement.RemoveAttribute("filepath");
	});
}

} // namespace ulmo
