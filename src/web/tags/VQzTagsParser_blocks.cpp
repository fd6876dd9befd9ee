// The block scanner: the outermost QzLOOP blocks of a text (and the QzIF blocks that enclose
// one), with the loop kinds: a method, a table's selection, an array, a boolean.

#include "web/tags/TagScanning.h"
#include "web/tags/VQzTagsParser.h"

#include "database/access/VDBBaseContext.h"
#include "platform/base/VErrorCodes.h"
#include "database/application/VQzDatabase.h"
#include "database/access/VDBTableContext.h"
#include "language/datasources/VDataSource.h"
#include "language/datasources/VDataSource_array.h"
#include "language/datasources/VDataSource_expression.h"
#include "language/datasources/VDataSource_variable.h"
#include "language/context/FormulaEntryPoints.h"
#include "language/context/StLanguageContextErrorDisabler.h"
#include "language/context/VDBLanguageContext.h"
#include "database/application/VMethodInfo_resource.h"
#include "values/tokens/TokenFormat.h"
#include "values/LanguageValue.h"

using namespace ulmo;
using namespace qztags;

namespace {

constexpr sLONG kLoadForLoop = 7;

// The table number when the formula is a table reference alone, else 0.
int16_t LoneTableOfFormula(MemHandle inTokens)
{
	int32_t count = 0;
	int16_t table = 0;
	bool lone = true;
	(void)VisitFormulaTokens(inTokens, [&](const TokenRecord& inToken) {
		if (++count == 1 && inToken.Kind() == TokenFieldRef && inToken.Get<int16_t>(2) == 0)
			table = inToken.Get<int16_t>(4);
		else
			lone = false;
		return lone;
	});
	return lone && count == 1 ? (table > 0 ? table : -1) : 0;
}

} // namespace

VError VQzTagsParser::LoopStep()
{
	VDBLanguageContext* context = GetLanguageContext();
	if (fYieldPacer.Due())
		context->YieldPoint();
	return VTask::GetCurrent()->IsDying() ? VE_USER_ABORT : VE_OK;
}

