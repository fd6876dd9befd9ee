/*
 * Keeps a form list as one flat block of bytes, a header followed by fixed-size records, and reads
 * and edits it in place. A parsed shape (count, current positions, damage) sits beside the block
 * and bounds record access, so it has to be read again whenever the header or the size changes.
 * Lookups turn a name, identifier or position into a record and copy it out as form information.
 * Edits find the record, take the list's lock, change the bytes, then write the whole block to the
 * container and release the lock. Creating, opening, merging and exporting lists build on the same
 * record access.
 */
#include "forms/lists/VFormList_resource.h"

#include "database/application/VQzDatabase.h"
#include "forms/lists/FormLayoutExport.h"
#include "resources/CPseudoResContainer.h"
#include "runtime/locks/VQzUserLockManager.h"
#include "runtime/text/MacText.h"

#include "platform/base/VBlob.h"
#include "platform/base/VFolder.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VValueBag.h"
#include "platform/emulation/MacResources.h"
#include "platform/base/VCollator.h"
#include "platform/base/VIntlMgr.h"

#include <algorithm>
#include <cstring>
#include <new>

using namespace ulmo;

namespace {

// Writes the name as a length byte followed by Mac text, the form in which a record begins. The
// target needs kFormNameLength + 1 writable bytes.
void StoreName(uBYTE* ioRecord, const VString& inName)
{
	uBYTE pascal[256];
	CopyStringToPascal(inName, pascal, sizeof(pascal));
	// A longer name is cut to the field's size, so the name read back can be shorter than the one
	// given.
	uBYTE length = std::min<uBYTE>(pascal[0], uBYTE(kFormNameLength));
	// The whole field is cleared first, so a short name leaves no tail of a longer one behind.
	// CheckStoredResource compares raw bytes, and such a tail would count as a difference.
	std::memset(ioRecord, 0, kFormNameLength + 1);
	ioRecord[0] = length;
	std::memcpy(ioRecord + 1, pascal + 1, length);
}

// The stored length is capped again on reading, so a bad length byte in a damaged record cannot
// carry the read into the fields after the name.
VString RecordName(const uBYTE* inRecord)
{
	VString name;
	CopyMacTextToString(inRecord + 1, std::min<uBYTE>(inRecord[0], uBYTE(kFormNameLength)), name);
	return name;
}

} // namespace

VFormList_resource::VFormList_resource(VQzDatabase* inDatabase, CPseudoResContainer* inContainer, VDBQzTableProxy* inTable, std::vector<uBYTE> inBlock, sLONG inID)
	: fDatabase(inDatabase)
	, fContainer(inContainer)
	, fTable(inTable)
	, fBlock(std::move(inBlock))
	, fID(inID)
{
	// The shape is read from fBlock and not from inBlock, which has been moved from by now.
	fShape = ReadFormListShape(fBlock.data(), fBlock.size());
}

// Stores the zeroed block in the container before the list object exists, so a list returned from
// here has a real id and can be locked for editing.
std::unique_ptr<VFormList_resource> CreateFormList(VQzDatabase& inDatabase, VDBQzTableProxy* inTable)
{
	CPseudoResContainer* container = inDatabase.GetResourceContainer();
	if (!container)
		return nullptr;
	int16_t err = kPseudoResOK;
	const sLONG id = container->GetUniqueID1(kFormListResType, &err);
	if (err != kPseudoResOK || id <= 0)
		return nullptr;
	std::vector<uBYTE> block(kNewFormListSize, 0);
	if (container->AddResourceData(block.data(), sLONG(block.size()), kFormListResType, id, nullptr, nullptr, false) != kPseudoResOK)
		return nullptr;
	return std::make_unique<VFormList_resource>(&inDatabase, container, inTable, std::move(block), id);
}

