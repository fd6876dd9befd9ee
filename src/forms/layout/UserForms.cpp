/*
 * Keeps named user copies of a form in the companion container of the host database's structure.
 * MakeUserFormSource must run first: it fills the UserFormSource that the other calls take, with
 * the container, the form's identity and a marker of its present content. An index resource per
 * form pairs names with the numbers of their copies. A copy counts only while its own marker
 * equals the source's, so copies go stale when the form changes, without being erased. Listing and
 * deleting pass over stale copies, and creating under such a name refreshes the copy in place.
 */
#include "forms/layout/UserForms.h"

#include "database/application/FormServices.h"
#include "database/application/VQzDatabase.h"
#include "forms/descriptions/VJSONForm.h"
#include "forms/layout/VLayoutDocument.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"
#include "platform/base/VTime.h"

#include <algorithm>
#include <cstring>
#include <string>

using namespace ulmo;

namespace {

// memcpy lets the word be read at any address, since index entries need not lie on an aligned
// boundary.
uint32_t ReadUserFormWord32(const uint8_t* inBytes, bool inSwapped)
{
	uint32_t value = 0;
	std::memcpy(&value, inBytes, sizeof value);
	return inSwapped ? __builtin_bswap32(value) : value;
}

uint16_t ReadUserFormWord16(const uint8_t* inBytes, bool inSwapped)
{
	uint16_t value = 0;
	std::memcpy(&value, inBytes, sizeof value);
	return inSwapped ? __builtin_bswap16(value) : value;
}

// The size is tested against 4 first because the unsigned subtraction would wrap on a shorter
// block. A remainder after the last whole entry fails the match too.
bool UserFormCountMatchesSize(uint32_t inCount, size_t inSize)
{
	return inSize >= 4 && (inSize - 4) % kUserFormEntryBytes == 0 && (inSize - 4) / kUserFormEntryBytes == inCount;
}

// Answers an empty vector for a null container, number 0 or a resource that cannot be had, so
// callers test only for emptiness.
std::vector<uint8_t> CopyUserFormResourceBytes(CPseudoResContainer* inContainer, ResType inType, sLONG inNumber)
{
	int16_t error = 0;
	MemHandle data = inContainer && inNumber != 0 ? inContainer->GetResource(inType, inNumber, &error) : nullptr;
	if (!data)
		return {};
	const uint8_t* bytes = reinterpret_cast<const uint8_t*>(*data);
	return std::vector<uint8_t>(bytes, bytes + GetMemHandleSize(data));
}

// The source's current data: a form file's text, a stored form's layout.
std::vector<uint8_t> UserFormSourceData(const UserFormSource& inSource)
{
	return inSource.fFormNumber != 0 ? CopyUserFormResourceBytes(inSource.fStructure, kFormLayoutResType, inSource.fFormNumber) : inSource.fData;
}

// A form file's copy has its marker computed again from its own bytes, so nothing is stored beside
// it; a copy that is absent or empty gives 0.
int32_t UserFormCopyMarker(const UserFormSource& inSource, int16_t inNumber)
{
	if (inSource.fCopyType == kFormLayoutResType)
		return ReadFormResourceVersion(inSource.fContainer, inNumber);
	const std::vector<uint8_t> text = CopyUserFormResourceBytes(inSource.fContainer, inSource.fCopyType, inNumber);
	return text.empty() ? 0 : UserFormTextMarker(text);
}

// The test of fMarker against 0 matters: an absent text copy also answers 0, and would otherwise
// equal a source that has no marker.
bool IsCurrentUserFormCopy(const UserFormSource& inSource, int16_t inNumber)
{
	return inNumber != 0 && inSource.fMarker != 0 && UserFormCopyMarker(inSource, inNumber) == inSource.fMarker;
}

// The index's number: a stored form's own; a form file's the one named after its path (0 when
// it has none yet).
sLONG UserFormIndexNumber(const UserFormSource& inSource)
{
	if (inSource.fFormNumber != 0)
		return inSource.fFormNumber;
	if (!inSource.fContainer)
		return 0;
	std::unique_ptr<std::vector<sLONG>> ids(inSource.fContainer->NewResourceIDList(kUserFormIndexResType));
	// Only negative numbers are looked at, as NewUserFormFileIndexNumber gives form files no
	// others; the resource's name then tells one file's index from another's.
	for (sLONG id : ids ? *ids : std::vector<sLONG>()) {
		VString name;
		if (id < 0 && inSource.fContainer->GetResourceName(kUserFormIndexResType, id, name) == kPseudoResOK && name == inSource.fFilePath)
			return id;
	}
	return 0;
}

// A new negative number for a form file's index, below every one taken.
sLONG NewUserFormFileIndexNumber(CPseudoResContainer* inContainer)
{
	// With 12, -1 and -2 taken the answer is -3; with no negative number taken it is -1, because
	// the search starts from 0.
	std::unique_ptr<std::vector<sLONG>> ids(inContainer->NewResourceIDList(kUserFormIndexResType));
	sLONG lowest = 0;
	for (sLONG id : ids ? *ids : std::vector<sLONG>())
		lowest = std::min(lowest, id);
	return lowest - 1;
}

// Needs a container, which the callers check. An index already present keeps its number. For a
// form file the path goes in as the resource's name, without which UserFormIndexNumber could not
// find it again.
bool StoreUserFormIndex(UserFormSource& ioSource, const UserFormIndex& inIndex)
{
	sLONG number = UserFormIndexNumber(ioSource);
	if (number == 0)
		number = NewUserFormFileIndexNumber(ioSource.fContainer);
	const std::vector<uint8_t> bytes = WriteUserFormIndex(inIndex);
	VString name;
	if (ioSource.fFormNumber == 0)
		name = ioSource.fFilePath;
	else
		name.SetNull(true);
	VResourceInfo info(name, VTime::Now());
	sLONG stamp = 0;
	return ioSource.fContainer->AddResourceData(bytes.data(), sLONG(bytes.size()), kUserFormIndexResType, number, &info, &stamp, true) == kPseudoResOK;
}

bool StoreUserFormCopy(UserFormSource& ioSource, int16_t inNumber, const std::vector<uint8_t>& inData)
{
	VString name;
	name.SetNull(true);
	VResourceInfo info(name, VTime::Now());
	sLONG stamp = 0;
	return ioSource.fContainer->AddResourceData(inData.data(), sLONG(inData.size()), ioSource.fCopyType, inNumber, &info, &stamp, true) == kPseudoResOK;
}

} // namespace