VError VQzTagsParser::RunLoop(const VString& inArgument, const UniChar* inBody, int32_t inBodyCount, VString& ioOutput, int32_t inDepth, int32_t& outState)
{
	outState = 0;
	VDBLanguageContext* context = GetLanguageContext();
	// A body without block tags (rows of values, most often) goes straight to the simple
	// tags: the block and condition scanners would find nothing in it at every iteration.
	bool plainBody = inDepth + 1 <= kMaxTagBlockDepth;
	for (const char* word : { "QzLOOP", "QzENDLOOP", "QzIF", "QzELSE", "QzENDIF" })
		plainBody = plainBody && FindNoCase(inBody, inBodyCount, word) < 0;
	// Rows of values are scanned once, not at every iteration.
	std::vector<ValueBodyPart> valueParts;
	const bool valueBody = plainBody && ScanValueBody(inBody, inBodyCount, valueParts);
	auto iteration = [&]() -> VError {
		if (VError err = LoopStep(); err != VE_OK)
			return err;
		if (inBodyCount <= 0)
			return VE_OK;
		if (valueBody)
			return RunValueBody(inBody, valueParts, ioOutput);
		return plainBody ? ExecuteSimpleTags(inBody, inBodyCount, ioOutput, inDepth + 1) : ProcessTagBlocks(inBody, inBodyCount, ioOutput, inDepth + 1);
	};
	// 1. A project method called with the counter until it answers false.
	VQzDatabase* database = context->GetDatabase();
	if (VRefPtr<VMethodInfo_resource> method(database ? database->FindMethodByName(inArgument) : nullptr, false); method) {
		if (!CallLoopMethod(inArgument, 0, outState))
			return VE_OK;
		for (int32_t counter = 1; CallLoopMethod(inArgument, counter, outState); ++counter)
			if (VError err = iteration(); err != VE_OK)
				return err;
		return VE_OK;
	}
	MemHandle formula = GetTokenizedFormula(inArgument);
	if (!formula)
		return VE_OK;
	// 2. A table's current selection, each record loaded in turn.
	if (int16_t table = LoneTableOfFormula(formula); table != 0) {
		if (table < 0) {
			outState = 2;
			return VE_OK;
		}
		VDBBaseContext* base = context->GetBaseContext();
		VDBTableContext* records = base ? base->GetTableContextByNumber(table, true) : nullptr;
		if (!records) {
			outState = 5;
			return VE_OK;
		}
		sLONG position = records->GetPositionInSelection();
		sLONG count = records->CountRecordsInSelection();
		VError result = VE_OK;
		for (sLONG i = 1; i <= count && result == VE_OK; ++i) {
			(void)records->GoToSelectedRecord(i - 1, kLoadForLoop);
			result = iteration();
		}
		(void)records->GoToSelectedRecord(position, kLoadForLoop);
		return result;
	}
	// 3. An array, its current element set to each in turn; 4. a boolean expression.
	VDataSource* source = MakeExpressionSource(context, formula, 0, -1, 0, nullptr);
	if (!source)
		return VE_OK;
	VError result = VE_OK;
	StLanguageValue first;
	int32_t read;
	{
		StLanguageContextErrorDisabler quiet(context);
		read = source->GetValue(first.Get());
	}
	auto* variable = dynamic_cast<VDataSource_variable*>(source);
	if (read == 0 && IsArrayKind(first->fKind) && variable && !variable->IsElement()) {
		// An array variable: its size read and its current element set in place, without
		// copying the array at each iteration.
		for (int32_t i = 1; result == VE_OK; ++i) {
			LanguageValue* cell = context->GetVariableCell(variable->GetScope(), variable->GetName(), 0);
			if (!cell || !IsArrayKind(cell->fKind)) {
				outState = 3;
				break;
			}
			if (i > GetArrayCount(*cell))
				break;
			SetArrayCurrent(*cell, i);
			result = iteration();
		}
	} else if (read == 0 && IsArrayKind(first->fKind)) {
		for (int32_t i = 1; result == VE_OK; ++i) {
			VDataSource_array array(source);
			if (i > array.GetArraySize())
				break;
			array.SetCurrentElement(i);
			(void)array.Flush();
			result = iteration();
		}
	} else if (read == 0 && first->fKind == lkBoolean) {
		bool value = first->fPayload[0] != 0;
		while (value && result == VE_OK) {
			result = iteration();
			if (result != VE_OK)
				break;
			source->NotifyChanged();
			StLanguageValue next;
			int32_t again;
			{
				StLanguageContextErrorDisabler quiet(context);
				again = source->GetValue(next.Get());
			}
			if (again != 0 || next->fKind != lkBoolean) {
				outState = 1;
				break;
			}
			value = next->fPayload[0] != 0;
		}
	} else {
		outState = 1;
	}
	source->Release();
	return result;
}