// Copies the resource into a vector owned by the list, since the blob ends with this call. The
// bytes are swapped before the constructor reads the shape, because a count in the wrong byte
// order would be misread.
std::unique_ptr<VFormList_resource> OpenFormList(VQzDatabase& inDatabase, VDBQzTableProxy* inTable, sLONG inID)
{
	CPseudoResContainer* container = inDatabase.GetResourceContainer();
	if (!container || inID == 0)
		return nullptr;
	VBlobWithPtr blob;
	bool swap = false;
	if (container->GetResourceIntoValue(kFormListResType, inID, 0, blob, &swap) != kPseudoResOK)
		return nullptr;
	const uBYTE* bytes = static_cast<const uBYTE*>(blob.GetDataPtr());
	std::vector<uBYTE> block(bytes, bytes + blob.GetSize());
	if (swap)
		SwapFormListResource(block.data(), block.size(), true);
	return std::make_unique<VFormList_resource>(&inDatabase, container, inTable, std::move(block), inID);
}

// Reads the resource again and brings it to native order as OpenFormList does, so that both sides
// can be compared byte for byte. A different length, spare room included, also counts as a change.
bool VFormList_resource::CheckStoredResource() const
{
	if (!fDatabase || fDatabase->IsLocal())
		return true;
	if (!fContainer || fID == 0)
		return false;
	VBlobWithPtr blob;
	bool swap = false;
	if (fContainer->GetResourceIntoValue(kFormListResType, fID, 0, blob, &swap) != kPseudoResOK)
		return false;
	const uBYTE* bytes = static_cast<const uBYTE*>(blob.GetDataPtr());
	std::vector<uBYTE> stored(bytes, bytes + blob.GetSize());
	if (swap)
		SwapFormListResource(stored.data(), stored.size(), true);
	return stored == fBlock;
}

// Positions count from 1: position 3 lies two records past the header. The check relies on fShape
// matching fBlock, and the pointer goes stale once the block is resized.
const uBYTE* VFormList_resource::GetRecordAt(int32_t inPosition) const
{
	if (inPosition < 1 || inPosition > fShape.fCount)
		return nullptr;
	return fBlock.data() + kFormListHeaderSize + size_t(inPosition - 1) * kFormRecordSize;
}

// Writable twin of GetRecordAt, with the same null answer outside the list. Callers check the
// position or take it from a search first.
uBYTE* VFormList_resource::Record(int32_t inPosition)
{
	return const_cast<uBYTE*>(GetRecordAt(inPosition));
}

// Builds a copy of one record's data, so later edits of the list do not show in it. The position
// must be valid, as the record is used without a null test.
VFormInfo VFormList_resource::MakeInfo(int32_t inPosition) const
{
	const uBYTE* record = GetRecordAt(inPosition);
	VFormInfo info;
	info.fName = RecordName(record);
	info.fID = GetFormRecordLong(record, kFormRecordIDOffset);
	info.fMethodID = GetFormRecordLong(record, kFormRecordMethodOffset);
	info.fFormList = const_cast<VFormList_resource*>(this);
	info.fTable = fTable;
	// The raw name field is copied too, length byte included, next to the converted string in
	// fName.
	std::memcpy(info.fRecord.fName, record, sizeof(info.fRecord.fName));
	info.fRecord.fMethodID = info.fMethodID;
	// Break and header levels are stored as 32-bit values and narrowed to 16 bits here.
	info.fRecord.fBreakCount = sWORD(GetFormRecordLong(record, kFormRecordBreakLevelsOffset));
	info.fRecord.fHeaderCount = sWORD(GetFormRecordLong(record, kFormRecordHeaderLevelsOffset));
	std::memcpy(info.fRecord.fMarkers, record + kFormRecordMarkersOffset, sizeof(info.fRecord.fMarkers));
	sWORD type;
	// The type takes only two bytes in the record, so it is copied by its own size and not read
	// with GetFormRecordLong.
	std::memcpy(&type, record + kFormRecordTypeOffset, sizeof(type));
	info.fRecord.fKind = type;
	// The copy shows the groups moved; the stored record keeps them as they are.
	info.fDesignGroup = MoveAccessGroup(GetFormRecordLong(record, kFormRecordDesignGroupOffset));
	info.fAccessGroup = MoveAccessGroup(GetFormRecordLong(record, kFormRecordAccessGroupOffset));
	// The stored byte means "not listed", so the sense is turned round: 0 gives a listed form.
	info.fListed = record[kFormRecordNotListedOffset] == 0;
	info.fRecord.fListOption = record[kFormRecordListOptionOffset];
	return info;
}

