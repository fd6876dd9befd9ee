/*
 * Gives each kind of code its names, its method path, its comparison with other descriptors and
 * its stream form. WriteDescriptor puts the kind word first and lets the descriptor add its
 * fields; ReadDescriptor makes an empty descriptor from that word and lets it read the same fields
 * back in the same order. ReadBase settles the database before the fields that depend on it, so
 * table references are looked up only in a database the stream really names. Method and form names
 * are not written: a project method finds its name again through its code resource id, while a
 * form descriptor read back stays invalid. IsValid may look a name up and keep it, so the methods
 * that use the kept name call it first.
 */
#include "database/application/VCodeDescriptor.h"

#include "database/access/StructureAccess.h"
#include "database/access/VDBQzTableProxy.h"
#include "database/application/VMethodList_resource.h"
#include "database/application/VQzDatabase.h"
#include "database/application/VMethodInfo_resource.h"
#include "platform/base/VErrorCodes.h"
#include "platform/base/VStream.h"
#include "resources/CPseudoResContainer.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include <mutex>
#include <vector>

using namespace ulmo;

namespace {

// String lists of the names and paths.
constexpr sLONG kCodePathList = 36;
constexpr sLONG kTriggerPathIndex = 2;
constexpr sLONG kProjectMethodPathIndex = 5;
constexpr sLONG kFormObjectPathIndex = 9;
constexpr sLONG kCodeNameList = 852;
constexpr sLONG kServerCodeNameIndex = 50;
constexpr sLONG kTriggerNameIndex = 52;

constexpr int16_t kMaxDatabaseMethod = 16;
// Subtable steps a table reference may hold.
constexpr sWORD kMaxTableSteps = 5;
// A database name longer than this is no name a stream of ours holds.
constexpr VIndex kMaxDatabaseNameLength = 255;

VString ListText(sLONG inList, sLONG inIndex)
{
	VString text;
	GetListStringOrId(inList, inIndex, text);
	return text;
}

// The database as descriptors name it: a component by its name, the host application by
// an empty name.
VString DatabaseName(const VQzDatabase* inDatabase)
{
	VString name;
	if (inDatabase)
		inDatabase->GetComponentName(name);
	return name;
}

VString TableName(const VDBQzTableProxy* inTable)
{
	VString name;
	if (inTable)
		GetTableName(inTable, name);
	return name;
}

// A word 0 for no table; else the main table's number, field 0, the count of subtable steps
// and each step (the subtable field leading one level down).
VError WriteTableReference(VStream& ioStream, const VDBQzTableProxy* inTable)
{
	if (!inTable)
		return ioStream.PutWord(0);
	// The walk goes from the table up to its main table, so each step is inserted at the front and
	// the steps come out in the order the reader follows. For a table reached from main table 3
	// through field 2 and then field 5, the walk finds 5, then 2, and the words written are 3, 0,
	// 2, 2, 5.
	std::vector<sWORD> steps;
	const VDBQzTableProxy* table = inTable;
	// The bound lets a sixth step in. ReadTableReference refuses a count of 6, so a table nested
	// deeper than five levels fails on reading and is not taken for another table.
	while (table && table->GetParent() && steps.size() <= size_t(kMaxTableSteps)) {
		sWORD field = 0;
		VDBQzTableProxy* parent = GetParentTableProxy(table, &field);
		if (!parent)
			break;
		steps.insert(steps.begin(), field);
		table = parent;
	}
	ioStream.PutWord(table ? table->GetNumber() : sWORD(0));
	ioStream.PutWord(0);
	ioStream.PutWord(sWORD(steps.size()));
	// Covers the three words above when there are no steps to write.
	VError error = ioStream.GetLastError();
	for (sWORD step : steps)
		error = ioStream.PutWord(step);
	return error;
}

// A table that cannot be found is no error: the result is null with VE_OK, and only a stream
// failure or an impossible count gives an error.
VError ReadTableReference(VStream& ioStream, VQzDatabase* inDatabase, VDBQzTableProxy** outTable)
{
	*outTable = nullptr;
	sWORD number = 0;
	// A number of 0 stands alone in the stream; no field or count follows it, so reading on here
	// would eat the next descriptor field.
	if (VError error = ioStream.GetWord(number); error != VE_OK || number == 0)
		return error;
	sWORD field = 0, count = 0;
	ioStream.GetWord(field);
	if (VError error = ioStream.GetWord(count); error != VE_OK)
		return error;
	// Checked before the loop, so that a damaged count cannot make it read on through the stream.
	if (count < 0 || count > kMaxTableSteps)
		return ioStream.SetError(VE_STREAM_BAD_DATA);
	VDBQzTableProxy* table = inDatabase ? inDatabase->GetTableProxy(number) : nullptr;
	for (sWORD i = 0; i < count; ++i) {
		sWORD step = 0;
		if (VError error = ioStream.GetWord(step); error != VE_OK)
			return error;
		// Once a step leads nowhere the table stays null, but the remaining steps are still read,
		// which leaves the stream at the field after the reference.
		table = table && IsSubtableField(table, step) ? GetSubtableProxy(table, step) : nullptr;
	}
	*outTable = table;
	return VE_OK;
}

const std::vector<VString>& DatabaseMethodNames()
{
	static std::mutex sLock;
	static std::vector<VString> sNames;
	std::lock_guard<std::mutex> lock(sLock);
	// An empty list is tried again at the next call, so a call made before there is a localization
	// manager does not settle the names as empty.
	if (sNames.empty())
		if (VQzLocalizationManager* manager = GetApplicationLocalizationManager())
			manager->GetOrderedStringsOfGroup(VString("DatabaseMethodNames"), sNames);
	return sNames;
}

} // namespace

