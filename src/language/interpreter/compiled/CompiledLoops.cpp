// The loops of compiled methods: For, For each and the branches of Case of.

#include "language/interpreter/compiled/CompiledRun.h"
#include "language/interpreter/compiled/CompiledElementReads.h"
#include "language/interpreter/compiled/CompiledTextCompare.h"

#include "language/context/VDBLanguageContext_modeinterp.h"
#include "values/LanguageArray.h"
#include "values/LanguageValueJSON.h"
#include "language/objects/VQzMemberFunctions.h"
#include "values/VQzPointer.h"
#include "language/objects/VariableReferenceCells.h"
#include "language/registry/CommandKernels.h"
#include "language/registry/DirectBodies.h"
#include "platform/base/VIntlMgr.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONIter.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <typeinfo>
#include <new>

namespace compiled {

// A text and a pattern of plain characters without the wildcard of the same length: equal
// exactly when their ranks are the same unit for unit. The units matched are plain as the
// pattern's are: how many lead the text is noted.
[[gnu::always_inline]] inline bool SamePlainRanks(const uint8_t* inRank, std::u16string_view inText, const CompiledRunScratch::PlainPattern& inPattern, size_t& ioPlainUpTo)
{
	const UniChar* const text = inText.data();
	const UniChar* const pattern = inPattern.fUnits;
	const size_t size = inText.size();
	size_t from = SameUnits(text, pattern, size) ? size : 0;
	while (from < size && (text[from] == pattern[from] || (text[from] < 128 && inRank[text[from]] == inRank[pattern[from]])))
		++from;
	if (from > ioPlainUpTo)
		ioPlainUpTo = from;
	return from == size;
}

// A text's key under plain ranks: the length (255 past it) in the top byte, below it the ranks
// of the first seven units, the first highest. Two texts of plain characters are equal under
// the collator exactly when their keys and the ranks of their other units are the same. False
// for a text with a unit that is not plain.
[[gnu::always_inline]] inline bool RankedKey(const uint8_t* inRank, const UniChar* inUnits, size_t inSize, uint64_t& outKey)
{
	uint64_t key = inSize < 255 ? inSize : 255;
	const size_t leading = inSize < 7 ? inSize : 7;
	for (size_t i = 0; i < leading; ++i) {
		const UniChar unit = inUnits[i];
		if (unit >= 128)
			return false;
		const uint8_t rank = inRank[unit];
		if (rank == 0)
			return false;
		key = (key << 8) | rank;
	}
	outKey = key << (8 * (7 - leading));
	return inSize <= 7 || AllPlainUnits(inRank, inUnits + 7, inSize - 7);
}

// A text's first four units in a word (fewer, the rest 0): two texts of one length are the
// same when their heads and the units past the fourth are.
[[gnu::always_inline]] inline uint64_t UnitsHead(const UniChar* inUnits, size_t inSize)
{
	uint64_t head = 0;
	if (inSize >= 4) {
		std::memcpy(&head, inUnits, sizeof head);
		return head;
	}
	for (size_t i = 0; i < inSize; ++i)
		head |= uint64_t(inUnits[i]) << (16 * i);
	return head;
}

// Whether two ranked patterns are equal under the collator: the same key, length and ranks.
[[gnu::always_inline]] inline bool SameRanked(const CompiledRunScratch::RankedBranch& inLeft, const CompiledRunScratch::RankedBranch& inRight, const uint8_t* inRest)
{
	return inLeft.fKey == inRight.fKey && inLeft.fSize == inRight.fSize && std::equal(inRest + inLeft.fRestAt, inRest + inLeft.fRestAt + inLeft.fRestSize, inRest + inRight.fRestAt);
}

// The parts of a Case of's tests inline in them.
struct CompiledRun::CaseSteps {
	// Nothing such branches read runs code: neither a variable, the collator nor a stop changes
	// between them, so each variable's text is read and found plain once, and the result cell is
	// set once, as the last branch tested leaves it. A run over one variable whose patterns are all
	// told plain under the collator's ranks is ranked once for the Case of: a text with the same
	// characters as one of its patterns takes the branch told for that pattern; another has its
	// key made once, which each branch compares with its pattern's.
	// A run of branches comparing variables with text constants answered in one step, from
	// ioAt: true with ioAt the branch taken; false with ioAt past those answered false (at the
	// run's end, or at a branch its test must answer).
	[[gnu::always_inline]] static bool AnswerTextBranches(CompiledRun& ioRun, const CompiledLine& inCase, size_t& ioAt)
	{
		// The collator as the comparisons fetch it (to join a cached one when there is).
		const ulmo::VCollator* const collator = TextCompareSteps::TextCollator(ioRun);
		if (!collator)
			return false;
		const uint8_t* const rank = collator->GetPlainPrimaryRanks();
		const size_t first = inCase.fTextBranchesAt - 1;
		const CompiledLine::TextBranch* const texts = ioRun.fMethod.fTextBranches.data() + first;
		const size_t end = texts[ioAt].fRunEnd;
		size_t at = ioAt;
		bool taken = false;
		CompiledRunScratch& scratch = *ioRun.fScratch;
		// The run told when its place is (the count read without a division).
		const size_t toldBytes = size_t(reinterpret_cast<const char*>(std::to_address(scratch.fRankedRuns.end())) - reinterpret_cast<const char*>(scratch.fRankedRuns.data()));
		const CompiledRunScratch::ToldTextRun* told = (first + at) * sizeof(CompiledRunScratch::ToldTextRun) < toldBytes ? scratch.fRankedRuns.data() + first + at : nullptr;
		if (!told || told->fRanks != rank || told->fWild != collator->GetWildChar() || told->fTextsCleared != scratch.fTextsCleared) [[unlikely]]
			told = ioRun.TellRankedRun(first, at, end, *collator);
		if (!told || !told->fPlain) [[unlikely]] {
			taken = ioRun.AnswerUnrankedBranches(texts, at, end, *collator);
		} else {
			const VQzVariable* variable = ioRun.Bind(texts[at].fSlot);
			if (!variable || variable->GetCell().fKind != lkUnicodeText)
				return false;
			const std::u16string_view text = ulmo::VInlineString::View(CellBytes(variable->GetCell()) + kInlineStringOffset);
			const UniChar* const units = text.data();
			const size_t size = text.size();
			const CompiledRunScratch::RankedBranch* const ranked = scratch.fRankedBranches.data() + first;
			const uint64_t head = UnitsHead(units, size);
			size_t same = at;
			while (same < end && !(ranked[same].fSize == size && ranked[same].fHead == head && (size <= 4 || ioRun.SameUnits(units + 4, ranked[same].fUnits + 4, size - 4))))
				++same;
			uint64_t key = 0;
			if (same < end) {
				at = ranked[same].fTakenIfSame;
				taken = at < end;
			} else if (RankedKey(rank, units, size, key)) {
				if (size <= 7) {
					for (; at < end; ++at)
						if ((ranked[at].fKey == key) == ranked[at].fEqual) {
							taken = true;
							break;
						}
				} else {
					for (; at < end; ++at) {
						const CompiledRunScratch::RankedBranch& branch = ranked[at];
						bool equal = branch.fKey == key && branch.fSize == size;
						const uint8_t* const rest = scratch.fRankedRest.data() + branch.fRestAt;
						for (size_t i = 7; equal && i < size; ++i)
							equal = rank[units[i]] == rest[i - 7];
						if (equal == branch.fEqual) {
							taken = true;
							break;
						}
					}
				}
			} else {
				for (; at < end; ++at) {
					const CompiledRunScratch::RankedBranch& branch = ranked[at];
					if (collator->EqualString_Like(text, std::u16string_view(branch.fUnits, branch.fSize), false) == branch.fEqual) {
						taken = true;
						break;
					}
				}
			}
		}
		if (taken || at > ioAt) {
			LanguageValue& result = ioRun.fRun.fResult;
			if (!IsPlainKind(result.fKind))
				ClearLanguageValue(result);
			operators::SetBoolean(result, taken);
		}
		ioAt = at;
		return taken;
	}

