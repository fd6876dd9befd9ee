#pragma once

// An ordered list of open resource files of the emulation (by reference number) that the
// program searches, counts and edits as one: the application's chain (its own files and those
// of its localization folders), each database's (the "rsr" file beside its structure) and
// those the language's resource commands open. The emulation knows one current file at a
// time, so every operation makes each file of the chain current in turn and restores the
// current file it found before it returns. The chain has no lock of its own.
//
// A file argument marked "or -1" takes -1 as the file added last. Lookups through the chain
// visit the files from the one added last to the first, except GetIndType (first added first).
// GetResource remembers its answers while the emulation reports no change of its files.

#include "platform/emulation/MacResources.h"
#include "runtime/localization/IResourceChain.h"

#include <atomic>
#include <vector>

class VResourceChain : public IResourceChain {
public:
	VResourceChain() = default;

	// Appends the file unless it is -1 or in the chain already. An owned file is closed by
	// the chain when it leaves it.
	void AddResFile(ResFileRefNum inRefNum, bool inOwned);
	// Writes the file's changes, closes it when owned, and takes it out of the chain.
	void RemoveResFile(ResFileRefNum inRefNum);
	bool IsResFileInChain(ResFileRefNum inRefNum, bool* outOwned = nullptr) const;
	// The files, first added first, and the file added last (-1 when empty).
	std::vector<ResFileRefNum> GetFiles() const;
	ResFileRefNum GetLastFile() const;

	// The first file that has the resource; null when none has it.
	Handle GetResource(ResType inType, ulmo::sLONG inID) const;
	// That file alone when it is in the chain, else the whole chain.
	Handle GetFileResource(ResFileRefNum inFile, ResType inType, ulmo::sLONG inID) const;
	// That file (or -1) alone; null when it is not in the chain.
	Handle GetResourceInFile(ResFileRefNum inFile, ResType inType, ulmo::sLONG inID) const;
	Handle GetNamedResource(ResType inType, ConstStr255Param inName) const;
	// inIndex (from 1) counts the type's resources over the files, the file added last first.
	Handle GetIndResource(ResType inType, ulmo::sLONG inIndex) const;
	Handle GetFileIndResource(ResFileRefNum inFile, ResType inType, ulmo::sLONG inIndex) const;
	// Sums over the files, as unsigned 16-bit numbers.
	uint16_t CountResources(ResType inType) const;
	uint16_t CountFileResources(ResFileRefNum inFile, ResType inType) const;
	uint16_t CountTypes() const;
	uint16_t CountFileTypes(ResFileRefNum inFile) const;
	// The inIndex-th type counting over the files in the order they were added; outType is
	// left as it was when the files run out.
	void GetIndType(ResType& outType, ulmo::sLONG inIndex) const;
	void GetFileIndType(ResFileRefNum inFile, ResType& outType, ulmo::sLONG inIndex) const;
	// String inIndex (from 1) of the first 'STR#' resource inID found, as a Pascal string in
	// outText (256 bytes); empty when there is none, the index is out of range or the list is
	// cut short. The resource stays loaded.
	void GetIndString(unsigned char* outText, ulmo::sLONG inID, ulmo::sLONG inIndex) const;

	// Edits answer the emulation's last resource error (0: done). Those naming a file do
	// nothing when it is not in the chain, and still answer the last error.
	OSErr AddResourceToFile(ResFileRefNum inFile, Handle inData, ResType inType, ulmo::sLONG inID, ConstStr255Param inName);
	OSErr RemoveResourceFromFile(ResFileRefNum inFile, Handle inResource);
	OSErr MarkChanged(Handle inResource);
	OSErr WriteChangedResource(Handle inResource);
	OSErr ReleaseResource(Handle inResource);
	OSErr GetResourceInfo(Handle inResource, ulmo::sWORD* outID, ResType& outType, unsigned char* outName) const;

	// IResourceChain: the bytes of GetResource.
	bool GetResourceData(ulmo::OsType inType, ulmo::sLONG inID, std::vector<ulmo::uBYTE>& outData) const override;
	bool GetResourceName(ulmo::OsType inType, ulmo::sLONG inID, ulmo::VString& outName) const override;

protected:
	// Updates every file, the file added last first, and closes the owned ones.
	~VResourceChain() override;

private:
	struct Entry {
		ResFileRefNum fRefNum;
		bool fOwned;
	};

	// The file (with -1 as the file added last) when it is in the chain, else -1.
	ResFileRefNum Resolve(ResFileRefNum inFile, bool inLastForMinusOne) const;

	std::vector<Entry> fEntries;
	std::vector<ResFileRefNum> fSearchOrder; // the files, the one added last first

	// Answers of GetResource by type and id (null: none has it), good for one change count
	// of the emulation. Lookups may come from several tasks.
	class AnswersLock {
	public:
		// Held for a table lookup or store only: spinning costs less than a mutex here.
		void lock();
		void unlock() { fHeld.clear(std::memory_order_release); }

	private:
		std::atomic_flag fHeld = ATOMIC_FLAG_INIT;
	};
	// Open addressing over a power-of-two table: a slot holds an answer of the current epoch
	// only, so that forgetting them all is one increment.
	struct AnswerSlot {
		uint64_t fKey = 0;
		Handle fAnswer = nullptr;
		uint64_t fEpoch = 0;
	};
	bool FindAnswer(uint64_t inKey, uint64_t inChangeCount, Handle& outAnswer) const;
	void KeepAnswer(uint64_t inKey, uint64_t inChangeCount, Handle inAnswer) const;
	void ForgetAnswers() const;

	mutable AnswersLock fAnswersLock;
	mutable std::vector<AnswerSlot> fAnswers;
	mutable size_t fAnswersUsed = 0;
	mutable uint64_t fAnswersEpoch = 1;
	mutable uint64_t fAnswersChangeCount = 0;

	void UpdateSearchOrder();
};

// The emulation's current resource file.
ResFileRefNum GetCurResFile();
