/*
 * Loads a form record, keeps a form object and its data source for the descriptions on its pages,
 * and answers for the form's size, scrolling, redraw and timer. The load methods fill fForm,
 * create the objects, then fetch the current page's chain into fPageObjects. Fetching a page
 * relinks the chain of page 0, so code that visits other pages fetches the current one again
 * afterwards. UpdateExtent measures the content, the scroll methods clamp their positions to that
 * size, and the conversions between form and window use the same origin and scroll offsets. A form
 * enclosed in another passes its damage and its updates outward until a context with a window of
 * its own takes them.
 */
#include "forms/context/VFormContext.h"

#include "forms/context/VFOLinkManager.h"
#include "forms/context/VFormComposition.h"

#include "forms/context/FormPageObjects.h"
#include "forms/context/StyleSheetAccess.h"
#include "forms/listbox/VFormGridObject.h"
#include "language/datasources/VDataSource.h"
#include "resources/MacGeometry.h"
#include "values/LanguageArray.h"
#include "values/LanguageValue.h"
#include "language/datasources/VDataSource_expression.h"
#include "language/datasources/VDataSource_field.h"
#include "language/datasources/VDataSource_field_qbe.h"
#include "forms/objects/VTabOrderManager.h"
#include "forms/descriptions/FormEvents.h"
#include "forms/entry/saisierec.h"
#include "forms/entry/VSaisierecContentView.h"
#include "forms/layout/VCurrentForm.h"
#include "forms/layout/VLayoutDocument.h"
#include "forms/lists/VFormListContext.h"
#include "forms/records/FormRecords.h"

#include "database/access/StructureAccess.h"
#include "database/access/VDBBaseContext.h"
#include "database/access/VDBTableContext.h"
#include "database/application/VQzDatabase.h"
#include "language/context/FormulaEntryPoints.h"
#include "language/context/VDBLanguageContext.h"

#include "platform/base/VCollator.h"
#include "platform/base/VFolder.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VIntlMgr.h"
#include "platform/panes/VPaneEvent.h"
#include "platform/panes/VWindow.h"
#include "runtime/ProcessNumbers.h"
#include "runtime/windows/WindowLayer.h"

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <utility>

using namespace ulmo;

namespace {

// One counter for the whole application: every context takes the next serial.
std::atomic<int32_t> sContextSerials{ 0 };

// Looked up in the form's own event set: a form that does not enable this event never comes due,
// whatever its timer period.
constexpr int32_t kOnTimerEvent = 27;

} // namespace

// A context may exist without a database, a language context or a table; the members that depend
// on them then stay null, and the methods below test for that.
VFormContext::VFormContext(VQzDatabase* inDatabase, VDBLanguageContext* inLanguageContext, VDBQzTableProxy* inTable, bool inIsList)
	: fDatabase(inDatabase)
	, fLanguageContext(inLanguageContext)
	, fTable(inTable)
	, fIsList(inIsList)
	, fProcessNumber(CurrentProcessNumber.load())
	, fSerial(++sContextSerials)
	, fTabOrder(std::make_unique<VTabOrderManager>(this))
{
	fFileSystems.Adopt(new VFileSystemNamespace(fDatabase ? fDatabase->GetFileSystemNamespace() : nullptr));
	VDBBaseContext* base = fLanguageContext ? fLanguageContext->GetBaseContext() : nullptr;
	// The reference retained here is given back in the destructor by ReleaseRefCountable.
	if (base && fTable)
		fTableContext = base->RetainTableContext(fTable);
}

VFormContext::~VFormContext()
{
	// The teardown order matters: the tab order and the form objects refer to descriptions inside
	// the form record, so they go before the record is disposed.
	fTabOrder.reset();
	fObjects.clear();
	if (fForm) {
		// Page 0's chain ends with its own last description again before the chains go.
		(void)GetPageObjects(fForm, 0);
		DisposeFormHeaderRecord(fForm);
	}
	ReleaseRefCountable(&fTableContext);
	// The cells belong to the context, while the data sources made by MakeFormDynamicVariable only
	// refer to them. They are therefore deleted last, after the objects that hold such sources.
	// Each value is cleared before its cell is deleted.
	for (auto& [name, cell] : fDynamicVariables) {
		ClearLanguageValue(*cell);
		delete cell;
	}
}

// Page 0 is not in the count: a form with a count of 2 has pages 0, 1 and 2. Without a form the
// count is 0.
int32_t VFormContext::GetPageCount() const
{
	FormHeaderRecord* form = GetFormHeader(fForm);
	return form ? form->fPageCount : 0;
}

