// VFormInfo's members that hold the JSON form (declared with the form lists).

#include "database/application/FormServices.h"

#include "database/access/StructureAccess.h"
#include "database/application/VQzDatabase.h"
#include "forms/descriptions/InheritedForms.h"
#include "platform/base/VFolder.h"

#include "forms/descriptions/VJSONForm.h"
#include "forms/layout/VLayoutDocument.h"
#include "forms/lists/FormListBlock.h"
#include "forms/lists/FormPrintRecords.h"
#include "forms/lists/VFormList_resource.h"
#include "forms/records/FormRecords.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "database/application/VMethodInfo_resource.h"
#include "resources/SpecialFolders.h"
#include "runtime/RuntimeHooks.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "runtime/text/MacText.h"

#include <utility>

using namespace ulmo;

VFormInfo::VFormInfo() = default;

// The JSON form may be null, which marks a stored form. The ID is not taken from the record here,
// and a stored form needs a nonzero one before its layout can be loaded by BuildFormHeader.
VFormInfo::VFormInfo(IFormList* inList, VDBQzTableProxy* inTable, const FormInfoRecord& inRecord, VJSONForm* inForm)
	: fMethodID(inRecord.fMethodID)
	, fFormList(inList)
	, fTable(inTable)
	, fRecord(inRecord)
	, fJSONForm(inForm)
{
	// The record's name is a length byte followed by the characters: 5 and then "Input" gives
	// "Input".
	CopyMacTextToString(inRecord.fName + 1, inRecord.fName[0], fName);
	if (fJSONForm)
		fJSONForm->Retain();
}

// The base is default-constructed on purpose: a copy is a new object with its own reference count,
// not a sharer of the other's. A field added to the class must be added here and in the
// assignment.
VFormInfo::VFormInfo(const VFormInfo& inOther)
	: IRefCountable()
	, fName(inOther.fName)
	, fID(inOther.fID)
	, fMethodID(inOther.fMethodID)
	, fFormList(inOther.fFormList)
	, fTable(inOther.fTable)
	, fRecord(inOther.fRecord)
	, fDesignGroup(inOther.fDesignGroup)
	, fAccessGroup(inOther.fAccessGroup)
	, fListed(inOther.fListed)
	, fJSONForm(inOther.fJSONForm)
{
	// Each copy releases the JSON form in its destructor, so each needs its own reference.
	if (fJSONForm)
		fJSONForm->Retain();
}

VFormInfo& VFormInfo::operator=(const VFormInfo& inOther)
{
	if (this != &inOther) {
		// Retain comes before release because both sides may hold the same JSON form, and this
		// object's reference could be the last but for that. The reference count of the object
		// itself is not assigned.
		if (inOther.fJSONForm)
			inOther.fJSONForm->Retain();
		if (fJSONForm)
			fJSONForm->Release();
		fJSONForm = inOther.fJSONForm;
		fName = inOther.fName;
		fID = inOther.fID;
		fMethodID = inOther.fMethodID;
		fFormList = inOther.fFormList;
		fTable = inOther.fTable;
		fRecord = inOther.fRecord;
		fDesignGroup = inOther.fDesignGroup;
		fAccessGroup = inOther.fAccessGroup;
		fListed = inOther.fListed;
	}
	return *this;
}

// Only the JSON form is counted. The list and the table are plain pointers that nothing here
// retains, so they must outlive this object.
VFormInfo::~VFormInfo()
{
	if (fJSONForm)
		fJSONForm->Release();
}

VJSONForm* VFormInfo::GetJSONForm() const
{
	return fJSONForm;
}

namespace {

// Group 0 is answered without asking the membership service.
bool UserMayUse(sLONG inGroup)
{
	// No token grants nothing by itself: only a form without a group is open to everyone.
	return inGroup == 0 || GroupMembershipSlot().Get().UserInGroup(inGroup);
}

} // namespace

bool VFormInfo::CheckAccess() const
{
	return UserMayUse(fAccessGroup);
}

bool VFormInfo::CheckDesignAccess() const
{
	return UserMayUse(fDesignGroup);
}

// The caller owns the handle and disposes of it, as VisitObjects does.
MemHandle VFormInfo::BuildFormHeader() const
{
	if (fJSONForm)
		return fJSONForm->BuildFormHeader();
	// A stored form compiles from its "FOQz" resource.
	const auto* list = dynamic_cast<const VFormList_resource*>(fFormList);
	// The cast gives null for a missing list and for one of another type. An ID of 0 names no
	// stored form.
	if (!list || !list->GetContainer() || fID == 0)
		return nullptr;
	return CompileFormResource(list->GetContainer(), fID, nullptr);
}

// Answers whether the form could be read, not whether the visit ran to its end: a visitor that
// stops early still gives true. It works on a freshly built header, which is disposed of before
// returning.
bool VFormInfo::VisitObjects(const std::function<bool(const VString* inName, sLONG inMethodID)>& inVisit) const
{
	MemHandle record = BuildFormHeader();
	FormHeaderRecord* header = GetFormHeader(record);
	// A handle may exist without being a usable form header, so it is disposed of on this path
	// too.
	if (!header || header->fHeader.fKind != kRecordKindFormHeader) {
		if (record)
			DisposeFormHeaderRecord(record);
		return false;
	}
	bool going = true;
	// Page 0 comes in addition to the counted pages: with fPageCount 2, pages 0, 1 and 2 are
	// visited.
	for (int32_t page = 0; going && page <= header->fPageCount; ++page) {
		PageEntry* entry = GetFormPage(record, page);
		for (MemHandle description = entry ? entry->fFirst : nullptr; going && description; description = GetRecordHeader(description)->fNext) {
			const ObjectDescriptionRecord* object = GetObjectRecord(description);
			// An object without a record is still visited, with a null name and method 0, so
			// visitors must accept null. The name points into the record, so a visitor that keeps
			// it must copy the text.
			going = inVisit(object ? object->fHeader.fName : nullptr, object ? object->fMethodReference : 0);
			// Tested after the visit so that the page's last object is included and its fNext is
			// not followed.
			if (description == entry->fLast)
				break;
		}
	}
	DisposeFormHeaderRecord(record);
	return true;
}