	// A branch (its line, its index) tested as a condition: 1 taken, 0 not, -1 failed (where the
	// tests resume is set).
	[[gnu::always_inline]] static int TestBranch(CompiledRun& ioRun, int32_t inLine, size_t inAt)
	{
		const CompiledLine& branch = ioRun.fMethod.GetLine(inLine);
		int value = ioRun.ConditionComparingReal(branch.fValue);
		if (value < 0 && branch.fComparesTextConstant && (value = ioRun.CompareVariableToTextConstant(branch.fValue)) >= 0) {
			// As Condition answers it, without its other tests (such a comparison has no shape of a
			// real's).
			LanguageValue& result = ioRun.fRun.fResult;
			if (!IsPlainKind(result.fKind))
				ClearLanguageValue(result);
			operators::SetBoolean(result, value != 0);
		}
		if (value < 0)
			value = ioRun.Condition(branch, ioRun.fLineHandles[inLine - 1]);
		ioRun.CheckStop();
		if (value == 1) {
			ioRun.fNext = inLine + 1;
			return 1;
		}
		if (value == -1 && !ioRun.HasError()) {
			ioRun.EnsureBound();
			ioRun.ForgetReadings();
			RaiseLineError(kErrorBooleanExpected, ioRun.fLineHandles[inLine - 1], &ioRun.fRun);
		}
		if (ioRun.HasError()) {
			// The branch's body does not run; the run ends unless an error method goes on.
			ioRun.fFailedLine = inLine;
			ioRun.fResumeBranch = inAt + 2;
			ioRun.fNext = 0;
			return -1;
		}
		return 0;
	}