// The first successful call loads the record; later calls leave the form as it is, ignore the form
// they are given and only refresh the page chain, the list settings and the geometry. After a
// failed load fForm is still null, so the next call tries again. The result tells whether the
// current page has a chain, not whether this call loaded anything.
bool VFormContext::LoadForm(const VFormInfo& inForm, const VString& inVariantName, bool inResolveInheritance, bool inWithMethod, int32_t inObjectFlag)
{
	bool loadedNow = false;
	if (!fForm) {
		// Kept even when the load below fails; ReloadForm later reads the layout from this copy
		// and from fVariantID.
		fFormInfo = inForm;
		fHasFormInfo = true;
		if (VRefPtr<VFolder> folder(fFormInfo.GetFolder(), false); folder)
			fFileSystems->SetRoot(VString("form"), folder.Get());
		// Variants are user forms kept beside a form of the host application; none is chosen
		// for a component's form. No store of variant names exists yet: the form itself.
		const VQzDatabase* database = fFormInfo.GetDatabase();
		fVariantName = database && database->IsComponent() ? VString() : inVariantName;
		fVariantID = 0;
		MemHandle record = fFormInfo.LoadLayout(fVariantID, inResolveInheritance);
		FormHeaderRecord* header = GetFormHeader(record);
		// A record of another kind is not taken over: it is disposed here, since nothing else
		// holds it.
		if (header && header->fHeader.fKind == kRecordKindFormHeader) {
			fForm = record;
			CreateFormObjects(inObjectFlag);
		} else if (record) {
			DisposeFormHeaderRecord(record);
		}
		if (fForm && inWithMethod)
			fFormMethod = fFormInfo.fMethodID;
		if (fForm)
			fFormResourceNumber = int16_t(fFormInfo.fID);
		loadedNow = fForm != nullptr;
	}
	// Copied afresh on each call for a list form, which undoes earlier corrections of the markers;
	// AdjustListSettings must therefore run after this block.
	if (fIsList && fHasFormInfo) {
		fListLevels[0] = fFormInfo.fRecord.fBreakCount;
		fListLevels[1] = fFormInfo.fRecord.fHeaderCount;
		std::memcpy(fListMarkers, fFormInfo.fRecord.fMarkers, sizeof(fListMarkers));
	}
	if (fForm) {
		// A page chosen with SetCurrentPage before the load is kept; only the initial 0 becomes
		// page 1.
		if (fCurrentPage == 0)
			fCurrentPage = 1;
		fPageObjects = GetPageObjects(fForm, fCurrentPage);
		AdjustListSettings();
		if (fGeometry)
			ApplyGeometry();
		// Rings built while there was no form hold none of its objects.
		if (loadedNow && fTabOrder->IsBuilt())
			fTabOrder->Build(this);
	}
	return fPageObjects != nullptr;
}

// Loads through LoadForm, with the reference's form name serving as the variant name.
bool VFormContext::LoadFormByReference(const VCurrentForm& inReference, bool inResolveInheritance, bool inWithMethod, int32_t inObjectFlag)
{
	VFormInfo* form = inReference.GetFormInfo();
	if (!form)
		return false;
	bool loaded = LoadForm(*form, inReference.GetFormName(), inResolveInheritance, inWithMethod, inObjectFlag);
	// GetFormInfo handed over a reference. It can be released now because LoadForm copied the
	// description into fFormInfo.
	form->Release();
	return loaded;
}

// Builds the record from a layout instead of a stored form, so fFormInfo is reset to a blank one.
// With a form already loaded nothing is built and the answer is true. Success means that a record
// exists, whereas LoadForm asks for the page's chain.
bool VFormContext::LoadFormFromLayout(CPseudoResContainer* inResources)
{
	if (!fForm) {
		MemHandle record = BuildFormFromLayout(fDatabase, inResources);
		FormHeaderRecord* header = GetFormHeader(record);
		fFormInfo = VFormInfo();
		fHasFormInfo = true;
		if (header && header->fHeader.fKind == kRecordKindFormHeader) {
			fForm = record;
			CreateFormObjects(0);
			if (fCurrentPage == 0)
				fCurrentPage = 1;
			fPageObjects = GetPageObjects(fForm, fCurrentPage);
			AdjustListSettings();
			if (fTabOrder->IsBuilt())
				fTabOrder->Build(this);
		} else if (record) {
			DisposeFormHeaderRecord(record);
		}
	}
	return fForm != nullptr;
}

// Reads the form again from fFormInfo and fVariantID, keeping the current page number. Pointers to
// the old form objects and handles of the old descriptions are invalid afterwards, even when the
// new load fails.
bool VFormContext::ReloadForm()
{
	if (!fForm)
		return false;
	// The objects refer to descriptions in the old record and must be gone before it is disposed.
	fObjects.clear();
	// Page 0's chain ends with its own last description again before the chains go.
	(void)GetPageObjects(fForm, 0);
	DisposeFormHeaderRecord(fForm);
	fForm = nullptr;
	// Cleared so that no chain of the disposed record remains if the load below gives nothing; the
	// method then returns false.
	fPageObjects = nullptr;
	MemHandle record = fFormInfo.LoadLayout(fVariantID, true);
	if (record) {
		fForm = record;
		CreateFormObjects(0);
		fPageObjects = GetPageObjects(fForm, fCurrentPage);
		AdjustListSettings();
	}
	// Built again even without a new record, since the rings still hold the objects destroyed
	// above.
	fTabOrder->Build(this);
	return fPageObjects != nullptr;
}

// Inserts the object's description into a page's chain: in front for kLinkFirst, behind inAfter
// when one is given, at the end of the object's own page for null. kLinkFirst is only a mark and
// is compared before inAfter is dereferenced. The description must not be in a chain yet, because
// its fNext is overwritten.
bool VFormContext::LinkObjectDescription(VFormObject* inObject, VFormObject* inAfter)
{
	RecordHeader* header = inObject ? GetRecordHeader(inObject->GetDescription()) : nullptr;
	if (!fForm || !header)
		return false;
	const bool first = inAfter == kLinkFirst;
	// The neighbour's page wins over the object's own, so linking an object of page 2 behind one
	// of page 1 moves it to page 1.
	const int32_t page = inAfter && !first ? inAfter->GetPage() : inObject->GetPage();
	PageEntry* entry = GetFormPage(fForm, page);
	if (!entry)
		return false;
	// Page 0's chain ends with its own last description again while it is edited.
	(void)GetPageObjects(fForm, 0);
	MemHandle description = inObject->GetDescription();
	MemHandle previous = first ? nullptr : inAfter ? inAfter->GetDescription() : entry->fLast;
	if (previous) {
		RecordHeader* before = GetRecordHeader(previous);
		header->fNext = before->fNext;
		before->fNext = description;
		// fLast has to follow an insertion at the end, because ForEachDescription stops there.
		// With A, B in the chain and C linked behind B, leaving fLast at B would hide C from it.
		if (entry->fLast == previous)
			entry->fLast = description;
	} else {
		// Also the way into an empty page: fFirst and fLast are both null there, and the
		// description becomes both.
		header->fNext = entry->fFirst;
		entry->fFirst = description;
		if (!entry->fLast)
			entry->fLast = description;
	}
	inObject->SetPage(page);
	// The edit undid the link between page 0 and the current page, so the chain is fetched again
	// before anyone walks it.
	fPageObjects = GetPageObjects(fForm, fCurrentPage);
	NoteObjectsChanged();
	return true;
}