std::vector<VFormInfo> VFormList_resource::GetForms() const
{
	std::vector<VFormInfo> forms;
	for (int32_t n = 1; n <= fShape.fCount; ++n)
		forms.push_back(MakeInfo(n));
	return forms;
}

// Searches in stored order, so if two records share an identifier the first one wins. Editing
// methods that take an identifier go through this search as well.
int32_t VFormList_resource::FindRecordByID(sLONG inFormID) const
{
	for (int32_t n = 1; n <= fShape.fCount; ++n)
		if (GetFormRecordLong(GetRecordAt(n), kFormRecordIDOffset) == inFormID)
			return n;
	return -1;
}

int32_t VFormList_resource::IndexOfFormID(sLONG inFormID) const
{
	return FindRecordByID(inFormID);
}

int32_t VFormList_resource::FindRecordByName(const VString& inPattern) const
{
	VCollator* collator = VIntlMgr::GetDefaultMgr()->GetCollator();
	for (int32_t n = 1; n <= fShape.fCount; ++n) {
		VString name = RecordName(GetRecordAt(n));
		// Without a collator the names must be exactly equal, and "@" then counts as an ordinary
		// character.
		if (collator ? collator->EqualString_Like(name.View(), inPattern.View(), false) : name == inPattern)
			return n;
	}
	return -1;
}

bool VFormList_resource::GetFormInfoByID(sLONG inFormID, VFormInfo& outForm) const
{
	int32_t n = FindRecordByID(inFormID);
	if (n < 0)
		return false;
	outForm = MakeInfo(n);
	return true;
}

bool VFormList_resource::GetFormInfoAt(int32_t inPosition, VFormInfo& outForm) const
{
	if (!GetRecordAt(inPosition))
		return false;
	outForm = MakeInfo(inPosition);
	return true;
}

bool VFormList_resource::GetFormInfoByName(const VString& inPattern, VFormInfo& outForm) const
{
	const int32_t n = FindRecordByName(inPattern);
	if (n < 0)
		return false;
	outForm = MakeInfo(n);
	return true;
}

// Answers 0 when no name matches, where the position searches answer -1.
sLONG VFormList_resource::GetFormIDByName(const VString& inName) const
{
	int32_t n = FindRecordByName(inName);
	return n < 0 ? 0 : GetFormRecordLong(GetRecordAt(n), kFormRecordIDOffset);
}

sLONG VFormList_resource::GetFormIDAt(int32_t inPosition) const
{
	// Position 1 is held back here, as it is in SetNameAt, SetMethodIDAt and SetFormIDAt.
	// GetFormInfoAt does accept it.
	if (inPosition < 2)
		return 0;
	const uBYTE* record = GetRecordAt(inPosition);
	return record ? GetFormRecordLong(record, kFormRecordIDOffset) : 0;
}

// The header holds a position, not an identifier. A cleared position such as -1 lies outside the
// list, so GetRecordAt gives null and the answer is 0. GetOutputFormID works the same way.
sLONG VFormList_resource::GetInputFormID() const
{
	const uBYTE* record = GetRecordAt(fShape.fInput);
	return record ? GetFormRecordLong(record, kFormRecordIDOffset) : 0;
}

sLONG VFormList_resource::GetOutputFormID() const
{
	const uBYTE* record = GetRecordAt(fShape.fOutput);
	return record ? GetFormRecordLong(record, kFormRecordIDOffset) : 0;
}

