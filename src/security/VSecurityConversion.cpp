/*
 * Converts security data of an old binary layout into the current users and groups, and old SQL
 * settings into preferences. A block is unscrambled and its layout checked as a whole before a
 * record of it reaches the provider of its part. Access rights arrive as resources of their own
 * and wait in a locked map for the finishing step, which comes after the parts because group ids
 * are renumbered against the groups then loaded. Blocks in the other byte order are swapped in
 * place first and come out scrambled, as the reader expects them.
 */
#include "security/VSecurityConversion.h"

#include "runtime/bags/BagAttributeKey.h"

#include "platform/base/VBlob.h"
#include "platform/markup/VPreferences.h"
#include "platform/base/UnalignedValues.h"

#include <bit>
#include <cstring>
#include <map>
#include <mutex>

using namespace ulmo;

namespace {

// Clears bytes that held passwords (an empty buffer has no storage to clear).
void WipeBytes(std::vector<uBYTE>& ioBytes)
{
	if (!ioBytes.empty())
		explicit_bzero(ioBytes.data(), ioBytes.size());
}

constexpr size_t kUserRecordSize = 112;
// The 16 bytes less than in the second form are the ones SecondFormRecord leaves zero at 68 to 83.
constexpr size_t kFirstFormUserRecordSize = 96;
// The member count (2 bytes), the name (32), the count again at 34 and the owner at 36; the member
// ids follow.
constexpr size_t kGroupRecordHeader = 38;
// Found in a user record's first four bytes, it marks a record to be passed over.
constexpr sLONG kDeletedRecord = -4444;
constexpr uLONG kStructureParametersType = MakeOsType("PRQz");

// The rights noted between the resources' conversion and its finish.
std::mutex sRightsLock;
// Keyed by the right's resource id, with the group id still in the old numbering.
std::map<sLONG, sLONG> sRights;

// Records start at arbitrary offsets in the block, so values are read without assuming alignment.
uWORD Word(const uBYTE* inAt) { return ReadUnaligned<uWORD>(inAt); }
sLONG Long(const uBYTE* inAt) { return ReadUnaligned<sLONG>(inAt); }

void SwapWord(uBYTE* ioAt) { std::swap(ioAt[0], ioAt[1]); }

void SwapLong(uBYTE* ioAt)
{
	std::swap(ioAt[0], ioAt[3]);
	std::swap(ioAt[1], ioAt[2]);
}

VString PascalText(const uBYTE* inAt, size_t inCapacity)
{
	VString text;
	// The first byte is the length and counts towards the capacity, so a 32-byte field yields at
	// most 31 characters; a length byte of 200 is cut to 31 and the reading stays in the field.
	const size_t length = std::min<size_t>(inAt[0], inCapacity - 1);
	(void)text.FromBlock(inAt + 1, VSize(length), VTC_MacOSAnsi);
	return text;
}

// The user record as the second form lays it out.
std::array<uBYTE, kUserRecordSize> SecondFormRecord(const uBYTE* inRecord, bool inSecondForm)
{
	// Zeroed first, because the first form does not fill bytes 68 to 83.
	std::array<uBYTE, kUserRecordSize> record {};
	if (inSecondForm) {
		std::memcpy(record.data(), inRecord, kUserRecordSize);
	} else {
		std::memcpy(record.data(), inRecord, 68);
		// The last 28 bytes move up by 16: the use count at 84 in the first form lands at 100,
		// where ConvertOldUserRecord reads it for both forms.
		std::memcpy(record.data() + 84, inRecord + 68, 28);
	}
	return record;
}

// Takes a record in the second form's layout and in this machine's byte order. The password field
// at 36 holds a plain length byte and up to 15 characters, each combined with a repeating key.
void ConvertOldUserRecord(VUser& ioUser, const std::array<uBYTE, kUserRecordSize>& inRecord)
{
	std::array<uBYTE, 16> password {};
	std::memcpy(password.data(), inRecord.data() + 36, 16);
	const size_t length = std::min<size_t>(password[0], 15);
	for (size_t i = 0; i < length; ++i)
		password[1 + i] ^= kOldSecurityPasswordKey[i % kOldSecurityPasswordKey.size()];
	VString clear;
	(void)clear.FromBlock(password.data() + 1, VSize(length), VTC_MacOSAnsi);
	(void)ioUser.SetPassword(clear);
	// The array is not read again, so a plain memset could be optimised away; explicit_bzero is
	// not.
	explicit_bzero(password.data(), password.size());
	ioUser.SetStartupMethod(PascalText(inRecord.data() + 52, 48));
	const sWORD count = sWORD(Word(inRecord.data() + 100));
	const uBYTE* date = inRecord.data() + 102;
	// The three date words are passed in the reverse of their stored order; a zero in the last one
	// leaves the last use date unset.
	if (Word(date + 4) != 0)
		ioUser.SetLastUseDate(Word(date + 4), Word(date + 2), Word(date));
	(void)ioUser.SetDefaultOwner(Long(inRecord.data() + 108));
	(void)ioUser.SetUseCount(count);
}

// The records the block holds, or false when its counts pass its bytes or a group record
// disagrees with itself.
struct OldLayout {
	bool fSecondForm = false;
	size_t fUsers = 0;
	size_t fUserSize = 0;
	size_t fUsersAt = 0;
	// Offsets of the group records, kept because their length varies with the member count; it
	// stays empty for the first form.
	std::vector<size_t> fGroupsAt;
};

// Checks the counts against the block's size before a record is read, so the caller can index the
// records without further tests. Bytes left after the last group are accepted here, whereas
// SwapOldSecurityData reports them.
bool ReadLayout(const std::vector<uBYTE>& inPlain, OldLayout& outLayout)
{
	if (inPlain.size() < 4)
		return false;
	outLayout.fSecondForm = Word(inPlain.data()) == kOldSecuritySecondForm;
	// Without the second form's mark the first word is the user count, and one with its top bit
	// set is refused.
	if (!outLayout.fSecondForm && sWORD(Word(inPlain.data())) < 0)
		return false;
	outLayout.fUsers = Word(inPlain.data() + (outLayout.fSecondForm ? 2 : 0));
	outLayout.fUserSize = outLayout.fSecondForm ? kUserRecordSize : kFirstFormUserRecordSize;
	// The second form's header is the mark, the user count and the group count; the first form's
	// is two words without a mark.
	outLayout.fUsersAt = outLayout.fSecondForm ? 6 : 4;
	if (outLayout.fSecondForm && inPlain.size() < 6)
		return false;
	size_t at = outLayout.fUsersAt + outLayout.fUsers * outLayout.fUserSize;
	if (at > inPlain.size())
		return false;
	if (!outLayout.fSecondForm)
		return true;
	for (size_t group = 0, groups = Word(inPlain.data() + 4); group < groups; ++group) {
		if (at + kGroupRecordHeader > inPlain.size())
			return false;
		const uWORD members = Word(inPlain.data() + at);
		// The member count is stored twice and both must agree. A group of 3 members takes 38 + 2
		// * 3 = 44 bytes.
		if (Word(inPlain.data() + at + 34) != members || at + kGroupRecordHeader + 2 * size_t(members) > inPlain.size())
			return false;
		outLayout.fGroupsAt.push_back(at);
		at += kGroupRecordHeader + 2 * size_t(members);
	}
	return true;
}

// Looks in both parts, since a name must be unique across them; users and groups are searched
// apart, so a user and a group may share a name. Either provider may be null.
bool NameTaken(VSecurityProvider* inProvider0, VSecurityProvider* inProvider1, bool inIsUser, const VString& inName)
{
	for (VSecurityProvider* provider : { inProvider0, inProvider1 })
		if (provider && (inIsUser ? provider->Users().GetIDByName(inName) : provider->Groups().GetIDByName(inName)) != 0)
			return true;
	return false;
}

} // namespace