void VFormContext::GetWatchablePropertyName(sLONG inIndex, VString& outName) const
{
	// The positions match the case numbers in GetWatchablePropertyValue, so a name added here
	// needs its case there. Index 0 is the heading and puts no value.
	static const char* const kNames[] = { "VFormContext", "nb page", "Current Page", "Is DialQz", "Is List" };
	if (inIndex >= 0 && inIndex < sLONG(std::size(kNames)))
		outName = kNames[inIndex];
	else
		outName.Clear();
}

void VFormContext::GetWatchablePropertyValue(sLONG inIndex, IWatchValueSink& ioSink) const
{
	switch (inIndex) {
		case 1: ioSink.PutNumber(GetPageCount()); break;
		case 2: ioSink.PutNumber(fCurrentPage); break;
		case 3: ioSink.PutBoolean(GetDialQzRec() != nullptr); break;
		case 4: ioSink.PutBoolean(fIsList); break;
		default: break;
	}
}

// Changes only the page number and the chain; no redraw is started here. The number is not checked
// against the page count, and without a form it is simply remembered for the load.
void VFormContext::SetCurrentPage(int32_t inPage)
{
	if (inPage == fCurrentPage)
		return;
	fCurrentPage = inPage;
	if (fForm)
		fPageObjects = GetPageObjects(fForm, inPage);
}

// Visits the descriptions in chain order. fNext is read after the visit, so the visitor must
// neither dispose the description nor link it elsewhere.
void VFormContext::ForEachDescription(int32_t inPage, const std::function<void(MemHandle)>& inVisit) const
{
	PageEntry* page = GetFormPage(fForm, inPage);
	if (!page || !page->fFirst)
		return;
	// A page's own slice, from its first to its last description: page 0's chain may be
	// linked on into the current page.
	for (MemHandle description = page->fFirst; description; description = GetRecordHeader(description)->fNext) {
		inVisit(description);
		if (description == page->fLast)
			break;
	}
}

void VFormContext::CreateFormObjects(int32_t inObjectFlag)
{
	for (int32_t page = 0, count = GetPageCount(); page <= count; ++page)
		ForEachDescription(page, [&](MemHandle inDescription) { CreateFormObject(inDescription, page, inObjectFlag); });
}

// Makes the source from the object's variable name, parsed as a formula. Null means that there is
// no name, no language context or no parse result; CreateFormObject still makes an object then.
VDataSource* VFormContext::MakeDataSource(MemHandle inDescription)
{
	ObjectDescriptionRecord* record = GetObjectRecord(inDescription);
	if (!record || !record->fParts || record->fParts->fVariableName.IsEmpty() || !fLanguageContext)
		return nullptr;
	MemHandle tokens = ParseFormulaText(fTable, record->fParts->fVariableName, fDatabase, false, 0);
	if (!tokens)
		return nullptr;
	// What designates no storage the source reaches (a field without record access) is read
	// by evaluating it.
	const uint32_t flags = fLanguageContext->GetDataSourceModeFlags() | VDataSource::kConvert;
	VDataSource* source = MakeDataSourceFromFormula(fLanguageContext, tokens, flags);
	// The tokens belong to this method and are released once the source exists, whether or not one
	// was made.
	DisposeMemHandle(tokens);
	// In query mode a field of the form's own table takes a search criterion instead of the
	// record's value. Fields of other tables keep their ordinary source. The new source is made
	// first, as it needs the field number from the old one.
	if (auto* field = dynamic_cast<VDataSource_field*>(source); fQueryMode && field && fTable && field->GetTableProxy() == fTable) {
		VDataSource* criterion = new VDataSource_field_qbe(fTable, field->GetFieldNumber(), flags);
		ReleaseRefCountable(&source);
		return criterion;
	}
	return source;
}

void VFormContext::CreateFormObject(MemHandle inDescription, int32_t inPage, int32_t)
{
	// An object whose font names a style sheet draws with it from the start.
	ResolveDescriptionStyleSheet(GetObjectRecord(inDescription), *GetFormStyleSheetManager(this));
	// Every description carries its object: a list box of an unknown source gets one too, inert.
	fObjects[inDescription] = MakeFormObject(this, inDescription, inPage, MakeDataSource(inDescription));
}

// A list form reports 0, as does a form without a table context; otherwise the state is the number
// of the table's current record.
int32_t VFormContext::GetTableRecordState() const
{
	if (!fTableContext || fIsList)
		return 0;
	return fTableContext->GetCurrentRecordNumber();
}

void VFormContext::InitObjects()
{
	int32_t state = GetTableRecordState();
	for (VFormObject* object : GetAllObjects())
		object->SetRecordState(state);
}

void VFormContext::RereadForCurrentRecord(VFormObject& ioObject)
{
	// A field's change notice would mark the record changed; a list box's would move its
	// arrays' change counts for nothing (its whole selection read again each time).
	VDataSource* source = ioObject.GetDataSource();
	if (source && !dynamic_cast<VFormGrid*>(&ioObject) && !dynamic_cast<VDataSource_field*>(source))
		source->NotifyChanged();
}