// The same bytes give the same marker, which is what lets a copy be compared with its source. The
// mask keeps the result from being negative: empty text leaves the hash at 2166136261, and without
// its top bit the marker is 18652613.
int32_t UserFormTextMarker(const std::vector<uint8_t>& inText)
{
	// FNV-1a, kept to 31 bits; 0 is no marker.
	uint32_t hash = 2166136261u;
	for (uint8_t byte : inText)
		hash = (hash ^ byte) * 16777619u;
	const int32_t marker = int32_t(hash & 0x7FFFFFFF);
	return marker != 0 ? marker : 1;
}

// The limit is on UTF-8 bytes, not characters, since that is what an entry holds: an accented
// letter such as é takes two.
bool IsValidUserFormName(const VString& inName)
{
	const size_t bytes = inName.ToUTF8().size();
	return bytes >= 1 && bytes <= kUserFormNameMaxBytes;
}

// Accepts either byte order and finds out which from the size. For two entries written in the
// other order the count first reads as 33554432, which does not fit the size; swapped, it reads 2
// and does. One bad entry refuses the whole index, and outIndex is then left empty.
bool ReadUserFormIndex(const void* inBytes, size_t inSize, UserFormIndex& outIndex)
{
	outIndex.clear();
	if (!inBytes || inSize < 4)
		return false;
	const uint8_t* bytes = static_cast<const uint8_t*>(inBytes);
	bool swapped = false;
	uint32_t count = ReadUserFormWord32(bytes, false);
	if (!UserFormCountMatchesSize(count, inSize)) {
		swapped = true;
		count = ReadUserFormWord32(bytes, true);
		if (!UserFormCountMatchesSize(count, inSize))
			return false;
	}
	UserFormIndex index;
	index.reserve(count);
	for (uint32_t i = 0; i < count; ++i) {
		const uint8_t* entry = bytes + 4 + i * kUserFormEntryBytes;
		// The number is read as signed, so a stored 0xFFFF becomes -1 and is refused by the test
		// below.
		const int16_t number = int16_t(ReadUserFormWord16(entry, swapped));
		const uint8_t length = entry[2];
		if (number < 1 || length < 1 || length > kUserFormNameMaxBytes)
			return false;
		const std::string text(reinterpret_cast<const char*>(entry + 3), length);
		VString name;
		name.FromUTF8(text);
		// Bytes that are not UTF-8 do not read back the same.
		if (name.ToUTF8() != text)
			return false;
		index.push_back(UserFormEntry{ number, name });
	}
	outIndex = std::move(index);
	return true;
}