// Tries the base with 1, 2, 3 and so on: if "Form1" and "Form2" are taken, the answer is "Form3".
// Each candidate goes through the pattern search, so an "@" in the base matches as a wildcard when
// there is a collator.
VString VFormList_resource::MakeUniqueFormName(const VString& inBase) const
{
	if (inBase.IsEmpty())
		return VString();
	for (int32_t i = 1; i <= 998; ++i) {
		VString name(inBase);
		name.AppendLong(i);
		int32_t n = FindRecordByName(name);
		// A name also counts as free when the first record bearing it has identifier 0.
		if (n < 0 || GetFormRecordLong(GetRecordAt(n), kFormRecordIDOffset) == 0)
			return name;
	}
	return VString();
}

// --- Editing

VQzUserLock* VFormList_resource::LockForEdit()
{
	if (fID == 0 || !fDatabase || fShape.fDamaged)
		return nullptr;
	VQzUserLockManager* locks = fDatabase->GetUserLockManager();
	if (!locks)
		return nullptr;
	LockObjectList objects = { { "form_list", fID } };
	return locks->LockObjects(objects, "LOCKED_CS_FormList", "LOCKED_CS_ExplainCantEdit", nullptr, kLockShowDialog);
}

bool VFormList_resource::SaveAndUnlock(VQzUserLock* inLock)
{
	// Edits such as SetDefaultForms change header bytes only, so the shape is read again here
	// before anyone asks for the current positions.
	fShape = ReadFormListShape(fBlock.data(), fBlock.size());
	if (fContainer)
		fLastError = fContainer->SetResourceData(kFormListResType, fID, fBlock.data(), sLONG(fBlock.size()), nullptr);
	if (inLock)
		inLock->Release();
	return true;
}

void VFormList_resource::SetCount(int32_t inCount)
{
	SetFormRecordLong(fBlock.data(), 0, inCount);
}

// The new record goes straight after the last counted one, reusing spare room if there is some:
// with a count of 2 the block is sized for 3 records and the third is filled. If memory runs out,
// the block and count stay as they were.
bool VFormList_resource::AppendRecord(sLONG inFormID, const uBYTE* inRecord)
{
	const int32_t count = fShape.fCount;
	try {
		fBlock.resize(kFormListHeaderSize + size_t(count + 1) * kFormRecordSize, 0);
	} catch (const std::bad_alloc&) {
		return false;
	}
	uBYTE* record = fBlock.data() + kFormListHeaderSize + size_t(count) * kFormRecordSize;
	std::memmove(record, inRecord, kFormRecordSize);
	// The identifier given replaces whatever the copied record carried.
	SetFormRecordLong(record, kFormRecordIDOffset, inFormID);
	// The count must be written before the shape is read, or the new record would stay out of
	// reach of GetRecordAt.
	SetCount(count + 1);
	fShape = ReadFormListShape(fBlock.data(), fBlock.size());
	return true;
}

bool VFormList_resource::AddForm(sLONG inFormID, const uBYTE* inRecord)
{
	VQzUserLock* lock = LockForEdit();
	if (!lock)
		return false;
	if (!AppendRecord(inFormID, inRecord)) {
		lock->Release();
		return false;
	}
	return SaveAndUnlock(lock);
}

// Starts from a zeroed record, so only the name, method and identifier carry over from the
// information. The "not listed" byte is 0, which reads as listed until UpdateListedFlags looks at
// the name.
bool VFormList_resource::AddForm(const VFormInfo& inForm, const VString& inName)
{
	uBYTE record[kFormRecordSize] = {};
	StoreName(record, inName);
	SetFormRecordLong(record, kFormRecordMethodOffset, inForm.fMethodID);
	return AddForm(inForm.fID, record);
}

