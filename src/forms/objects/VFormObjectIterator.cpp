/*
 * Advances through the form's pages, holding the current record and the record where the page's
 * slice stops, until an object passes the filter or the pages run out. The constructor already
 * takes the first step, so callers read before they advance.
 */
#include "forms/objects/VFormObjectIterator.h"

#include "forms/context/VFormContext.h"
#include "forms/records/FormRecords.h"

using namespace ulmo;

VFormObjectIterator::VFormObjectIterator(const VFormContext* inContext, VFormObjectRef* inFilter)
	: fContext(inContext)
	, fForm(inContext ? inContext->GetFormRecord() : nullptr)
	, fFilter(inFilter)
{
	NextFormObject();
}

VFormObjectIterator::~VFormObjectIterator() = default;

VFormObject* VFormObjectIterator::CurrentObject() const { return fCurrent && fContext ? fContext->GetObjectOf(fCurrent) : nullptr; }

void VFormObjectIterator::NextFormObject()
{
	FormHeaderRecord* header = GetFormHeader(fForm);
	// fPage starts at -1, so a count of -1 visits no page; a count of 2 visits pages 0, 1 and 2.
	const int32_t pageCount = header ? header->fPageCount : -1;
	for (;;) {
		if (fCurrent)
			fCurrent = GetRecordHeader(fCurrent)->fNext;
		while (fCurrent == fEnd && fForm && fPage < pageCount) {
			++fPage;
			const PageEntry* page = GetFormPage(fForm, fPage);
			fCurrent = page ? page->fFirst : nullptr;
			fEnd = page && page->fLast ? GetRecordHeader(page->fLast)->fNext : nullptr;
			if (fCurrent != fEnd)
				break;
		}
		if (fCurrent == fEnd) {
			fCurrent = nullptr;
			return;
		}
		if (!fFilter)
			return;
		VFormObject* object = CurrentObject();
		if (object && object->MatchesRef(*fFilter))
			return;
	}
}
