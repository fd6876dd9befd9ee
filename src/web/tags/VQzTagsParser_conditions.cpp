// The condition scanner: the outermost QzIF blocks of a text, one branch each processed.

#include "web/tags/TagScanning.h"
#include "web/tags/VQzTagsParser.h"

using namespace ulmo;
using namespace qztags;

bool VQzTagsParser::TrackIfTag(const UniChar* inText, int32_t inCount, int32_t inPos, IfBlock& ioBlock, bool inWithSpace)
{
	const UniChar* at = inText + inPos;
	int32_t left = inCount - inPos;
	const int32_t hash = left > 4 && at[4] == '#' ? 1 : 0;
	// Every tag of a block starts "QzI" or "QzE" after the "<!--" (and the "#"): other tags and
	// comments are refused at once.
	if (left < 7 + hash || FoldASCII(at[4 + hash]) != 'Q' || FoldASCII(at[5 + hash]) != 'Z' || (FoldASCII(at[6 + hash]) != 'I' && FoldASCII(at[6 + hash]) != 'E'))
		return false;
	auto matches = [&](const char* inPlain, const char* inHash) { return MatchesTagPrefix(at, left, hash ? inHash : inPlain); };
	if (inWithSpace ? matches("<!--QzIF ", "<!--#QzIF ") : matches("<!--QzIF", "<!--#QzIF")) {
		if (ioBlock.fDepth == 0) {
			ioBlock = IfBlock();
			ioBlock.fStart = inPos;
			ioBlock.fTagLength = 9 + hash;
		}
		++ioBlock.fDepth;
		return true;
	}
	if (inWithSpace ? matches("<!--QzELSEIF ", "<!--#QzELSEIF ") : matches("<!--QzELSEIF", "<!--#QzELSEIF")) {
		if (ioBlock.fDepth == 1 && ioBlock.fElse < 0)
			ioBlock.fElseIfs.emplace_back(inPos, (inWithSpace ? 13 : 12) + hash);
		return true;
	}
	if (matches("<!--QzELSE", "<!--#QzELSE")) {
		if (ioBlock.fDepth == 1 && ioBlock.fElse < 0) {
			ioBlock.fElse = inPos;
			ioBlock.fElseLength = 10 + hash;
		}
		return true;
	}
	if (matches("<!--QzENDIF", "<!--#QzENDIF")) {
		--ioBlock.fDepth;
		if (ioBlock.fDepth == 0 && ioBlock.fStart >= 0) {
			ioBlock.fEndIf = inPos;
			ioBlock.fEndIfLength = 11 + hash;
		}
		if (ioBlock.fDepth < 0)
			ioBlock.fDepth = 0; // a stray QzENDIF stays in the text
		return true;
	}
	return false;
}

bool VQzTagsParser::ChooseBranch(const UniChar* inText, int32_t inCount, const IfBlock& inBlock, int32_t inIfTagEnd, int32_t& outFirst, int32_t& outEnd, bool& outFailed, bool& outFailedIsElseIf, VString& outFailedText, VString& ioOutput)
{
	outFailed = false;
	outFailedIsElseIf = false;
	// Where the branch after the tag at index inTag of the list ends: the next tag of the block.
	auto nextTagAfter = [&](int32_t inPosition) {
		for (const auto& [position, length] : inBlock.fElseIfs)
			if (position > inPosition)
				return position;
		if (inBlock.fElse > inPosition)
			return inBlock.fElse;
		return inBlock.fEndIf;
	};
	VString condition = TrimmedArgument(inText, inBlock.fStart + inBlock.fTagLength, inIfTagEnd);
	if (condition.IsEmpty())
		return false;
	bool failed = false;
	if (EvaluateTagCondition(condition, failed)) {
		outFirst = inIfTagEnd + 3;
		outEnd = nextTagAfter(inBlock.fStart);
		return true;
	}
	if (failed) {
		outFailed = true;
		outFailedText = condition;
	}
	for (const auto& [position, length] : inBlock.fElseIfs) {
		int32_t close = FindTagClose(inText, inCount, position);
		if (close < 0) {
			ReportUnterminatedTag(inText, inCount, position, ioOutput);
			break;
		}
		VString text = TrimmedArgument(inText, position + length, close);
		bool elseFailed = false;
		bool value = !text.IsEmpty() && EvaluateTagCondition(text, elseFailed);
		outFailed = elseFailed;
		outFailedIsElseIf = elseFailed;
		if (elseFailed)
			outFailedText = text;
		if (value) {
			outFailed = false;
			outFirst = close + 3;
			outEnd = nextTagAfter(position);
			return true;
		}
	}
	if (inBlock.fElse >= 0) {
		int32_t close = FindTagClose(inText, inCount, inBlock.fElse);
		if (close >= 0 && close < inBlock.fEndIf) {
			outFirst = close + 3;
			outEnd = inBlock.fEndIf;
			return true;
		}
	}
	return false;
}

