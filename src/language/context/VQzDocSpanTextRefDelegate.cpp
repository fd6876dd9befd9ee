/*
 * Evaluates, prints and opens the references embedded in styled text. An expression is parsed with
 * a filter on commands, checked again as tokens, evaluated quietly and formatted for display.
 * Stored token blobs are brought to this machine's byte order, checked and printed back as source.
 * A clicked link goes to the shell as a web or mail address, or as a file found beneath the
 * database folder. Evaluation runs under a recursive lock with a shared depth counter, which stops
 * one expression from evaluating another.
 */
#include "language/context/VQzDocSpanTextRefDelegate.h"

#include "language/context/FormulaEntryPoints.h"
#include "language/context/VDBLanguageContext.h"
#include "language/context/VSideEffectFreeCommandEnabler.h"
#include "language/parser/CTokens2Text.h"
#include "language/tokens/TokenTextConversion.h"
#include "database/application/VQzDatabase.h"
#include "resources/SpecialFolders.h"
#include "values/tokens/VQzTokens.h"
#include "values/LanguageValue.h"
#include "values/LanguageValueDisplay.h"
#include "platform/base/VURLEscapes.h"
#include "platform/link/VShellServices.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include <climits>
#include <strings.h>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <vector>

using namespace ulmo;

namespace {

constexpr sLONG kSpanEvalErrorList = 852;
constexpr sLONG kSpanEvalErrorIndex = 2;
constexpr sLONG kDatabaseFolderKind = 39;

// Copied rather than read through a cast, since the bytes may not be aligned. The result is in the
// machine's own order, which is what lets the magic comparison detect swapped blobs.
uint32_t ReadWord(const uBYTE* inBytes)
{
	uint32_t word;
	std::memcpy(&word, inBytes, 4);
	return word;
}

// The tokens printed back as source, trimmed; empty for a malformed buffer.
VString RenderTokens(MemHandle inTokens, bool inShowReferences)
{
	VString text;
	CTokens2Text renderer(inTokens, 0, inShowReferences, false);
	renderer.GetText(text);
	// A rendering error discards the partial text, so callers never get half an expression.
	if (renderer.GetError() != 0)
		text.Clear();
	text.TrimeSpaces();
	return text;
}

bool StartsWithNoCase(const std::string& inText, const char* inPrefix)
{
	const size_t length = std::strlen(inPrefix);
	return inText.size() >= length && ::strncasecmp(inText.c_str(), inPrefix, length) == 0;
}

std::string RealPath(const std::string& inPath)
{
	char resolved[PATH_MAX];
	return ::realpath(inPath.c_str(), resolved) ? std::string(resolved) : std::string();
}


} // namespace

VString VQzDocSpanTextRefDelegate::MakeErrorText(int32_t inError)
{
	VString text;
	GetListStringOrId(kSpanEvalErrorList, kSpanEvalErrorIndex, text);
	// The number follows the list string directly, so any space between them has to be part of
	// that string.
	text.AppendLong(inError);
	return text;
}

void VQzDocSpanTextRefDelegate::IDSTR_Eval(eSpanTextRef inKind, const VString& inReference, VString& outValue, const VString& inFurther, VDBLanguageContext* inContext)
{
	// Recursive, because evaluating may lead back here on the same thread. That inner call must
	// get through to the depth test instead of blocking.
	std::lock_guard<std::recursive_mutex> lock(fLock);
	if (inKind != kSpanTextRef_Expression) {
		SpanTextRefDelegateSlot().GetFallback().IDSTR_Eval(inKind, inReference, outValue, inFurther, inContext);
		return;
	}
	outValue.Clear();
	// An expression shown while another is evaluated gets no value.
	if (fDepth != 0 || !inContext)
		return;
	++fDepth;
	const VSideEffectFreeCommandEnabler& enabler = GetSideEffectFreeCommandEnabler();
	MemHandle tokens = ParseFormulaText(nullptr, inReference, inContext->GetDatabase(), false, 0, &enabler);
	if (!tokens) {
		// Parsing runs nothing: a text that parses without the filter names what it refuses.
		MemHandle unfiltered = ParseFormulaText(nullptr, inReference, inContext->GetDatabase(), false, 0);
		if (unfiltered) {
			outValue = MakeErrorText(kErrorUnknownCommand);
			DisposeMemHandleAndClear(&unfiltered);
		}
	} else if (!enabler.AllowsSideEffectFreeFormula(tokens)) {
		outValue = MakeErrorText(kErrorUnknownCommand);
	} else {
		// An undefined result leaves the output empty, which is not treated as an error.
		StLanguageValue result;
		const int16_t error = EvaluateFormulaQuietly(inContext, nullptr, nullptr, nullptr, tokens, &result.Get());
		if (error != 0)
			outValue = MakeErrorText(error);
		else if (result.Get().fKind != lkUndefined)
			FormatLanguageValueForDisplay(result.Get(), -1, outValue, 0, inContext);
	}
	DisposeMemHandleAndClear(&tokens);
	--fDepth;
}

bool VQzDocSpanTextRefDelegate::NormalizeExpression(VString& ioText, VDBLanguageContext* inContext, bool inShowReferences)
{
	VQzDatabase* database = inContext ? inContext->GetDatabase() : VQzDatabase::GetHostDatabase();
	MemHandle tokens = ParseFormulaText(nullptr, ioText, database, false, 0);
	// On a failed parse the caller's text stays as it was.
	if (!tokens)
		return false;
	ioText = RenderTokens(tokens, inShowReferences);
	DisposeMemHandleAndClear(&tokens);
	return true;
}

