// The form spine: the form's information and, on each request, its header record with one
// object chain per page.

#include "forms/descriptions/VJSONForm.h"

#include "forms/descriptions/FormEvents.h"
#include "forms/descriptions/JSONFormInternal.h"
#include "forms/descriptions/JSONPropertyReaders.h"
#include "forms/records/VFormRecordArena.h"
#include "platform/base/VFile.h"
#include "platform/base/VFileSystemNamespace.h"
#include "platform/base/VFolder.h"
#include "platform/base/VJSONObject.h"
#include "runtime/text/MacText.h"

#include <mutex>
#include <new>
#include <unordered_map>

using namespace ulmo;

namespace {

// fLock guards fReaders; the register, unregister and find functions take it for the whole of
// their access.
struct ReaderTable {
	std::mutex fLock;
	std::unordered_map<std::u16string, JSONObjectReader> fReaders;
};

ReaderTable& Readers()
{
	// Built on the first call, so readers registered during static initialisation find the table
	// ready whatever order the source files are initialised in.
	static ReaderTable sTable;
	return sTable;
}

// Set while this thread reads a header: whether a reader looked something up in the database.
thread_local bool* tHeaderDatabaseLookups = nullptr;

} // namespace

VFormHeaderKeeper::~VFormHeaderKeeper()
{
	if (fHeader)
		DisposeFormHeaderRecord(fHeader);
}

// The copy is made under the lock and belongs to the caller, so disposing of it does not touch the
// kept header.
MemHandle VFormHeaderKeeper::Copy() const
{
	std::lock_guard lock(fMutex);
	return fHeader ? DuplicateFormHeaderRecord(fHeader) : nullptr;
}

void VFormHeaderKeeper::Keep(MemHandle inHeader)
{
	// Duplicated before the lock is taken, to keep the locked part short. If two threads build at
	// the same time, the first copy is kept and the other is disposed of below. inHeader stays the
	// caller's.
	MemHandle copy = DuplicateFormHeaderRecord(inHeader);
	if (!copy)
		return;
	{
		std::lock_guard lock(fMutex);
		if (!fHeader) {
			fHeader = copy;
			return;
		}
	}
	DisposeFormHeaderRecord(copy);
}

bool VFormHeaderKeeper::IsKeeping() const
{
	std::lock_guard lock(fMutex);
	return fHeader != nullptr;
}

void VJSONForm::NoteDatabaseLookup()
{
	// The pointer is null when this thread is not reading a header, for instance when MakeFormInfo
	// reads the method reference; the call then does nothing.
	if (tHeaderDatabaseLookups)
		*tHeaderDatabaseLookups = true;
}

void RegisterJSONObjectReader(const VString& inType, JSONObjectReader inReader)
{
	std::lock_guard lock(Readers().fLock);
	// Registering a type again replaces its reader.
	Readers().fReaders[std::u16string(inType.View())] = inReader;
}

void UnregisterJSONObjectReader(const VString& inType)
{
	std::lock_guard lock(Readers().fLock);
	Readers().fReaders.erase(std::u16string(inType.View()));
}

// The lock is released before the caller runs the reader. A reader may therefore come back here
// for nested objects, which would deadlock on this non-recursive mutex if it were still held.
JSONObjectReader FindJSONObjectReader(const VString& inType)
{
	std::lock_guard lock(Readers().fLock);
	auto found = Readers().fReaders.find(std::u16string(inType.View()));
	return found == Readers().fReaders.end() ? nullptr : found->second;
}

VJSONForm::VJSONForm(VQzDatabase* inDatabase, VDBQzTableProxy* inTable, const VString& inName, VFolder* inFormFolder, VJSONObject* inDescription)
	: fDatabase(inDatabase)
	, fTable(inTable)
	, fName(inName)
	, fFormFolder(inFormFolder)
	, fDescription(inDescription)
{
	if (fFormFolder)
		fFormFolder->Retain();
	if (fDescription)
		fDescription->Retain();
}

VJSONForm::~VJSONForm()
{
	if (fDescription)
		fDescription->Release();
	if (fFormFolder)
		fFormFolder->Release();
}

