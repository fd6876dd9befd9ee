#include "language/objects/VQzVariables.h"

#include "language/objects/ObjectCycles.h"
#include "values/LanguageConversions.h"
#include "values/PascalStrings.h"
#include "platform/base/VCollator.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VInlineString.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <new>

using namespace ulmo;

uint32_t HashPascalString(const uBYTE* inPascal)
{
	const uint32_t n = inPascal[0];
	const uBYTE* bytes = inPascal + 1;
	uint32_t h = n;
	if (n <= 16) {
		for (uint32_t i = 0; i < n; ++i)
			h = h * 257u + bytes[i];
	} else {
		for (uint32_t i = 0; i < 8; ++i)
			h = h * 257u + bytes[i];
		for (uint32_t i = n - 8; i < n; ++i)
			h = h * 257u + bytes[i];
	}
	return h + (h << (n % 32));
}

void MakeVariableName(const VString& inName, uBYTE outPascal[256])
{
	// ToCString cuts on a character boundary and keeps room for its terminator.
	char buffer[257];
	const VSize length = inName.ToCString(buffer, 256);
	outPascal[0] = uBYTE(std::min<VSize>(length, 255));
	std::memcpy(outPascal + 1, buffer, outPascal[0]);
}

void VariableNameToString(const uBYTE* inPascal, VString& outName)
{
	outName.FromUTF8(reinterpret_cast<const char*>(inPascal + 1), inPascal[0]);
}

namespace {

bool IsLocalName(const uBYTE* inPascal)
{
	return inPascal[0] > 0 && inPascal[1] == '$';
}

CompareResult CompareNames(const VCollator* inCollator, const VString& inA, const VString& inB)
{
	if (inCollator)
		return inCollator->CompareString(inA.View(), inB.View(), false);
	return inA.CompareToStringRaw(inB);
}

bool EqualNames(const VCollator* inCollator, const VString& inA, const VString& inB)
{
	if (inCollator)
		return inCollator->EqualString(inA.View(), inB.View(), false);
	return inA.EqualToStringRaw(inB);
}

bool NameMatches(const VCollator* inCollator, const VString& inName, const VString& inPattern)
{
	if (inName.EqualToStringRaw(inPattern))
		return true;
	if (inCollator)
		return inCollator->EqualString_Like(inName.View(), inPattern.View(), false);
	// Without a collator only a trailing wildcard is understood.
	const VIndex length = inPattern.GetLength();
	if (length == 0 || inPattern[length - 1] != u'@')
		return false;
	return inName.GetLength() >= length - 1 && inName.View().substr(0, size_t(length - 1)) == inPattern.View().substr(0, size_t(length - 1));
}

// Whether assigning inNew over inOld changes the value (for the change counter). Only
// values held in the cell itself are compared; every other kind counts as a change.
[[gnu::always_inline]] inline bool ValuesDiffer(const LanguageValue& inOld, const LanguageValue& inNew)
{
	if (inOld.fKind != inNew.fKind)
		return true;
	switch (inNew.fKind) {
		case lkPascalText:
			return ComparePascalStrings(inOld.fPayload, inNew.fPayload) != 0;
		case lkFixedPascalText:
			return ComparePascalStrings(CellBytes(inOld) + kFixedTextOffset, CellBytes(inNew) + kFixedTextOffset) != 0;
		case lkReal:
			return !(CellGet<double>(&inOld, kValueOffset) == CellGet<double>(&inNew, kValueOffset));
		case lkDate:
			return std::memcmp(inOld.fPayload, inNew.fPayload, 6) != 0;
		case lkBoolean:
			return inOld.fPayload[0] != inNew.fPayload[0];
		case lkLongInteger:
		case lkTime:
			return CellGet<int32_t>(&inOld, kValueOffset) != CellGet<int32_t>(&inNew, kValueOffset);
		case lkInt64:
			return CellGet<int64_t>(&inOld, kValueOffset) != CellGet<int64_t>(&inNew, kValueOffset);
		default:
			return true;
	}
}

// The bytes of a cell of a number, date or boolean kind: kind, spare byte and 14 payload bytes.
constexpr size_t kPlainCellBytes = 16;
static_assert(kDateDayOffset + 6 <= int(kPlainCellBytes));

[[gnu::always_inline]] inline void ShallowCopy(const LanguageValue& inSource, LanguageValue& outDest)
{
	// The bytes the kind uses: a plain value's, a text's record, else the whole cell.
	if (IsValueInCellKind(inSource.fKind))
		std::memcpy(&outDest, &inSource, kPlainCellBytes);
	else if (inSource.fKind == lkUnicodeText)
		std::memcpy(&outDest, &inSource, size_t(kInlineStringOffset) + VInlineString::kSize);
	else
		std::memcpy(&outDest, &inSource, sizeof(LanguageValue));
}


// Whether a declaration may give a variable this kind in a table of that text mode.
bool IsDeclarableKind(uBYTE inKind, bool inUnicodeMode)
{
	if (IsArrayKind(inKind))
		return false;
	if (inUnicodeMode && (inKind == lkPascalText || inKind == lkTextHandle || inKind == lkFixedPascalText))
		return false;
	if (!inUnicodeMode && inKind == lkUnicodeText)
		return false;
	switch (inKind) {
		case lkPascalText:
		case lkReal:
		case lkTextHandle:
		case lkDate:
		case lkUndefined:
		case lkBoolean:
		case lkInteger:
		case lkLongInteger:
		case lkPicture:
		case lkTime:
		case lkPointerRecord:
		case lkFixedPascalText:
		case lkInt64:
		case lkBlob:
		case lkUnicodeText:
		case lkObject:
		case lkPointer:
		case lkCollection:
		case lkNull:
			return true;
		default:
			return false;
	}
}

} // namespace