// XOR with a repeating key undoes itself, so the same call scrambles and unscrambles.
void ScrambleOldSecurityData(std::vector<uBYTE>& ioBlock)
{
	for (size_t i = 0; i < ioBlock.size(); ++i)
		ioBlock[i] ^= kOldSecurityBlockKey[i % kOldSecurityBlockKey.size()];
}

// An empty name becomes the record's number, such as "#7". A taken name is numbered from its base:
// "Ann" tries "Ann#1", then "Ann#2", not "Ann#1#2". It must run before the item is added, or the
// item's own name would count as taken.
void MakeUniqueOldName(VSecurityProvider* inProvider0, VSecurityProvider* inProvider1, bool inIsUser, VString& ioName, sLONG inNumber)
{
	if (ioName.IsEmpty())
		ioName = VString::Printf("#%d", int(inNumber));
	const VString base = ioName;
	for (sLONG counter = 1; NameTaken(inProvider0, inProvider1, inIsUser, ioName); ++counter)
		ioName = base + VString::Printf("#%d", int(counter));
}

bool ReadOldSecurityData(sLONG inKind, const std::vector<uBYTE>& inBlock, VSecurityProvider* ioProvider0, VSecurityProvider* ioProvider1)
{
	if (inKind != 0 && inKind != 1)
		return false;
	VSecurityProvider* target = inKind == 0 ? ioProvider0 : ioProvider1;
	// Works on a copy, so the caller's block stays scrambled.
	std::vector<uBYTE> plain(inBlock);
	ScrambleOldSecurityData(plain);
	OldLayout layout;
	if (!target || !ReadLayout(plain, layout)) {
		WipeBytes(plain);
		return false;
	}
	for (size_t n = 1; n <= layout.fUsers; ++n) {
		const uBYTE* record = plain.data() + layout.fUsersAt + (n - 1) * layout.fUserSize;
		// A deleted record still uses up its number, so the users after it keep the ids that
		// follow from their positions.
		if (Long(record) == kDeletedRecord)
			continue;
		VString name = PascalText(record + 4, 32);
		// The third record becomes user 3 in part 0 and user -13 in part 1; the sign tells the
		// parts apart.
		const sLONG id = inKind == 0 ? sLONG(n) : -10 - sLONG(n);
		MakeUniqueOldName(ioProvider0, ioProvider1, true, name, sLONG(n));
		VRefPtr<VUser> user(new VUser(id, name), false);
		ConvertOldUserRecord(*user, SecondFormRecord(record, layout.fSecondForm));
		(void)target->Users().AddItem(user.Get());
	}
	for (size_t k = 1; k <= layout.fGroupsAt.size(); ++k) {
		const uBYTE* record = plain.data() + layout.fGroupsAt[k - 1];
		VString name = PascalText(record + 2, 32);
		MakeUniqueOldName(ioProvider0, ioProvider1, false, name, sLONG(k));
		// Groups lie beyond kMaxUserMagnitude on their part's side of zero, so their ids cannot
		// meet those of users.
		const sLONG id = inKind == 0 ? kMaxUserMagnitude + sLONG(k) : -kMaxUserMagnitude - sLONG(k);
		VRefPtr<VGroup> group(new VGroup(id, name), false);
		group->SetOwner(sWORD(Word(record + 36)));
		// Member ids are signed words: negative ones refer to part 1.
		for (size_t m = 0, members = Word(record); m < members; ++m)
			(void)group->AddMember(sWORD(Word(record + kGroupRecordHeader + 2 * m)));
		(void)target->Groups().AddItem(group.Get());
	}
	WipeBytes(plain);
	return true;
}