void GetDatabaseMethodName(int16_t inNumber, VString& outName)
{
	const std::vector<VString>& names = DatabaseMethodNames();
	// Numbers start at 1 and the list at 0: number 1 takes names[0]. The first test also keeps 0
	// and negative numbers away from the cast to size_t, where they would become huge.
	if (inNumber >= 1 && size_t(inNumber) <= names.size())
		outName = names[size_t(inNumber - 1)];
}

// --- Base

void VCodeDescriptor::GetName(VString& outName, bool) const
{
	outName.Clear();
}

void VCodeDescriptor::GetDisplayPath(VString& outPath)
{
	GetName(outPath, true);
}

void VCodeDescriptor::UpdateCodeStamp()
{
	sLONG stamp = 0;
	CPseudoResContainer* resources = fDatabase ? fDatabase->GetResourceContainer() : nullptr;
	// A failed lookup sets the stamp back to 0, whatever the call may have left in it.
	if (!resources || resources->GetResourceStamp(kMethodCodeResType, fCodeResourceID, &stamp) != kPseudoResOK)
		stamp = 0;
	fCodeStamp = stamp;
}

bool VCodeDescriptor::IsCodeAvailable() const
{
	if (!fDatabase || fCodeResourceID == 0)
		return false;
	// GetMethodInfo hands over one reference; the pointer takes it without adding another and
	// releases it on return.
	VRefPtr<VMethodInfo_resource> method(GetMethodInfo(), false);
	return method && !method->IsUnavailable();
}

bool VCodeDescriptor::FillMethodPath(VectorOfVString& outPath)
{
	outPath.clear();
	return false;
}

bool VCodeDescriptor::IsSameAs(VCodeDescriptor*)
{
	return false;
}

VMethodInfo_resource* VCodeDescriptor::GetMethodInfo() const
{
	return fDatabase ? fDatabase->GetMethodInfo(fCodeResourceID) : nullptr;
}

bool VCodeDescriptor::Equals(VCodeDescriptor* inOther)
{
	if (!inOther)
		return false;
	// Called for their effect, not their answer: a project method looks its name up and keeps it.
	// The comparison itself uses neither names nor classes. Project methods, database methods and
	// triggers share kind code 871, so among them the code resource id and the database decide.
	IsValid();
	inOther->IsValid();
	return GetKindCode() == inOther->GetKindCode() && fCodeResourceID == inOther->fCodeResourceID && fDatabase == inOther->fDatabase;
}

