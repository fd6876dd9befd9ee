/*
 * Turns method text into token buffers and back, and manages the list that owns those buffers.
 * TokenizeText and TokenizeLines end in TokenizeMethodText, which joins continued lines, switches
 * between the plain and the SQL parser and hands back the buffers that TokenizeTextInContext wraps
 * in a VQzTokens. In the other direction Render gives the text of one buffer, from which GetText,
 * GetLines and GetLinesOfBuffers build theirs. Buffer numbers start at 1. Changing the list drops
 * the current compiled form first.
 */
#include "values/tokens/VQzTokens.h"

#include "language/parser/CParser.h"
#include "language/parser/CTokens2Text.h"
#include "language/parser/ICodeDatabase.h"
#include "language/parser/ILanguageCatalog.h"

using ulmo::VString;

namespace {

constexpr UniChar kEscape = 27;

bool IsBlank(UniChar inChar)
{
	return inChar == ' ' || inChar == '\t' || inChar == 0x00A0;
}

VString TrimLeading(const VString& inText)
{
	int32_t i = 0;
	while (i < inText.GetLength() && IsBlank(inText[i]))
		++i;
	return inText.GetSubString(i + 1, inText.GetLength() - i);
}

// Tracks which SQL text lines begin a statement.
struct SqlTracker {
	VString fAccumulated;
	bool fNextStarts = true;

	void PostProcessSqlLine(MemHandle ioBuffer)
	{
		TokenRecord first;
		int16_t offset = 0;
		ReadNextToken(ioBuffer, first, offset);
		switch (first.Kind()) {
			case TokenSqlBegin:
				fAccumulated.Clear();
				fNextStarts = true;
				break;
			case TokenSqlEnd:
				fAccumulated.Clear();
				break;
			case TokenSqlText: {
				// The mark comes from the lines before this one, so it is written before this
				// line's text updates fNextStarts.
				if (GetCheckedTokensLength(ioBuffer) >= 2)
					(*ioBuffer)[kTokenHeaderSize + 1] = char(fNextStarts ? TOKEN_SQL_STATEMENT_START : 0);
				VString line;
				ConvertFromPascalUTF8(first.PascalAt(4), line);
				// Lines are joined with a space, so a quote left open on an earlier line still
				// counts.
				if (!fAccumulated.IsEmpty())
					fAccumulated += " ";
				fAccumulated += line;
				fNextStarts = IsCompleteSqlStatement(fAccumulated);
				if (fNextStarts)
					fAccumulated.Clear();
				break;
			}
			default:
				break;
		}
	}
};

} // namespace

bool IsCompleteSqlStatement(const VString& inText)
{
	// Until the SQL layer answers: a statement is complete when it ends with ";" outside quotes.
	UniChar quote = 0;
	// The last non-blank character, with quoted text left out but the opening quote mark counted:
	// "SELECT 1; " leaves a semicolon and is complete, while "SELECT ';'" leaves a quote mark and
	// is not.
	UniChar last = 0;
	for (int32_t i = 0; i < inText.GetLength(); ++i) {
		UniChar c = inText[i];
		if (quote) {
			if (c == quote)
				quote = 0;
			continue;
		}
		if (c == '\'' || c == '"')
			quote = c;
		if (!IsBlank(c))
			last = c;
	}
	return !quote && last == ';';
}

// --- VQzTokens

VQzTokens::VQzTokens(std::vector<MemHandle>&& inBuffers, int16_t inVersion)
	: fBuffers(std::move(inBuffers))
	, fVersion(inVersion)
{
}

VQzTokens::~VQzTokens()
{
	for (MemHandle& h : fBuffers)
		DisposeHandleAndClear(&h);
}

MemHandle VQzTokens::GetBuffer(int32_t inIndex) const
{
	return inIndex >= 1 && inIndex <= GetCount() ? fBuffers[size_t(inIndex - 1)] : nullptr;
}

// The buffer is taken over even on failure, where it is disposed, so the caller must not use it
// afterwards.
bool VQzTokens::AppendBuffer(MemHandle inBuffer)
{
	SetCompiledForm(nullptr);
	try {
		fBuffers.push_back(inBuffer);
	} catch (const std::bad_alloc&) {
		DisposeHandleAndClear(&inBuffer);
		return false;
	}
	return true;
}