// Reads a file stored in big-endian order, always as part 1; provider 0 serves only to keep the
// names unique.
bool ReadOldSecurityFile(const void* inData, size_t inSize, VSecurityProvider* inProvider0, VSecurityProvider* ioProvider1)
{
	std::vector<uBYTE> block(static_cast<const uBYTE*>(inData), static_cast<const uBYTE*>(inData) + inSize);
	if constexpr (std::endian::native == std::endian::little) {
		if (!SwapOldSecurityData(true, block.size(), block.data()))
			return false;
	}
	return ReadOldSecurityData(1, block, inProvider0, ioProvider1);
}

// Swaps the numbers of a block in either direction and leaves text and passwords alone. False
// means that the counts do not match the size; ioData is then partly swapped and should be
// discarded.
bool SwapOldSecurityData(bool inToNative, size_t inSize, uBYTE* ioData)
{
	if (inSize < 6)
		return true;
	std::vector<uBYTE> block(ioData, ioData + inSize);
	// A block without the second form's mark is taken as scrambled; one that shows the mark is
	// already plain.
	if (Word(block.data()) != kOldSecuritySecondForm)
		ScrambleOldSecurityData(block);
	const bool second = Word(block.data()) == kOldSecuritySecondForm;
	uBYTE* data = block.data();
	// The counts in this machine's order: after the swap going native, before it otherwise.
	auto count = [&](size_t inAt) {
		if (!inToNative)
			return Word(data + inAt);
		uBYTE copy[2] = { data[inAt], data[inAt + 1] };
		SwapWord(copy);
		return Word(copy);
	};
	const size_t users = count(second ? 2 : 0);
	const size_t groups = count(second ? 4 : 2);
	for (size_t field = 0; field < (second ? 3u : 2u); ++field)
		SwapWord(data + 2 * field);
	const size_t userSize = second ? kUserRecordSize : kFirstFormUserRecordSize;
	size_t at = second ? 6 : 4;
	bool fits = true;
	for (size_t n = 0; n < users; ++n, at += userSize) {
		if (at + userSize > inSize) {
			fits = false;
			break;
		}
		uBYTE* record = data + at;
		SwapLong(record);
		// From here both forms agree: the use count, three date words and the owner as a long, at
		// 100 or, in the first form, 84.
		const size_t tail = second ? 100 : 84;
		SwapWord(record + tail);
		for (size_t d = 0; d < 3; ++d)
			SwapWord(record + tail + 2 + 2 * d);
		SwapLong(record + tail + 8);
	}
	// Only the second form's groups are walked, and not after a user record ran past the end.
	for (size_t k = 0; fits && second && k < groups; ++k) {
		if (at + kGroupRecordHeader > inSize) {
			fits = false;
			break;
		}
		uBYTE* record = data + at;
		// The count must be read in this machine's order: after its swap when going native, before
		// it otherwise.
		if (inToNative)
			SwapWord(record);
		const uWORD members = Word(record);
		if (!inToNative)
			SwapWord(record);
		// Compared through a copy, so the record's second count is swapped only once it is known
		// to agree.
		uBYTE second34[2] = { record[34], record[35] };
		if (inToNative)
			SwapWord(second34);
		if (Word(second34) != members || at + kGroupRecordHeader + 2 * size_t(members) > inSize) {
			fits = false;
			break;
		}
		SwapWord(record + 34);
		SwapWord(record + 36);
		for (size_t m = 0; m < members; ++m)
			SwapWord(record + kGroupRecordHeader + 2 * m);
		at += kGroupRecordHeader + 2 * size_t(members);
	}
	// The records must fill the block exactly: one user and one group of 3 members need 6 + 112 +
	// 44 = 162 bytes.
	if (at != inSize)
		fits = false;
	// Scrambled on the way out whichever way it came in.
	ScrambleOldSecurityData(block);
	if (inSize > 0)
		std::memcpy(ioData, block.data(), inSize);
	WipeBytes(block);
	return fits;
}