VFormInfo* VJSONForm::MakeFormInfo(sWORD inFlag)
{
	IFormList* list = nullptr;
	if (fDatabase)
		list = fTable ? FormListOfTable(*fDatabase, fTable) : FormListOfProject(*fDatabase);
	// Zeroed first, so without a description the marker counts, the markers and the method stay 0.
	FormInfoRecord record{};
	CopyStringToPascal(fName, record.fName, sizeof(record.fName));
	if (fDescription) {
		ReadMarkers(*fDescription, record.fBreakCount, record.fHeaderCount, record.fMarkers);
		record.fMethodID = ReadMethodReference(*fDescription);
	}
	record.fFlag = inFlag;
	record.fKind = 1;
	return new (std::nothrow) VFormInfo(list, fTable, record, this);
}

MemHandle VJSONForm::BuildFormHeader() const
{
	if (!fDescription)
		return nullptr;
	// A null copy means nothing is kept yet or memory ran out; either way the description is read
	// instead.
	if (fHeaderKeeper) {
		if (MemHandle copy = fHeaderKeeper->Copy())
			return copy;
	}
	bool lookedUp = false;
	MemHandle header = ReadFormHeader(lookedUp);
	// What the database answered may change: such a header is read again each time.
	if (fHeaderKeeper && header && !lookedUp)
		fHeaderKeeper->Keep(header);
	return header;
}

MemHandle VJSONForm::ReadFormHeader(bool& outLookedUp) const
{
	outLookedUp = false;
	bool* const outer = tHeaderDatabaseLookups;
	tHeaderDatabaseLookups = &outLookedUp;
	// A header read while another is (an inherited or nested form) tells the outer one too.
	struct Restore {
		bool* fOuter;
		const bool& fLookedUp;
		// Runs on every way out, including the early returns, so the thread is not left pointing
		// at a caller's variable that has gone. The outer flag is raised as well because the outer
		// header contains what the inner read found; otherwise it could be kept with a stale
		// database answer.
		~Restore()
		{
			tHeaderDatabaseLookups = fOuter;
			if (fOuter && fLookedUp)
				*fOuter = true;
		}
	} restore{ outer, outLookedUp };
	const VJSONObject& description = *fDescription;
	std::vector<VRefPtr<VJSONObject>> pages;
	CollectPages(description, pages);
	if (pages.empty())
		return nullptr;
	// The records' names and parts come from one arena the form record keeps.
	VFormRecordArenaScope arenaScope;
	// Page 0 is not counted: three collected pages give 2, and the loop below fills pages 0 to 2.
	// The empty check above keeps the subtraction from wrapping, and the cap keeps the count
	// within 16 bits.
	MemHandle header = NewRuntimeFormRecord(sWORD(std::min<size_t>(pages.size() - 1, 32767)));
	if (!header)
		return nullptr;

	FormHeaderRecord* form = GetFormHeader(header);
	description.GetPropertyAsString("windowTitle", *form->fHeader.fName);
	bool memorize = false;
	if (description.GetPropertyAsBool("memorizeGeometry", memorize))
		form->fMemorizeGeometry = memorize ? 1 : 0;

	VString inherited;
	if (description.GetPropertyAsString("inheritedForm", inherited)) {
		CopyStringToPascal(inherited, form->fInheritedName, sizeof(form->fInheritedName));
		form->fInheritedTable = FindTableNumber(description, "inheritedFormTable");
	}
	form->fRuntimeFlags[0] = form->fRuntimeFlags[1] = 1;

	VString sizing;
	if (description.GetPropertyAsString("windowSizingX", sizing))
		form->fFixedWidth = sizing == "fixed" ? 1 : 0;
	if (description.GetPropertyAsString("windowSizingY", sizing))
		form->fFixedHeight = sizing == "fixed" ? 1 : 0;

	ReadShortNumber(description, "windowMinWidth", form->fMinWidth);
	ReadShortNumber(description, "windowMinHeight", form->fMinHeight);
	ReadShortNumber(description, "windowMaxWidth", form->fMaxWidth);
	ReadShortNumber(description, "windowMaxHeight", form->fMaxHeight);
	// The window layer cannot honour a maximum below the minimum: raised to it, as forms
	// compiled from their stored layout are.
	if (form->fMaxWidth < form->fMinWidth)
		form->fMaxWidth = form->fMinWidth;
	// A minimum height of 300 with a maximum of 200 gives 300 for both.
	if (form->fMaxHeight < form->fMinHeight)
		form->fMaxHeight = form->fMinHeight;

	description.GetPropertyAsString("formSizeAnchor", *form->fSizeAnchor);
	sWORD value = 0;
	// Without a size anchor, a margin wins over the plain size and is stored negated, so the sign
	// tells them apart: "rightMargin" 20 gives -20, "width" 400 gives 400. With an anchor, "width"
	// and "height" are not read.
	if (form->fSizeAnchor->IsEmpty()) {
		if (ReadShortNumber(description, "rightMargin", value))
			form->fFormWidth = sWORD(-value);
		else
			ReadShortNumber(description, "width", form->fFormWidth);
		if (ReadShortNumber(description, "bottomMargin", value))
			form->fFormHeight = sWORD(-value);
		else
			ReadShortNumber(description, "height", form->fFormHeight);
	} else {
		if (ReadShortNumber(description, "rightMargin", value))
			form->fFormWidth = sWORD(-value);
		if (ReadShortNumber(description, "bottomMargin", value))
			form->fFormHeight = sWORD(-value);
	}

	EventSet events;
	// A description without events gets the default set rather than an empty one.
	if (!ReadEvents(description, events))
		events = GetDefaultFormEvents();
	form->fEvents = events;

	int16_t pageCount = form->fPageCount;
	for (int32_t page = 0; page <= pageCount; ++page) {
		MemHandle first = ReadPageObjects(pages[size_t(page)].Get());
		// ReadPageObjects returns just the head of the chain, so the tail is found by walking it.
		// An empty page gets null for both.
		MemHandle last = first;
		while (last && GetRecordHeader(last)->fNext)
			last = GetRecordHeader(last)->fNext;
		PageEntry* entry = GetFormPage(header, page);
		entry->fFirst = first;
		entry->fLast = last;
	}
	return header;
}