// Writes in the machine's own byte order, which ReadUserFormIndex tries first. Each entry is the
// number in two bytes, the name's length in one, then the name; the bytes after a short name stay
// zero from the vector's filling.
std::vector<uint8_t> WriteUserFormIndex(const UserFormIndex& inIndex)
{
	std::vector<uint8_t> bytes(4 + inIndex.size() * kUserFormEntryBytes, 0);
	const uint32_t count = uint32_t(inIndex.size());
	std::memcpy(bytes.data(), &count, sizeof count);
	for (size_t i = 0; i < inIndex.size(); ++i) {
		uint8_t* entry = bytes.data() + 4 + i * kUserFormEntryBytes;
		const int16_t number = inIndex[i].fNumber;
		std::memcpy(entry, &number, sizeof number);
		const std::string name = inIndex[i].fName.ToUTF8();
		const size_t length = std::min(name.size(), kUserFormNameMaxBytes);
		entry[2] = uint8_t(length);
		std::memcpy(entry + 3, name.data(), length);
	}
	return bytes;
}

// 0 can stand for "not found" because the index accepts no number below 1. The first entry that
// matches wins.
int16_t FindUserFormByName(const UserFormIndex& inIndex, const VString& inName)
{
	for (const UserFormEntry& entry : inIndex) {
		if (entry.fName.EqualToString(inName, true))
			return entry.fNumber;
	}
	return 0;
}

// The source may come back with a null fContainer and still kUserFormOK; the functions that use it
// check for that themselves.
int32_t MakeUserFormSource(const VFormInfo& inForm, const VString& inPath, UserFormSource& outSource)
{
	outSource = UserFormSource();
	VQzDatabase* database = inForm.GetDatabase();
	if (!database || database != VQzDatabase::GetHostDatabase())
		return kUserFormNotInHost;
	CPseudoResContainer* structure = database->GetResourceContainer();
	outSource.fContainer = structure ? structure->GetCompanion() : nullptr;
	if (VJSONForm* form = inForm.GetJSONForm()) {
		// Only a form file has a place of its own; a form described by an object has none.
		std::string utf8Path = inPath.ToUTF8();
		// Leading slashes are dropped so that "/a/b" and "a/b" name one index. A path of slashes
		// alone becomes empty and is refused below.
		utf8Path.erase(0, utf8Path.find_first_not_of('/') == std::string::npos ? utf8Path.size() : utf8Path.find_first_not_of('/'));
		VString path;
		path.FromUTF8(utf8Path);
		VString text;
		if (path.IsEmpty() || !form->GetDescription() || VJSONValue(form->GetDescription()).Stringify(text) != VE_OK)
			return kUserFormNotInHost;
		const std::string utf8 = text.ToUTF8();
		outSource.fFilePath = path;
		outSource.fCopyType = kUserFormFileCopyResType;
		outSource.fData.assign(utf8.begin(), utf8.end());
		// The marker is taken from the description written out again as text, the same bytes that
		// are stored as a copy, so a fresh copy matches at once.
		outSource.fMarker = UserFormTextMarker(outSource.fData);
		return kUserFormOK;
	}
	outSource.fStructure = structure;
	outSource.fFormNumber = inForm.fID;
	outSource.fCopyType = kFormLayoutResType;
	outSource.fMarker = ReadFormResourceVersion(structure, inForm.fID);
	return outSource.fMarker != 0 ? kUserFormOK : kUserFormNotInHost;
}

// False covers both no index and an unreadable one, with outIndex empty either way. Callers that
// ignore the result therefore work with an empty list.
bool LoadUserFormIndex(const UserFormSource& inSource, UserFormIndex& outIndex)
{
	outIndex.clear();
	const sLONG number = UserFormIndexNumber(inSource);
	if (number == 0)
		return false;
	const std::vector<uint8_t> bytes = CopyUserFormResourceBytes(inSource.fContainer, kUserFormIndexResType, number);
	return !bytes.empty() && ReadUserFormIndex(bytes.data(), bytes.size(), outIndex);
}