bool VCodeDescriptor::IsSameCode(VCodeDescriptor* inOther)
{
	// The shared kind code 871 does not tell a trigger from a project method; the dynamic_cast in
	// each IsSameAs does.
	return inOther && GetKindCode() == inOther->GetKindCode() && fDatabase == inOther->fDatabase && IsSameAs(inOther);
}

VError VCodeDescriptor::WriteBase(VStream& ioStream) const
{
	ioStream.PutLong(fCodeResourceID);
	// In a stream made by WriteDescriptor the kind appears twice: the word before the descriptor
	// chooses the class to create, and this one lets ReadBase check that the fields belong to that
	// class.
	ioStream.PutWord(fKind);
	return DatabaseName(fDatabase).WriteToStream(&ioStream);
}

VError VCodeDescriptor::ReadBase(VStream& ioStream, VQzDatabase* inDatabase)
{
	sLONG id = 0;
	sWORD kind = 0;
	ioStream.GetLong(id);
	if (VError error = ioStream.GetWord(kind); error != VE_OK)
		return error;
	if (kind != fKind)
		return ioStream.SetError(VE_STREAM_BAD_DATA);
	VString name;
	if (VError error = name.ReadFromStream(&ioStream); error != VE_OK)
		return error;
	if (name.GetLength() > kMaxDatabaseNameLength)
		return ioStream.SetError(VE_STREAM_BAD_DATA);
	// Set only once all base fields have been read, so a failed read leaves the id, stamp and
	// database as they were. The stamp is not in the stream and stays 0 until UpdateCodeStamp.
	fCodeResourceID = id;
	fCodeStamp = 0;
	// Another database's name is not an error. The descriptor is left without a database, which
	// makes it invalid, and the rest of its fields can still be read.
	fDatabase = inDatabase && name == DatabaseName(inDatabase) ? inDatabase : nullptr;
	return VE_OK;
}

VError VCodeDescriptor::ReadFromStream(VStream& ioStream, VQzDatabase* inDatabase)
{
	return ReadBase(ioStream, inDatabase);
}

VError VCodeDescriptor::WriteToStream(VStream& ioStream) const
{
	return WriteBase(ioStream);
}

// --- Project methods

void VProjectMethodDesc::GetName(VString& outName, bool) const
{
	if (fNameKnown) {
		outName = fName;
		return;
	}
	// Being const, this looks the name up on each call without keeping it; IsValid is what stores
	// it in fName.
	VRefPtr<VMethodInfo_resource> method(GetMethodInfo(), false);
	if (method)
		method->GetName(outName);
	else
		outName.Clear();
}

bool VProjectMethodDesc::IsCompilerMethod() const
{
	VString name;
	GetName(name, true);
	return name.BeginsWith(VString("Compiler_"));
}

void VProjectMethodDesc::GetDisplayPath(VString& outPath)
{
	// A descriptor of a code resource looks its current name up (the method may be renamed).
	if (fCodeResourceID != 0)
		fNameKnown = false;
	outPath.Clear();
	// With the name forgotten above, IsValid fetches the current one into fName, which the path
	// then uses. A descriptor with id 0 has nothing to look up by and keeps the name it was given.
	if (!IsValid())
		return;
	outPath = ListText(kCodePathList, kProjectMethodPathIndex);
	outPath += fName;
}

VError VProjectMethodDesc::ReadFromStream(VStream& ioStream, VQzDatabase* inDatabase)
{
	// The stream holds the id but no name, so the old name must go or it would pass for that of
	// the code just read.
	fName.Clear();
	fNameKnown = false;
	return ReadBase(ioStream, inDatabase);
}

bool VProjectMethodDesc::IsValid()
{
	if (!fDatabase)
		return false;
	// A known name is enough here; whether the database still has such a method is not checked.
	if (fNameKnown)
		return true;
	VRefPtr<VMethodInfo_resource> method(GetMethodInfo(), false);
	if (!method)
		return false;
	fName = method->GetName();
	fNameKnown = true;
	return true;
}

