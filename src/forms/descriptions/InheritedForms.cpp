/*
 * Splices the objects of an inherited form into page 0 of the layout that names it.
 * ResolveInheritedForms works depth first: the inherited layout is itself resolved before its page
 * chains are taken, so objects from further up the line already sit in its page 0. Descriptions
 * are moved, not copied: a chain is unlinked from its layout before that layout is disposed of.
 * The list of forms met is shared by the whole recursion and ends it at a repeat.
 */
#include "forms/descriptions/InheritedForms.h"

#include "database/application/VQzDatabase.h"
#include "forms/descriptions/VJSONForm.h"
#include "forms/descriptions/VJSONFormLoader.h"
#include "forms/records/FormRecords.h"
#include "runtime/text/MacText.h"

#include <algorithm>
#include <utility>

using namespace ulmo;

namespace {

// The chain of a page from its first to its last description, cut after the last one (page 0
// may have been linked on into a page); the page is left empty.
MemHandle TakePageChain(MemHandle inForm, int32_t inPage, MemHandle& outLast)
{
	outLast = nullptr;
	PageEntry* page = GetFormPage(inForm, inPage);
	if (!page || !page->fFirst)
		return nullptr;
	MemHandle first = page->fFirst;
	outLast = page->fLast;
	GetRecordHeader(outLast)->fNext = nullptr;
	page->fFirst = page->fLast = nullptr;
	return first;
}

bool FindInheritedForm(VQzDatabase* inDatabase, sWORD inTable, const VString& inName, VFolder* inFolder, VFormInfo& outForm)
{
	// A table number of 0 or less gives a null table.
	VDBQzTableProxy* table = inTable > 0 ? inDatabase->GetTableProxy(inTable) : nullptr;
	if (inDatabase->FindFormInfo(table, inName, outForm))
		return true;
	if (!inFolder)
		return false;
	VFormInfo* file = LoadProjectFormByPath(inDatabase, table, inFolder, inName);
	if (!file)
		return false;
	// Copied out before the reference to the loaded form is dropped.
	outForm = *file;
	file->Release();
	return true;
}

} // namespace

void ResolveInheritedForms(VQzDatabase* inDatabase, MemHandle ioLayout, VFolder* inFolder, std::vector<VFormInfo>& ioMet)
{
	FormHeaderRecord* header = GetFormHeader(ioLayout);
	if (!inDatabase || !header || header->fHeader.fKind != kRecordKindFormHeader || header->fInheritedName[0] == 0)
		return;
	VString name;
	CopyMacTextToString(header->fInheritedName + 1, header->fInheritedName[0], name);
	VFormInfo inherited;
	if (!FindInheritedForm(inDatabase, header->fInheritedTable, name, inFolder, inherited))
		return;
	if (std::any_of(ioMet.begin(), ioMet.end(), [&](const VFormInfo& inMet) { return inMet.IsSameForm(inherited); }))
		return;
	MemHandle layout = inherited.LoadLayout(0, false);
	if (!layout)
		return;
	FormHeaderRecord* inheritedHeader = GetFormHeader(layout);
	if (inheritedHeader->fHeader.fKind != kRecordKindFormHeader) {
		DisposeFormHeaderRecord(layout);
		return;
	}
	// Recorded before the recursion, so a form that names itself, or one further up the line,
	// stops there.
	ioMet.push_back(inherited);
	VFolder* folder = inherited.GetJSONForm() ? inherited.GetJSONForm()->GetFormFolder() : inFolder;
	// Must precede the taking of the chains, because it relinks page 0 of this layout.
	ResolveInheritedForms(inDatabase, layout, folder, ioMet);

	// Drawn first, so under the form's own objects: the inherited page 0, then its page 1.
	MemHandle zeroLast = nullptr, oneLast = nullptr, ownLast = nullptr;
	MemHandle zero = TakePageChain(layout, 0, zeroLast);
	MemHandle one = TakePageChain(layout, 1, oneLast);
	DisposeFormHeaderRecord(layout);
	MemHandle own = TakePageChain(ioLayout, 0, ownLast);
	MemHandle first = nullptr, last = nullptr;
	// Empty chains are skipped without moving last: with no zero, one A-B and own C, the result is
	// A-B-C.
	for (auto [chain, chainLast] : { std::pair{ zero, zeroLast }, std::pair{ one, oneLast }, std::pair{ own, ownLast } }) {
		if (!chain)
			continue;
		if (last)
			GetRecordHeader(last)->fNext = chain;
		else
			first = chain;
		last = chainLast;
	}
	PageEntry* page = GetFormPage(ioLayout, 0);
	page->fFirst = first;
	page->fLast = last;
}