void VFormContext::UpdateObjects()
{
	// Notices sent from inside the loop can lead back here; the nested call returns at once and
	// the outer pass finishes alone.
	if (fUpdating)
		return;
	++fUpdating;
	int32_t state = GetTableRecordState();
	for (VFormObject* object : GetAllObjects()) {
		// The source is told to read again before the record state is set, so that the object does
		// not take the new state with a stale value.
		RereadForCurrentRecord(*object);
		object->SetRecordState(state);
		// A list box takes over what code changed in its arrays.
		if (auto* grid = dynamic_cast<VFormGrid*>(object))
			(void)grid->FlushPendingOperations(false);
	}
	if (IsExtentOutdated())
		(void)UpdateExtent(false);
	--fUpdating;
}

void VFormContext::AdjustListSettings() { ::AdjustListSettings(fListMarkers); }

// Puts the four markers in order, so that [1] <= [2] <= [3] <= [0]. Each test relies on the one
// before it, so the sequence must stay. For example { 0, -5, -8, 0 } gives [1] = 0, [2] = 1, [3] =
// 1 and [0] = 1.
void AdjustListSettings(int16_t* ioBlock)
{
	if (ioBlock[1] < 0)
		ioBlock[1] = 0;
	if (ioBlock[2] < ioBlock[1])
		ioBlock[2] = int16_t(ioBlock[1] + 1);
	if (ioBlock[3] < ioBlock[2])
		ioBlock[3] = ioBlock[2];
	if (ioBlock[0] < ioBlock[3])
		ioBlock[0] = ioBlock[3];
}

// Counts on from the digits at the end of the base until no object has the name. "Button7" tries
// "Button8" first, "Button" tries "Button1", and "Item007" tries "Item8", as leading zeros are not
// kept. An empty base gives an empty name.
VString VFormContext::MakeUniqueObjectName(const VString& inBase) const
{
	if (inBase.IsEmpty())
		return VString();
	VIndex stem = inBase.GetLength();
	while (stem > 0 && inBase.GetUniChar(stem) >= '0' && inBase.GetUniChar(stem) <= '9')
		--stem;
	VString prefix = inBase.GetSubString(1, stem);
	int64_t number = 0;
	// The bound stops the reading of digits before the 64-bit number can overflow: at most ten
	// digits are taken in, the rest are ignored.
	for (VIndex i = stem + 1; i <= inBase.GetLength() && number < 1000000000; ++i)
		number = number * 10 + (inBase.GetUniChar(i) - '0');
	std::vector<VFormObject*> objects = GetAllObjects();
	for (;;) {
		++number;
		VString name(prefix);
		name.AppendLong8(number);
		bool taken = std::any_of(objects.begin(), objects.end(), [&](VFormObject* inObject) { return inObject->GetName() == name; });
		if (!taken)
			return name;
	}
}

// Tells the next number, but stores only the first one. The caller has to record the number it
// used with SetNameSuffix; otherwise the calls for one base give 1, 2, 2, 2.
int32_t VFormContext::GetNextNameSuffix(const VString& inBase)
{
	auto found = fNameSuffixes.find(inBase);
	if (found == fNameSuffixes.end()) {
		fNameSuffixes[inBase] = 1;
		return 1;
	}
	return found->second + 1;
}

LanguageValue* VFormContext::FindDynamicVariable(const VString& inName) const
{
	for (const auto& [name, cell] : fDynamicVariables)
		if (name == inName)
			return cell;
	return nullptr;
}

// Creates a numbered variable in the context and returns a source on its cell. The context owns
// the cell, so the source must not be used after the context is gone. Null comes back without a
// context or when the value cannot be initialized; no number is used up then.
VDataSource* MakeFormDynamicVariable(VFormContext* inContext, uint8_t inValueKind, bool inMakeArray)
{
	if (!inContext)
		return nullptr;
	uBYTE kind = inValueKind;
	// A kind with no array counterpart falls back to a text array.
	if (inMakeArray && !IsArrayKind(kind) && !GetArrayKindForValueKind(inValueKind, 0, &kind))
		kind = lkTextArray;
	auto cell = std::make_unique<LanguageValue>();
	cell->fKind = lkUndefined;
	// Fixed-width texts hold 80 characters.
	if (kind != lkUndefined && InitLanguageValue(kind, kind == lkFixedTextArray ? 80 : 0, *cell) != 0)
		return nullptr;
	const VString stem(VFormContext::kDynamicVariableStem);
	const int32_t number = inContext->GetNextNameSuffix(stem);
	inContext->SetNameSuffix(stem, number);
	VString name(stem);
	name.AppendLong(number);
	// The cell is entered in the list while the unique_ptr still owns it, and is released only in
	// the next statement, so from then on the context's destructor is what deletes it.
	inContext->fDynamicVariables.emplace_back(name, cell.get());
	return new VDataSource_cell(*cell.release());
}

// --- Geometry