bool VProjectMethodDesc::FillMethodPath(VectorOfVString& outPath)
{
	outPath.clear();
	if (!IsValid())
		return false;
	outPath.push_back(fName);
	return true;
}

bool VProjectMethodDesc::IsSameAs(VCodeDescriptor* inOther)
{
	auto* other = dynamic_cast<VProjectMethodDesc*>(inOther);
	// Both IsValid calls must come before the comparison, as they fill fName. Ids are not
	// compared, so a descriptor made by name matches one made by id for the same method.
	return other && IsValid() && other->IsValid() && fName.EqualToString(other->fName);
}

void VProjectMethodDesc::GetMethodName(VString& outName)
{
	if (IsValid())
		outName = fName;
	else
		outName.Clear();
}

// --- Database methods

void VDatabaseMethodDesc::GetName(VString& outName, bool) const
{
	GetDatabaseMethodName(fNumber, outName);
}

void VDatabaseMethodDesc::GetDisplayPath(VString& outPath)
{
	// Cleared first because GetName leaves the text untouched for a number that has no name.
	outPath.Clear();
	GetName(outPath, true);
}

VError VDatabaseMethodDesc::ReadFromStream(VStream& ioStream, VQzDatabase* inDatabase)
{
	if (VError error = ReadBase(ioStream, inDatabase); error != VE_OK)
		return error;
	sWORD number = 0;
	VError error = ioStream.GetWord(number);
	fNumber = number;
	return error;
}

VError VDatabaseMethodDesc::WriteToStream(VStream& ioStream) const
{
	WriteBase(ioStream);
	return ioStream.PutWord(fNumber);
}

bool VDatabaseMethodDesc::FillMethodPath(VectorOfVString& outPath)
{
	outPath.clear();
	// Slots 1 to 16 have a path; 0, the number of an empty descriptor, and 17 have none.
	if (fNumber < 1 || fNumber > kMaxDatabaseMethod)
		return false;
	VString name;
	GetDatabaseMethodName(fNumber, name);
	outPath.push_back(name);
	return true;
}

bool VDatabaseMethodDesc::IsSameAs(VCodeDescriptor* inOther)
{
	auto* other = dynamic_cast<VDatabaseMethodDesc*>(inOther);
	// Only the slot is compared; IsSameCode has already compared the databases.
	return other && other->fNumber == fNumber;
}

// --- Triggers

VTriggerMethodDesc::VTriggerMethodDesc(VDBQzTableProxy* inTable, int32_t inCodeID)
	: VCodeDescriptor(kTrigger, inTable ? inTable->GetDatabase() : nullptr, inCodeID)
	, fTable(inTable)
{
}

void VTriggerMethodDesc::GetName(VString& outName, bool inFull) const
{
	outName = ListText(kCodeNameList, kTriggerNameIndex);
	if (inFull) {
		VString reference;
		if (fTable)
			GetTableReferenceText(fTable, reference);
		outName += reference;
	} else {
		outName += TableName(fTable);
	}
}

void VTriggerMethodDesc::GetDisplayPath(VString& outPath)
{
	outPath = ListText(kCodePathList, kTriggerPathIndex);
	outPath += TableName(fTable);
}

VError VTriggerMethodDesc::ReadFromStream(VStream& ioStream, VQzDatabase* inDatabase)
{
	if (VError error = ReadBase(ioStream, inDatabase); error != VE_OK)
		return error;
	// Passes fDatabase, not inDatabase: ReadBase has cleared it when the stream names another
	// database, so the table number is not looked up in the wrong one. The words are read all the
	// same and the table comes out null.
	return ReadTableReference(ioStream, fDatabase, &fTable);
}

VError VTriggerMethodDesc::WriteToStream(VStream& ioStream) const
{
	WriteBase(ioStream);
	return WriteTableReference(ioStream, fTable);
}

bool VTriggerMethodDesc::FillMethodPath(VectorOfVString& outPath)
{
	outPath.clear();
	if (!fTable)
		return false;
	outPath.push_back(TableName(fTable));
	return true;
}

