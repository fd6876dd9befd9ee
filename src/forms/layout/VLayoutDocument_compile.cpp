// Compiling stored forms into the runtime form record: each layout object is read, makes its
// record and is destroyed.

#include "forms/layout/VLayoutDocumentInternal.h"

#include "database/application/FormServices.h"
#include "forms/records/VFormRecordArena.h"
#include "resources/CPseudoResContainer.h"
#include "runtime/text/MacText.h"

#include <functional>
#include <cstring>

using namespace ulmo;

namespace {

// Both byte orders are accepted, "MROF" being "FORM" with its bytes reversed. The size is tested
// first, so data shorter than the marker is not compared beyond its end.
bool IsStoredIFF(MemHandle inData)
{
	const int32_t size = GetMemHandleSize(inData);
	return size >= 4 && (std::memcmp(*inData, "FORM", 4) == 0 || std::memcmp(*inData, "MROF", 4) == 0);
}

} // namespace

bool VLayoutDocument::CompileOlderForm(MemHandle inData, MemHandle& outRecord)
{
	// An older description begins with its page count's marker or a record of a known type;
	// other data is none.
	if (!IsOlderFormDescription(reinterpret_cast<const uint8_t*>(*inData), GetMemHandleSize(inData))) {
		fLastError = kIFFNotIFF;
		return false;
	}
	if (!ReadFormData(inData, -1))
		return false;
	const int32_t last = fPages ? fPages->GetPageCount() : 0;
	MemHandle record = NewRuntimeFormRecord(int16_t(last));
	if (!record) {
		fLastError = -108;
		return false;
	}
	// Each object's record, a group's followed by its members'.
	bool built = true;
	// Walks depth first and flattens the tree into the page's fNext chain: a group G with members
	// A and B, followed by C, gives G, A, B, C. After one failed record, built stays false and the
	// remaining calls build nothing.
	std::function<void(PageEntry&, const LayoutObject&)> append = [&](PageEntry& ioEntry, const LayoutObject& inObject) {
		MemHandle h = built ? inObject.BuildRuntimeObject() : nullptr;
		if (!h) {
			built = false;
			return;
		}
		if (ioEntry.fLast)
			GetRecordHeader(ioEntry.fLast)->fNext = h;
		else
			ioEntry.fFirst = h;
		ioEntry.fLast = h;
		for (const std::unique_ptr<LayoutObject>& member : inObject.GetMembers())
			append(ioEntry, *member);
	};
	for (int32_t page = 0; page <= last && built; ++page) {
		PageEntry* entry = GetFormPage(record, page);
		for (const std::unique_ptr<LayoutObject>& object : fPages->GetPage(page))
			append(*entry, *object);
	}
	if (!built) {
		DisposeFormHeaderRecord(record);
		fLastError = -108;
		return false;
	}
	FormHeaderRecord& form = *GetFormHeader(record);
	form.fEvents = fProperties.fEvents;
	outRecord = record;
	return true;
}