// --- VQzVariable

VQzVariable::VQzVariable(VQzVariables* inOwner, VString inName, int32_t inNameOffset)
	: fOwner(inOwner)
	, fName(std::move(inName))
	, fNameOffset(inNameOffset)
{
	std::memset(&fRecord.fCell, 0, sizeof(LanguageValue));
	fRecord.fCell.fKind = lkUndefined;
}

VQzVariable::~VQzVariable()
{
	ClearLanguageValue(fRecord.fCell);
}

bool VQzVariable::Assign(const LanguageValue* inCell, bool inForce, std::optional<bool> inCallerFlag, std::optional<uint32_t> inCounter)
{
	const bool flagChange = inCallerFlag.has_value() && *inCallerFlag != fRecord.GetCallerFlag();
	if (inCounter)
		fRecord.fCounter = *inCounter;
	else if (flagChange || inForce || (inCell && ValuesDiffer(fRecord.fCell, *inCell)))
		++fRecord.fCounter;
	if (flagChange)
		fRecord.fFlags = uint16_t(*inCallerFlag ? (fRecord.fFlags | kVariableCallerFlag) : (fRecord.fFlags & ~kVariableCallerFlag));
	if (inCell) {
		if (inCell != &fRecord.fCell)
			ShallowCopy(*inCell, fRecord.fCell);
		fRecord.fCell.fMode = 0;
	}
	return true;
}

// --- VQzVariables

bool VQzVariables::NameKeyEqual::operator()(const NameKey& inA, const NameKey& inB) const
{
	const uBYTE* a = inA.Bytes();
	const uBYTE* b = inB.Bytes();
	return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0;
}

VQzVariables::VQzVariables(bool inUnicodeMode)
	: fUnicodeMode(inUnicodeMode)
	, fGeneration(NextTableGeneration())
{
}

VQzVariables::~VQzVariables()
{
	while (fBindings) {
		VariableBindings& bindings = *fBindings;
		bindings.Reset(0);
		Unwatch(bindings);
	}
	EmptyHeldCycles();
	DropSpares();
}

void VQzVariables::DropSpares()
{
	if (!fSpares.empty())
		ForgetRecent(); // they may name records about to go
	for (size_t i = 0; i < fSpares.size(); ++i) {
		VQzVariable* const record = fSpares[i];
		if (fSpareLive[i]) {
			record->fKept = false;
			record->fSpareIndex = -1;
			continue;
		}
		if (record->IsIndexed()) {
			NameKey key;
			key.fBuffer = &fNames;
			key.fOffset = uint32_t(record->fNameOffset);
			auto found = fIndex.find(key);
			if (found != fIndex.end() && found->second == record)
				fIndex.erase(found);
		}
		delete record;
	}
	fSpares.clear();
	fSpareLive.clear();
	fFromSpares = false;
	fSparesState = 0;
}

void VQzVariables::EmptyHeldCycles()
{
	// Objects and collections that only this table and each other hold would outlive it.
	std::vector<const LanguageValue*> held;
	for (const auto& variable : fVariables) {
		const LanguageValue& cell = variable->fRecord.fCell;
		if (cell.fKind == lkObject || cell.fKind == lkCollection)
			held.push_back(&cell);
	}
	if (!held.empty())
		EmptyUnreachableCycles(held);
}

[[gnu::always_inline]] inline void VQzVariables::MakeDormant(VQzVariable& ioRecord)
{
	VariableRecord& kept = ioRecord.fRecord;
	if (!IsValueInCellKind(kept.fCell.fKind))
		ClearLanguageValue(kept.fCell);
	kept.fCell.fKind = lkUndefined;
	kept.fCell.fMode = 0;
	kept.fFlags = 0;
	kept.fCounter = 1;
	ioRecord.fDormant = true;
}