// A JSON form knows its database itself; a stored one gets it from its list, and a list of another
// type gives null.
VQzDatabase* VFormInfo::GetDatabase() const
{
	if (fJSONForm)
		return fJSONForm->GetDatabase();
	const auto* list = dynamic_cast<const VFormList_resource*>(fFormList);
	return list ? list->GetDatabase() : nullptr;
}

// Only the database route uses inVariantID. The result may be null, and inheritance is resolved
// only for a layout that was loaded.
MemHandle VFormInfo::LoadLayout(sLONG inVariantID, bool inResolveInheritance) const
{
	VQzDatabase* database = GetDatabase();
	MemHandle layout = nullptr;
	if (fJSONForm) {
		layout = fJSONForm->BuildFormHeader();
	} else if (database && fID != 0) {
		// Any nonzero result is a failure, and whatever was put in the handle is then dropped. A
		// form without a table is asked for under table number 0.
		if (database->LoadFormLayout(fTable ? GetTableNumber(fTable) : sWORD(0), fID, inVariantID, layout) != 0)
			layout = nullptr;
	} else {
		// A list without its database (held in memory): its container's layout.
		layout = BuildFormHeader();
	}
	if (layout && inResolveInheritance) {
		// The list starts with a copy of this form, which also holds a reference to the JSON form
		// while the inherited ones are resolved.
		std::vector<VFormInfo> met{ *this };
		ResolveInheritedForms(database, layout, fJSONForm ? fJSONForm->GetFormFolder() : nullptr, met);
	}
	return layout;
}

// With a table, a dot parts its reference text from the form name. A form Input without a table,
// in a database Tools that is neither the host nor the current context, reads "Input (Tools)".
void BuildFormDisplayName(const VQzDatabase* inDatabase, const VDBQzTableProxy* inTable, const VString& inName, VString& outName)
{
	outName.Clear();
	if (inTable) {
		GetTableReferenceText(inTable, outName);
		outName += ".";
	}
	outName += inName;
	if (!inDatabase)
		return;
	const VQzDatabase* host = VQzDatabase::GetHostDatabase();
	// Without a host there is nothing to tell the database apart from, so no suffix is added.
	if (!host || inDatabase == host || inDatabase == GetRuntimeDatabases().GetContextDatabase(nullptr))
		return;
	VString databaseName;
	inDatabase->GetName(databaseName);
	outName += " (";
	outName += databaseName;
	outName += ")";
}

void VFormInfo::GetDisplayName(VString& outName) const
{
	BuildFormDisplayName(GetDatabase(), fTable, fName, outName);
}

void VFormInfo::GetPathText(bool inFirst, VString& outText) const
{
	constexpr sLONG kFormPathList = 36;
	(void)GetListStringOrId(kFormPathList, inFirst ? 1 : 3, outText);
	// Here the table's text and the form name follow each other without the dot that the display
	// name has.
	if (fTable) {
		VString table;
		GetTableReferenceText(fTable, table);
		outText += table;
	}
	outText += fName;
}

// Both routes hand back a retained folder that the caller releases. A JSON form without a folder
// of its own falls back to its database's.
VFolder* VFormInfo::GetFolder() const
{
	constexpr sLONG kFormsFolderKind = 43;
	if (fJSONForm && fJSONForm->GetFormFolder())
		return RetainRefCountable(fJSONForm->GetFormFolder());
	VQzDatabase* database = GetDatabase();
	return database ? RetainSpecialFolder(kFormsFolderKind, false, database) : nullptr;
}

bool VFormInfo::IsSameForm(const VFormInfo& inOther) const
{
	if (this == &inOther)
		return true;
	// Stored forms match by list and ID. A JSON form never matches a stored one.
	if (!fJSONForm || !inOther.fJSONForm)
		return !fJSONForm && !inOther.fJSONForm && fFormList == inOther.fFormList && fID == inOther.fID;
	if (fJSONForm == inOther.fJSONForm)
		return true;
	VFolder* folder = fJSONForm->GetFormFolder();
	VFolder* otherFolder = inOther.fJSONForm->GetFormFolder();
	VString path, otherPath;
	if (folder)
		folder->GetPath(path);
	if (otherFolder)
		otherFolder->GetPath(otherPath);
	// Two separately loaded JSON forms are the same when name and folder path agree. If neither
	// has a folder, both paths are empty and the name decides.
	return fName == inOther.fName && path == otherPath;
}

bool VFormInfo::MakeCurrentPrintRecord() const
{
	const auto* list = dynamic_cast<const VFormList_resource*>(fFormList);
	const int32_t position = list ? list->FindRecordByID(fID) : -1;
	// The test for a position above 0 also covers the -1 set for a list of another type.
	const uBYTE* record = position > 0 ? list->GetRecordAt(position) : nullptr;
	// The print settings lie inside the stored record at a fixed offset. Without a record the
	// answer is false and the current print record is not touched.
	return record && MakeFormPrintRecordCurrent(record + kFormRecordPrintOffset, fID);
}
