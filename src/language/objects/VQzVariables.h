#pragma once

// The variables of one scope (the interprocess variables, the process variables of one
// process, the locals of one running method). Names are UTF-8 Pascal strings (a length byte
// and at most 255 bytes). The table keeps its variables sorted under the collator of the
// effective language context and indexes the exact bytes of every name that does not begin
// with "$"; names beginning with "$" (locals) are found through the sorted search only.
// A null collator compares names code unit by code unit.

#include "values/LanguageValue.h"

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace ulmo {
class VCollator;
class VStream;
}
class VDBLanguageContext;
class VQzVariables;

// Variable scopes, as variable references, data sources and pointers carry them.
enum VariableScope : uBYTE {
	kLocalScope = 0,
	kProcessScope = 1,
	kInterprocessScope = 2
};

// Flag bits of a variable record.
constexpr uint16_t kVariableCallerFlag = 0x8000; // set and read by the callers of assignment
constexpr uint16_t kVariableDeclared = 0x4000; // the kind was given by a declaration

// Options of VQzVariables::SetVariable (also handed to the typed assignment).
constexpr int32_t kSetVariableCountAlways = 1; // count even when the value does not change
constexpr int32_t kSetVariableHandOver = 2; // the cell's contents are taken over
constexpr int32_t kSetVariableConvert = 4; // a declared variable converts a value of another kind

// Results of the table operations.
constexpr int32_t kVariableOK = 0;
constexpr int32_t kVariableMissing = -1;
constexpr int32_t kVariableFailed = -3;
constexpr int32_t kVariableRefusedKind = -5;

// A variable's value: flags, change counter and a whole value cell. The record stays at the
// same address for the variable's life whatever kind it holds, so the cell reached through
// GetCellRecord may be written in place with any kind.
struct VariableRecord {
	uint16_t fFlags = 0;
	uint32_t fCounter = 1;
	LanguageValue fCell;

	bool IsDeclared() const { return (fFlags & kVariableDeclared) != 0; }
	bool GetCallerFlag() const { return (fFlags & kVariableCallerFlag) != 0; }
	void SetDeclared() { fFlags |= kVariableDeclared; }
};

// HashPascalString of the name's bytes: Horner's rule with multiplier 257 over the length
// byte, then all bytes up to 16, else the first 8 and the last 8; then h + (h << (n % 32)).
uint32_t HashPascalString(const uBYTE* inPascal);

// The UTF-8 Pascal form of a name, cut to 255 bytes on a character boundary.
void MakeVariableName(const ulmo::VString& inName, uBYTE outPascal[256]);
// The name of a UTF-8 Pascal string.
void VariableNameToString(const uBYTE* inPascal, ulmo::VString& outName);

class VQzVariable {
public:
	VQzVariable(const VQzVariable&) = delete;
	VQzVariable& operator=(const VQzVariable&) = delete;
	~VQzVariable();

	VQzVariables* GetOwner() const { return fOwner; }
	const ulmo::VString& GetName() const { return fName; }
	// Where the name sits in the owner's names buffer; -1 for a "$" name.
	int32_t GetNameOffset() const { return fNameOffset; }
	bool IsIndexed() const { return fNameOffset >= 0; }

	VariableRecord& GetRecord() { return fRecord; }
	const VariableRecord& GetRecord() const { return fRecord; }
	const LanguageValue& GetCell() const { return fRecord.fCell; }
	uint32_t GetCounter() const { return fRecord.fCounter; }
	bool IsDeclared() const { return fRecord.IsDeclared(); }

	// Takes a shallow copy of inCell (the previous contents are not freed: callers hand them
	// over or free them), and advances the counter: to inCounter when given; otherwise when
	// the caller flag changes, inForce is set, or the new value differs from the current one.
	bool Assign(const LanguageValue* inCell, bool inForce, std::optional<bool> inCallerFlag, std::optional<uint32_t> inCounter);

private:
	friend class VQzVariables;
	VQzVariable(VQzVariables* inOwner, ulmo::VString inName, int32_t inNameOffset);

	VQzVariables* fOwner;
	ulmo::VString fName;
	int32_t fNameOffset;
	VariableRecord fRecord;
	bool fKept = false; // among its table's kept records
	int32_t fSpareIndex = -1; // its place among them, while kept
	bool fDormant = false; // kept, and not made again since its table was emptied
};