void VQzVariables::RemoveAllOtherwise(const VCollator* inCollator)
{
	// One look at the variables: whether any holds an object or a collection, and whether
	// each is a kept record.
	bool holdsObjects = false;
	bool allKept = true;
	for (const auto& variable : fVariables) {
		const uBYTE kind = variable->fRecord.fCell.fKind;
		holdsObjects |= kind == lkObject || kind == lkCollection;
		allKept &= variable->fKept;
	}
	if (holdsObjects)
		EmptyHeldCycles();
	Renew(NextQuietGeneration());
	// At most this many records are kept aside (a method's locals, not a table's worth).
	constexpr size_t kMaxSpares = 64;
	// The recent slots may name records about to go or be renamed; when every variable is a
	// kept record made again, all stay (dormant ones answer as missing).
	if (!fFromSpares || inCollator != fSpareCollator || !allKept)
		ForgetRecent();
	if (!fFromSpares || inCollator != fSpareCollator) {
		// The variables now, in their order, are the records kept (those of the last emptying
		// not made again have no known place among them); the names and their index hold
		// the kept ones only.
		DropSpares();
		fIndex.clear();
		std::vector<uBYTE> names;
		names.swap(fNames);
		for (auto& variable : fVariables) {
			VQzVariable* const record = variable.get();
			if (fSpares.size() >= kMaxSpares)
				break;
			record->fKept = true;
			record->fSpareIndex = int32_t(fSpares.size());
			fSpares.push_back(record);
			if (record->IsIndexed()) {
				const uBYTE* const name = names.data() + record->fNameOffset;
				record->fNameOffset = int32_t(fNames.size());
				fNames.insert(fNames.end(), name, name + name[0] + 1);
				NameKey key;
				key.fBuffer = &fNames;
				key.fOffset = uint32_t(record->fNameOffset);
				fIndex.emplace(key, record);
			}
		}
		fSpareLive.assign(fSpares.size(), 1);
		fSparesState = fSpares.empty() ? 0 : NextQuietGeneration();
	}
	// Each value goes as the table's end lets it go, in the table's order; the kept records
	// are left as new ones, out of the searches until made again.
	for (auto& variable : fVariables) {
		if (!variable->fKept) {
			variable.reset();
			continue;
		}
		VQzVariable* const record = variable.release();
		MakeDormant(*record);
	}
	fVariables.clear();
	std::fill(fSpareLive.begin(), fSpareLive.end(), uint8_t(0));
	fSpareCollator = inCollator;
	fFromSpares = !fSpares.empty();
}

void VQzVariables::EmptyMadeFromSpares()
{
	// Every variable is a kept record made again, in the kept order: each is left as new
	// again where it is kept, and the recent slots stay (dormant records answer as missing).
	for (const auto& variable : fVariables) {
		const uBYTE kind = variable->fRecord.fCell.fKind;
		if (kind == lkObject || kind == lkCollection) {
			EmptyHeldCycles();
			break;
		}
	}
	Renew(NextQuietGeneration());
	for (auto& variable : fVariables) {
		VQzVariable* const record = variable.release();
		MakeDormant(*record);
		fSpareLive[size_t(record->fSpareIndex)] = 0;
	}
	fVariables.clear();
}

int32_t VQzVariables::FindSpare(const VCollator* inCollator, const uBYTE* inName, int32_t inHint) const
{
	if (!fFromSpares || inCollator != fSpareCollator || !inName)
		return -1;
	return FindSpareNamed(inName, inHint);
}

size_t VQzVariables::SparePosition(int32_t inSpare) const
{
	// After the kept records before it that were made again.
	size_t position = 0;
	for (int32_t i = 0; i < inSpare; ++i)
		position += fSpareLive[size_t(i)];
	return position;
}

int32_t VQzVariables::FindSpareNamed(const uBYTE* inName, int32_t inHint) const
{
	const size_t length = inName[0];
	auto matches = [&](const VQzVariable& inRecord) {
		if (inRecord.IsIndexed()) {
			const uBYTE* const stored = fNames.data() + inRecord.fNameOffset;
			return stored[0] == length && std::memcmp(stored + 1, inName + 1, length) == 0;
		}
		// Exact bytes: only names of ASCII units are compared here, the others are searched.
		const VString& name = inRecord.fName;
		if (size_t(name.GetLength()) != length)
			return false;
		for (size_t i = 0; i < length; ++i)
			if (inName[i + 1] >= 0x80 || name[VIndex(i)] != UniChar(inName[i + 1]))
				return false;
		return true;
	};
	const int32_t count = int32_t(fSpares.size());
	if (inHint >= 0 && inHint < count && matches(*fSpares[size_t(inHint)]))
		return inHint;
	for (int32_t i = 0; i < count; ++i)
		if (i != inHint && matches(*fSpares[size_t(i)]))
			return i;
	return -1;
}

VQzVariable* VQzVariables::AddSpare(int32_t inSpare, const LanguageValue& inValue)
{
	// The variables are in the kept order: one kept after the last goes at the end.
	const size_t position = fVariables.empty() || fVariables.back()->fSpareIndex < inSpare ? fVariables.size() : SparePosition(inSpare);
	VQzVariable* const record = fSpares[size_t(inSpare)];
	try {
		// A method's locals are usually made in their table's order: each goes at the end.
		if (position == fVariables.size())
			fVariables.emplace_back(record);
		else
			fVariables.emplace(fVariables.begin() + std::ptrdiff_t(position), record);
	} catch (const std::bad_alloc&) {
		vThrowError(VE_MEMORY_FULL);
		return nullptr;
	}
	fSpareLive[size_t(inSpare)] = 1;
	record->fDormant = false;
	ShallowCopy(inValue, record->fRecord.fCell);
	record->fRecord.fCell.fMode = 0;
	return record;
}