// On false the caller still owns inBuffer, unlike with AppendBuffer.
bool VQzTokens::ReplaceBuffer(int32_t inIndex, MemHandle inBuffer)
{
	SetCompiledForm(nullptr);
	if (inIndex < 1 || inIndex > GetCount() || !inBuffer)
		return false;
	MemHandle& slot = fBuffers[size_t(inIndex - 1)];
	if (slot != inBuffer)
		DisposeHandleAndClear(&slot);
	slot = inBuffer;
	return true;
}

bool VQzTokens::RemoveBuffer(int32_t inIndex)
{
	SetCompiledForm(nullptr);
	if (inIndex < 1 || inIndex > GetCount())
		return false;
	DisposeHandleAndClear(&fBuffers[size_t(inIndex - 1)]);
	fBuffers.erase(fBuffers.begin() + (inIndex - 1));
	return true;
}

void VQzTokens::Render(int32_t inIndex, int16_t inDefaultTable, bool inContinuations, VString& outText) const
{
	CTokens2Text renderer(GetBuffer(inIndex), inDefaultTable, false, inContinuations);
	renderer.GetText(outText);
}

void VQzTokens::GetText(int16_t inDefaultTable, VString& outText) const
{
	outText.Clear();
	VString line;
	for (int32_t i = 1; i <= GetCount(); ++i) {
		Render(i, inDefaultTable, fVersion >= 12, line);
		if (i > 1)
			outText.AppendUniChar('\r');
		outText += line;
	}
}

void VQzTokens::GetLines(int16_t inDefaultTable, std::vector<VString>& outLines, std::vector<int32_t>* outBufferNumbers) const
{
	outLines.clear();
	if (outBufferNumbers)
		outBufferNumbers->clear();
	VString text;
	for (int32_t i = 1; i <= GetCount(); ++i) {
		Render(i, inDefaultTable, fVersion >= 12, text);
		ulmo::VectorOfVString pieces;
		text.GetSubStrings(UniChar('\r'), pieces, true, false);
		// An empty buffer still counts as one line, which keeps later lines matched to their
		// buffers.
		if (pieces.empty())
			pieces.emplace_back();
		for (VString& piece : pieces) {
			outLines.push_back(piece);
			if (outBufferNumbers)
				outBufferNumbers->push_back(i);
		}
	}
}

void VQzTokens::GetLinesOfBuffers(int16_t inDefaultTable, std::vector<VString>& outLines) const
{
	outLines.clear();
	VString text;
	for (int32_t i = 1; i <= GetCount(); ++i) {
		Render(i, inDefaultTable, false, text);
		outLines.push_back(text);
	}
}

VQzTokens* VQzTokens::Retokenize(int16_t inDefaultTable) const
{
	VString text;
	GetText(inDefaultTable, text);
	return TokenizeText(text, inDefaultTable);
}

// --- Tokenizing

VQzTokens* NewEmptyTokens()
{
	return new VQzTokens({}, kTokenVersion);
}