void VFormList_resource::RemoveRecordAt(int32_t inPosition)
{
	// The current forms are noted by identifier before anything moves, because their positions may
	// shift. With identifiers 10, 20, 30 and input position 3, removing position 2 has to leave
	// the input at 2, still form 30.
	sLONG input = GetInputFormID();
	sLONG output = GetOutputFormID();
	const sLONG removed = GetFormRecordLong(Record(inPosition), kFormRecordIDOffset);
	int32_t count = fShape.fCount;
	uBYTE* record = Record(inPosition);
	// Closes the gap by moving the later records down one place. For the last position the size is
	// 0 and nothing moves.
	std::memmove(record, record + kFormRecordSize, size_t(count - inPosition) * kFormRecordSize);
	// The block keeps room for the old count: going from 3 records to 2 leaves three places, the
	// third zeroed just below.
	fBlock.resize(kFormListHeaderSize + size_t(count) * kFormRecordSize); // one spare record's room
	std::memset(fBlock.data() + kFormListHeaderSize + size_t(count - 1) * kFormRecordSize, 0, kFormRecordSize);
	SetCount(count - 1);
	// IndexOfFormID searches by the shape's count, so the shape has to show the shortened list
	// before the two positions are worked out.
	fShape = ReadFormListShape(fBlock.data(), fBlock.size());
	SetFormRecordLong(fBlock.data(), 4, input == removed ? -1 : IndexOfFormID(input));
	SetFormRecordLong(fBlock.data(), 8, output == removed ? -1 : IndexOfFormID(output));
}

bool VFormList_resource::RemoveForm(sLONG inFormID, VQzUserLock* inLock)
{
	int32_t n = FindRecordByID(inFormID);
	// Damage is tested here too, since a lock handed in by the caller bypasses the test in
	// LockForEdit.
	if (n < 0 || fShape.fDamaged)
		return false;
	// A caller that holds the list's lock already (deleting a form) keeps it.
	VQzUserLock* lock = inLock ? RetainRefCountable(inLock) : LockForEdit();
	if (!lock)
		return false;
	RemoveRecordAt(n);
	return SaveAndUnlock(lock);
}

bool VFormList_resource::MergeFrom(VFormList_resource& ioOther)
{
	// Merging a list with itself is refused before any lock is taken, as the steps below empty the
	// other list.
	if (&ioOther == this)
		return false;
	VQzUserLock* lock = LockForEdit();
	if (!lock)
		return false;
	VQzUserLock* otherLock = ioOther.LockForEdit();
	if (!otherLock) {
		lock->Release();
		return false;
	}
	const int32_t count = fShape.fCount;
	const int32_t added = ioOther.fShape.fCount;
	try {
		fBlock.resize(kFormListHeaderSize + size_t(count + added) * kFormRecordSize, 0);
	} catch (const std::bad_alloc&) {
		(void)ioOther.SaveAndUnlock(otherLock);
		lock->Release();
		return false;
	}
	// The other's records land after this list's own: with 3 here and 2 there, they become
	// positions 4 and 5. This list's current positions therefore stay right. Identifiers are
	// copied as they are, without a check for duplicates.
	std::memcpy(fBlock.data() + kFormListHeaderSize + size_t(count) * kFormRecordSize, ioOther.fBlock.data() + kFormListHeaderSize, size_t(added) * kFormRecordSize);
	SetCount(count + added);
	// The other list keeps its block in memory from now on: it writes to no resource.
	ioOther.fBlock.assign(kNewFormListSize, 0);
	ioOther.fShape = ReadFormListShape(ioOther.fBlock.data(), ioOther.fBlock.size());
	// With no container and id 0, LockForEdit refuses later edits of the other list, and nothing
	// can overwrite its stored block.
	ioOther.fContainer = nullptr;
	ioOther.fID = 0;
	otherLock->Release();
	return SaveAndUnlock(lock);
}

