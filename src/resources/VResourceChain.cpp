/*
 * Runs lookups, counts and edits over a list of open files by making them current in the
 * emulation, while a saver object puts the former current file back on every exit. fEntries holds
 * the files in the order added and fSearchOrder the reverse, so UpdateSearchOrder must follow each
 * change of fEntries: it rebuilds that copy and drops the remembered answers. GetResource asks the
 * answer table first, and otherwise hands fSearchOrder to the emulation in one call and keeps the
 * result under the change count that call reports. The lock covers the answer table, not the file
 * lists.
 */
#include "resources/VResourceChain.h"

#include "resources/VMacResourceMgr.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <thread>

using namespace ulmo;

namespace {

constexpr ResType kStringListType = MakeOsType("STR#");
constexpr size_t kFirstAnswerSlots = 64;
constexpr size_t kMaxAnswerSlots = size_t(1) << 16;

size_t AnswerSlotOf(uint64_t inKey, size_t inSlots)
{
	// Takes the upper half of the product, where all key bits have mixed, then masks it. The mask
	// works as a remainder only because inSlots is a power of two: 64 slots give the mask 63.
	return size_t((inKey * 0x9E3779B97F4A7C15ULL) >> 32) & (inSlots - 1);
}

// Makes files current for the length of one chain operation and restores the one it found.
class StCurrentResFileSaver {
public:
	StCurrentResFileSaver()
		: fManager(VMacResourceMgr::Get())
		, fSaved(fManager->CurResFile())
	{}
	~StCurrentResFileSaver() { fManager->UseResFile(fSaved); }
	// A copy would restore the saved file a second time, at the end of its own life.
	StCurrentResFileSaver(const StCurrentResFileSaver&) = delete;
	StCurrentResFileSaver& operator=(const StCurrentResFileSaver&) = delete;

	const VMacResourceMgr* operator->() const { return fManager; }
	void Use(ResFileRefNum inRefNum) const { fManager->UseResFile(inRefNum); }

private:
	VMacResourceMgr* fManager;
	ResFileRefNum fSaved;
};

int16_t ClampID(sLONG inID)
{
	// Despite the name, ids outside 16 bits wrap instead of stopping at the limit: 65537 becomes 1
	// and 40000 becomes -25536.
	return int16_t(inID);
}

} // namespace

void VResourceChain::AnswersLock::lock()
{
	// The acquire pairs with the release in unlock, so a new holder sees the table as the last one
	// left it. The lock is not recursive: a thread taking it twice would spin forever.
	while (fHeld.test_and_set(std::memory_order_acquire))
		std::this_thread::yield();
}

ResFileRefNum GetCurResFile()
{
	return VMacResourceMgr::Get()->CurResFile();
}

VResourceChain::~VResourceChain()
{
	const VMacResourceMgr* manager = VMacResourceMgr::Get();
	// Changes are written before a file is closed. Files that are not owned are updated too, but
	// stay open for whoever opened them.
	for (auto it = fEntries.rbegin(); it != fEntries.rend(); ++it) {
		manager->UpdateResFile(it->fRefNum);
		if (it->fOwned)
			manager->CloseResFile(it->fRefNum);
	}
}

void VResourceChain::AddResFile(ResFileRefNum inRefNum, bool inOwned)
{
	// A file added again keeps its first position and its first ownership; the new inOwned is
	// ignored.
	if (inRefNum == -1 || IsResFileInChain(inRefNum))
		return;
	fEntries.push_back({ inRefNum, inOwned });
	UpdateSearchOrder();
}

void VResourceChain::UpdateSearchOrder()
{
	{
		// Answers depend on which files are searched and in what order. The change count they are
		// checked against belongs to the emulation, not to this chain, so they are dropped here.
		std::lock_guard<AnswersLock> lock(fAnswersLock);
		ForgetAnswers();
	}
	fSearchOrder.clear();
	for (auto it = fEntries.rbegin(); it != fEntries.rend(); ++it)
		fSearchOrder.push_back(it->fRefNum);
}

void VResourceChain::RemoveResFile(ResFileRefNum inRefNum)
{
	for (auto it = fEntries.begin(); it != fEntries.end(); ++it) {
		if (it->fRefNum != inRefNum)
			continue;
		const VMacResourceMgr* manager = VMacResourceMgr::Get();
		manager->UpdateResFile(inRefNum);
		if (it->fOwned)
			manager->CloseResFile(inRefNum);
		fEntries.erase(it);
		UpdateSearchOrder();
		// The erase has invalidated the iterator, so the loop must end here; AddResFile allows no
		// second entry for the same file.
		return;
	}
}

bool VResourceChain::IsResFileInChain(ResFileRefNum inRefNum, bool* outOwned) const
{
	for (const Entry& entry : fEntries) {
		if (entry.fRefNum == inRefNum) {
			if (outOwned)
				*outOwned = entry.fOwned;
			return true;
		}
	}
	return false;
}