// The slots a run binds to the variables of one table: those of fCells whose scope in fScopes
// is fScope. While watched, the table empties them and sets *fGeneration to its new
// generation whenever a variable may go away (deleted, the table emptied), so that a slot
// found bound is used with no check. The table lets go of it as it ends.
struct VariableBindings {
	VQzVariable** fCells = nullptr;
	const uBYTE* fScopes = nullptr;
	size_t fCount = 0;
	uBYTE fScope = 0;
	uint64_t* fGeneration = nullptr;
	VQzVariables* fTable = nullptr; // the table watched, or null
	VariableBindings* fNext = nullptr;
	VariableBindings* fPrevious = nullptr;

	// The slots of the scope emptied, the generation set to inGeneration.
	void Reset(uint64_t inGeneration)
	{
		for (size_t i = 0; i < fCount; ++i)
			if (fScopes[i] == fScope)
				fCells[i] = nullptr;
		*fGeneration = inGeneration;
	}
};

class VQzVariables : public ulmo::IRefCountable {
public:
	// inUnicodeMode: texts are Unicode strings (kind 33) and the Pascal text kinds 0, 2 and
	// 24 are refused by declarations; otherwise kind 33 is refused.
	explicit VQzVariables(bool inUnicodeMode);
	VQzVariables(const VQzVariables&) = delete;
	VQzVariables& operator=(const VQzVariables&) = delete;

	bool IsUnicodeMode() const { return fUnicodeMode; }

	// --- Finding. outPosition receives the insertion position of a missing name (a name found
	// in the index leaves it unchanged).
	VQzVariable* FindVariable(const ulmo::VCollator* inCollator, const uBYTE* inName, size_t* outPosition = nullptr) const;
	// The name index only (exact bytes; "$" names are never there).
	VQzVariable* FindIndexedVariable(const uBYTE* inName) const;
	// The sorted search with the collator's comparison and equality.
	VQzVariable* SearchVariable(const ulmo::VCollator* inCollator, const uBYTE* inName, size_t* outPosition) const;

	// FindVariable that also gives, for a missing name, the name as text its search made (for
	// AddFoundMissing: the miss, the position and the text stay good while the table's
	// generation and count are the same).
	VQzVariable* FindVariableOrMiss(const ulmo::VCollator* inCollator, const uBYTE* inName, size_t& outPosition, ulmo::VString& outName) const;
	// AddVariable for a name FindVariableOrMiss found missing at inPosition, in the same state
	// of the table: nothing is searched again. Not declared, counted from 1, the value taken
	// as AddVariable takes it.
	bool AddFoundMissing(const uBYTE* inName, ulmo::VString&& ioName, size_t inPosition, const LanguageValue& inValue);

	// Makes a variable at a position (found by FindVariable); with an initial value the
	// variable takes a shallow copy of it. False (and the memory error raised) on failure.
	bool AddVariable(const uBYTE* inName, size_t inPosition, const LanguageValue* inValue, std::optional<bool> inCallerFlag, std::optional<uint32_t> inCounter, bool inDeclared);

	// 0; -5 for an array kind, a kind the table's text mode refuses or no value kind at all;
	// -3 when the variable can't be made or changed. An existing variable of another kind
	// (or width, for kind 24) is converted to the kind (empty when it can't be).
	int32_t DeclareVariable(const ulmo::VCollator* inCollator, const uBYTE* inName, uBYTE inKind, int32_t inWidth);

	// A shallow copy of the value (byte 1 zero; the table keeps owning it), the declared mark,
	// the caller flag and the counter. Missing: false, zeros, and a cell of kind 5.
	bool GetVariable(const ulmo::VCollator* inCollator, const uBYTE* inName, LanguageValue& outCell, bool* outDeclared = nullptr, bool* outCallerFlag = nullptr, uint32_t* outCounter = nullptr) const;
	// What GetVariable answers for a variable found already.
	static void ReadFound(const VQzVariable& inVariable, LanguageValue& outCell, bool* outDeclared = nullptr, bool* outCallerFlag = nullptr, uint32_t* outCounter = nullptr);
	// An independent copy of the value into an empty cell (kind 5 when missing or on failure).
	bool CopyVariable(const ulmo::VCollator* inCollator, const uBYTE* inName, LanguageValue& outCell) const;
	// The value converted into a new cell of another kind; the variable is left as it is.
	bool GetVariableAsKind(const ulmo::VCollator* inCollator, const uBYTE* inName, uBYTE inKind, int32_t inWidth, LanguageValue& outCell) const;