bool VTriggerMethodDesc::IsSameAs(VCodeDescriptor* inOther)
{
	auto* other = dynamic_cast<VTriggerMethodDesc*>(inOther);
	// Tables compare by proxy address, so two triggers without a table also match.
	return other && other->fTable == fTable;
}

// --- Forms and form objects

VError VFormCodeDesc::ReadFormFields(VStream& ioStream, VQzDatabase* inDatabase)
{
	// The form name is not in the stream, so the descriptor becomes unresolved and IsValid answers
	// false after reading.
	fResolved = false;
	fFormName.Clear();
	if (VError error = ReadBase(ioStream, inDatabase); error != VE_OK)
		return error;
	if (VError error = ReadTableReference(ioStream, fDatabase, &fTable); error != VE_OK)
		return error;
	sLONG form = 0;
	VError error = ioStream.GetLong(form);
	fFormID = form;
	return error;
}

VError VFormCodeDesc::WriteFormFields(VStream& ioStream) const
{
	WriteBase(ioStream);
	WriteTableReference(ioStream, fTable);
	return ioStream.PutLong(fFormID);
}

void VFormCodeDesc::AppendFormPath(VectorOfVString& ioPath) const
{
	// A table form gives two levels, table then form; a form without a table gives one.
	if (fTable)
		ioPath.push_back(TableName(fTable));
	ioPath.push_back(fFormName);
}

void VFormCodeDesc::AppendDatabaseName(VString& ioName) const
{
	// The host application's forms get no suffix. Form "Entry" of component "Tools" reads "Entry
	// (Tools)" in full, and just "Entry" in the host.
	if (fDatabase && fDatabase->IsComponent()) {
		ioName += VString(" (");
		ioName += DatabaseName(fDatabase);
		ioName.AppendUniChar(')');
	}
}

void VFormMethodDesc::GetName(VString& outName, bool inFull) const
{
	outName.Clear();
	if (inFull && fTable) {
		GetTableReferenceText(fTable, outName);
		outName.AppendUniChar('.');
	}
	outName += fFormName;
	if (inFull)
		AppendDatabaseName(outName);
}

void VFormMethodDesc::GetDisplayPath(VString& outPath)
{
	// The form's path text comes from its form information, which forms do not have yet.
	outPath.Clear();
	if (IsValid())
		GetName(outPath, true);
}

bool VFormMethodDesc::FillMethodPath(VectorOfVString& outPath)
{
	outPath.clear();
	if (!IsValid())
		return false;
	AppendFormPath(outPath);
	return true;
}

bool VFormMethodDesc::IsSameAs(VCodeDescriptor* inOther)
{
	auto* other = dynamic_cast<VFormMethodDesc*>(inOther);
	// Both must be resolved, so a form descriptor read from a stream matches nothing, not even
	// itself.
	return other && IsValid() && other->IsValid() && other->fTable == fTable && other->fFormName.EqualToString(fFormName);
}

void VFormObjectMethodDesc::GetName(VString& outName, bool inFull) const
{
	outName = fFormName;
	outName.AppendUniChar('.');
	outName += fObjectName;
	if (inFull)
		AppendDatabaseName(outName);
}

void VFormObjectMethodDesc::GetDisplayPath(VString& outPath)
{
	VString name;
	GetName(name, true);
	outPath = ListText(kCodePathList, kFormObjectPathIndex);
	outPath += name;
}

VError VFormObjectMethodDesc::ReadFromStream(VStream& ioStream, VQzDatabase* inDatabase)
{
	// The method name is not part of the stream form; it is cleared so that none stays from before
	// the read.
	fMethodName.Clear();
	if (VError error = ReadFormFields(ioStream, inDatabase); error != VE_OK)
		return error;
	if (VError error = fObjectName.ReadFromStream(&ioStream); error != VE_OK)
		return error;
	// Object names are held to the same 255 character limit as database names.
	if (fObjectName.GetLength() > kMaxDatabaseNameLength)
		return ioStream.SetError(VE_STREAM_BAD_DATA);
	return VE_OK;
}