VError VQzTagsParser::ProcessConditionBlocks(const UniChar* inText, int32_t inCount, VString& ioOutput, int32_t inDepth)
{
	if (inDepth > kMaxTagBlockDepth)
		return VE_HTTP_INTERNAL_ERROR;
	int32_t written = 0;
	int32_t scan = 0;
	while (true) {
		IfBlock block;
		int32_t found = -1;
		do {
			found = FindTagOpen(inText, inCount, scan);
			if (found < 0)
				break;
			(void)TrackIfTag(inText, inCount, found, block, true);
			scan = found + 1;
		} while (block.fStart < 0 || block.fDepth > 0);
		if (block.fStart < 0)
			break;
		if (block.fEndIf < 0) {
			// No QzENDIF: the text before is written, the tag reported, the rest done for
			// simple tags only.
			AppendRun(ioOutput, inText, written, block.fStart);
			written = block.fStart;
			if (VError err = vGetLastError(); err != VE_OK)
				return err;
			int32_t close = FindTagClose(inText, inCount, block.fStart);
			if (close < 0) {
				ReportUnterminatedTag(inText, inCount, block.fStart, ioOutput);
				written = block.fStart + std::min<int32_t>(16, inCount - block.fStart);
			} else {
				VString condition = TrimmedArgument(inText, block.fStart + block.fTagLength, close);
				if (!condition.IsEmpty()) {
					VString message = GetTagMessage(872, 14);
					VIndex percent = message.FindUniChar('%');
					if (percent > 0)
						message.Replace(VString("QzENDIF"), percent, percent < message.GetLength() ? 2 : 1);
					ioOutput.AppendCString("&lt;!--QzIF ");
					EscapeForHTML(condition.GetCPointer(), condition.GetLength(), ioOutput, true);
					ioOutput.AppendCString("--&gt; : ");
					ioOutput.AppendString(message);
				}
				written = close + 3;
			}
			break;
		}
		int32_t ifClose = FindTagClose(inText, inCount, block.fStart);
		int32_t elseClose = block.fElse >= 0 ? FindTagClose(inText, inCount, block.fElse) : 0;
		int32_t endClose = FindTagClose(inText, inCount, block.fEndIf);
		if (VError err = ExecuteSimpleTags(inText + written, block.fStart - written, ioOutput, inDepth); err != VE_OK)
			return err;
		if (ifClose < 0)
			ReportUnterminatedTag(inText, inCount, block.fStart, ioOutput);
		if (elseClose < 0)
			ReportUnterminatedTag(inText, inCount, block.fElse, ioOutput);
		if (endClose < 0)
			ReportUnterminatedTag(inText, inCount, block.fEndIf, ioOutput);
		if (ifClose >= 0 && elseClose >= 0 && ifClose < block.fEndIf) {
			int32_t first = 0, end = 0;
			bool failed = false, failedIsElseIf = false;
			VString failedText;
			if (ChooseBranch(inText, inCount, block, ifClose, first, end, failed, failedIsElseIf, failedText, ioOutput)) {
				if (end > first)
					if (VError err = ProcessConditionBlocks(inText + first, end - first, ioOutput, inDepth + 1); err != VE_OK)
						return err;
			} else if (failed) {
				ioOutput.AppendCString(failedIsElseIf ? "&lt;!--QzELSEIF " : "&lt;!--QzIF ");
				EscapeForHTML(failedText.GetCPointer(), failedText.GetLength(), ioOutput, true);
				ioOutput.AppendCString("--&gt; : ");
				ioOutput.AppendString(GetTagMessage(29, 55));
			}
		}
		if (endClose < 0) {
			written = inCount;
			break;
		}
		written = endClose + 3;
		scan = std::max(scan, written);
	}
	if (written < inCount)
		return ExecuteSimpleTags(inText + written, inCount - written, ioOutput, inDepth);
	return VE_OK;
}