bool VFormList_resource::MoveFormFrom(VFormList_resource& ioSource, sLONG inFormID, VQzUserLock* inLock)
{
	// A source that is this same list is treated like a form not found, so the call is refused
	// without a lock.
	const int32_t n = &ioSource == this ? -1 : ioSource.FindRecordByID(inFormID);
	if (n < 0 || ioSource.fShape.fDamaged)
		return false;
	VQzUserLock* lock = LockForEdit();
	if (!lock)
		return false;
	// The extra reference plays the same part as in RemoveForm: the caller's lock on the source
	// outlives this call.
	VQzUserLock* sourceLock = inLock ? RetainRefCountable(inLock) : ioSource.LockForEdit();
	if (!sourceLock) {
		lock->Release();
		return false;
	}
	uBYTE record[kFormRecordSize];
	std::memcpy(record, ioSource.Record(n), kFormRecordSize);
	// The record is added here before it is removed there, so a block that cannot grow leaves the
	// source list unchanged.
	if (!AppendRecord(inFormID, record)) {
		sourceLock->Release();
		lock->Release();
		return false;
	}
	(void)SaveAndUnlock(lock);
	ioSource.RemoveRecordAt(n);
	return ioSource.SaveAndUnlock(sourceLock);
}

// Adding the resource already stores the current block, so the lock is simply released without
// another write. The list takes the new id only after that has succeeded, and until then it still
// belongs to the old resource.
bool VFormList_resource::MoveToNewResource(sLONG& outID)
{
	if (!fContainer || fContainer->IsReadOnly())
		return false;
	VQzUserLock* lock = LockForEdit();
	if (!lock)
		return false;
	int16_t err = kPseudoResOK;
	const sLONG id = fContainer->GetUniqueID1(kFormListResType, &err);
	if (err != kPseudoResOK || id <= 0 || fContainer->AddResourceData(fBlock.data(), sLONG(fBlock.size()), kFormListResType, id, nullptr, nullptr, false) != kPseudoResOK) {
		lock->Release();
		return false;
	}
	fID = id;
	outID = id;
	lock->Release();
	return true;
}

// Expects a full record of kFormRecordSize bytes. The name and method have their own setters, so
// the stored ones are saved before the copy and put back after it.
bool VFormList_resource::UpdateFormRecord(sLONG inFormID, uBYTE* ioRecord)
{
	int32_t n = FindRecordByID(inFormID);
	if (n < 0)
		return false;
	VQzUserLock* lock = LockForEdit();
	if (!lock)
		return false;
	uBYTE* stored = Record(n);
	uBYTE name[kFormNameLength + 1];
	std::memcpy(name, stored, sizeof(name));
	sLONG method = GetFormRecordLong(stored, kFormRecordMethodOffset);
	for (size_t offset : { kFormRecordDesignGroupOffset, kFormRecordAccessGroupOffset }) {
		int32_t kept = GetFormRecordLong(stored, offset);
		// Form information shows groups after MoveAccessGroup, so an untouched group comes back in
		// its moved form. If a stored 5 were shown as 12, an incoming 12 would be turned back into
		// 5, while an incoming 8 would be stored as 8.
		if (GetFormRecordLong(ioRecord, offset) == MoveAccessGroup(kept))
			SetFormRecordLong(ioRecord, offset, kept);
	}
	std::memcpy(stored, ioRecord, kFormRecordSize);
	std::memcpy(stored, name, sizeof(name));
	SetFormRecordLong(stored, kFormRecordMethodOffset, method);
	SetFormRecordLong(stored, kFormRecordIDOffset, inFormID);
	// The caller's record gets the stored name back. The method and identifier are restored in the
	// list's record only.
	std::memcpy(ioRecord, name, sizeof(name));
	return SaveAndUnlock(lock);
}

bool VFormList_resource::RenameFormByID(sLONG inFormID, const VString& inName)
{
	int32_t n = FindRecordByID(inFormID);
	if (n < 0)
		return false;
	VQzUserLock* lock = LockForEdit();
	if (!lock)
		return false;
	// Only the name field changes. The "not listed" byte keeps its value, even if the new name
	// begins with "(".
	StoreName(Record(n), inName);
	return SaveAndUnlock(lock);
}