std::vector<ResFileRefNum> VResourceChain::GetFiles() const
{
	std::vector<ResFileRefNum> files;
	for (const Entry& entry : fEntries)
		files.push_back(entry.fRefNum);
	return files;
}

ResFileRefNum VResourceChain::GetLastFile() const
{
	return fEntries.empty() ? -1 : fEntries.back().fRefNum;
}

ResFileRefNum VResourceChain::Resolve(ResFileRefNum inFile, bool inLastForMinusOne) const
{
	if (inFile == -1 && inLastForMinusOne)
		return GetLastFile();
	// Without the flag, -1 ends here and stays -1, since AddResFile never lets it into the chain.
	return IsResFileInChain(inFile) ? inFile : -1;
}

void VResourceChain::ForgetAnswers() const
{
	// The slots keep their contents, but an epoch other than the current one makes them count as
	// free. New slots hold epoch 0 while the counter starts at 1, so they begin free as well.
	++fAnswersEpoch;
	fAnswersUsed = 0;
}

bool VResourceChain::FindAnswer(uint64_t inKey, uint64_t inChangeCount, Handle& outAnswer) const
{
	// The caller holds fAnswersLock. True with a null outAnswer is a remembered "no file has it",
	// which differs from false, "not known".
	if (inChangeCount != fAnswersChangeCount || fAnswers.empty())
		return false;
	const size_t mask = fAnswers.size() - 1;
	// Probes onward from the key's slot, wrapping from the last to the first, until a free slot
	// shows the key is absent. KeepAnswer leaves at least half the table free, so the loop ends.
	for (size_t i = AnswerSlotOf(inKey, fAnswers.size()); fAnswers[i].fEpoch == fAnswersEpoch; i = (i + 1) & mask) {
		if (fAnswers[i].fKey == inKey) {
			outAnswer = fAnswers[i].fAnswer;
			return true;
		}
	}
	return false;
}

void VResourceChain::KeepAnswer(uint64_t inKey, uint64_t inChangeCount, Handle inAnswer) const
{
	// The table holds answers of one change count only; the first answer under another count
	// discards the rest.
	if (inChangeCount != fAnswersChangeCount) {
		ForgetAnswers();
		fAnswersChangeCount = inChangeCount;
	}
	// At most half full: grown while it may, else started over.
	if ((fAnswersUsed + 1) * 2 > fAnswers.size()) {
		// With 64 slots, 32 answers fit; the 33rd gives 66 > 64 and doubles the table to 128. An
		// empty table takes the same path and gets its first 64 slots.
		if (fAnswers.size() < kMaxAnswerSlots) {
			std::vector<AnswerSlot> old(std::max(kFirstAnswerSlots, fAnswers.size() * 2));
			old.swap(fAnswers);
			// Taken before ForgetAnswers moves the epoch on, because it marks which old slots were
			// live. Putting them back cannot grow the table again: they fill at most a quarter of
			// the new one.
			const uint64_t epoch = fAnswersEpoch;
			ForgetAnswers();
			for (const AnswerSlot& slot : old) {
				if (slot.fEpoch == epoch)
					KeepAnswer(slot.fKey, inChangeCount, slot.fAnswer);
			}
		} else {
			ForgetAnswers();
		}
	}
	const size_t mask = fAnswers.size() - 1;
	size_t i = AnswerSlotOf(inKey, fAnswers.size());
	while (fAnswers[i].fEpoch == fAnswersEpoch && fAnswers[i].fKey != inKey)
		i = (i + 1) & mask;
	// Replacing the answer of a key already present takes no new slot, so it is not counted.
	if (fAnswers[i].fEpoch != fAnswersEpoch)
		++fAnswersUsed;
	fAnswers[i] = { inKey, inAnswer, fAnswersEpoch };
}

Handle VResourceChain::GetResource(ResType inType, sLONG inID) const
{
	const VMacResourceMgr* manager = VMacResourceMgr::Get();
	// The type sits above the 16 bits of the id. The cast to unsigned keeps a negative id from
	// spreading its sign over the type: -1 adds 0xFFFF only.
	const uint64_t key = (uint64_t(inType) << 16) | uint16_t(ClampID(inID));
	const uint64_t now = manager->ResourceChangeCount();
	{
		std::lock_guard<AnswersLock> lock(fAnswersLock);
		Handle answer = nullptr;
		if (FindAnswer(key, now, answer)) {
			manager->RepeatResourceLookup(answer);
			return answer;
		}
	}
	// One call over the files in the chain's order: the answer of visiting each file as the
	// current one, the current file untouched.
	uint64_t answerCount = 0;
	Handle answer = manager->GetResourceInFiles(fSearchOrder.data(), fSearchOrder.size(), inType, ClampID(inID), &answerCount);
	// The answer is filed under the count reported by the lookup itself, not under the earlier
	// "now"; a count of 0 means it is not kept. The lock is not held while the emulation searches.
	if (answerCount != 0) {
		std::lock_guard<AnswersLock> lock(fAnswersLock);
		KeepAnswer(key, answerCount, answer);
	}
	return answer;
}