	// Nothing such branches read runs code or raises: neither an operand, the precision nor a stop
	// changes between them, so an operand read by the branch before is not read again (nor its
	// nearest long found again), and the result cell is set once, as the last branch tested leaves
	// it.
	// The run of such branches from ioAt answered on their operands' reals: true with ioAt the
	// branch taken; false with ioAt past those answered false (at the run's end, or at a branch
	// whose operand holds no real, which its test must answer).
	[[gnu::always_inline]] static bool AnswerNumberBranches(CompiledRun& ioRun, const CompiledLine::NumberBranch* inTests, size_t& ioAt)
	{
		const size_t end = inTests[ioAt].fRunEnd;
		const double precision = ioRun.Precision();
		// Two whole numbers under a precision from 0 up to 1 compare as they are (CompareToConstant).
		const bool wholesExact = std::bit_cast<uint64_t>(precision) < std::bit_cast<uint64_t>(1.0);
		size_t at = ioAt;
		bool taken = false;
		CompiledOperand read { CompiledSource::kRegister, 0 }; // the operand whose real was read (none yet)
		double value = 0;
		int32_t whole = 0; // its nearest long
		for (; at < end; ++at) {
			const CompiledLine::NumberBranch& test = inTests[at];
			if (test.fOperand.fSource != read.fSource || test.fOperand.fIndex != read.fIndex) {
				// As CompareRealShape reads it: a constant's real, a cell's when it holds one.
				const LanguageValue* cell;
				if (test.fOperand.fSource == CompiledSource::kVariable) {
					const VQzVariable* const variable = ioRun.Bind(test.fOperand.fIndex);
					cell = variable ? &variable->GetCell() : nullptr;
				} else if (test.fOperand.fSource == CompiledSource::kParameter) {
					cell = ioRun.ParameterCellInline(test.fOperand.fIndex);
				} else {
					cell = nullptr;
					value = ioRun.fMethod.GetConstant(test.fOperand.fIndex).fReal;
				}
				if (cell && cell->fKind == lkReal)
					value = CellGet<double>(cell, kValueOffset);
				else if (test.fOperand.fSource != CompiledSource::kConstant)
					break;
				read = test.fOperand;
				whole = operators::NearestLongOfWhole(value);
			}
			bool answer;
			if (test.fDivisor == 0) {
				answer = operators::CompareReals(value, test.fCompared, test.fOperator, precision);
			} else {
				const int32_t remainder = operators::RemainderByChecked(whole, test.fDivisor); // RealModulo's (the compiler left 0 and -1 out)
				if (test.fComparesWhole && wholesExact) [[likely]]
					answer = ((test.fOutcomes >> (int(remainder >= test.fComparedWhole) + int(remainder > test.fComparedWhole))) & 1) != 0;
				else
					answer = operators::CompareReals(double(remainder), test.fCompared, test.fOperator, precision);
			}
			if (answer) {
				taken = true;
				break;
			}
		}
		if (taken || at > ioAt) {
			LanguageValue& result = ioRun.fRun.fResult;
			if (!IsPlainKind(result.fKind))
				ClearLanguageValue(result);
			operators::SetBoolean(result, taken);
		}
		ioAt = at;
		return taken;
	}
};

const CompiledRunScratch::ToldTextRun* CompiledRun::TellRankedRun(size_t inFirst, size_t inAt, size_t inEnd, const ulmo::VCollator& inCollator)
{
	// A run is ranked from its first branch alone (the tests resume after an error method at
	// any branch): the places of two runs never overlap.
	const CompiledLine::TextBranch* const texts = fMethod.fTextBranches.data();
	if (inAt > 0 && texts[inFirst + inAt - 1].fRunEnd > inAt - 1)
		return nullptr;
	const CompiledRunScratch::ToldTextRun told = TellTextRun(inFirst + inAt, inFirst + inEnd, inCollator);
	CompiledRunScratch& scratch = *fScratch;
	if (scratch.fRankedRuns.size() < fMethod.fTextBranches.size()) {
		scratch.fRankedRuns.resize(fMethod.fTextBranches.size());
		scratch.fRankedBranches.resize(fMethod.fTextBranches.size());
	}
	if (told.fPlain) {
		// Each pattern told just now: its characters are plain. A branch's ranks past the
		// seventh unit keep their place while its constant's length is the same.
		CompiledRunScratch::RankedBranch* const ranked = scratch.fRankedBranches.data() + inFirst;
		for (size_t at = inAt; at < inEnd; ++at) {
			const CompiledRunScratch::PlainPattern& pattern = scratch.fPlainPatterns[texts[inFirst + at].fConstant];
			CompiledRunScratch::RankedBranch& branch = ranked[at];
			RankedKey(told.fRanks, pattern.fUnits, pattern.fSize, branch.fKey);
			branch.fHead = UnitsHead(pattern.fUnits, pattern.fSize);
			branch.fUnits = pattern.fUnits;
			branch.fSize = pattern.fSize;
			branch.fEqual = texts[inFirst + at].fEqual;
			const uint32_t restSize = pattern.fSize > 7 ? pattern.fSize - 7 : 0;
			if (branch.fRestSize != restSize) {
				branch.fRestAt = uint32_t(scratch.fRankedRest.size());
				branch.fRestSize = restSize;
				scratch.fRankedRest.resize(scratch.fRankedRest.size() + restSize);
			}
			for (size_t i = 7; i < pattern.fSize; ++i)
				scratch.fRankedRest[branch.fRestAt + i - 7] = told.fRanks[pattern.fUnits[i]];
		}
		// A text the same as a pattern has its ranks: the branch taken is the first whose
		// pattern is equal to it as the branch asks.
		for (size_t same = inAt; same < inEnd; ++same) {
			size_t at = inAt;
			while (at < inEnd && SameRanked(ranked[at], ranked[same], scratch.fRankedRest.data()) != ranked[at].fEqual)
				++at;
			ranked[same].fTakenIfSame = uint16_t(at);
		}
	}
	scratch.fRankedRuns[inFirst + inAt] = told;
	return &scratch.fRankedRuns[inFirst + inAt];
}

bool CompiledRun::AnswerUnrankedBranches(const CompiledLine::TextBranch* inTexts, size_t& ioAt, size_t inEnd, const ulmo::VCollator& inCollator)
{
	const uint8_t* const rank = inCollator.GetPlainPrimaryRanks();
	const uint32_t wild = inCollator.GetWildChar();
	uint32_t slot = ~0u; // the variable whose text was read
	std::u16string_view text;
	int plain = -1; // whether it is all plain characters (-1: not known yet)
	size_t plainUpTo = 0; // how many units that lead it are
	size_t at = ioAt;
	bool taken = false;
	for (; at < inEnd; ++at) {
		const CompiledLine::TextBranch& test = inTexts[at];
		if (test.fSlot != slot) {
			const VQzVariable* variable = Bind(test.fSlot);
			if (!variable || variable->GetCell().fKind != lkUnicodeText)
				break;
			text = ulmo::VInlineString::View(CellBytes(variable->GetCell()) + kInlineStringOffset);
			plain = -1;
			plainUpTo = 0;
			slot = test.fSlot;
		}
		// The constant's pattern as told under these ranks and wildcard since the texts were
		// last cleared.
		const std::vector<CompiledRunScratch::PlainPattern>& patterns = fScratch->fPlainPatterns;
		const CompiledRunScratch::PlainPattern* known = test.fConstant < patterns.size() ? &patterns[test.fConstant] : nullptr;
		bool equal;
		if (known && known->fRanks == rank && known->fWild == wild && known->fTextsCleared == fScratch->fTextsCleared) [[likely]] {
			equal = known->fPlain && plain != 0 && text.size() == known->fSize && SamePlainRanks(rank, text, *known, plainUpTo);
			if (!equal && known->fPlain && plain < 0)
				plain = AllPlainUnits(rank, text.data() + plainUpTo, text.size() - plainUpTo) ? 1 : 0;
			if (!equal && (!known->fPlain || plain == 0))
				equal = inCollator.EqualString_Like(text, std::u16string_view(known->fUnits, known->fSize), false);
		} else {
			const int answer = CompareToUntoldPattern(text, test.fConstant, true, inCollator);
			if (answer < 0)
				break;
			equal = answer != 0;
		}
		if (equal == test.fEqual) {
			taken = true;
			break;
		}
	}
	ioAt = at;
	return taken;
}

int CompiledRun::TestBranchApart(int32_t inLine, size_t inAt)
{
	return CaseSteps::TestBranch(*this, inLine, inAt);
}

void CompiledRun::TestConditionBranches(const CompiledLine& inCase, size_t inFrom)
{
	const int32_t* const branches = inCase.fBranches.data();
	const size_t count = inCase.fBranches.size();
	for (size_t i = inFrom; i < count; ++i)
		if (CaseSteps::TestBranch(*this, branches[i], i) != 0)
			return;
	fNext = inCase.fJump;
}

// A dispatcher only, keeping no registers: each road's loop saves what it uses itself.
void CompiledRun::TestBranches(const CompiledLine& inCase, size_t inFrom)
{
	if (inCase.fTextBranchesAt != 0)
		return TestTextBranches(inCase, inFrom);
	if (inCase.fNumberBranchesAt != 0)
		return TestNumberBranchesApart(inCase, inFrom);
	return TestConditionBranches(inCase, inFrom);
}

// For a Case of with runs of branches comparing an operand's real with a constant, each run
// answered in one step as CaseSteps::AnswerNumberBranches answers it.
void CompiledRun::TestNumberBranchesApart(const CompiledLine& inCase, size_t inFrom)
{
	// Runs of branches over numbers are answered a run at a time unless a stop is asked (the
	// debugger may run code after any branch), each of the others as a condition.
	const int32_t* const branches = inCase.fBranches.data();
	const size_t count = inCase.fBranches.size();
	const CompiledLine::NumberBranch* const numbers = fMethod.fNumberBranches.data() + (inCase.fNumberBranchesAt - 1);
	for (size_t i = inFrom; i < count; ++i) {
		if (numbers[i].fRunEnd > i && !StopAsked()) {
			if (CaseSteps::AnswerNumberBranches(*this, numbers, i)) {
				fNext = branches[i] + 1;
				return;
			}
			if (i == count)
				break;
		}
		if (TestBranchApart(branches[i], i) != 0)
			return;
	}
	fNext = inCase.fJump;
}

void CompiledRun::TestTextBranches(const CompiledLine& inCase, size_t inFrom)
{
	// Branches over texts are answered a run at a time unless a stop is asked (the debugger
	// may run code after any branch), each of the others as a condition.
	const int32_t* const branches = inCase.fBranches.data();
	const size_t count = inCase.fBranches.size();
	const CompiledLine::TextBranch* const texts = fMethod.fTextBranches.data() + (inCase.fTextBranchesAt - 1);
	for (size_t i = inFrom; i < count; ++i) {
		if (texts[i].fRunEnd > i && !StopAsked()) {
			if (CaseSteps::AnswerTextBranches(*this, inCase, i)) {
				fNext = branches[i] + 1;
				return;
			}
			if (i == count)
				break;
		}
		if (TestBranchApart(branches[i], i) != 0)
			return;
	}
	fNext = inCase.fJump;
}

bool NumberOf(const LanguageValue& inValue, double& outNumber)
{
	if (inValue.fKind == lkReal)
		outNumber = CellGet<double>(&inValue, kValueOffset);
	else if (inValue.fKind == lkLongInteger)
		outNumber = CellGet<int32_t>(&inValue, kValueOffset);
	else
		return false;
	return std::isfinite(outNumber);
}

void CompiledRun::DoWalkedFor(const CompiledLine& inLine, RunLoop& ioRecord)
{
	BindLine();
	ForgetReadings(); // the header may run commands
	ForHeader header;
	bool opened;
	if (fMadeCalls > 0) {
		// Past calls of the header made already: the walk's reader takes their results.
		fRun.fMadeCalls = fCallResults;
		fRun.fMadeCallCount = fMadeCalls;
		fRun.fMadeMemberCalls = MadeMemberCalls();
		fRun.fMadeTags = MadeCallTags();
		fRun.fMetCalls = 0;
		opened = OpenForLoop(fRun, header);
		fRun.fMadeCalls = nullptr;
		fRun.fMadeCallCount = 0;
		fRun.fMadeMemberCalls = 0;
		fRun.fMadeTags = nullptr;
		EndCalls();
	} else {
		opened = OpenForLoop(fRun, header);
	}
	if (!opened) {
		// A refused header opens no loop: an error method goes on after its End for.
		fNext = inLine.fJump + 1;
		return;
	}
	ioRecord.fEnd = header.fEnd;
	ioRecord.fStep = header.fStep;
	fLoops.push_back(std::move(ioRecord));
	if (!std::isfinite(header.fEnd) || !std::isfinite(header.fStep) || header.fStep == 0) {
		// The walk steps such a loop, from its End for.
		fRun.fLine = inLine.fJump;
		HandOver();
		return;
	}
	fNext = inLine.fJump;
}

void CompiledRun::DoFor(const CompiledLine& inLine)
{
	// The bounds are read before the start is assigned: the compiler made sure they do not
	// read the loop variable. Anything but finite numbers and a step other than 0 is the
	// walk's to handle, from this line.
	RunLoop record;
	record.fReturnLine = fRun.fLine + 1;
	record.fOpen = TokenFor;
	record.fFor = true;
	record.fSlot = inLine.fSlot;
	if (inLine.fHeaderWalked) {
		DoWalkedFor(inLine, record);
		return;
	}
	if (inLine.fValue.fHasCalls || inLine.fEnd.fHasCalls || inLine.fStep.fHasCalls) [[unlikely]] {
		DoForWithCalls(inLine, record);
		return;
	}
	bool numbers = Evaluate(inLine.fEnd) && NumberOf(fRegisters[0], record.fEnd);
	if (numbers && !inLine.fStep.IsEmpty())
		numbers = Evaluate(inLine.fStep) && NumberOf(fRegisters[0], record.fStep) && record.fStep != 0;
	double start = 0;
	numbers = numbers && Evaluate(inLine.fValue) && NumberOf(fRegisters[0], start);
	if (!numbers) {
		HandOver();
		return;
	}
	StoreForStart(inLine.fSlot, fRegisters[0]);
	ClearRegisters();
	fLoops.push_back(std::move(record));
	if (HasError())
		return;
	fNext = inLine.fJump;
}

void CompiledRun::StoreForStart(uint16_t inSlot, LanguageValue& ioValue)
{
	// A local of the run's own table takes the value as the walk's assignment by name gives it;
	// another scope is found by name, as the walk finds it, in the made frame.
	if (fSlotScopes[inSlot] == kLocalScope) {
		if (VQzVariable* variable = Bind(inSlot)) {
			fTables[kLocalScope]->SetFoundVariable(*variable, ioValue, kForStartFlags);
			return;
		}
		if (AddLocal(inSlot, ioValue))
			return;
	}
	EnsureBound();
	fContext->ExecuteTokens(0, fMethod.GetSlotName(inSlot), 0, ioValue, kForStartFlags);
}

void CompiledRun::DoForWithCalls(const CompiledLine& inLine, RunLoop& ioRecord)
{
	// Under an error method the walk goes on past a failed call in its own way: the header is its.
	if (fContext->GetCatchErrors() != 0) {
		DoWalkedFor(inLine, ioRecord);
		return;
	}
	// The walk's order, each bound a finite number and the step not 0: the start, the end, the
	// step, then the start assigned.
	LanguageValue start;
	start.fKind = lkUndefined;
	double number = 0;
	bool numbers = Evaluate(inLine.fValue) && NumberOf(fRegisters[0], number);
	if (numbers) {
		std::memcpy(&start, &fRegisters[0], kPlainBytes);
		fRegisters[0].fKind = lkUndefined;
		numbers = Evaluate(inLine.fEnd) && NumberOf(fRegisters[0], ioRecord.fEnd);
	}
	if (numbers && !inLine.fStep.IsEmpty())
		numbers = Evaluate(inLine.fStep) && NumberOf(fRegisters[0], ioRecord.fStep) && ioRecord.fStep != 0;
	ClearRegisters();
	if (fCallFailed) {
		// A bound whose call failed opens no loop, as the walk refuses the header.
		EndCalls();
		fNext = inLine.fJump + 1;
		return;
	}
	if (!numbers) {
		// What the walk raises or steps otherwise: its reader takes the header over.
		DoWalkedFor(inLine, ioRecord);
		return;
	}
	EndCalls();
	StoreForStart(inLine.fSlot, start);
	fLoops.push_back(std::move(ioRecord));
	if (HasError())
		return;
	fNext = inLine.fJump;
}

void CompiledRun::DoForEach(const CompiledLine& inLine)
{
	ForgetReadings(); // the header may run commands
	fLoops.push_back({ fRun.fLine + 1, TokenForEach });
	RunLoop& record = fLoops.back();
	record.fSlot = inLine.fSlot;
	record.fForEach = NewForEachLoop();
	// A header that fails leaves the loop open with nothing to iterate, as in the walk.
	ForEachIterated iterated;
	if (!inLine.fStep.IsEmpty())
		iterated = [this, &inLine](LanguageValue& outValue) {
			if (!Evaluate(inLine.fStep))
				return false;
			CopyLanguageValue(fRegisters[0], outValue);
			fRegisters[0].fKind = lkUndefined;
			return true;
		};
	if (OpenForEachLoop(fRun, *record.fForEach, iterated)) {
		if (record.fSlot != kNoSlot) {
			record.fPlainIterator = ForEachLoopPlainIterator(*record.fForEach);
			// Not over a shared collection: another task may remove an element meanwhile.
			record.fBorrows = inLine.fBorrowsElement && record.fPlainIterator && !record.fPlainIterator->IsOverShared();
		}
		if (!inLine.fValue.IsEmpty())
			record.fClause = &inLine.fValue;
		fNext = inLine.fJump;
	}
}

int CompiledRun::ForEachClauseValue(const CompiledExpression& inClause)
{
	LanguageValue& result = fRun.fResult;
	NumberValue number;
	if (inClause.fShape != CompiledExpression::Shape::kNone && IsPlainKind(result.fKind) && RunRealsAlone(inClause, number)) {
		SetNumberCell(number, result);
	} else if (EvaluateNumbers(inClause, number)) {
		if (!IsPlainKind(result.fKind))
			ClearLanguageValue(result);
		SetNumberCell(number, result);
	} else if (Evaluate(inClause)) {
		ClearLanguageValue(result);
		if (IsPlainKind(fRegisters[0].fKind))
			std::memcpy(&result, &fRegisters[0], kPlainBytes);
		else
			CopyLanguageValue(fRegisters[0], result);
		fRegisters[0].fKind = lkUndefined;
	} else {
		return kForEachClauseWalked;
	}
	if (result.fKind == lkBoolean)
		return result.fPayload[0] != 0 ? 1 : 0;
	return result.fKind == lkUndefined ? -2 : -1;
}

int32_t CompiledRun::AssignForEachValue(uint16_t inSlot, const ForEachLoop& inLoop, LanguageValue& ioValue)
{
	if (VQzVariable* variable = Bind(inSlot)) {
		const uBYTE kind = ioValue.fKind;
		if ((kind == lkReal || kind == lkLongInteger || kind == lkBoolean) && variable->GetCell().fKind == kind) {
			// A number over one of its kind: what the typed assignment does, counted when the
			// value changes.
			variable->Assign(&ioValue, false, std::nullopt, std::nullopt);
			return kVariableOK;
		}
		return TableOf(inSlot)->SetFoundVariable(*variable, ioValue, kForEachFlags);
	}
	// Made by its first value, as the walk makes it.
	uBYTE scope = 0;
	const uBYTE* name = ForEachLoopName(inLoop, &scope);
	return fContext->ExecuteTokens(scope, name, 0, ioValue, kForEachFlags);
}

// The parts of the For each steps inline in them.
struct CompiledRun::ForEachSteps {
	// The element written over the variable's value of its kind, as the walk's assignment
	// leaves it; false, nothing changed, for another kind.
	// With ioLoop, the loop stepped, of fBorrows: a text, object or collection element is
	// borrowed when the loop Lends() (the cell holds it without a reference of its own,
	// ioLoop->fBorrowed), and what the cell held is released only if it was not borrowed.
	[[gnu::always_inline]] static bool AssignElementInPlace(CompiledRun& ioRun, VQzVariable& ioVariable, uint16_t inSlot, const VJSONValue& inElement, RunLoop* ioLoop = nullptr)
	{
		// The element over a value of its kind, as the walk's assignment leaves it: a number or
		// boolean counted when it changes, a text (sharing the element's characters), an object
		// or collection (a reference of its own) always.
		VariableRecord& record = ioVariable.GetRecord();
		LanguageValue& cell = record.fCell;
		switch (inElement.GetType()) {
			case JSON_number: {
				if (cell.fKind != lkReal)
					return false;
				const double value = inElement.GetNumber();
				if (!(CellGet<double>(&cell, kValueOffset) == value))
					++record.fCounter;
				CellSet<double>(&cell, kValueOffset, value);
				break;
			}
			case JSON_true:
			case JSON_false: {
				if (cell.fKind != lkBoolean)
					return false;
				const uBYTE value = inElement.GetType() == JSON_true ? 1 : 0;
				if (cell.fPayload[0] != value)
					++record.fCounter;
				std::memset(cell.fPayload, 0, 8);
				cell.fPayload[0] = value;
				break;
			}
			case JSON_string: {
				// An undeclared variable of a table in the other text form takes the text converted.
				if (cell.fKind != lkUnicodeText || !(record.IsDeclared() || ioRun.TableOf(inSlot)->IsUnicodeMode()))
					return false;
				// The element's buffer shared straight (its view starts at the buffer).
				const std::u16string_view chars = inElement.GetStringView();
				uBYTE* const text = CellBytes(cell) + kInlineStringOffset;
				if (ioLoop && ioLoop->fBorrows) {
					const bool lent = ioRun.Lends();
					if (!lent)
						VString::RetainBuffer(chars.data());
					if (!ioLoop->fBorrowed)
						VString::ReleaseBuffer(VInlineString::GetBuffer(text));
					VInlineString::ShowBuffer(text, chars.data(), sLONG(chars.size()));
					ioRun.NoteBorrow(*ioLoop, lent);
				} else {
					VInlineString::AssignBuffer(text, chars.data(), sLONG(chars.size()));
				}
				++record.fCounter;
				break;
			}
			case JSON_object:
			case JSON_array: {
				const bool object = inElement.GetType() == JSON_object;
				if (object ? cell.fKind != lkObject || inElement.GetObject()->GetImplementation() : cell.fKind != lkCollection)
					return false;
				IRefCountable* reference = object ? static_cast<IRefCountable*>(inElement.GetObject()) : static_cast<IRefCountable*>(inElement.GetArray());
				if (ioLoop && ioLoop->fBorrows) {
					const bool lent = ioRun.Lends();
					if (!lent)
						reference->Retain();
					if (!ioLoop->fBorrowed)
						if (IRefCountable* old = GetCellReference(cell))
							old->Release();
					ioRun.NoteBorrow(*ioLoop, lent);
				} else {
					reference->Retain();
					if (IRefCountable* old = GetCellReference(cell))
						old->Release();
				}
				SetCellReference(cell, reference);
				++record.fCounter;
				break;
			}
			default:
				return false;
		}
		cell.fMode = 0;
		return true;
	}

