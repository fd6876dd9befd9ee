#include "forms/context/FormPageObjects.h"

#include "forms/records/FormRecords.h"

MemHandle GetPageObjects(MemHandle inFormRecord, int32_t inPage)
{
	FormHeaderRecord* form = GetFormHeader(inFormRecord);
	if (!form || form->fHeader.fKind != kRecordKindFormHeader || inPage < 0 || inPage > form->fPageCount)
		return nullptr;
	PageEntry* common = GetFormPage(inFormRecord, 0);
	PageEntry* page = GetFormPage(inFormRecord, inPage);
	if (!common->fFirst)
		return inPage == 0 ? nullptr : page->fFirst;
	RecordHeader* last = GetRecordHeader(common->fLast);
	last->fNext = inPage == 0 ? nullptr : page->fFirst;
	return common->fFirst;
}