Handle VResourceChain::GetFileResource(ResFileRefNum inFile, ResType inType, sLONG inID) const
{
	// Here -1 is simply not in the chain, so it searches all the files, whereas GetResourceInFile
	// takes it as the file added last.
	if (!IsResFileInChain(inFile))
		return GetResource(inType, inID);
	return GetResourceInFile(inFile, inType, inID);
}

Handle VResourceChain::GetResourceInFile(ResFileRefNum inFile, ResType inType, sLONG inID) const
{
	ResFileRefNum file = Resolve(inFile, true);
	if (file == -1)
		return nullptr;
	StCurrentResFileSaver saver;
	saver.Use(file);
	return saver->Get1Resource(inType, ClampID(inID));
}

Handle VResourceChain::GetNamedResource(ResType inType, ConstStr255Param inName) const
{
	StCurrentResFileSaver saver;
	for (auto it = fEntries.rbegin(); it != fEntries.rend(); ++it) {
		saver.Use(it->fRefNum);
		if (Handle found = saver->Get1NamedResource(inType, inName))
			return found;
	}
	return nullptr;
}

Handle VResourceChain::GetIndResource(ResType inType, sLONG inIndex) const
{
	StCurrentResFileSaver saver;
	int16_t sum = 0;
	for (auto it = fEntries.rbegin(); it != fEntries.rend(); ++it) {
		saver.Use(it->fRefNum);
		int16_t count = saver->Count1Resources(inType);
		// sum counts the resources of the files already passed. With 3 in the first file visited
		// and 5 in the next, index 4 fails 3 >= 4, then passes 8 >= 4 and asks the second file for
		// its index 1. An index below 1 goes to the first file visited as it is. The sums wrap at
		// 16 bits.
		if (int16_t(sum + count) >= int16_t(inIndex))
			return saver->Get1IndResource(inType, int16_t(inIndex - sum));
		sum = int16_t(sum + count);
	}
	return nullptr;
}

Handle VResourceChain::GetFileIndResource(ResFileRefNum inFile, ResType inType, sLONG inIndex) const
{
	if (!IsResFileInChain(inFile))
		return GetIndResource(inType, inIndex);
	StCurrentResFileSaver saver;
	saver.Use(inFile);
	return saver->Get1IndResource(inType, int16_t(inIndex));
}

uint16_t VResourceChain::CountResources(ResType inType) const
{
	StCurrentResFileSaver saver;
	uint16_t sum = 0;
	for (auto it = fEntries.rbegin(); it != fEntries.rend(); ++it) {
		saver.Use(it->fRefNum);
		sum = uint16_t(sum + uint16_t(saver->Count1Resources(inType)));
	}
	return sum;
}

uint16_t VResourceChain::CountFileResources(ResFileRefNum inFile, ResType inType) const
{
	if (!IsResFileInChain(inFile))
		return CountResources(inType);
	StCurrentResFileSaver saver;
	saver.Use(inFile);
	return uint16_t(saver->Count1Resources(inType));
}

// A type present in two files counts twice, which matches GetIndType, where it comes up once for
// each file.
uint16_t VResourceChain::CountTypes() const
{
	StCurrentResFileSaver saver;
	uint16_t sum = 0;
	for (auto it = fEntries.rbegin(); it != fEntries.rend(); ++it) {
		saver.Use(it->fRefNum);
		sum = uint16_t(sum + uint16_t(saver->Count1Types()));
	}
	return sum;
}

uint16_t VResourceChain::CountFileTypes(ResFileRefNum inFile) const
{
	if (!IsResFileInChain(inFile))
		return CountTypes();
	StCurrentResFileSaver saver;
	saver.Use(inFile);
	return uint16_t(saver->Count1Types());
}

void VResourceChain::GetIndType(ResType& outType, sLONG inIndex) const
{
	StCurrentResFileSaver saver;
	int16_t sum = 0;
	for (const Entry& entry : fEntries) {
		saver.Use(entry.fRefNum);
		int16_t count = saver->Count1Types();
		// Same running sum as in GetIndResource, but from the front of fEntries, so an index here
		// does not follow the search order.
		if (int16_t(sum + count) >= int16_t(inIndex)) {
			saver->Get1IndType(&outType, int16_t(inIndex - sum));
			return;
		}
		sum = int16_t(sum + count);
	}
}