void ComputeFormSizeFromProperties(MemHandle inFormRecord, MemHandle inObjectList, int32_t& outWidth, int32_t& outHeight)
{
	FormHeaderRecord* form = GetFormHeader(inFormRecord);
	if (!form || form->fHeader.fKind != kRecordKindFormHeader) {
		// A missing record or one of another kind yields a small size of 5 by 5 instead of an
		// error.
		outWidth = outHeight = 5;
		return;
	}
	// The objects' extent, and the anchor object's edges.
	const int32_t right = GetFormComputedWidth(inObjectList);
	const int32_t bottom = GetFormComputedHeight(inObjectList);
	const ObjectDescriptionRecord* anchor = nullptr;
	VCollator* collator = VIntlMgr::GetDefaultMgr()->GetCollator();
	const VString& anchorName = form->fSizeAnchor ? *form->fSizeAnchor : VString();
	for (MemHandle description = inObjectList; description; description = GetRecordHeader(description)->fNext) {
		ObjectDescriptionRecord* record = GetObjectRecord(description);
		if (!record)
			continue;
		// The first object whose name matches wins; later matches in the chain are ignored.
		if (!anchor && !anchorName.IsEmpty() && collator && collator->EqualString_Like(record->fHeader.fName->View(), anchorName.View(), false))
			anchor = record;
	}
	// Without an anchor name a positive setting is the size itself, and zero or less is a margin
	// beyond the objects: extent 300 with setting -20 gives 320. With an anchor at edge 250 the
	// same setting gives 270. A name that matches no object gives the extent plus 5.
	auto axis = [&](int16_t inSetting, int32_t inExtent, int32_t inAnchorEdge, bool inFixed, int16_t inMin, int16_t inMax) {
		int32_t size;
		if (anchorName.IsEmpty())
			size = inSetting > 0 ? inSetting : inExtent - inSetting;
		else
			size = anchor ? inAnchorEdge + std::abs(int32_t(inSetting)) : inExtent + 5;
		// Only a size that is not fixed is held within the limits. The maximum is applied last, so
		// it wins if the minimum is larger.
		if (!inFixed)
			size = std::min<int32_t>(std::max<int32_t>(size, inMin), inMax);
		return size;
	};
	outWidth = axis(form->fFormWidth, right, anchor ? anchor->fRect.fRight : 0, form->fFixedWidth != 0, form->fMinWidth, form->fMaxWidth);
	outHeight = axis(form->fFormHeight, bottom, anchor ? anchor->fRect.fBottom : 0, form->fFixedHeight != 0, form->fMinHeight, form->fMaxHeight);
}

void VFormContext::ComputeListSize(MemHandle inFirst, int32_t& outWidth, int32_t& outHeight) const
{
	ComputeFormSizeFromProperties(fForm, inFirst, outWidth, outHeight);
}

// Takes the largest width and height over the pages from 1 up, which need not come from the same
// page. The bars' thickness is taken off at the end, so the results can be negative; UpdateExtent
// raises them to 0.
void VFormContext::GetContentExtent(int32_t& outWidth, int32_t& outHeight)
{
	outWidth = outHeight = 0;
	if (!fForm)
		return;
	int32_t current = fCurrentPage;
	for (int32_t page = GetPageCount(); page >= 1; --page) {
		int32_t width = 0;
		int32_t height = 0;
		ComputeListSize(GetPageObjects(fForm, page), width, height);
		outWidth = std::max(outWidth, width);
		outHeight = std::max(outHeight, height);
	}
	// The loop left page 0 linked to page 1; this fetch links it to the current page again.
	fPageObjects = GetPageObjects(fForm, current);
	outWidth -= GetVerticalBarThickness();
	outHeight -= GetHorizontalBarThickness();
}

int32_t VFormContext::GetVerticalBarThickness() const
{
	// A subform's area takes no bar from its extent: the outer form scrolls.
	if (VFormObject* enclosing = GetEnclosingObject(); enclosing && enclosing->GetContext())
		return 0;
	// A scroller knows which of its bars are shown and is asked first; the entry's own setting
	// counts only without one.
	if (fScroller)
		return fScroller->HasVerticalBar() ? GetScrollBarWidth() : 0;
	return fSaisierec && fSaisierec->HasScrollBars() ? GetScrollBarWidth() : 0;
}

int32_t VFormContext::GetHorizontalBarThickness() const
{
	if (VFormObject* enclosing = GetEnclosingObject(); enclosing && enclosing->GetContext())
		return 0;
	if (fScroller)
		return fScroller->HasHorizontalBar() ? GetScrollBarWidth() : 0;
	return fSaisierec && fSaisierec->HasScrollBars() ? GetScrollBarWidth() : 0;
}

int32_t VFormContext::GetHorizontalPageStep() const
{
	const MacRect area = GetContentRect(true, false);
	return area.fRight - area.fLeft;
}

int32_t VFormContext::GetVerticalPageStep() const
{
	const MacRect area = GetContentRect(false, true);
	return area.fBottom - area.fTop;
}

int32_t VFormContext::UpdateExtent(bool inForce)
{
	// The stamp is set after the measuring, so further calls skip the walk over the pages until
	// the extent is outdated again or inForce is set.
	if (inForce || IsExtentOutdated()) {
		int32_t width = 0;
		int32_t height = 0;
		GetContentExtent(width, height);
		fContentWidth = std::max(width, 0);
		fContentHeight = std::max(height, 0);
		// A bar is shown only when the content exceeds the window on its axis; equal sizes show
		// none.
		if (fScroller)
			fScroller->SetBarsVisible(fContentWidth > fWindowWidth, fContentHeight > fWindowHeight);
		fExtentStamp = fExtentWanted;
	}
	return fExtentWanted;
}

void VFormContext::SetWindowSize(int16_t inWidth, int16_t inHeight)
{
	fWindowWidth = inWidth;
	fWindowHeight = inHeight;
}

// A horizontal bar adds to the height and a vertical one to the width. Without a scroller both
// count as present.
void VFormContext::GetWindowSize(int32_t& outWidth, int32_t& outHeight, bool inWithBars) const
{
	outWidth = fWindowWidth;
	outHeight = fWindowHeight;
	if (!inWithBars)
		return;
	if (!fScroller || fScroller->HasHorizontalBar())
		outHeight += GetScrollBarWidth();
	if (!fScroller || fScroller->HasVerticalBar())
		outWidth += GetScrollBarWidth();
}

VFormListContext* VFormContext::AsListContext()
{
	return dynamic_cast<VFormListContext*>(this);
}

VDBBaseContext* VFormContext::GetDatabaseContext() const
{
	return fLanguageContext ? fLanguageContext->GetBaseContext() : nullptr;
}