bool VSecurityManager::ConvertOldGroupID(sLONG& ioID)
{
	StLocker<VCriticalSection> lock(fLock);
	// Zero and ids already beyond the user range are refused, so converting an id twice does not
	// shift it twice.
	if (ioID == 0 || IDMagnitude(ioID) > kMaxUserMagnitude)
		return false;
	if (ioID < 0) {
		ioID -= kMaxUserMagnitude;
		return true;
	}
	// The old numbering runs on from part 0's groups, so their count decides the sign of a
	// positive id; the providers must be loaded by now.
	const sLONG groups = fProvider0 ? fProvider0->CountGroups() : 0;
	ioID = ioID > groups ? groups - ioID - (kMaxUserMagnitude + 1) : ioID + kMaxUserMagnitude;
	return true;
}

// Moves an old id away from zero by kMaxUserMagnitude, keeping its sign and without looking at
// group counts; larger ids pass unchanged. Gives 0 when no item has the resulting id.
sLONG VSecurityManager::UpgradeGroupID(sLONG inID)
{
	sLONG id = inID;
	if (id != 0 && IDMagnitude(id) <= kMaxUserMagnitude)
		id = id < 0 ? id - kMaxUserMagnitude : id + kMaxUserMagnitude;
	return ItemExists(id) ? id : 0;
}

bool ConvertOldSecurityResource(CPseudoResContainer* ioContainer, uLONG inType, sLONG inID, const std::vector<uBYTE>& inData)
{
	if (inData.empty())
		return false;
	if (inType == kOldAccessRightType) {
		if (inData.size() < 4)
			return false;
		std::lock_guard<std::mutex> lock(sRightsLock);
		// Only noted here: its group id cannot be renumbered until part 0's groups are known,
		// which FinishOldSecurityConversion sees to.
		sRights[inID] = Long(inData.data());
		return true;
	}
	if (inType != kSecurityPartType || (inID != 0 && inID != 1))
		return false;
	VRefPtr<VSecurityManager> manager(new VSecurityManager(ioContainer), false);
	VRefPtr<VSecurityProvider> provider0(new VSecurityProvider(0, nullptr), false);
	VRefPtr<VSecurityProvider> provider1(new VSecurityProvider(1, nullptr), false);
	manager->SetProvider(provider0.Get());
	manager->SetProvider(provider1.Get());
	// The part is saved only when the whole block could be read.
	const bool converted = ReadOldSecurityData(inID, inData, provider0.Get(), provider1.Get()) && manager->SavePart(inID, true);
	manager->ReleaseAll();
	return converted;
}