	// End for each without a clause when the next element goes over a value of its kind in a
	// bound variable: 1 stepped, 0 the loop is over, -1 the general step must take it.
	[[gnu::always_inline]] static int StepForEachInPlace(CompiledRun& ioRun, RunLoop& ioRecord)
	{
		VJSONIter* iterator = ioRecord.fPlainIterator;
		VQzVariable* variable = ioRun.Bind(ioRecord.fSlot);
		if (!variable)
			return -1;
		// An array's element where it is; anything else (and the end) through a holder.
		const VJSONValue* next = iterator->PeekElement();
		if (!next) [[unlikely]] {
			ioRun.SettleBorrow(ioRecord);
			VJSONValue holder;
			next = iterator->PeekValue(holder);
			if (!next)
				return 0;
			if (!AssignElementInPlace(ioRun, *variable, ioRecord.fSlot, *next))
				return -1;
			iterator->Advance();
			return 1;
		}
		if (!AssignElementInPlace(ioRun, *variable, ioRecord.fSlot, *next, &ioRecord))
			return -1; // the general step settles a borrow first
		iterator->Advance();
		return 1;
	}
};

void CompiledRun::SettleBorrow(RunLoop& ioRecord)
{
	if (!ioRecord.fBorrowed)
		return;
	ioRecord.fBorrowed = false;
	// Bound when it borrowed; nothing since could unbind it nor change its cell.
	VQzVariable* variable = Bind(ioRecord.fSlot);
	if (!variable)
		return;
	LanguageValue& cell = variable->GetRecord().fCell;
	if (cell.fKind == lkUnicodeText)
		VString::RetainBuffer(VInlineString::GetBuffer(CellBytes(cell) + kInlineStringOffset));
	else if (cell.fKind == lkObject || cell.fKind == lkCollection)
		if (IRefCountable* reference = GetCellReference(cell))
			reference->Retain();
}

void CompiledRun::SettleAllBorrows()
{
	fBorrowing = false;
	for (RunLoop& loop : fLoops)
		SettleBorrow(loop);
}

int32_t CompiledRun::StepOtherElement(RunLoop& ioLoop, const VJSONValue& inElement)
{
	// The usual step of a loop that borrows: an object or a text over the one it lent the
	// variable before (nothing to retain nor release), as AssignElementInPlace leaves it.
	VQzVariable* const bound = fSlotCells[ioLoop.fSlot];
	if (ioLoop.fBorrowed && bound && Lends()) [[likely]] {
		VariableRecord& record = bound->GetRecord();
		LanguageValue& cell = record.fCell;
		const JSONType type = inElement.GetType();
		if (type == JSON_object && cell.fKind == lkObject && !inElement.GetObject()->GetImplementation()) {
			SetCellReference(cell, inElement.GetObject());
		} else if (type == JSON_string && cell.fKind == lkUnicodeText && (record.IsDeclared() || TableOf(ioLoop.fSlot)->IsUnicodeMode())) {
			const std::u16string_view chars = inElement.GetStringView();
			VInlineString::ShowBuffer(CellBytes(cell) + kInlineStringOffset, chars.data(), sLONG(chars.size()));
		} else {
			return StepOtherElementGenerally(ioLoop, inElement);
		}
		++record.fCounter;
		cell.fMode = 0;
		ioLoop.fPlainIterator->Advance();
		return ioLoop.fReturnLine;
	}
	return StepOtherElementGenerally(ioLoop, inElement);
}

int32_t CompiledRun::StepOtherElementGenerally(RunLoop& ioLoop, const VJSONValue& inElement)
{
	VQzVariable* const variable = Bind(ioLoop.fSlot);
	if (!variable || !ForEachSteps::AssignElementInPlace(*this, *variable, ioLoop.fSlot, inElement, &ioLoop))
		return 0; // the general step settles a borrow first
	ioLoop.fPlainIterator->Advance();
	return ioLoop.fReturnLine;
}

void CompiledRun::DoEndForEach()
{
	if (fLoops.empty()) {
		BindCurrentLine();
		PopLoop();
		return;
	}
	RunLoop& record = fLoops.back();
	// The plain step reads and writes nothing a frame records and raises nothing: the line is
	// bound only for the general one.
	if (record.fPlainIterator) {
		const int stepped = ForEachSteps::StepForEachInPlace(*this, record);
		if (stepped > 0) {
			fNext = record.fReturnLine;
			return;
		}
		if (stepped == 0) {
			// The variable keeps the last element, with a reference of its own.
			SettleBorrow(record);
			fLoops.pop_back();
			return;
		}
	}
	StepForEachGenerally(record);
}

void CompiledRun::StepForEachGenerally(RunLoop& ioRecord)
{
	SettleBorrow(ioRecord);
	BindCurrentLine();
	ForgetReadings(); // a clause may run commands
	const uint16_t slot = ioRecord.fSlot;
	ForEachClause clause;
	if (const CompiledExpression* compiledClause = ioRecord.fClause)
		clause = [this, compiledClause] { return ForEachClauseValue(*compiledClause); };
	bool again;
	if (slot == kNoSlot) {
		again = StepForEachLoop(fRun, ioRecord.fForEach.get(), nullptr, clause);
	} else {
		auto assign = [this, slot](const ForEachLoop& inLoop, LanguageValue& ioValue) { return AssignForEachValue(slot, inLoop, ioValue); };
		auto inPlace = [this, slot](const VJSONValue& inElement) {
			VQzVariable* variable = Bind(slot);
			return variable && ForEachSteps::AssignElementInPlace(*this, *variable, slot, inElement);
		};
		again = StepForEachLoop(fRun, ioRecord.fForEach.get(), assign, clause, inPlace);
	}
	if (again) {
		fNext = ioRecord.fReturnLine;
		return;
	}
	fLoops.pop_back();
}

} // namespace compiled