bool VFormList_resource::SetNameAt(int32_t inPosition, const VString& inName)
{
	if (inPosition < 2 || inPosition > fShape.fCount)
		return false;
	VQzUserLock* lock = LockForEdit();
	if (!lock)
		return false;
	StoreName(Record(inPosition), inName);
	return SaveAndUnlock(lock);
}

bool VFormList_resource::SetMethodIDAt(int32_t inPosition, sLONG inMethodID)
{
	if (inPosition < 2 || inPosition > fShape.fCount)
		return false;
	VQzUserLock* lock = LockForEdit();
	if (!lock)
		return false;
	SetFormRecordLong(Record(inPosition), kFormRecordMethodOffset, inMethodID);
	return SaveAndUnlock(lock);
}

// Identifiers come in but positions are stored, output at byte 8 and input at byte 4. In a list
// with identifiers 10, 20, 30, asking for 20 stores 2.
bool VFormList_resource::SetDefaultForms(const sLONG* inOutputFormID, const sLONG* inInputFormID)
{
	VQzUserLock* lock = LockForEdit();
	if (!lock)
		return false;
	if (inOutputFormID)
		SetFormRecordLong(fBlock.data(), 8, IndexOfFormID(*inOutputFormID));
	if (inInputFormID)
		SetFormRecordLong(fBlock.data(), 4, IndexOfFormID(*inInputFormID));
	return SaveAndUnlock(lock);
}

bool VFormList_resource::UpdateListedFlags()
{
	VQzUserLock* lock = LockForEdit();
	if (!lock)
		return false;
	for (int32_t n = 1; n <= fShape.fCount; ++n) {
		uBYTE* record = Record(n);
		// Byte 0 is the name's length and byte 1 its first character, so the length is tested
		// first and an empty name counts as listed.
		record[kFormRecordNotListedOffset] = (record[0] > 0 && record[1] == '(') ? 1 : 0;
	}
	(void)SaveAndUnlock(lock);
	return false;
}

bool VFormList_resource::SetFormIDAt(int32_t inPosition, sLONG inFormID)
{
	if (inPosition < 2 || inPosition > fShape.fCount)
		return false;
	VQzUserLock* lock = LockForEdit();
	if (!lock)
		return false;
	SetFormRecordLong(Record(inPosition), kFormRecordIDOffset, inFormID);
	return SaveAndUnlock(lock);
}

// The information is read back from the record, so the caller sees the name as stored, cut to the
// field's length if it was too long.
bool VFormList_resource::RenameForm(VFormInfo& ioForm, const VString& inName)
{
	if (!RenameFormByID(ioForm.fID, inName))
		return false;
	(void)GetFormInfoByID(ioForm.fID, ioForm);
	return true;
}

bool VFormList_resource::SetMethodID(VFormInfo& ioForm, sLONG inMethodID)
{
	int32_t n = FindRecordByID(ioForm.fID);
	if (n < 0)
		return false;
	VQzUserLock* lock = LockForEdit();
	if (!lock)
		return false;
	SetFormRecordLong(Record(n), kFormRecordMethodOffset, inMethodID);
	(void)SaveAndUnlock(lock);
	(void)GetFormInfoByID(ioForm.fID, ioForm);
	return true;
}

// The refreshed information shows the group after MoveAccessGroup, so it may differ from the value
// passed in.
bool VFormList_resource::SetAccessGroup(VFormInfo& ioForm, int16_t inGroup, bool inDesign)
{
	int32_t n = FindRecordByID(ioForm.fID);
	if (n < 0)
		return false;
	VQzUserLock* lock = LockForEdit();
	if (!lock)
		return false;
	// Widening keeps the sign: a group of -1 is stored as a 32-bit -1, not as 65535.
	SetFormRecordLong(Record(n), inDesign ? kFormRecordDesignGroupOffset : kFormRecordAccessGroupOffset, int32_t(inGroup));
	(void)SaveAndUnlock(lock);
	(void)GetFormInfoByID(ioForm.fID, ioForm);
	return true;
}