bool FinishOldSecurityConversion(CPseudoResContainer* ioContainer)
{
	if (!ioContainer)
		return true;
	VRefPtr<VSecurityManager> manager(new VSecurityManager(ioContainer), false);
	(void)manager->LoadAll();
	std::map<sLONG, sLONG> rights;
	{
		std::lock_guard<std::mutex> lock(sRightsLock);
		// Takes the notes and empties the map in one step, so the lock is not held during the work
		// below and a second finish does not apply them again.
		rights.swap(sRights);
	}
	// The pair is a copy, so renumbering the group changes only the local value. A group that
	// ConvertOldGroupID refuses, such as 0, is passed on as it is.
	for (auto [right, group] : rights) {
		const VString name(right == 3000 ? "WEB" : right == 3001 ? "SOAP" : "");
		(void)manager->ConvertOldGroupID(group);
		manager->SetAccessGranterGroup(right, group, &name);
		(void)ioContainer->RemoveResource(kOldAccessRightType, right);
	}
	// The structure parameters' three group ids (SQL access) in the current numbering.
	VBlobWithPtr parameters;
	// The last id occupies bytes 56 to 59, hence the minimum of 60.
	if (ioContainer->GetResourceIntoValue(kStructureParametersType, 0, 0, parameters, nullptr) == kPseudoResOK && parameters.GetSize() >= 60) {
		std::vector<uBYTE> bytes(parameters.GetDataPtr(), parameters.GetDataPtr() + parameters.GetSize());
		bool applied = false;
		for (size_t at : { 48, 52, 56 }) {
			sLONG group = Long(bytes.data() + at);
			if (manager->ConvertOldGroupID(group)) {
				std::memcpy(bytes.data() + at, &group, 4);
				applied = true;
			}
		}
		// Written back only if at least one id changed.
		if (applied)
			(void)ioContainer->SetResourceData(kStructureParametersType, 0, bytes.data(), sLONG(bytes.size()), nullptr);
	}
	(void)manager->RefreshModifiedParts();
	manager->ReleaseAll();
	return true;
}

bool ConvertOldSQLSettings(CPseudoResContainer* inContainer, VPreferences& ioPreferences, CPseudoResContainer* ioNewContainer)
{
	// The first bytes of an old setting (id -1); empty when it is absent or shorter.
	auto read = [&](const char (&inType)[5], size_t inSize) {
		VBlobWithPtr blob;
		if (!inContainer || inContainer->GetResourceIntoValue(MakeOsType(inType), -1, 0, blob, nullptr) != kPseudoResOK || blob.GetSize() < inSize)
			return std::vector<uBYTE>();
		return std::vector<uBYTE>(blob.GetDataPtr(), blob.GetDataPtr() + inSize);
	};
	struct Flag {
		const char fType[5];
		const char* fName;
		const char* fPath;
		bool fDefault;
	};
	const Flag flags[] = {
		{ "sqon", "launch_at_startup", "com.qz/sql/publication", false },
		{ "sqss", "enable_ssl", "com.qz/sql/publication", false },
		{ "sqac", "auto_commit_transactions", "com.qz/sql/engine", false },
		{ "sqcs", "case_sensitive", "com.qz/sql/engine", true },
	};
	for (const Flag& flag : flags) {
		const std::vector<uBYTE> bytes = read(flag.fType, 1);
		// Written even when the old setting is absent, with the flag's default; otherwise a
		// nonzero byte means true.
		ioPreferences.SetBooleanPref(BagAttributeKey(flag.fName, flag.fDefault, flag.fPath), bytes.empty() ? flag.fDefault : bytes[0] != 0, true);
	}
	const std::vector<uBYTE> port = read("sqpt", 2);
	// An absent port gives the same value as the key's own default.
	const sLONG portNumber = port.empty() ? 19812 : sLONG(ReadUnaligned<sWORD>(port.data()));
	ioPreferences.SetLongPref(BagAttributeKey("port_number", sLONG(19812), "com.qz/sql/publication"), portNumber, true);
	const std::vector<uBYTE> address = read("sqip", 4);
	ioPreferences.SetLongPref(BagAttributeKey("ip_address", sLONG(-1), "com.qz/sql/publication"), address.empty() ? -1 : Long(address.data()), true);
	if (ioNewContainer) {
		// The new structure gets every part it lacks.
		VRefPtr<VSecurityManager> manager(new VSecurityManager(ioNewContainer), false);
		(void)manager->LoadAll();
		manager->ReleaseAll();
	}
	return true;
}