bool VLayoutDocument::BuildRuntimeFormRecord(MemHandle inData, MemHandle& outRecord)
{
	// Cleared before anything can fail: CompileOlderForm and the stream path write it on success
	// only, so a caller finds null after an error.
	outRecord = nullptr;
	fLastError = 0;
	if (!inData) {
		fLastError = kIFFNotIFF;
		return false;
	}
	// The older binary descriptions are read into the pages, their objects then make the records.
	if (!IsStoredIFF(inData))
		return CompileOlderForm(inData, outRecord);
	// The records' names and parts come from one arena the form record keeps.
	VFormRecordArenaScope arenaScope;
	// Declared after the arena scope and therefore destroyed before it, so the scope is still open
	// while the context is torn down.
	LayoutReadingContext context(*this, true);
	int32_t err = ReadLayoutStream(context, inData);
	if (err == 0 && !context.fRecord)
		err = kIFFBadIFF; // no page list
	if (err != 0) {
		fLastError = err;
		return false;
	}
	const FormProperties& props = context.fProperties;
	// The properties are copied once the whole stream is read, so it does not matter whether their
	// chunks came before or after the page list that created the record.
	FormHeaderRecord& form = *GetFormHeader(context.fRecord);
	form.fFixedWidth = props.fFixedWidth;
	form.fFixedHeight = props.fFixedHeight;
	form.fInheritedTable = props.fInheritedTable;
	CopyStringToPascal(props.fInheritedName, form.fInheritedName, kInheritedFormNameSize);
	*form.fHeader.fName = props.fWindowTitle;
	form.fMinWidth = props.fMinWidth;
	form.fMinHeight = props.fMinHeight;
	// The maximum is raised to the minimum when it is smaller: a minimum of 300 with a maximum of
	// 200 gives 300.
	form.fMaxWidth = std::max(props.fMaxWidth, props.fMinWidth);
	form.fMaxHeight = std::max(props.fMaxHeight, props.fMinHeight);
	form.fFormWidth = props.fWidth;
	form.fFormHeight = props.fHeight;
	*form.fSizeAnchor = props.fSizeAnchor;
	form.fRuntimeFlags[0] = form.fRuntimeFlags[1] = 1;
	// For versions 0 to 4 this bit of the second event word is off in the record, whatever the
	// stored data says.
	if (props.fVersion < 5)
		form.fEvents.fWords[1] &= ~0x08000000u;
	outRecord = context.fRecord;
	// The record now belongs to the caller, so the context must not still hold it when its
	// destructor runs.
	context.fRecord = nullptr;
	return true;
}

bool VLayoutDocument::CompileForm(MemHandle& outRecord)
{
	outRecord = nullptr;
	MemHandle data = FetchFormData(fResourceNumber, fLastError);
	return data && BuildRuntimeFormRecord(data, outRecord);
}

// The document exists for this call only, and its error code goes with it: the caller learns of a
// failure by the null result alone. Null data means that the form is fetched from the container by
// its number.
MemHandle CompileFormResource(CPseudoResContainer* inContainer, int32_t inResourceNumber, MemHandle inData)
{
	VLayoutDocument document(inContainer, inResourceNumber);
	MemHandle record = nullptr;
	if (inData ? document.BuildRuntimeFormRecord(inData, record) : document.CompileForm(record))
		return record;
	return nullptr;
}

// The form with the lowest number is the one compiled: of 12, 5 and 9 it is 5.
MemHandle BuildFormFromLayout(VQzDatabase*, CPseudoResContainer* inResources)
{
	std::vector<sLONG> numbers;
	if (!inResources || inResources->GetResourceIDList(kFormLayoutResType, numbers) != 0 || numbers.empty())
		return nullptr;
	return CompileFormResource(inResources, *std::min_element(numbers.begin(), numbers.end()), nullptr);
}

// The result is one chain, page 0's objects followed by those of the page asked for. It is made by
// relinking the record itself, so a later call for another page changes the chain returned
// earlier. A handle that is no form header is returned as it came.
MemHandle GetRecordPageChain(MemHandle inFormRecord, int32_t inPage)
{
	const RecordHeader* header = GetRecordHeader(inFormRecord);
	if (!header || header->fKind != kRecordKindFormHeader)
		return inFormRecord;
	PageEntry* zero = GetFormPage(inFormRecord, 0);
	// An earlier call may have joined another page to page 0's last record, so the chain is cut
	// there again.
	if (inPage == 0) {
		if (zero->fLast)
			GetRecordHeader(zero->fLast)->fNext = nullptr;
		return zero->fFirst;
	}
	PageEntry* page = GetFormPage(inFormRecord, inPage);
	MemHandle first = page ? page->fFirst : nullptr;
	if (!zero->fFirst)
		return first;
	// With A and B on page 0 and X on page 2, asking for page 2 gives A, B, X. A page that is
	// missing or empty gives null here, which ends the chain after B.
	GetRecordHeader(zero->fLast)->fNext = first;
	return zero->fFirst;
}