// Answers the number of a current copy, or 0. With inCreate a stale copy is written again under
// its old number, so the index need not change, while an unknown name gets a new copy and entry.
int16_t GetUserFormNumber(UserFormSource& ioSource, const VString& inName, bool inCreate)
{
	if (!ioSource.fContainer)
		return 0;
	UserFormIndex index;
	(void)LoadUserFormIndex(ioSource, index);
	if (const int16_t number = FindUserFormByName(index, inName); number != 0) {
		if (IsCurrentUserFormCopy(ioSource, number))
			return number;
		if (!inCreate)
			return 0;
		const std::vector<uint8_t> data = UserFormSourceData(ioSource);
		if (data.empty())
			return number;
		return StoreUserFormCopy(ioSource, number, data) ? number : 0;
	}
	if (!inCreate || !IsValidUserFormName(inName))
		return 0;
	int16_t error = 0;
	const sLONG number = ioSource.fContainer->GetUniqueID(ioSource.fCopyType, &error);
	// An entry holds the number in 16 signed bits: 32768 would be stored as -32768, and
	// ReadUserFormIndex would then refuse the entire index.
	if (number < 1 || number > 0x7FFF)
		return 0;
	const std::vector<uint8_t> data = UserFormSourceData(ioSource);
	if (data.empty() || !StoreUserFormCopy(ioSource, int16_t(number), data))
		return 0;
	index.push_back(UserFormEntry{ int16_t(number), inName });
	// The copy is stored before the index that names it, and taken out again if the index cannot
	// be stored, so that a failure leaves no copy without an entry.
	if (!StoreUserFormIndex(ioSource, index)) {
		(void)ioSource.fContainer->RemoveResource(ioSource.fCopyType, number);
		return 0;
	}
	return int16_t(number);
}

int32_t ForEachUserForm(const UserFormSource& inSource, const std::function<void(const VString&)>& inVisit)
{
	if (!inSource.fContainer)
		return kUserFormNoList;
	UserFormIndex index;
	(void)LoadUserFormIndex(inSource, index);
	// The loop runs over a list loaded beforehand, so inVisit may create or remove user forms
	// without disturbing it. Stale entries are skipped but stay in the index.
	for (const UserFormEntry& entry : index) {
		if (IsCurrentUserFormCopy(inSource, entry.fNumber))
			inVisit(entry.fName);
	}
	return kUserFormOK;
}

// Works on stale copies as well, as it does not compare markers. Does nothing when the name is not
// in the index.
void RemoveUserForm(UserFormSource& ioSource, const VString& inName)
{
	UserFormIndex index;
	if (!ioSource.fContainer || !LoadUserFormIndex(ioSource, index))
		return;
	auto found = std::find_if(index.begin(), index.end(), [&](const UserFormEntry& inEntry) { return inEntry.fName.EqualToString(inName, true); });
	if (found == index.end())
		return;
	(void)ioSource.fContainer->RemoveResource(ioSource.fCopyType, found->fNumber);
	index.erase(found);
	// The last name takes the index resource with it, so a form without user forms leaves no empty
	// index behind.
	if (index.empty())
		(void)ioSource.fContainer->RemoveResource(kUserFormIndexResType, UserFormIndexNumber(ioSource));
	else
		(void)StoreUserFormIndex(ioSource, index);
}

int32_t CreateUserForm(UserFormSource& ioSource, const VString& inName)
{
	// A name the entry cannot hold whole would be cut into another user form's name.
	if (!IsValidUserFormName(inName))
		return kUserFormBadName;
	UserFormIndex index;
	(void)LoadUserFormIndex(ioSource, index);
	// Only a current copy counts as existing; a stale one goes on to GetUserFormNumber, which
	// refreshes it.
	if (IsCurrentUserFormCopy(ioSource, FindUserFormByName(index, inName)))
		return kUserFormExists;
	const int16_t number = GetUserFormNumber(ioSource, inName, true);
	// GetUserFormNumber answers 0 for a null container too; testing the container first keeps that
	// case apart from a copy that could not be made.
	if (!ioSource.fContainer)
		return kUserFormNoList;
	if (number == 0 || !ioSource.fContainer->HasResource(ioSource.fCopyType, number))
		return kUserFormResourceMissing;
	return kUserFormOK;
}

int32_t DeleteUserForm(UserFormSource& ioSource, const VString& inName)
{
	UserFormIndex index;
	if (inName.IsEmpty() || !ioSource.fContainer || !LoadUserFormIndex(ioSource, index))
		return kUserFormUnknown;
	// A stale copy is answered as unknown, in step with ForEachUserForm, which does not list it.
	if (!IsCurrentUserFormCopy(ioSource, FindUserFormByName(index, inName)))
		return kUserFormUnknown;
	RemoveUserForm(ioSource, inName);
	return kUserFormOK;
}