std::unique_ptr<VQzVariable> VQzVariables::MakeLoneRecord(const uBYTE* inName)
{
	if (!inName || inName[0] == 0)
		return nullptr;
	VString name;
	VariableNameToString(inName, name);
	return std::unique_ptr<VQzVariable>(new VQzVariable(this, std::move(name), -1));
}

bool VQzVariables::AdoptRecord(std::unique_ptr<VQzVariable>& ioRecord, const uBYTE* inName, size_t inPosition)
{
	// As InsertVariable enters a new variable, the record made already: an addition not made
	// from a kept record ends the kept state, and a name without "$" is indexed. What may run
	// out of memory comes first; the insertion into the reserved list cannot.
	VQzVariable* const record = ioRecord.get();
	const size_t oldNamesSize = fNames.size();
	try {
		fVariables.reserve(fVariables.size() + 1);
		if (!IsLocalName(inName)) {
			if (oldNamesSize + inName[0] + 1 > size_t(std::numeric_limits<int32_t>::max()))
				return false;
			fNames.insert(fNames.end(), inName, inName + inName[0] + 1);
			IndexName(oldNamesSize, record);
			record->fNameOffset = int32_t(oldNamesSize);
		}
	} catch (const std::bad_alloc&) {
		fNames.resize(oldNamesSize);
		return false;
	}
	fVariables.insert(fVariables.begin() + std::ptrdiff_t(std::min(inPosition, fVariables.size())), std::move(ioRecord));
	record->fOwner = this;
	fFromSpares = false;
	return true;
}

size_t VQzVariables::RecentSlot(const uBYTE* inName)
{
	uint32_t length = inName[0];
	uint32_t key = length;
	if (length > 0)
		key |= uint32_t(inName[1]) << 8 | uint32_t(inName[length]) << 16 | uint32_t(inName[(length + 1) / 2]) << 24;
	return (key * 0x9E3779B1u) >> 28;
}

void VQzVariables::ForgetRecent()
{
	for (auto& slot : fRecent)
		slot.store(nullptr, std::memory_order_relaxed);
}

void VQzVariables::IndexName(size_t inOffset, VQzVariable* inRecord)
{
	NameKey key;
	key.fBuffer = &fNames;
	key.fOffset = uint32_t(inOffset);
	// A kept record of the name, not made again, gives its place in the index.
	auto [at, inserted] = fIndex.emplace(key, inRecord);
	if (!inserted) {
		at->second = inRecord;
		ForgetRecent();
	}
}

VQzVariable* VQzVariables::FindIndexedVariable(const uBYTE* inName) const
{
	if (!inName)
		return nullptr;
	std::atomic<VQzVariable*>& slot = fRecent[RecentSlot(inName)];
	if (VQzVariable* recent = slot.load(std::memory_order_relaxed)) {
		const uBYTE* stored = fNames.data() + recent->fNameOffset;
		size_t length = inName[0];
		size_t at = 0;
		if (stored[0] == length)
			while (at < length && stored[at + 1] == inName[at + 1])
				++at;
		// A kept record not made again answers its name as missing.
		if (stored[0] == length && at == length)
			return recent->fDormant ? nullptr : recent;
	}
	NameKey key;
	key.fProbe = inName;
	auto found = fIndex.find(key);
	if (found == fIndex.end())
		return nullptr;
	slot.store(found->second, std::memory_order_relaxed);
	return found->second->fDormant ? nullptr : found->second;
}

VQzVariable* VQzVariables::SearchVariable(const VCollator* inCollator, const uBYTE* inName, size_t* outPosition) const
{
	// A table with no variables (a called method's locals at its start) has nothing to compare.
	if (fVariables.empty()) {
		if (outPosition)
			*outPosition = 0;
		return nullptr;
	}
	VString name;
	VariableNameToString(inName, name);
	auto position = std::lower_bound(fVariables.begin(), fVariables.end(), name, [inCollator](const std::unique_ptr<VQzVariable>& inVariable, const VString& inKey) {
		return CompareNames(inCollator, inVariable->GetName(), inKey) == CR_SMALLER;
	});
	if (outPosition)
		*outPosition = size_t(position - fVariables.begin());
	if (position != fVariables.end() && EqualNames(inCollator, (*position)->GetName(), name))
		return position->get();
	return nullptr;
}