	// The variable's record, or null.
	VariableRecord* GetCellRecord(const ulmo::VCollator* inCollator, const uBYTE* inName);
	// Sets the declared mark; false when there is no such variable.
	bool MarkVariable(const ulmo::VCollator* inCollator, const uBYTE* inName);

	// Assigns through the typed assignment (a declared variable keeps its kind), or makes the
	// variable (not declared). Without a cell only the caller flag and counter change (-1
	// when missing). Answers 0, the typed assignment's code, or -3. With kSetVariableHandOver
	// the cell's contents are the table's (or freed) afterwards and the cell is left empty.
	int32_t SetVariable(const ulmo::VCollator* inCollator, const uBYTE* inName, LanguageValue* ioCell, int32_t inOptions, std::optional<bool> inCallerFlag = {}, std::optional<uint32_t> inCounter = {});
	// SetVariable for a variable of this table already found (a compiled run binds them).
	int32_t SetFoundVariable(VQzVariable& ioVariable, LanguageValue& ioCell, int32_t inOptions);
	// StoreVariable for a variable of this table already found. A value whole in its cell over
	// another: nothing to convert nor to let go; the change counted as Assign counts it.
	int32_t StoreFoundVariable(VQzVariable& ioVariable, LanguageValue& ioCell)
	{
		LanguageValue& stored = ioVariable.fRecord.fCell;
		if (IsValueInCellKind(ioCell.fKind) && IsValueInCellKind(stored.fKind)) [[likely]] {
			++ioVariable.fRecord.fCounter;
			std::memcpy(&stored, &ioCell, kValueInCellBytes);
			stored.fMode = 0;
			ioCell.fKind = lkUndefined;
			return kVariableOK;
		}
		return StoreFoundOtherwise(ioVariable, ioCell);
	}
	// Stores the value as it is, whatever the declared kind: the cell's contents are taken
	// over (the cell is left empty), converted to the table's text mode, and counted. 0 or -3.
	int32_t StoreVariable(const ulmo::VCollator* inCollator, const uBYTE* inName, LanguageValue* ioCell, std::optional<bool> inCallerFlag = {}, std::optional<uint32_t> inCounter = {});

	// Deletes every variable whose name matches the pattern under the collator (its wildcard
	// character matches any run of characters, so "$form_1A_@" removes every name beginning
	// with "$form_1A_"); an exact name always matches. Answers the count removed.
	int32_t RemoveVariables(const ulmo::VCollator* inCollator, const uBYTE* inPattern);
	// Deletes every variable, what each held let go as the table's end lets it go: the table
	// is then as a new one (its generation renewed), its storage kept for the next variables.
	// inCollator is the one the table was sorted under (for the records kept aside). The
	// generation is drawn from a count of its own (see NextQuietGeneration).
	void RemoveAllVariables(const ulmo::VCollator* inCollator = nullptr)
	{
		if (fFromSpares && inCollator == fSpareCollator)
			EmptyMadeFromSpares();
		else
			RemoveAllOtherwise(inCollator);
	}

	// --- Locals kept between uses. When RemoveAllVariables empties a table of locals, the
	// records of its variables stay aside, values let go, in the order they had: the next use
	// makes a variable of the same name again from its record, at the place that order gives,
	// with no search. This holds while every variable of the table was made so (the state
	// ends at any other addition or a removal, and the next emptying keeps the then variables).
	// The kept record of a name for a table sorted under inCollator (its exact bytes), tried
	// first at inHint: its index, or -1 (none, or another state of the table).
	int32_t FindSpare(const ulmo::VCollator* inCollator, const uBYTE* inName, int32_t inHint) const;
	// The list of kept records as it stands: a record's index stays that record's while the
	// state is the same (0: none kept). Drawn from the generations' count, so no other list,
	// of this table or another, shares it.
	uint64_t GetSparesState() const { return fSparesState; }
	// FindSpare for a hint it answered for the same name under inHintState: the hint itself
	// while that list stands and the table is made from it under the collator, with no search.
	int32_t FindSpare(const ulmo::VCollator* inCollator, const uBYTE* inName, int32_t inHint, uint64_t inHintState) const
	{
		if (IsSpareHintTrusted(inCollator, inHint, inHintState))
			return inHint;
		return FindSpare(inCollator, inName, inHint);
	}
	// Whether FindSpare takes the hint as it is, with no search.
	bool IsSpareHintTrusted(const ulmo::VCollator* inCollator, int32_t inHint, uint64_t inHintState) const
	{
		return inHint >= 0 && inHintState != 0 && inHintState == fSparesState && fFromSpares && inCollator == fSpareCollator;
	}
	// The variable of a kept record when it was made again since the emptying, else null.
	VQzVariable* GetLiveSpare(int32_t inSpare) const { return fSpareLive[size_t(inSpare)] ? fSpares[size_t(inSpare)] : nullptr; }
	// Makes the variable of a kept record not made yet (FindSpare's answer in the same state
	// of the table): not declared, counted from 1, the value taken as AddVariable takes it.
	VQzVariable* AddSpare(int32_t inSpare, const LanguageValue& inValue);
	size_t GetSpareCount() const { return fSpares.size(); }