VDBTableContext* VFormContext::GetTableContextOf(VDBQzTableProxy* inTable) const
{
	VDBBaseContext* base = GetDatabaseContext();
	return base && inTable ? base->GetTableContext(inTable, true) : nullptr;
}

VDBTableContext* VFormContext::GetTableContextByNumber(sWORD inTable) const
{
	VDBBaseContext* base = GetDatabaseContext();
	return base ? base->GetTableContextByNumber(inTable, true) : nullptr;
}

// A form on a subtable answers with the number of the parent table; 0 means that there is no table
// context.
sWORD VFormContext::GetFormTableNumber() const
{
	VDBQzTableProxy* table = fTableContext ? fTableContext->GetTableProxy() : nullptr;
	if (!table)
		return 0;
	VDBQzTableProxy* parent = GetParentTableProxy(table, nullptr);
	return GetTableNumber(parent ? parent : table);
}

bool VFormContext::IsSubtableForm() const
{
	VDBQzTableProxy* table = fTableContext ? fTableContext->GetTableProxy() : nullptr;
	return table && GetParentTableProxy(table, nullptr) != nullptr;
}

// Null installs a new empty object. Passing the object already held changes nothing.
void VFormContext::SetFormData(VJSONObject* inData)
{
	if (!inData)
		fFormData.Adopt(new VJSONObject);
	else if (inData != fFormData.Get())
		fFormData.Set(inData);
}

// Both axes get the whole frame, whatever the arguments, so the page steps and scroll limits
// follow the window size.
MacRect VFormContext::GetContentRect(bool, bool) const { return GetFormFrameRect(); }

// Content 800 wide in a frame of 500 can scroll by 300; content that fits gives 0. The result is
// never negative, which std::clamp in the scroll methods needs for its upper bound.
int32_t VFormContext::GetMaxScrollX() const
{
	const MacRect area = GetContentRect(true, false);
	return std::max(0, fContentWidth - (area.fRight - area.fLeft));
}

int32_t VFormContext::GetMaxScrollY() const
{
	const MacRect area = GetContentRect(false, true);
	return std::max(0, fContentHeight - (area.fBottom - area.fTop));
}

// Returns true only when the clamped position differs from the present one. The limit comes from
// fContentWidth, so UpdateExtent must have run, or there is nothing to scroll.
bool VFormContext::ScrollHorizontallyTo(int32_t inX, bool inUpdateScroller, bool inRedraw)
{
	const int32_t x = std::clamp(inX, 0, GetMaxScrollX());
	if (x == fScrollX)
		return false;
	// Damage still waiting was marked at the old scroll position, so it is drawn before fScrollX
	// changes.
	if (inRedraw)
		if (VWindow* window = GetWindow(); window && !window->GetInvalidRegion().IsEmpty())
			(void)UpdateNow();
	const int32_t old = fScrollX;
	fScrollX = x;
	if (inUpdateScroller && fScroller)
		fScroller->SetPositions(fScrollX, fScroller->GetVerticalPosition());
	(void)ScrollContentBy(x - old, 0, inRedraw);
	return true;
}

bool VFormContext::ScrollVerticallyTo(int32_t inY, bool inUpdateScroller, bool inRedraw)
{
	const int32_t y = std::clamp(inY, 0, GetMaxScrollY());
	if (y == fScrollY)
		return false;
	if (inRedraw)
		if (VWindow* window = GetWindow(); window && !window->GetInvalidRegion().IsEmpty())
			(void)UpdateNow();
	// The objects' caches are dropped before the vertical offset changes; the horizontal
	// counterpart leaves them alone.
	for (VFormObject* object : GetCurrentObjects())
		object->InvalidateCache();
	const int32_t old = fScrollY;
	fScrollY = y;
	if (inUpdateScroller && fScroller)
		fScroller->SetPositions(fScroller->GetHorizontalPosition(), fScrollY);
	(void)ScrollContentBy(0, y - old, inRedraw);
	return true;
}

// No pixels are moved: the distances only tell which axis scrolled, and the content area is
// invalidated to be drawn at the new offset.
bool VFormContext::ScrollContentBy(int32_t inDX, int32_t inDY, bool inRedraw)
{
	for (VFormObject* object : GetCurrentObjects())
		object->NoteContentScrolled(5);
	InvalidateContent(inDX != 0, inDY != 0);
	return inRedraw ? UpdateNow() : false;
}

// Turns the event's global point into window coordinates; without a window the point comes back
// unchanged.
VPoint VFormContext::GetLocalMousePosition(const VPaneEvent& inEvent) const
{
	VWindow* window = GetWindow();
	return window ? window->GlobalToLocal(inEvent.fWhere) : inEvent.fWhere;
}

VPoint VFormContext::GetLocalWheelPosition(const VPaneEvent& inEvent) const
{
	VWindow* window = GetWindow();
	return window ? window->GlobalToLocal(inEvent.fWhere) : inEvent.fWhere;
}

// --- Enclosing form and invalidation

VFormObject* VFormContext::GetEnclosingObject() const
{
	VFormListContext* list = const_cast<VFormContext*>(this)->AsListContext();
	return list ? list->GetSubformObject() : nullptr;
}

VFormContext* VFormContext::GetEnclosingContext() const
{
	VFormObject* enclosing = GetEnclosingObject();
	return enclosing ? enclosing->GetContext() : nullptr;
}

// An enclosed form borrows the entry of the nearest enclosing context that has one.
saisierec* VFormContext::GetSaisierec() const
{
	if (fSaisierec)
		return fSaisierec;
	VFormContext* enclosing = GetEnclosingContext();
	return enclosing && enclosing != this ? enclosing->GetSaisierec() : nullptr;
}