VQzVariable* VQzVariables::FindVariableOrMiss(const VCollator* inCollator, const uBYTE* inName, size_t& outPosition, VString& outName) const
{
	outPosition = 0;
	if (!inName)
		return nullptr;
	if (VQzVariable* indexed = FindIndexedVariable(inName))
		return indexed;
	VariableNameToString(inName, outName);
	if (fVariables.empty())
		return nullptr;
	auto position = std::lower_bound(fVariables.begin(), fVariables.end(), outName, [inCollator](const std::unique_ptr<VQzVariable>& inVariable, const VString& inKey) {
		return CompareNames(inCollator, inVariable->GetName(), inKey) == CR_SMALLER;
	});
	outPosition = size_t(position - fVariables.begin());
	if (position != fVariables.end() && EqualNames(inCollator, (*position)->GetName(), outName))
		return position->get();
	return nullptr;
}

bool VQzVariables::AddFoundMissing(const uBYTE* inName, VString&& ioName, size_t inPosition, const LanguageValue& inValue)
{
	if (!inName || inName[0] == 0)
		return false;
	return InsertVariable(inName, std::move(ioName), inPosition, &inValue, std::nullopt, std::nullopt, false);
}

VQzVariable* VQzVariables::FindVariable(const VCollator* inCollator, const uBYTE* inName, size_t* outPosition) const
{
	if (!inName)
		return nullptr;
	// An index hit leaves the position alone: callers use it only to insert a missing name.
	if (VQzVariable* indexed = FindIndexedVariable(inName))
		return indexed;
	return SearchVariable(inCollator, inName, outPosition);
}

bool VQzVariables::AddVariable(const uBYTE* inName, size_t inPosition, const LanguageValue* inValue, std::optional<bool> inCallerFlag, std::optional<uint32_t> inCounter, bool inDeclared)
{
	if (!inName || inName[0] == 0 || FindIndexedVariable(inName))
		return false;
	VString name;
	try {
		VariableNameToString(inName, name);
	} catch (const std::bad_alloc&) {
		ForgetRecent();
		Renew(NextTableGeneration());
		vThrowError(VE_MEMORY_FULL);
		return false;
	}
	return InsertVariable(inName, std::move(name), inPosition, inValue, inCallerFlag, inCounter, inDeclared);
}

bool VQzVariables::InsertVariable(const uBYTE* inName, VString&& ioName, size_t inPosition, const LanguageValue* inValue, std::optional<bool> inCallerFlag, std::optional<uint32_t> inCounter, bool inDeclared)
{
	// A kept record of the name is made again when the search put it where the kept order
	// does; any other addition ends the kept state.
	if (fFromSpares) {
		const int32_t spare = FindSpareNamed(inName, -1);
		if (spare >= 0 && !fSpareLive[size_t(spare)] && SparePosition(spare) == std::min(inPosition, fVariables.size())) {
			VQzVariable* const record = fSpares[size_t(spare)];
			VariableRecord& kept = record->fRecord;
			kept.fFlags = uint16_t((inCallerFlag.value_or(false) ? kVariableCallerFlag : 0) | (inDeclared ? kVariableDeclared : 0));
			kept.fCounter = inCounter.value_or(1);
			LanguageValue none;
			std::memset(&none, 0, sizeof(none));
			none.fKind = lkUndefined;
			if (AddSpare(spare, inValue ? *inValue : none))
				return true;
			kept.fFlags = 0;
			kept.fCounter = 1;
			return false;
		}
		fFromSpares = false;
	}
	const bool local = IsLocalName(inName);
	const size_t oldNamesSize = fNames.size();
	VQzVariable* added = nullptr;
	try {
		VString name(std::move(ioName));
		int32_t offset = -1;
		if (!local) {
			if (oldNamesSize + inName[0] + 1 > size_t(std::numeric_limits<int32_t>::max()))
				throw std::bad_alloc();
			offset = int32_t(oldNamesSize);
			fNames.insert(fNames.end(), inName, inName + inName[0] + 1);
		}
		std::unique_ptr<VQzVariable> variable(new VQzVariable(this, std::move(name), offset));
		VariableRecord& record = variable->fRecord;
		record.fFlags = uint16_t((inCallerFlag.value_or(false) ? kVariableCallerFlag : 0) | (inDeclared ? kVariableDeclared : 0));
		record.fCounter = inCounter.value_or(1);
		if (inValue)
			ShallowCopy(*inValue, record.fCell);
		record.fCell.fMode = 0;
		added = variable.get();
		const size_t position = std::min(inPosition, fVariables.size());
		fVariables.insert(fVariables.begin() + std::ptrdiff_t(position), std::move(variable));
		if (!local) {
			IndexName(offset, added);
		}
	} catch (const std::bad_alloc&) {
		ForgetRecent();
		Renew(NextTableGeneration());
		if (added) {
			// The caller still owns the initial value.
			added->fRecord.fCell.fKind = lkUndefined;
			auto at = std::find_if(fVariables.begin(), fVariables.end(), [added](const auto& inVariable) { return inVariable.get() == added; });
			if (at != fVariables.end())
				fVariables.erase(at);
		}
		if (fNames.size() > oldNamesSize)
			fNames.resize(oldNamesSize);
		vThrowError(VE_MEMORY_FULL);
		return false;
	}
	return true;
}