// --- The walk

VFormInfoIterator::VFormInfoIterator(const VFormList_resource* inList)
	: fList(inList)
{
	Load();
}

// Copies the form at the current position, or marks the walk as ended for a null list or a
// position past the end. fCurrent may then hold old data, which is why Current tests the flag.
void VFormInfoIterator::Load()
{
	fHasCurrent = fList && fList->GetFormInfoAt(fPosition, fCurrent);
}

// Once the walk has ended, further calls do nothing. The pointer from Current shows the next form
// after this call, as the same member is refilled. Positions are looked up live, so removing a
// form during a walk shifts the ones that follow.
void VFormInfoIterator::Next()
{
	if (!fHasCurrent)
		return;
	++fPosition;
	Load();
}

// --- Export

bool VFormList_resource::ExportToResourceFile(VFolder* inFolder, const VString& inFileName, sLONG inStyleSheetID, sLONG& ioNextResource) const
{
	if (!inFolder || inFileName.IsEmpty())
		return false;
	VString folder;
	inFolder->GetPath(folder);
	std::string path = folder.ToUTF8();
	if (path.empty() || path.back() != '/')
		path += '/';
	path += inFileName.ToUTF8();
	FSSpec spec;
	const OSErr found = EmuPathToFSSpec(path.c_str(), &spec);
	// A file that does not exist yet is expected here, as the next step creates it.
	if (found != noErr && found != fnfErr)
		return false;
	FSpCreateResFile(&spec, MakeOsType("RSED"), MakeOsType("rsrc"), -1);
	// A file already there is accepted too and is opened and added to.
	if (ResError() != noErr && ResError() != dupFNErr)
		return false;
	// Opening a resource file makes it the current one, so the previous one has to be noted
	// beforehand to be restored at the end.
	const ResFileRefNum previous = CurResFile();
	const ResFileRefNum file = FSpOpenResFile(&spec, fsRdWrPerm);
	if (file == -1)
		return false;
	UseResFile(file);
	// The style sheets in their stream form; the database's style-sheet manager knows none
	// until style sheets are built, so the bag it fills stays empty.
	VValueBag styles;
	VPtrStream stream;
	// If the styles cannot be written to the stream, the 'StlN' resource is left out and the
	// layouts are still exported.
	if (stream.OpenWriting() == VE_OK && styles.WriteToStream(&stream) == VE_OK && stream.CloseWriting() == VE_OK) {
		Handle block = NewHandle(Size(stream.GetDataSize()));
		if (block) {
			std::memcpy(*block, stream.GetDataPtr(), stream.GetDataSize());
			static const unsigned char kNoName[1] = { 0 };
			AddResource(block, MakeOsType("StlN"), int16_t(inStyleSheetID), kNoName);
			if (ResError() == noErr)
				WriteResource(block);
			else
				DisposeHandle(block);
		}
	}
	VCollator* collator = VIntlMgr::GetDefaultMgr()->GetCollator();
	const VString unused("unused@");
	for (int32_t n = 1; n <= fShape.fCount; ++n) {
		const uBYTE* record = GetRecordAt(n);
		const VString name = RecordName(record);
		// With a collator, "@" stands for the rest of the name. Without one, a plain prefix test
		// does the same job.
		if (collator ? collator->EqualString_Like(name.View(), unused.View(), false) : name.BeginsWith(VString("unused")))
			continue;
		// Each export returns the next free number, which is handed to the following form, so
		// skipped forms use up no numbers.
		ioNextResource = ExportFormLayoutToResourceFile(fDatabase, fTable, GetFormRecordLong(record, kFormRecordIDOffset), GetFormRecordLong(record, kFormRecordMethodOffset), ioNextResource,
			record, inFileName);
	}
	CloseResFile(file);
	UseResFile(previous);
	return true;
}