MemHandle VJSONForm::ReadPageObjects(const VJSONObject* inObjects) const
{
	if (!inObjects)
		return nullptr;
	MemHandle first = nullptr;
	MemHandle last = nullptr;
	for (VJSONPropertyConstIterator it(inObjects); it.IsValid(); it.Next()) {
		VJSONValue value = it.GetValue();
		MemHandle record = ReadObject(it.GetName(), value.GetObject());
		// An object that yields no record is skipped without breaking the chain: if the second of
		// three fails, the first links to the third.
		if (!record)
			continue;
		if (last)
			GetRecordHeader(last)->fNext = record;
		else
			first = record;
		last = record;
	}
	return first;
}

MemHandle VJSONForm::ReadObject(const VString& inObjectName, const VJSONObject* inObject) const
{
	if (!inObject)
		return nullptr;
	VString type;
	if (!inObject->GetPropertyAsString("type", type))
		return nullptr;
	JSONObjectReader reader = FindJSONObjectReader(type);
	if (!reader)
		return nullptr;
	MemHandle record = reader(*this, inObjectName, *inObject);
	if (!record)
		return nullptr;
	// Applied after the reader, so the property has the last word on the hidden flag. Without it
	// the reader's choice stands, and a value other than "hidden" clears the flag.
	VString visibility;
	if (inObject->GetPropertyAsString("visibility", visibility)) {
		RecordHeader* header = GetRecordHeader(record);
		if (visibility == "hidden")
			header->fFlags |= kRecordFlagHidden;
		else
			header->fFlags &= uint8_t(~kRecordFlagHidden);
	}
	return record;
}

VFile* VJSONForm::MakeFile(const VString& inPath) const
{
	return VFileSystemNamespace::CreateFileFromFileSystemPath(inPath, fFormFolder, NamespaceOf(fDatabase));
}