int32_t VQzVariables::DeclareVariable(const VCollator* inCollator, const uBYTE* inName, uBYTE inKind, int32_t inWidth)
{
	if (!IsDeclarableKind(inKind, fUnicodeMode))
		return kVariableRefusedKind;
	size_t position = 0;
	VQzVariable* variable = FindVariable(inCollator, inName, &position);
	if (!variable) {
		LanguageValue empty;
		std::memset(&empty, 0, sizeof(empty));
		if (InitLanguageValue(inKind, inWidth, empty) != kLvOK)
			return kVariableFailed;
		if (!AddVariable(inName, position, &empty, std::nullopt, std::nullopt, true)) {
			ClearLanguageValue(empty);
			return kVariableFailed;
		}
		return kVariableOK;
	}
	VariableRecord& record = variable->fRecord;
	record.SetDeclared();
	const LanguageValue& current = record.fCell;
	const bool sameKind = current.fKind == inKind
		&& !(inKind == lkFixedPascalText && CellGet<int16_t>(&current, kFixedWidthOffset) != std::clamp<int32_t>(inWidth, 0, 255));
	if (sameKind)
		return kVariableOK;
	LanguageValue converted;
	std::memset(&converted, 0, sizeof(converted));
	if (!ConvertLanguageValueToKind(current, converted, inKind, inWidth, 0)) {
		ClearLanguageValue(converted);
		if (InitLanguageValue(inKind, inWidth, converted) != kLvOK)
			return kVariableFailed;
	}
	LanguageValue old;
	ShallowCopy(current, old);
	variable->Assign(&converted, true, std::nullopt, std::nullopt);
	FreeLanguageValueContents(old);
	return kVariableOK;
}

bool VQzVariables::GetVariable(const VCollator* inCollator, const uBYTE* inName, LanguageValue& outCell, bool* outDeclared, bool* outCallerFlag, uint32_t* outCounter) const
{
	const VQzVariable* variable = FindVariable(inCollator, inName);
	if (!variable) {
		outCell.fKind = lkUndefined;
		outCell.fMode = 0;
		outCell.fPayload[0] = lkUndefined;
		if (outDeclared)
			*outDeclared = false;
		if (outCallerFlag)
			*outCallerFlag = false;
		if (outCounter)
			*outCounter = 0;
		return false;
	}
	ReadFound(*variable, outCell, outDeclared, outCallerFlag, outCounter);
	return true;
}

void VQzVariables::ReadFound(const VQzVariable& inVariable, LanguageValue& outCell, bool* outDeclared, bool* outCallerFlag, uint32_t* outCounter)
{
	const LanguageValue& cell = inVariable.fRecord.fCell;
	switch (cell.fKind) {
		case lkReal:
		case lkDate:
		case lkBoolean:
		case lkInteger:
		case lkLongInteger:
		case lkTime:
		case lkInt64:
			// Numbers, dates and booleans sit in the first bytes; the rest of the cell is unused.
			std::memcpy(&outCell, &cell, kPlainCellBytes);
			break;
		default:
			ShallowCopy(cell, outCell);
			break;
	}
	outCell.fMode = 0;
	if (outDeclared)
		*outDeclared = inVariable.fRecord.IsDeclared();
	if (outCallerFlag)
		*outCallerFlag = inVariable.fRecord.GetCallerFlag();
	if (outCounter)
		*outCounter = inVariable.fRecord.fCounter;
}

bool VQzVariables::CopyVariable(const VCollator* inCollator, const uBYTE* inName, LanguageValue& outCell) const
{
	std::memset(&outCell, 0, sizeof(outCell));
	outCell.fKind = lkUndefined;
	const VQzVariable* variable = FindVariable(inCollator, inName);
	if (!variable)
		return false;
	if (!AssignLanguageValue(variable->fRecord.fCell, outCell)) {
		ClearLanguageValue(outCell);
		return false;
	}
	outCell.fMode = 0;
	return true;
}

bool VQzVariables::GetVariableAsKind(const VCollator* inCollator, const uBYTE* inName, uBYTE inKind, int32_t inWidth, LanguageValue& outCell) const
{
	std::memset(&outCell, 0, sizeof(outCell));
	outCell.fKind = lkUndefined;
	const VQzVariable* variable = FindVariable(inCollator, inName);
	if (!variable)
		return false;
	// The conversion makes a new cell; the stored value is only read.
	if (!ConvertLanguageValueToKind(variable->fRecord.fCell, outCell, inKind, inWidth, kConvertNumbersAndBooleans)) {
		ClearLanguageValue(outCell);
		return false;
	}
	return true;
}

VariableRecord* VQzVariables::GetCellRecord(const VCollator* inCollator, const uBYTE* inName)
{
	VQzVariable* variable = FindVariable(inCollator, inName);
	return variable ? &variable->fRecord : nullptr;
}

bool VQzVariables::MarkVariable(const VCollator* inCollator, const uBYTE* inName)
{
	VariableRecord* record = GetCellRecord(inCollator, inName);
	if (!record)
		return false;
	record->SetDeclared();
	return true;
}