VError VQzTagsParser::ProcessTagBlocks(const UniChar* inText, int32_t inCount, VString& ioOutput, int32_t inDepth)
{
	if (inDepth > kMaxTagBlockDepth)
		return VE_HTTP_INTERNAL_ERROR;
	int32_t written = 0;
	int32_t scan = 0;
	IfBlock block;
	while (true) {
		int32_t loopStart = -1, loopTagLength = 0, loopEnd = -1, depth = 0;
		bool ifOpen = false;
		int32_t found = -1;
		while ((found = FindTagOpen(inText, inCount, scan)) >= 0) {
			const UniChar* at = inText + found;
			int32_t left = inCount - found;
			const bool hash = left > 4 && at[4] == '#';
			scan = found + 1;
			if (MatchesTagPrefix(at, left, hash ? "<!--#QzLOOP " : "<!--QzLOOP ")) {
				if (depth == 0) {
					loopStart = found;
					loopTagLength = hash ? 12 : 11;
					ifOpen = block.fStart >= 0 && block.fDepth > 0;
				}
				++depth;
			} else if (MatchesTagPrefix(at, left, hash ? "<!--#QzENDLOOP" : "<!--QzENDLOOP")) {
				if (depth > 0 && --depth == 0)
					loopEnd = found;
			} else if (depth == 0) {
				(void)TrackIfTag(inText, inCount, found, block, false);
				if (block.fDepth == 0)
					block = IfBlock();
			}
			if (depth == 0 && loopEnd >= 0)
				break;
		}
		if (loopStart < 0)
			break;
		if (loopEnd < 0) {
			// No QzENDLOOP: the text before as it is, the tag reported, the rest without loops.
			AppendRun(ioOutput, inText, written, loopStart);
			written = loopStart;
			if (VError err = vGetLastError(); err != VE_OK)
				return err;
			int32_t close = FindTagClose(inText, inCount, loopStart);
			if (close < 0) {
				ReportUnterminatedTag(inText, inCount, loopStart, ioOutput);
				AppendRun(ioOutput, inText, loopStart, inCount);
				return VE_OK;
			}
			VString argument = TrimmedArgument(inText, loopStart + loopTagLength, close);
			if (!argument.IsEmpty()) {
				VString message = GetTagMessage(872, 14);
				VIndex percent = message.FindUniChar('%');
				if (percent > 0)
					message.Replace(VString("QzENDLOOP"), percent, percent < message.GetLength() ? 2 : 1);
				ioOutput.AppendCString("&lt;!--QzLOOP ");
				EscapeForHTML(argument.GetCPointer(), argument.GetLength(), ioOutput, true);
				ioOutput.AppendCString("--&gt; : ");
				ioOutput.AppendString(message);
			}
			written = close + 3;
			break;
		}
		int32_t tagClose = FindTagClose(inText, inCount, loopStart);
		int32_t endClose = FindTagClose(inText, inCount, loopEnd);
		if (ifOpen) {
			// A loop inside an IF block: the block's own branch is chosen first.
			IfBlock enclosing = block;
			int32_t next = -1;
			while (enclosing.fDepth > 0 && (next = FindTagOpen(inText, inCount, scan)) >= 0) {
				(void)TrackIfTag(inText, inCount, next, enclosing, false);
				scan = next + 1;
			}
			int32_t endIfClose = enclosing.fEndIf >= 0 ? FindTagClose(inText, inCount, enclosing.fEndIf) : -1;
			if (enclosing.fEndIf > loopEnd && endIfClose >= 0) {
				if (enclosing.fStart > written)
					if (VError err = ProcessConditionBlocks(inText + written, enclosing.fStart - written, ioOutput, inDepth); err != VE_OK)
						return err;
				int32_t ifClose = FindTagClose(inText, inCount, enclosing.fStart);
				int32_t first = 0, end = 0;
				bool failed = false, failedIsElseIf = false;
				VString failedText, ignored;
				if (ifClose >= 0 && ChooseBranch(inText, inCount, enclosing, ifClose, first, end, failed, failedIsElseIf, failedText, ignored) && end > first)
					if (VError err = ProcessTagBlocks(inText + first, end - first, ioOutput, inDepth + 1); err != VE_OK)
						return err;
				written = endIfClose + 3;
				scan = std::max(scan, written);
				block = IfBlock();
				continue;
			}
			scan = loopEnd + 1;
		}
		if (tagClose < 0)
			ReportUnterminatedTag(inText, inCount, loopStart, ioOutput);
		if (endClose < 0)
			ReportUnterminatedTag(inText, inCount, loopEnd, ioOutput);
		if (loopStart > written)
			if (VError err = ProcessConditionBlocks(inText + written, loopStart - written, ioOutput, inDepth); err != VE_OK)
				return err;
		if (tagClose >= 0) {
			VString argument = TrimmedArgument(inText, loopStart + loopTagLength, std::min(tagClose, loopEnd));
			int32_t bodyStart = std::min(tagClose + 3, loopEnd);
			if (!argument.IsEmpty()) {
				int32_t state = 0;
				if (VError err = RunLoop(argument, inText + bodyStart, loopEnd - bodyStart, ioOutput, inDepth, state); err != VE_OK)
					return err;
				if (state != 0) {
					static constexpr int32_t kMessages[][2] = { { 29, 59 }, { 29, 36 }, { 29, 52 }, { 29, 21 }, { 90, 31 }, { 90, 48 } };
					ioOutput.AppendCString("&lt;!--QzLOOP ");
					EscapeForHTML(argument.GetCPointer(), argument.GetLength(), ioOutput, true);
					ioOutput.AppendCString("--&gt; : ");
					ioOutput.AppendString(GetTagMessage(kMessages[state - 1][0], kMessages[state - 1][1]));
				}
			}
		}
		block = IfBlock();
		if (endClose < 0) {
			written = inCount;
			break;
		}
		written = endClose + 3;
		scan = std::max(scan, written);
	}
	if (written < inCount)
		return ProcessConditionBlocks(inText + written, inCount - written, ioOutput, inDepth);
	return VE_OK;
}