void VResourceChain::GetFileIndType(ResFileRefNum inFile, ResType& outType, sLONG inIndex) const
{
	if (!IsResFileInChain(inFile)) {
		GetIndType(outType, inIndex);
		return;
	}
	StCurrentResFileSaver saver;
	saver.Use(inFile);
	saver->Get1IndType(&outType, int16_t(inIndex));
}

void VResourceChain::GetIndString(unsigned char* outText, sLONG inID, sLONG inIndex) const
{
	// Set first, so that each early return leaves an empty Pascal string.
	outText[0] = 0;
	Handle list = GetResource(kStringListType, inID);
	if (!list)
		return;
	const size_t size = size_t(GetHandleSize(list));
	const auto* bytes = reinterpret_cast<const unsigned char*>(*list);
	// The count is big-endian as the file holds it: no byte-order procedure converts string
	// lists when they load.
	if (size < 2)
		return;
	// The bytes 01 02 give 258. A count with its top bit set turns negative, and then no index
	// passes the next test.
	const int16_t count = int16_t((bytes[0] << 8) | bytes[1]);
	if (inIndex < 1 || inIndex > count)
		return;
	// The strings follow the 2-byte count, each a length byte and its text. For "ab" then "c",
	// index 2 skips 1 + 2 bytes and lands at offset 5.
	size_t at = 2;
	for (sLONG i = 1; i < inIndex; ++i) {
		if (at >= size)
			return;
		at += 1 + size_t(bytes[at]);
	}
	// A list cut short gives nothing rather than bytes past its end.
	if (at >= size || at + 1 + bytes[at] > size)
		return;
	// The length byte is copied along with the text, so at most 256 bytes are written.
	std::memcpy(outText, bytes + at, 1 + size_t(bytes[at]));
}

OSErr VResourceChain::AddResourceToFile(ResFileRefNum inFile, Handle inData, ResType inType, sLONG inID, ConstStr255Param inName)
{
	StCurrentResFileSaver saver;
	ResFileRefNum file = Resolve(inFile, true);
	if (file != -1) {
		saver.Use(file);
		saver->AddResource(inData, inType, ClampID(inID), inName);
	}
	// The error is read before the saver's destructor runs, so the UseResFile call that restores
	// the current file cannot affect the answer.
	return saver->ResError();
}

OSErr VResourceChain::RemoveResourceFromFile(ResFileRefNum inFile, Handle inResource)
{
	StCurrentResFileSaver saver;
	ResFileRefNum file = Resolve(inFile, true);
	if (file != -1) {
		saver.Use(file);
		saver->RemoveResource(inResource);
	}
	return saver->ResError();
}

OSErr VResourceChain::MarkChanged(Handle inResource)
{
	const VMacResourceMgr* manager = VMacResourceMgr::Get();
	// The handle itself identifies the resource, so no file of the chain has to be made current.
	manager->ChangedResource(inResource);
	return manager->ResError();
}

OSErr VResourceChain::WriteChangedResource(Handle inResource)
{
	const VMacResourceMgr* manager = VMacResourceMgr::Get();
	manager->WriteResource(inResource);
	return manager->ResError();
}

OSErr VResourceChain::ReleaseResource(Handle inResource)
{
	const VMacResourceMgr* manager = VMacResourceMgr::Get();
	manager->ReleaseResource(inResource);
	return manager->ResError();
}

OSErr VResourceChain::GetResourceInfo(Handle inResource, sWORD* outID, ResType& outType, unsigned char* outName) const
{
	const VMacResourceMgr* manager = VMacResourceMgr::Get();
	// The local lets callers pass a null outID while the emulation still gets a valid pointer.
	int16_t id = 0;
	manager->GetResInfo(inResource, &id, &outType, outName);
	if (outID)
		*outID = id;
	return manager->ResError();
}

bool VResourceChain::GetResourceName(OsType inType, sLONG inID, VString& outName) const
{
	outName.Clear();
	Handle found = GetResource(inType, inID);
	if (!found)
		return false;
	// Room for a length byte and 255 characters. Zeroed, so that it reads as an empty name if the
	// call below writes nothing; the result is true all the same, since the resource was found.
	unsigned char name[256] = {};
	ResType type = 0;
	GetResourceInfo(found, nullptr, type, name);
	outName.FromBlock(name + 1, name[0], VTC_MacOSAnsi);
	return true;
}

bool VResourceChain::GetResourceData(OsType inType, sLONG inID, std::vector<uBYTE>& outData) const
{
	outData.clear();
	Handle found = GetResource(inType, inID);
	if (!found)
		return false;
	const Size size = GetHandleSize(found);
	// The caller gets its own copy, which stays valid after the handle is released. A resource of
	// size 0 gives true with an empty outData.
	outData.assign(reinterpret_cast<const uBYTE*>(*found), reinterpret_cast<const uBYTE*>(*found) + size);
	return true;
}