int32_t VQzVariables::AssignExisting(VQzVariable& ioVariable, LanguageValue& ioCell, int32_t inOptions, std::optional<bool> inCallerFlag, std::optional<uint32_t> inCounter)
{
	VariableRecord& record = ioVariable.fRecord;
	const bool declared = record.IsDeclared();
	int32_t options = inOptions;
	if (!declared) {
		bool converted = false;
		if (ConvertLanguageValueTextForm(ioCell, fUnicodeMode, (options & kSetVariableHandOver) != 0, &converted) != kLvOK) {
			if (options & kSetVariableHandOver)
				ClearLanguageValue(ioCell);
			return kVariableFailed;
		}
		if (converted)
			options |= kSetVariableHandOver;
	}
	// The typed assignment works on a shallow copy of the current value; the record follows
	// whatever it did to the storage, so a failure leaves no dangling handle behind.
	LanguageValue updated;
	ShallowCopy(record.fCell, updated);
	const int32_t result = StoreLanguageValue(updated, ioCell, !declared, options);
	if (result != kLvOK) {
		ShallowCopy(updated, record.fCell);
		return result;
	}
	ioVariable.Assign(&updated, (options & kSetVariableCountAlways) != 0, inCallerFlag, inCounter);
	return kVariableOK;
}

int32_t VQzVariables::SetVariable(const VCollator* inCollator, const uBYTE* inName, LanguageValue* ioCell, int32_t inOptions, std::optional<bool> inCallerFlag, std::optional<uint32_t> inCounter)
{
	size_t position = 0;
	VQzVariable* variable = inName ? FindVariable(inCollator, inName, &position) : nullptr;
	if (!ioCell) {
		if (!variable)
			return kVariableMissing;
		variable->Assign(nullptr, (inOptions & kSetVariableCountAlways) != 0, inCallerFlag, inCounter);
		return kVariableOK;
	}
	const bool handOver = (inOptions & kSetVariableHandOver) != 0;
	LanguageValue work;
	ShallowCopy(*ioCell, work);
	if (handOver)
		ioCell->fKind = lkUndefined; // the table owns (or frees) the contents now
	if (variable)
		return AssignExisting(*variable, work, inOptions, inCallerFlag, inCounter);
	bool converted = false;
	if (ConvertLanguageValueTextForm(work, fUnicodeMode, handOver, &converted) != kLvOK) {
		if (handOver)
			ClearLanguageValue(work);
		return kVariableFailed;
	}
	if (!converted && !handOver) {
		LanguageValue copy;
		std::memset(&copy, 0, sizeof(copy));
		copy.fKind = lkUndefined;
		if (!AssignLanguageValue(work, copy)) {
			ClearLanguageValue(copy);
			return kVariableFailed;
		}
		ShallowCopy(copy, work);
	}
	if (!inName || !AddVariable(inName, position, &work, inCallerFlag, inCounter, false)) {
		ClearLanguageValue(work);
		return kVariableFailed;
	}
	return kVariableOK;
}

int32_t VQzVariables::SetFoundVariable(VQzVariable& ioVariable, LanguageValue& ioCell, int32_t inOptions)
{
	// A value over a variable of its own kind is what the typed assignment would make of it:
	// written where the variable keeps it, counted as Assign counts it.
	VariableRecord& record = ioVariable.fRecord;
	const uBYTE kind = ioCell.fKind;
	const bool handOver = (inOptions & kSetVariableHandOver) != 0;
	if (kind == record.fCell.fKind && kind != lkUndefined && IsValueInCellKind(kind)) {
		if ((inOptions & kSetVariableCountAlways) != 0 || ValuesDiffer(record.fCell, ioCell))
			++record.fCounter;
		std::memcpy(&record.fCell, &ioCell, kPlainCellBytes);
		record.fCell.fMode = 0;
		if (handOver)
			ioCell.fKind = lkUndefined;
		return kVariableOK;
	}
	if (record.fCell.fKind == lkReal && (kind == lkLongInteger || kind == lkInteger) && (inOptions & kSetVariableConvert) != 0) {
		// A whole number over a real, as the conversion makes it.
		const double value = kind == lkLongInteger ? double(CellGet<int32_t>(&ioCell, kValueOffset)) : double(CellGet<int16_t>(&ioCell, kValueOffset));
		if ((inOptions & kSetVariableCountAlways) != 0 || !(CellGet<double>(&record.fCell, kValueOffset) == value))
			++record.fCounter;
		CellSet<double>(&record.fCell, kValueOffset, value);
		record.fCell.fMode = 0;
		if (handOver)
			ioCell.fKind = lkUndefined;
		return kVariableOK;
	}
	if (kind == lkUnicodeText && record.fCell.fKind == lkUnicodeText && fUnicodeMode && handOver) {
		// Texts always count; the old text goes unless the new one is that very text.
		++record.fCounter;
		if (!LanguageValuesShareStorage(record.fCell, ioCell))
			VInlineString::Release(CellBytes(record.fCell) + kInlineStringOffset);
		std::memcpy(&record.fCell, &ioCell, size_t(kInlineStringOffset + VInlineString::kSize));
		record.fCell.fMode = 0;
		ioCell.fKind = lkUndefined;
		return kVariableOK;
	}
	LanguageValue work;
	ShallowCopy(ioCell, work);
	if ((inOptions & kSetVariableHandOver) != 0)
		ioCell.fKind = lkUndefined; // the table owns (or frees) the contents now
	return AssignExisting(ioVariable, work, inOptions, std::nullopt, std::nullopt);
}