int32_t SwapTokenBlob(void* ioBytes, int32_t inSize)
{
	uBYTE* bytes = static_cast<uBYTE*>(ioBytes);
	if (!bytes || inSize < kTokenBlobHeaderSize)
		return 1;
	// Reverses each 4-byte header word: 12 34 56 78 becomes 78 56 34 12. The token bytes behind
	// the header have fields of varying width, so SwapFormulaBuffer handles them.
	for (int32_t offset = 0; offset < kTokenBlobHeaderSize; offset += 4) {
		std::swap(bytes[offset], bytes[offset + 3]);
		std::swap(bytes[offset + 1], bytes[offset + 2]);
	}
	return SwapFormulaBuffer(1, inSize - kTokenBlobHeaderSize, bytes + kTokenBlobHeaderSize) ? 0 : 1;
}

void VQzDocSpanTextRefDelegate::TokenBlobToText(const void* inBytes, sLONG inLength, VString& outText)
{
	outText.Clear();
	if (!inBytes || inLength <= kTokenBlobHeaderSize)
		return;
	const uBYTE* given = static_cast<const uBYTE*>(inBytes);
	// Works on a copy because swapping changes bytes in place and the input is const. If the swap
	// fails partway, the copy is refilled from the input and then judged by the header test.
	std::vector<uBYTE> blob(given, given + inLength);
	if (ReadWord(blob.data()) == __builtin_bswap32(kTokenBlobMagic) && SwapTokenBlob(blob.data(), inLength) != 0)
		blob.assign(given, given + inLength);
	if (ReadWord(blob.data()) != kTokenBlobMagic || ReadWord(blob.data() + 4) < kTokenBlobMinVersion || ReadWord(blob.data() + 8) != kTokenBlobSecondMagic)
		return;
	const int32_t size = inLength - kTokenBlobHeaderSize;
	MemHandle tokens = NewMemHandle(size);
	if (!tokens)
		return;
	std::memcpy(*tokens, blob.data() + kTokenBlobHeaderSize, size_t(size));
	const bool utf8 = ReadWord(blob.data() + 16) != 0;
	// The length check comes first, so string conversion and rendering run only on tokens that
	// passed it.
	if (GetCheckedTokensLength(tokens) >= 0 && (utf8 || ConvertFormulaStringsToUTF8(tokens)))
		outText = RenderTokens(tokens, true);
	DisposeMemHandleAndClear(&tokens);
}

std::string VQzDocSpanTextRefDelegate::ResolveRelativeLink(const std::string& inFolder, const std::string& inReference)
{
	std::string decoded;
	const std::string folder = RealPath(inFolder);
	// Decoding comes before splitting, so an encoded ".." or slash is treated like a plain one.
	// Under /db, "docs/img/../a%20b.txt" gives /db/docs/a b.txt.
	if (folder.empty() || !PercentDecode(inReference, decoded, true))
		return std::string();
	std::vector<std::string> steps;
	size_t start = 0;
	while (start <= decoded.size()) {
		size_t end = decoded.find('/', start);
		if (end == std::string::npos)
			end = decoded.size();
		const std::string step = decoded.substr(start, end - start);
		if (step == "..") {
			// Stepping above the folder ends the search, even if later steps would lead back into
			// it.
			if (steps.empty())
				return std::string();
			steps.pop_back();
		} else if (!step.empty() && step != ".") {
			steps.push_back(step);
		}
		start = end + 1;
	}
	if (steps.empty())
		return std::string();
	// The root folder becomes an empty prefix, otherwise the path would start with two slashes and
	// never equal its resolved form.
	std::string path = folder == "/" ? std::string() : folder;
	for (const std::string& step : steps)
		path += "/" + step;
	// A link anywhere on the way makes the resolved path differ from the one built.
	struct stat info {};
	// A missing file resolves to an empty string and fails the comparison. The mode test then
	// refuses directories and other non-regular files.
	if (RealPath(path) != path || ::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
		return std::string();
	return path;
}

bool VQzDocSpanTextRefDelegate::OnReferenceClick(eSpanTextRef inKind, const VString& inReference)
{
	if (inKind != kSpanTextRef_URL)
		return false;
	const std::string url = inReference.ToUTF8();
	if (StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://") || StartsWithNoCase(url, "mailto:") || StartsWithNoCase(url, "www."))
		return GetShellServices().OpenURL(url, false);
	// Any other scheme (file:, javascript:, ...) opens nothing.
	const size_t colon = url.find(':');
	// A colon counts as a scheme only before the first slash: "docs/a:b.txt" passes, "a:b.txt"
	// does not. Without a slash, find returns the largest value, so any colon is refused.
	if (url.empty() || (colon != std::string::npos && colon < url.find('/')))
		return false;
	VString folder;
	GetSpecialFolderPath(GetCurrentFolderDatabase(), folder, kDatabaseFolderKind, false, FPS_POSIX);
	if (folder.IsEmpty())
		return false;
	const std::string file = ResolveRelativeLink(folder.ToUTF8(), url);
	if (file.empty())
		return false;
	VRefPtr<VFile> document(new VFile(VString(std::string_view(file)), FPS_POSIX), false);
	return GetShellServices().OpenDocument(*document) == 0;
}

VQzDocSpanTextRefDelegate& GetSpanTextRefDelegate()
{
	static VQzDocSpanTextRefDelegate sDelegate;
	return sDelegate;
}