	// --- Records outside the table. A compiled run keeps a called method's locals in records of
	// its own, which it reads and writes at their addresses, until something may look for them
	// by name: the table then takes them in, still at their addresses.
	// A record of the name, as AddVariable makes one (not declared, counted from 1) holding
	// nothing, in no table yet; null for no name.
	std::unique_ptr<VQzVariable> MakeLoneRecord(const uBYTE* inName);
	// The record made for inName taken in as a variable at inPosition (where FindVariable
	// places the name, missing), its value, flags and counter as they stand; false, the record
	// left with the caller, when memory runs out.
	bool AdoptRecord(std::unique_ptr<VQzVariable>& ioRecord, const uBYTE* inName, size_t inPosition);

	// --- Listing, in table order.
	void ListNames(std::vector<ulmo::VString>& ioNames) const;
	size_t GetCount() const { return fVariables.size(); }
	const VQzVariable* GetVariableAt(size_t inIndex) const { return inIndex < fVariables.size() ? fVariables[inIndex].get() : nullptr; }
	VQzVariable* GetVariableAt(size_t inIndex) { return inIndex < fVariables.size() ? fVariables[inIndex].get() : nullptr; }

	// --- Streams. The variables assigned since they were made (counter above 1), in table
	// order: a 32-bit count, a 32-bit byte size, then for each its UTF-8 Pascal name and its
	// value in the stream form of values. Numbers follow the stream's swap setting. When a
	// value can't be written nothing is written and the error is answered.
	[[nodiscard]] ulmo::VError WriteToStream(ulmo::VStream& ioStream, VDBLanguageContext* inContext) const;
	// Reads that form and stores each value (StoreVariable). Every count and length is checked
	// against the bytes left; a damaged block changes no variable.
	[[nodiscard]] ulmo::VError ReadFromStream(ulmo::VStream& ioStream, const ulmo::VCollator* inCollator, VDBLanguageContext* inContext);

	// The form of ILanguageValueContexts::SetVariableValue: mode 2 takes the cell's contents over
	// (the cell is left empty), any other mode stores a copy. 0 on success.
	static int32_t SetVariableValue(VQzVariables* inVariables, const ulmo::VCollator* inCollator, const uBYTE* inName, LanguageValue& ioValue, int32_t inMode);

	// Names of indexed variables, one Pascal string after another; it only grows.
	const std::vector<uBYTE>& GetNamesBuffer() const { return fNames; }
	size_t GetIndexedCount() const { return fIndex.size(); }

	// --- Bindings watched: ioBindings is reset by every change that renews the generation
	// until Unwatch (or the table's end). Watching another table first lets go of the last.
	void Watch(VariableBindings& ioBindings)
	{
		if (ioBindings.fTable == this)
			return;
		Unwatch(ioBindings);
		ioBindings.fTable = this;
		ioBindings.fPrevious = nullptr;
		ioBindings.fNext = fBindings;
		if (fBindings)
			fBindings->fPrevious = &ioBindings;
		fBindings = &ioBindings;
	}
	static void Unwatch(VariableBindings& ioBindings)
	{
		VQzVariables* const table = ioBindings.fTable;
		if (!table)
			return;
		if (ioBindings.fPrevious)
			ioBindings.fPrevious->fNext = ioBindings.fNext;
		else
			table->fBindings = ioBindings.fNext;
		if (ioBindings.fNext)
			ioBindings.fNext->fPrevious = ioBindings.fPrevious;
		ioBindings.fTable = nullptr;
		ioBindings.fNext = nullptr;
		ioBindings.fPrevious = nullptr;
	}