// A dialog is never mirrored, nor is a form that keeps left to right. With no form loaded, the
// main window's layout alone decides.
bool VFormContext::IsRightToLeft() const
{
	if (GetDialQzRec() || !VWindowMgr::IsMainWindowLayoutRTL())
		return false;
	const FormHeaderRecord* form = GetFormHeader(fForm);
	return !form || form->fKeepLeftToRight == 0;
}

namespace {

const VFormContext& OutermostContextOf(const VFormContext& inContext)
{
	const VFormContext* context = &inContext;
	// A chain of subforms ends; the bound guards a cycle made by mistake.
	for (int32_t depth = 0; depth < 256; ++depth) {
		VFormContext* enclosing = context->GetEnclosingContext();
		if (!enclosing || enclosing == context)
			break;
		context = enclosing;
	}
	return *context;
}

} // namespace

// A context without a window counts as active, so such a form is not treated as being in the
// background.
bool VFormContext::IsOutermostWindowActive() const
{
	saisierec* entry = OutermostContextOf(*this).GetSaisierec();
	VWindow* window = entry ? entry->GetWindow() : nullptr;
	return !window || IsWindowActive(window);
}

bool VFormContext::IsOutermostWindowFocused() const
{
	saisierec* entry = OutermostContextOf(*this).GetSaisierec();
	VWindow* window = entry ? entry->GetWindow() : nullptr;
	return !window || GetFocusedManagedWindow() == window;
}

VFrame* VFormContext::GetView() const
{
	if (fSaisierec)
		return fSaisierec->GetContentView();
	VFormContext* enclosing = GetEnclosingContext();
	return enclosing ? enclosing->GetView() : nullptr;
}

void VFormContext::InvalidateAll()
{
	if (!GetWindow())
		return;
	const MacRect frame = GetFormFrameRect();
	// The bars are drawn with the form: they go with its frame.
	VRegion area;
	if (fScroller)
		fScroller->GetBarsRegion(area);
	if (area.IsEmpty()) {
		InvalidateRect(frame);
		return;
	}
	area.Add(ConvertMacRectToVRect(frame));
	InvalidateRegion(area);
}

void VFormContext::InvalidateContent(bool inHorizontal, bool inVertical) { InvalidateRect(GetContentRect(inHorizontal, inVertical)); }

void VFormContext::InvalidateRect(const MacRect& inRect) { InvalidateRegion(VRegion(ConvertMacRectToVRect(inRect))); }

// An own window is used directly only when no object encloses the form. Otherwise the region moves
// outward one form at a time: an enclosing form with origin (10, 20) scrolled down by 50 shifts it
// by (10, -30). Without either way out the region is dropped.
void VFormContext::InvalidateRegion(const VRegion& inRegion)
{
	if (fSaisierec && fSaisierec->GetWindow() && !GetEnclosingObject()) {
		fSaisierec->GetWindow()->Invalidate(inRegion);
		return;
	}
	// An enclosed context lies in its enclosing form's coordinates.
	if (VFormContext* enclosing = GetEnclosingContext()) {
		// An empty rectangle at the form's origin, converted, yields just the enclosing form's
		// shift.
		const MacRect frame = enclosing->ConvertRectToWindow(MacRect{ 0, 0, 0, 0 });
		VRegion moved = inRegion;
		moved.Offset(frame.fLeft, frame.fTop);
		enclosing->InvalidateRegion(moved);
	}
}

bool VFormContext::UpdateNow()
{
	if (VFormContext* enclosing = GetEnclosingContext())
		return enclosing->UpdateNow();
	return fSaisierec ? fSaisierec->UpdateNow() : false;
}

MacRect VFormContext::GetFormFrameRect() const
{
	MacRect frame;
	frame.fLeft = fOriginX;
	frame.fTop = fOriginY;
	// The sum is made in 32 bits and capped at 32767, the largest value a MacRect edge holds;
	// origin 30000 with width 5000 would otherwise wrap to a negative edge.
	frame.fRight = int16_t(std::min<int32_t>(int32_t(fOriginX) + fWindowWidth, 32767));
	frame.fBottom = int16_t(std::min<int32_t>(int32_t(fOriginY) + fWindowHeight, 32767));
	return frame;
}

void VFormContext::SetOrigin(int16_t inX, int16_t inY)
{
	fOriginX = inX;
	fOriginY = inY;
}

// Returns the width about which coordinates are mirrored, or 0 for no mirroring. An enclosed form
// gives 0, since it lies in its enclosing form's coordinates.
int32_t VFormContext::GetMirrorWidth() const
{
	// A list form draws its rows itself, left to right.
	if (!fSaisierec || fIsList || GetEnclosingObject())
		return 0;
	VWindow* window = fSaisierec->GetWindow();
	if (!VWindowMgr::IsWindowLayoutRTL(window))
		return 0;
	return int32_t(std::lround(window->GetContentRect().GetWidth()));
}

// Form to window: add the frame's origin, subtract the scroll offset, then mirror if the window
// runs right to left.
MacRect VFormContext::ConvertRectToWindow(const MacRect& inRect) const
{
	MacRect frame = GetFormFrameRect();
	int32_t dx = int32_t(frame.fLeft) - fScrollX;
	int32_t dy = int32_t(frame.fTop) - fScrollY;
	int32_t left = inRect.fLeft + dx;
	int32_t right = inRect.fRight + dx;
	if (const int32_t width = GetMirrorWidth(); width > 0)
		left = width - std::exchange(right, width - left);
	return { int16_t(inRect.fTop + dy), int16_t(left), int16_t(inRect.fBottom + dy), int16_t(right) };
}