VError VFormObjectMethodDesc::WriteToStream(VStream& ioStream) const
{
	WriteFormFields(ioStream);
	return fObjectName.WriteToStream(&ioStream);
}

bool VFormObjectMethodDesc::FillMethodPath(VectorOfVString& outPath)
{
	outPath.clear();
	if (!IsValid())
		return false;
	AppendFormPath(outPath);
	outPath.push_back(fObjectName);
	return true;
}

bool VFormObjectMethodDesc::IsSameAs(VCodeDescriptor* inOther)
{
	auto* other = dynamic_cast<VFormObjectMethodDesc*>(inOther);
	return other && other->fTable == fTable && other->fFormName.EqualToString(fFormName) && other->fObjectName.EqualToString(fObjectName);
}

void VFormObjectMethodDesc::GetMethodName(VString& outName)
{
	// The short name is form, point, object; cutting it after the point leaves the form part for
	// the method name. With form "Entry", object "Button" and method "DoIt", "Entry.Button"
	// becomes "Entry." and then "Entry.DoIt".
	GetName(outName, false);
	VIndex point = outName.FindUniChar('.');
	if (point > 0)
		outName.Truncate(point);
	else
		outName.AppendUniChar('.');
	outName += fMethodName;
}

VFormObjectMethodDesc* VFormObjectMethodDesc::MakeSibling(const VString& inMethodName) const
{
	// The caller owns the new descriptor. This constructor marks it resolved, even when made from
	// an unresolved one, and its code stamp starts at 0.
	return new VFormObjectMethodDesc(fDatabase, fTable, fFormName, fObjectName, inMethodName, fFormID, fCodeResourceID);
}

// --- Server requests and tag-processed texts

void VExecuteOnServerDesc::GetName(VString& outName, bool) const
{
	outName = ListText(kCodeNameList, kServerCodeNameIndex);
}

VError VExecuteOnServerDesc::ReadFromStream(VStream& ioStream, VQzDatabase*)
{
	return ioStream.GetLastError();
}

VError VExecuteOnServerDesc::WriteToStream(VStream& ioStream) const
{
	// No fields are written, so WriteDescriptor leaves just the kind word for these descriptors,
	// and ReadDescriptor refuses that kind.
	return ioStream.GetLastError();
}

// --- Streams

VCodeDescriptor* NewDescriptorOfKind(int16_t inKind)
{
	switch (inKind) {
		case VCodeDescriptor::kProjectMethod: return new VProjectMethodDesc;
		case VCodeDescriptor::kFormObjectMethod: return new VFormObjectMethodDesc;
		case VCodeDescriptor::kFormMethod: return new VFormMethodDesc;
		case VCodeDescriptor::kDatabaseMethod: return new VDatabaseMethodDesc;
		case VCodeDescriptor::kTrigger: return new VTriggerMethodDesc;
		default: return nullptr;
	}
}

VError WriteDescriptor(VStream& ioStream, const VCodeDescriptor* inDescriptor)
{
	if (!inDescriptor)
		return ioStream.SetError(VE_INVALID_PARAMETER);
	ioStream.PutWord(inDescriptor->GetKind());
	return inDescriptor->WriteToStream(ioStream);
}

VError ReadDescriptor(VStream& ioStream, VQzDatabase* inDatabase, VCodeDescriptor** outDescriptor)
{
	*outDescriptor = nullptr;
	sWORD kind = 0;
	if (VError error = ioStream.GetWord(kind); error != VE_OK)
		return error;
	// Takes over the new descriptor's one reference, so each error return below frees it; Forget
	// passes the reference to the caller only after a full read.
	VRefPtr<VCodeDescriptor> descriptor(NewDescriptorOfKind(kind), false);
	if (!descriptor)
		return ioStream.SetError(VE_STREAM_BAD_DATA);
	if (VError error = descriptor->ReadFromStream(ioStream, inDatabase); error != VE_OK)
		return error;
	*outDescriptor = descriptor.Forget();
	return VE_OK;
}