	// Renewed whenever a variable goes away: a record found before stays valid while the
	// generation is the same. Drawn from one process-wide count (at the table's making too),
	// so no two tables, nor two states of one, ever share it: it also tells this table from
	// another made later at the same address.
	uint64_t GetGeneration() const { return fGeneration; }

protected:
	~VQzVariables() override;

private:
	// A name key: Pascal bytes either in the names buffer (stored keys, so that the buffer may
	// move) or at a probe address (lookups).
	struct NameKey {
		const std::vector<uBYTE>* fBuffer = nullptr;
		uint32_t fOffset = 0;
		const uBYTE* fProbe = nullptr;
		const uBYTE* Bytes() const { return fBuffer ? fBuffer->data() + fOffset : fProbe; }
	};
	struct NameKeyHash {
		size_t operator()(const NameKey& inKey) const { return HashPascalString(inKey.Bytes()); }
	};
	struct NameKeyEqual {
		bool operator()(const NameKey& inA, const NameKey& inB) const;
	};

	// The bytes of a cell that hold a value whole in it.
	static constexpr size_t kValueInCellBytes = 16;
	int32_t StoreFoundOtherwise(VQzVariable& ioVariable, LanguageValue& ioCell);
	void ReplaceStored(VQzVariable& ioVariable, LanguageValue& inWork, std::optional<bool> inCallerFlag, std::optional<uint32_t> inCounter);
	bool InsertVariable(const uBYTE* inName, ulmo::VString&& ioName, size_t inPosition, const LanguageValue* inValue, std::optional<bool> inCallerFlag, std::optional<uint32_t> inCounter, bool inDeclared);
	int32_t AssignExisting(VQzVariable& ioVariable, LanguageValue& ioCell, int32_t inOptions, std::optional<bool> inCallerFlag, std::optional<uint32_t> inCounter);
	void DeleteVariableAt(size_t inPosition);
	// The objects and collections only the variables and each other hold, emptied before the
	// variables go.
	void EmptyHeldCycles();
	static size_t RecentSlot(const uBYTE* inName);
	void ForgetRecent();
	// Indexes the name stored at inOffset of fNames as inRecord's, over a record it named.
	void IndexName(size_t inOffset, VQzVariable* inRecord);

	// Indexed variables found lately, by a slot of their name: a hit is taken only when the
	// stored name has the probe's exact bytes; emptied whenever a variable goes away.
	// Atomic slots: lookups may run at the same time on a shared table.
	static constexpr size_t kRecentSlots = 16;
	mutable std::atomic<VQzVariable*> fRecent[kRecentSlots] = {};

	std::unordered_map<NameKey, VQzVariable*, NameKeyHash, NameKeyEqual> fIndex;
	std::vector<std::unique_ptr<VQzVariable>> fVariables;
	bool fUnicodeMode;
	std::vector<uBYTE> fNames;
	uint64_t fGeneration;
	VariableBindings* fBindings = nullptr;
	// The generation renewed, the bindings watched reset.
	void Renew(uint64_t inGeneration)
	{
		fGeneration = inGeneration;
		for (VariableBindings* bindings = fBindings; bindings; bindings = bindings->fNext)
			bindings->Reset(inGeneration);
	}
	// Tables are made and emptied by any process: the count is shared between threads. At one
	// a nanosecond it would last five centuries.
	static inline std::atomic<uint64_t> sGenerations{ 0 };
	static uint64_t NextTableGeneration() { return sGenerations.fetch_add(1, std::memory_order_relaxed) + 1; }
	// RemoveAllVariables' generations and the kept records' states, apart from the others (their
	// top bit set), so that no two tables, nor two states of one, share one still.
	static inline std::atomic<uint64_t> sQuietGenerations{ 0 };
	static uint64_t NextQuietGeneration() { return (sQuietGenerations.fetch_add(1, std::memory_order_relaxed) + 1) | (uint64_t(1) << 63); }
	// The kept records, in the order of the table they came from; a live one is owned by
	// fVariables, the others by the table through this list.
	std::vector<VQzVariable*> fSpares;
	std::vector<uint8_t> fSpareLive;
	const ulmo::VCollator* fSpareCollator = nullptr;
	bool fFromSpares = false; // every variable was made from a kept record since the emptying
	uint64_t fSparesState = 0;
	void DropSpares();
	// RemoveAllVariables while every variable was made from a kept record, under its collator.
	void EmptyMadeFromSpares();
	// A kept record left as a new one, dormant: its value let go.
	static void MakeDormant(VQzVariable& ioRecord);
	void RemoveAllOtherwise(const ulmo::VCollator* inCollator);
	int32_t FindSpareNamed(const uBYTE* inName, int32_t inHint) const;
	size_t SparePosition(int32_t inSpare) const;
};