// The reverse of ConvertRectToWindow, so the mirror is undone first, while the point is still in
// window coordinates. With a width of 400, x = 320 becomes 79, the last pixel inside the edges 30
// and 80.
void VFormContext::ConvertPointFromWindow(int16_t& ioX, int16_t& ioY) const
{
	MacRect frame = GetFormFrameRect();
	// A pixel's mirror: the rectangle [l, r) holds x when the mirrored one holds width - 1 - x.
	if (const int32_t width = GetMirrorWidth(); width > 0)
		ioX = int16_t(width - 1 - ioX);
	ioX = int16_t(ioX + fScrollX - frame.fLeft);
	ioY = int16_t(ioY + fScrollY - frame.fTop);
}

namespace {

// The new scroll position that shows [inLow, inHigh] in the frame [inFrameLow, inFrameHigh];
// none for no scroll. The vertical axis also stays when a target as large as the frame
// covers it.
std::optional<int32_t> ScrollFor(int32_t inPosition, int32_t inLow, int32_t inHigh, int32_t inFrameLow, int32_t inFrameHigh, bool inVertical)
{
	// A target smaller than the frame gets 10 pixels of space beside it, one as large or larger
	// gets none. In a frame from 0 to 200 at position 0, a target from 250 to 280 gives 280 + 10 -
	// 200, a new position of 90.
	int32_t margin = (inHigh - inLow) < (inFrameHigh - inFrameLow) ? 10 : 0;
	bool inside = inLow >= inFrameLow && inHigh <= inFrameHigh;
	if (inside)
		return std::nullopt;
	// A target that cannot fit stays put horizontally while its low edge is in view, and
	// vertically while it fills the frame; otherwise repeated calls would keep moving it.
	if (margin == 0) {
		if (!inVertical && inLow >= inFrameLow && inLow <= inFrameHigh)
			return std::nullopt;
		if (inVertical && inLow <= inFrameLow && inHigh >= inFrameHigh)
			return std::nullopt;
	}
	// Brings the low edge into view: at position 50, a target from -30 to -10 in a frame starting
	// at 0 gives 50 - 30 - 10, a position of 10.
	if (inLow < inFrameLow)
		return inPosition + inLow - inFrameLow - margin;
	if (inHigh <= inFrameHigh)
		return std::nullopt;
	int32_t step = inHigh + margin - inFrameHigh;
	if (inLow - step < inFrameLow)
		step = inLow < inFrameHigh ? 0 : inLow + margin - inFrameLow;
	if (step < 1)
		return std::nullopt;
	return inPosition + step;
}

} // namespace

// Both axes are worked out from the target's place before scrolling. This holds because a
// horizontal scroll leaves the vertical coordinates as they were. The result is true if either
// position changed, after clamping.
bool VFormContext::ScrollToShow(const MacRect& inRect)
{
	MacRect target = ConvertRectToWindow(inRect);
	MacRect frame = GetFormFrameRect();
	bool horizontal = false;
	bool vertical = false;
	if (std::optional<int32_t> x = ScrollFor(fScrollX, target.fLeft, target.fRight, frame.fLeft, frame.fRight, false))
		horizontal = ScrollHorizontallyTo(*x);
	if (std::optional<int32_t> y = ScrollFor(fScrollY, target.fTop, target.fBottom, frame.fTop, frame.fBottom, true))
		vertical = ScrollVerticallyTo(*y);
	return horizontal || vertical;
}

void VFormContext::SetScrollBarModes(uint8_t inHorizontal, uint8_t inVertical)
{
	fHorizontalBarMode = inHorizontal;
	fVerticalBarMode = inVertical;
}

uint8_t VFormContext::GetFormScrollBarOption() const
{
	const FormHeaderRecord* form = GetFormHeader(fForm);
	return form ? form->fScrollBarOption : 0;
}

// Mode 1 follows the form's option alone. Modes 0 and 3 also need that option, and then report
// hidden when the bar is not shown at present. Other modes are never hidden.
bool VFormContext::IsScrollBarHidden(bool inHorizontal) const
{
	const uint8_t mode = inHorizontal ? fHorizontalBarMode : fVerticalBarMode;
	if (mode == 1)
		return GetFormScrollBarOption() != 0;
	if (mode != 0 && mode != 3)
		return false;
	if (GetFormScrollBarOption() == 0)
		return false;
	// Stays true when there is neither a scroller nor an enclosing object to ask.
	bool hidden = true;
	if (fScroller) {
		hidden = !(inHorizontal ? fScroller->HasHorizontalBar() : fScroller->HasVerticalBar());
	} else if (VFormObject* enclosing = GetEnclosingObject()) {
		bool horizontal = false;
		bool vertical = false;
		enclosing->IsScrollBarVisible(horizontal, vertical, 0);
		hidden = !(inHorizontal ? horizontal : vertical);
	}
	// Mode 3 also needs the dialog's window not maximized: windows here have no maximized
	// state, so a window counts as not maximized.
	return hidden;
}

void VFormContext::SetScroller(VFormScroller* inScroller)
{
	fScroller = VRefPtr<VFormScroller>(inScroller);
}

// --- Timer

bool VFormContext::PeekTimerDue(uint32_t inTick) const
{
	if (fTimerPeriod == 0)
		return false;
	if (fTimerPeriod != -1) {
		// The larger tick comes first in the subtraction, so a tick below the last one gives a
		// distance and not an unsigned wrap.
		uint32_t elapsed = inTick >= fLastTimerTick ? inTick - fLastTimerTick : fLastTimerTick - inTick;
		if (elapsed <= uint32_t(fTimerPeriod))
			return false;
	}
	FormHeaderRecord* form = GetFormHeader(fForm);
	return form && IsEventInSet(form->fEvents, kOnTimerEvent);
}

// Unlike PeekTimerDue this uses up the due time: the tick is stored and the next period counts
// from it, so call it only when the event will be handled.
bool VFormContext::IsTimerDue(uint32_t inTick)
{
	if (!PeekTimerDue(inTick))
		return false;
	fLastTimerTick = inTick;
	return true;
}