int32_t TokenizeMethodText(const ICodeDatabase* inDatabase, const ILanguageCatalog* inCatalog, uBYTE inParserOption,
	int16_t inDefaultTable, const VString& inText, std::vector<MemHandle>& outBuffers)
{
	CParser parser(true, inDatabase, false, inCatalog, 0);
	parser.SetFlaggedMethodsOnly(inParserOption != 0);
	CSQLParser sqlParser(true, inDatabase, inCatalog);
	SqlTracker sql;
	bool inSqlBlock = false;
	VString pending;
	bool commentContinued = false;
	// For a continued line, the index of the last token parsed so far, handed to MarkLineBreaks
	// when the joined line is complete.
	std::vector<int32_t> remembered;
	int32_t result = 0;

	auto fail = [&](int32_t inCode) {
		for (MemHandle& h : outBuffers)
			DisposeHandleAndClear(&h);
		outBuffers.clear();
		return inCode;
	};
	auto add = [&](MemHandle inBuffer) {
		if (!inBuffer)
			return false;
		outBuffers.push_back(inBuffer);
		sql.PostProcessSqlLine(inBuffer);
		return true;
	};

	ulmo::VectorOfVString lines;
	inText.GetSubStrings(UniChar('\r'), lines, true, false);
	if (lines.empty())
		lines.emplace_back();
	for (size_t i = 0; i < lines.size(); ++i) {
		const bool lastLine = i + 1 == lines.size();
		VString line = lines[i];
		// Only the first piece of an SQL line loses its leading blanks; continuation pieces keep
		// theirs.
		if (inSqlBlock && pending.IsEmpty() && remembered.empty())
			line = TrimLeading(line);
		bool continues = !line.IsEmpty() && line[line.GetLength() - 1] == '\\';
		if (continues) {
			line.Truncate(line.GetLength() - 1);
			VString trimmed = TrimLeading(line);
			if (!commentContinued && trimmed.GetLength() > 2 && trimmed[0] == '/' && trimmed[1] == '/')
				commentContinued = true;
			// Inside a continued comment the joint stays in the text as an escape character.
			if (commentContinued)
				line.AppendUniChar(kEscape);
		}
		// The joined text is parsed anew with each piece, so the token count at that moment shows
		// where the piece ends.
		pending += line;
		CParser& active = inSqlBlock ? static_cast<CParser&>(sqlParser) : parser;
		active.Parse(inDefaultTable, pending);
		// A backslash on the last line has nothing to join, so the text is finished as a normal
		// line.
		if (continues && !lastLine) {
			if (active.GetTokenCount() == 0) {
				if (!add(NewEmptyFormulaHandle()))
					return fail(kErrorMemoryFull);
			} else {
				remembered.push_back(active.GetTokenCount() - 1);
			}
			continue;
		}
		// Marked breaks are made up for by empty buffers after the filled one: three lines joined
		// into one give a filled buffer and two empty ones when both breaks are marked, so buffers
		// and lines stay equal in number.
		int32_t repeats = remembered.empty() ? 0 : active.MarkLineBreaks(remembered);
		if (active.GetErrorCode() == kParseTooLong || active.GetBuilder().HasOverflowed())
			return fail(kTokensRefused);
		MemHandle buffer = active.MakeFormulaHandle();
		if (!add(buffer))
			return fail(kErrorMemoryFull);
		for (int32_t r = 0; r < repeats; ++r)
			if (!add(NewEmptyFormulaHandle()))
				return fail(kErrorMemoryFull);
		// The parser changes only after the line, so the opening line goes through the plain
		// parser and the closing one through the SQL parser.
		uBYTE first = active.GetFirstTokenKind();
		if (inSqlBlock && first == TokenSqlEnd)
			inSqlBlock = false;
		else if (!inSqlBlock && first == TokenSqlBegin)
			inSqlBlock = true;
		pending.Clear();
		remembered.clear();
		commentContinued = false;
	}
	return result;
}

VQzTokens* TokenizeTextInContext(const ICodeDatabase* inDatabase, const ILanguageCatalog* inCatalog, uBYTE inParserOption,
	int16_t inDefaultTable, const VString& inText, int32_t* outResult)
{
	std::vector<MemHandle> buffers;
	int32_t result = 0;
	try {
		result = TokenizeMethodText(inDatabase, inCatalog, inParserOption, inDefaultTable, inText, buffers);
	} catch (const std::bad_alloc&) {
		// An exception bypasses the clean-up in fail, so the buffers collected so far are disposed
		// here.
		for (MemHandle& h : buffers)
			DisposeHandleAndClear(&h);
		result = kErrorMemoryFull;
	}
	if (outResult)
		*outResult = result;
	if (result != 0)
		return nullptr;
	return new VQzTokens(std::move(buffers), kTokenVersion);
}

VQzTokens* TokenizeText(const VString& inText, int16_t inDefaultTable, int32_t* outResult)
{
	return TokenizeTextInContext(GetHostCodeDatabase(), GetProgramLanguageCatalog(), 0, inDefaultTable, inText, outResult);
}

VQzTokens* TokenizeLines(int16_t inDefaultTable, const std::vector<VString>& inLines, int32_t* outResult)
{
	VString text;
	for (size_t i = 0; i < inLines.size(); ++i) {
		if (i)
			text.AppendUniChar('\r');
		text += inLines[i];
	}
	return TokenizeText(text, inDefaultTable, outResult);
}

// Earlier forms stay in fCompiledForms, so a pointer read from fCompiledNow before the change
// remains valid while this object lives. The release store comes after the push, so a reader that
// loads with acquire sees a finished form.
void VQzTokens::SetCompiledForm(std::shared_ptr<const void> inForm) const
{
	std::lock_guard<std::mutex> lock(fCompiledMutex);
	// The pointer is taken before the move empties inForm.
	const void* form = inForm.get();
	if (inForm)
		fCompiledForms.push_back(std::move(inForm));
	fCompiledNow.store(form, std::memory_order_release);
}