void VQzVariables::ReplaceStored(VQzVariable& ioVariable, LanguageValue& inWork, std::optional<bool> inCallerFlag, std::optional<uint32_t> inCounter)
{
	LanguageValue old;
	ShallowCopy(ioVariable.fRecord.fCell, old);
	ioVariable.Assign(&inWork, true, inCallerFlag, inCounter);
	// The same handle handed back is the stored one; the same counted object, pointer or
	// collection is a second reference, which the old value's release balances.
	bool counted = old.fKind == lkObject || old.fKind == lkPointer || old.fKind == lkCollection;
	if (counted || !LanguageValuesShareStorage(old, inWork))
		FreeLanguageValueContents(old);
}

int32_t VQzVariables::StoreFoundOtherwise(VQzVariable& ioVariable, LanguageValue& ioCell)
{
	static_assert(kValueInCellBytes == kPlainCellBytes);
	LanguageValue work;
	ShallowCopy(ioCell, work);
	ioCell.fKind = lkUndefined;
	if (ConvertLanguageValueTextForm(work, fUnicodeMode, true, nullptr) != kLvOK) {
		ClearLanguageValue(work);
		return kVariableFailed;
	}
	ReplaceStored(ioVariable, work, std::nullopt, std::nullopt);
	return kVariableOK;
}

int32_t VQzVariables::StoreVariable(const VCollator* inCollator, const uBYTE* inName, LanguageValue* ioCell, std::optional<bool> inCallerFlag, std::optional<uint32_t> inCounter)
{
	if (!inName)
		return kVariableFailed;
	size_t position = 0;
	VQzVariable* variable = FindVariable(inCollator, inName, &position);
	if (!ioCell) {
		if (!variable)
			return kVariableFailed;
		variable->Assign(nullptr, true, inCallerFlag, inCounter);
		return kVariableOK;
	}
	LanguageValue work;
	ShallowCopy(*ioCell, work);
	ioCell->fKind = lkUndefined;
	if (ConvertLanguageValueTextForm(work, fUnicodeMode, true, nullptr) != kLvOK) {
		ClearLanguageValue(work);
		return kVariableFailed;
	}
	if (variable) {
		ReplaceStored(*variable, work, inCallerFlag, inCounter);
		return kVariableOK;
	}
	if (!AddVariable(inName, position, &work, inCallerFlag, inCounter, false)) {
		ClearLanguageValue(work);
		return kVariableFailed;
	}
	return kVariableOK;
}

void VQzVariables::DeleteVariableAt(size_t inPosition)
{
	// The kept records would lose the one going: they are let go.
	if (!fSpares.empty())
		DropSpares();
	ForgetRecent();
	Renew(NextTableGeneration());
	VQzVariable* variable = fVariables[inPosition].get();
	if (variable->IsIndexed()) {
		NameKey key;
		key.fBuffer = &fNames;
		key.fOffset = uint32_t(variable->fNameOffset);
		fIndex.erase(key);
	}
	fVariables.erase(fVariables.begin() + std::ptrdiff_t(inPosition));
}

int32_t VQzVariables::RemoveVariables(const VCollator* inCollator, const uBYTE* inPattern)
{
	if (!inPattern)
		return 0;
	VString pattern;
	VariableNameToString(inPattern, pattern);
	int32_t removed = 0;
	for (size_t i = fVariables.size(); i-- > 0;) {
		if (NameMatches(inCollator, fVariables[i]->GetName(), pattern)) {
			DeleteVariableAt(i);
			++removed;
		}
	}
	return removed;
}

void VQzVariables::ListNames(std::vector<VString>& ioNames) const
{
	ioNames.reserve(ioNames.size() + fVariables.size());
	for (const auto& variable : fVariables)
		ioNames.push_back(variable->GetName());
}

int32_t VQzVariables::SetVariableValue(VQzVariables* inVariables, const VCollator* inCollator, const uBYTE* inName, LanguageValue& ioValue, int32_t inMode)
{
	if (!inVariables)
		return kVariableMissing;
	if (inMode & kSetVariableHandOver)
		return inVariables->StoreVariable(inCollator, inName, &ioValue);
	LanguageValue copy;
	std::memset(&copy, 0, sizeof(copy));
	copy.fKind = lkUndefined;
	if (!AssignLanguageValue(ioValue, copy)) {
		ClearLanguageValue(copy);
		return kVariableFailed;
	}
	return inVariables->StoreVariable(inCollator, inName, &copy);
}
