/*
 * Runs XSLT transformations for a language process and keeps compiled stylesheets by path. The
 * functions at the end bind the process's engine to a context for one operation, compile the
 * stylesheet or reuse the cached one, then transform bytes or a DOM document. The processor calls
 * back into the engine to report problems and to format numbers and dates. The first problem with
 * a nonzero code is kept and decides the success flag that the context receives. The cache is tied
 * to the processor's generation, which is checked before each lookup and after each compilation or
 * run.
 */
#include "xml/xslt/XSLTCommands.h"

#include "database/application/VQzDatabase.h"
#include "language/context/VDBLanguageContext.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/errors/VErrorQz.h"
#include "runtime/formats/DateTimeText.h"
#include "runtime/formats/DisplayFormats.h"
#include "platform/base/VIntlMgr.h"
#include "platform/base/VTime.h"
#include "platform/markup/IXMLDomWrapper.h"
#include "xml/dom/ProcessXMLObjects.h"
#include "xml/dom/VXMLMgr.h"

#include <fstream>

using namespace ulmo;

namespace {

// The texts of the problems the commands record themselves, by item.
VString XsltItemText(int32_t inItem)
{
	switch (inItem) {
		case kXsltItemFileMissing: return VString("A file is missing or its path cannot be resolved.");
		case kXsltItemUnsuitableKinds: return VString("The parameters are not of suitable kinds.");
		default: return VString();
	}
}

// The error code overload reports a missing or unreadable file as false instead of throwing.
bool ModificationStamp(const std::string& inPath, std::filesystem::file_time_type& outStamp)
{
	std::error_code ec;
	outStamp = std::filesystem::last_write_time(std::filesystem::path(inPath), ec);
	return !ec;
}

} // namespace

XSLTCommands::XSLTCommands()
{
	// Without the library fProcessor stays null, and the operations below test for that and return
	// 1.
	if (IXSLTLibrary* library = GetXSLTLibrary())
		fProcessor.reset(library->NewProcessor());
	if (fProcessor) {
		fProcessor->SetProblems(this);
		fProcessor->SetExtensions(this);
		fGeneration = fProcessor->GetGeneration();
	}
}

XSLTCommands::~XSLTCommands()
{
	if (!fProcessor)
		return;
	// Stylesheets are released through the processor that compiled them, so this must happen while
	// it still exists.
	for (auto& entry : fCache)
		fProcessor->Destroy(entry.second.fStylesheet);
}

// Needed before each operation, because RecordProblem ignores new problems while a nonzero code is
// kept.
void XSLTCommands::ResetProblem()
{
	fSuccess = true;
	fCode = 0;
	fMessage.Clear();
	fLine = 0;
	fColumn = 0;
}

void XSLTCommands::RecordProblem(int32_t inCode, const VString& inMessage, int64_t inLine, int64_t inColumn, int32_t inItem, bool inPush)
{
	// Only a nonzero code blocks later problems. One recorded with code 0 is replaced by the next,
	// which is why callers test fSuccess before they record the processor's last error: it would
	// overwrite a message already reported.
	if (fCode != 0)
		return;
	fSuccess = false;
	fCode = inCode;
	// An empty message is replaced by the text of the item; item 0 has none.
	fMessage = inMessage.IsEmpty() ? XsltItemText(inItem) : inMessage;
	fLine = inLine;
	fColumn = inColumn;
	if (!fContext || !inPush)
		return;
	VString action;
	if (fLine != 0)
		action = VString("Line : ") + VString(std::to_string(fLine).c_str()) + VString(", Column : ") + VString(std::to_string(fColumn).c_str());
	else
		action = VString("XSL Error");
	PushRuntimeError(fContext, new VErrorQz_generic(MakeLanguageError(kErrorXslt), action, fMessage), false);
}

void XSLTCommands::HandleProblem(int32_t inSource, const VString& inMessage, int64_t inLine, int64_t inColumn)
{
	RecordProblem(inSource, inMessage, inLine, inColumn, 0);
}

void XSLTCommands::LocalizeNumberFormat(VString& ioFormat) const
{
	VQzDatabase* database = fContext ? fContext->GetDatabase() : nullptr;
	// The format is left alone unless the database asks for periods and commas, and also when it
	// is shorter than two characters or starts with a control character.
	if (!database || !database->GetCachedSettings().fPeriodAndCommasInNumerics || ioFormat.GetLength() < 2 || ioFormat[0] < 32)
		return;
	VIntlMgr* system = VIntlMgr::GetDefaultMgr();
	const VString decimal = system->GetDecimalSeparator();
	const VString thousands = system->GetThousandsSeparator();
	VString localized;
	// One pass into a new string keeps a separator just written from being converted again. Where
	// the decimal separator is a comma and the thousands separator a period, "#,##0.00" becomes
	// "#.##0,00".
	for (VIndex i = 0; i < ioFormat.GetLength(); ++i) {
		const UniChar c = ioFormat[i];
		if (c == '.')
			localized += decimal;
		else if (c == ',')
			localized += thousands;
		else
			localized.AppendUniChar(c);
	}
	ioFormat = localized;
}

VString XSLTCommands::FormatNumber(double inNumber, const VString& inFormat)
{
	VString format = inFormat;
	LocalizeNumberFormat(format);
	VString text;
	FormatRealWithDisplayFormat(fContext, inNumber, format, text);
	return text;
}

// False, with outText untouched, when the text is no XML date or gives a null time.
bool XSLTCommands::FormatDateTime(const VString& inDateTime, const VString& inFormat, VString& outText)
{
	VTime time;
	if (!time.FromXMLString(inDateTime) || time.IsNull())
		return false;
	sWORD year, month, day, hour, minute, second, millisecond;
	// The call fills the time of day as well, but only the UTC date is used, and a time of 0 is
	// passed on. The format is a number given as text.
	time.GetUTCTime(year, month, day, hour, minute, second, millisecond);
	DateFields date;
	date.fYear = year;
	date.fMonth = month;
	date.fDay = day;
	FormatDateWithTime(date, 0, inFormat.GetLong(), outText);
	if (outText.GetLength() > 80)
		outText.Truncate(80);
	return true;
}

void XSLTCommands::CheckGeneration()
{
	if (!fProcessor || fProcessor->GetGeneration() == fGeneration)
		return;
	// The stylesheets went with the transformer they belonged to.
	fCache.clear();
	fGeneration = fProcessor->GetGeneration();
}

// The processor must exist; callers test it first. The permission is set again before each
// compilation or run, as it depends on the bound context. With no XML manager, external access is
// refused.
void XSLTCommands::ApplyPermission()
{
	VXMLMgr* manager = fContext ? GetXMLManager(*fContext) : nullptr;
	fProcessor->SetAllowExternal(manager && manager->GetResolveExternalEntities());
}

// Returns 0 when a current stylesheet is in the cache, else 1. The key is the path exactly as
// given, so two spellings of one path make two entries.
int32_t XSLTCommands::CompileStylesheet(const std::string& inPath)
{
	if (!fProcessor || inPath.empty())
		return 1;
	CheckGeneration();
	auto found = fCache.find(inPath);
	if (found != fCache.end()) {
		std::filesystem::file_time_type stamp;
		// An entry is reused only while the file's modification time can be read and equals the
		// stored one. Otherwise it is destroyed and compiled anew.
		if (ModificationStamp(inPath, stamp) && stamp == found->second.fStamp)
			return 0;
		fProcessor->Destroy(found->second.fStylesheet);
		fCache.erase(found);
	}
	ApplyPermission();
	XSLTStylesheet compiled = fProcessor->Compile(inPath);
	// Compiling may have changed the generation. Checking now clears the older entries before the
	// new one is added; left until the next lookup, the check would throw the new one away too.
	CheckGeneration();
	if (!compiled) {
		if (fSuccess)
			RecordProblem(0, fProcessor->GetLastError(), 0, 0, 0);
		return 1;
	}
	Cached entry;
	entry.fStylesheet = compiled;
	// Without a time the entry could not be compared later, so the stylesheet is released and the
	// call fails.
	if (!ModificationStamp(inPath, entry.fStamp)) {
		fProcessor->Destroy(compiled);
		return 1;
	}
	fCache[inPath] = entry;
	return 0;
}

int32_t XSLTCommands::ForgetStylesheet(const std::string& inPath)
{
	if (!fProcessor || inPath.empty())
		return 1;
	CheckGeneration();
	auto found = fCache.find(inPath);
	// A stylesheet that is not cached counts as forgotten.
	if (found == fCache.end())
		return 0;
	const bool destroyed = fProcessor->Destroy(found->second.fStylesheet);
	fCache.erase(found);
	return destroyed ? 0 : 1;
}

// Null when the path is not cached. The transforms pass the path along with this result, so the
// processor gets both.
XSLTStylesheet XSLTCommands::FindStylesheet(const std::string& inPath)
{
	CheckGeneration();
	auto found = fCache.find(inPath);
	return found == fCache.end() ? nullptr : found->second.fStylesheet;
}

int32_t XSLTCommands::SetParameter(const VString& inName, const VString& inValue)
{
	return fProcessor && fProcessor->SetParameter(inName, inValue) ? 0 : 1;
}

// Both arguments are contents here, not paths, and the cache is not used. The inputs point into
// the strings, which must stay unchanged until Transform returns.
int32_t XSLTCommands::TransformBytes(const std::string& inSource, const std::string& inStylesheet, std::string& outResult)
{
	outResult.clear();
	if (!fProcessor)
		return 1;
	ApplyPermission();
	VXSLTInput source;
	source.fBytes = inSource.data();
	source.fLength = inSource.size();
	VXSLTInput stylesheet;
	stylesheet.fBytes = inStylesheet.data();
	stylesheet.fLength = inStylesheet.size();
	const bool done = fProcessor->Transform(source, nullptr, stylesheet, outResult);
	CheckGeneration();
	// A run with a problem reported gives no result, whatever the transformer answered.
	if (!done || !fSuccess) {
		// A run that ends without a problem reported (an exception) fails all the same.
		if (fSuccess)
			RecordProblem(0, fProcessor->GetLastError(), 0, 0, 0);
		outResult.clear();
		return 1;
	}
	return 0;
}

// Unlike TransformBytes, the stylesheet is a path here and its compiled form is taken from the
// cache if present.
int32_t XSLTCommands::TransformBlob(const std::string& inSource, const std::string& inStylesheet, std::string& outResult)
{
	outResult.clear();
	if (!fProcessor || inStylesheet.empty())
		return 1;
	ApplyPermission();
	VXSLTInput source;
	source.fBytes = inSource.data();
	source.fLength = inSource.size();
	VXSLTInput stylesheet;
	stylesheet.fPath = inStylesheet;
	const bool done = fProcessor->Transform(source, FindStylesheet(inStylesheet), stylesheet, outResult);
	CheckGeneration();
	if (!done || !fSuccess) {
		// A problem reported during the run is kept; the last error only fills in when none was.
		if (fSuccess)
			RecordProblem(0, fProcessor->GetLastError(), 0, 0, 0);
		outResult.clear();
		return 1;
	}
	return 0;
}

// Returns 0, 1 when the transformation cannot be done, or 2 when only the writing of its result
// failed.
int32_t XSLTCommands::TransformFiles(const std::string& inSource, const std::string& inStylesheet, const std::string& inResult)
{
	if (!fProcessor)
		return 1;
	std::error_code ec;
	if (!std::filesystem::is_regular_file(inSource, ec) || !std::filesystem::is_regular_file(inStylesheet, ec)) {
		RecordProblem(0, VString(), 0, 0, kXsltItemFileMissing);
		return 1;
	}
	ApplyPermission();
	VXSLTInput source;
	source.fPath = inSource;
	VXSLTInput stylesheet;
	stylesheet.fPath = inStylesheet;
	// The result is held in memory, so a failed transformation leaves an existing result file as
	// it was.
	std::string result;
	const bool done = fProcessor->Transform(source, FindStylesheet(inStylesheet), stylesheet, result);
	CheckGeneration();
	if (!done || !fSuccess) {
		if (fSuccess)
			RecordProblem(0, fProcessor->GetLastError(), 0, 0, 0);
		return 1;
	}
	std::ofstream out(inResult, std::ios::binary | std::ios::trunc);
	out.write(result.data(), std::streamsize(result.size()));
	// Closing before the test lets errors from the final flush show. A file that could not be
	// opened ends in the same branch.
	out.close();
	if (!out) {
		RecordProblem(0, VString("the result file cannot be written"), 0, 0, 0);
		return 2;
	}
	return 0;
}

// On success the caller owns outResult; on failure it is null.
int32_t XSLTCommands::TransformDOM(IXMLDomDocument* inSource, const std::string& inStylesheet, IXMLDomDocument*& outResult)
{
	outResult = nullptr;
	IXMLDomWrapper* dom = GetXMLDomWrapper();
	if (!fProcessor || !inSource || !dom || inStylesheet.empty())
		return 1;
	std::string source;
	// The transformer takes bytes or a path, so the tree is first written out as UTF-8.
	if (!inSource->Serialize(inSource->GetDocumentNode(), VString("UTF-8"), false, false, source)) {
		RecordProblem(0, VString("the source document cannot be written"), 0, 0, 0);
		return 1;
	}
	ApplyPermission();
	VXSLTInput input;
	input.fBytes = source.data();
	input.fLength = source.size();
	VXSLTInput stylesheet;
	stylesheet.fPath = inStylesheet;
	std::string result;
	const bool done = fProcessor->Transform(input, FindStylesheet(inStylesheet), stylesheet, result);
	CheckGeneration();
	if (!done || !fSuccess) {
		if (fSuccess)
			RecordProblem(0, fProcessor->GetLastError(), 0, 0, 0);
		return 1;
	}
	// The result is read back as a document under the rules of the DOM parsers.
	VXMLParseRequest request;
	request.fSource = VXMLParseRequest::kBytes;
	request.fBytes = result.data();
	request.fLength = result.size();
	std::unique_ptr<IXMLDomDocument> parsed(dom->Parse(request));
	// A result without a root element, such as plain text output, is an error here although the
	// transformation itself succeeded.
	if (!parsed || !parsed->GetDocumentElement()) {
		RecordProblem(0, VString("the result is not an XML document"), 0, 0, 0);
		return 1;
	}
	outResult = parsed.release();
	return 0;
}

XSLTCommands* GetProcessXsltEngine(VDBLanguageContext& inContext)
{
	VXMLMgr* manager = GetXMLManager(inContext);
	return manager ? manager->GetXsltEngine() : nullptr;
}

namespace {

// The process's engine bound to the context for one operation, its problem reset; the
// context's success flag is the engine's when it ends.
class StProcessXslt {
public:
	explicit StProcessXslt(VDBLanguageContext& inContext)
		: fContext(inContext)
		, fEngine(GetProcessXsltEngine(inContext))
	{
		if (!fEngine)
			return;
		// Binding comes first, so that a problem recorded just below can be raised on the context.
		fEngine->Bind(&inContext);
		fEngine->ResetProblem();
		if (!fEngine->IsReady())
			fEngine->RecordProblem(0, VString("the XSLT module cannot be loaded"), 0, 0, 0);
	}
	~StProcessXslt()
	{
		// This runs on every way out of an operation, early returns included. The flag is false
		// when there is no engine, and it is read before the engine is unbound.
		fContext.SetOK(fEngine && fEngine->GetSuccess());
		if (fEngine)
			fEngine->Unbind();
	}
	// Null covers both a missing engine and one whose module did not load, so callers need a
	// single test.
	XSLTCommands* Ready() const { return fEngine && fEngine->IsReady() ? fEngine : nullptr; }

private:
	VDBLanguageContext& fContext;
	XSLTCommands* fEngine;
};

// An empty path and a directory both count as missing.
bool IsExistingFile(const std::string& inPath)
{
	std::error_code ec;
	return !inPath.empty() && std::filesystem::is_regular_file(std::filesystem::path(inPath), ec);
}

} // namespace

bool SetProcessXsltParameter(VDBLanguageContext& inContext, const VString& inName, const VString& inValue)
{
	StProcessXslt operation(inContext);
	XSLTCommands* engine = operation.Ready();
	return engine && engine->SetParameter(inName, inValue) == 0;
}

bool TransformDOMInProcess(VDBLanguageContext& inContext, IXMLDomDocument* inSource, const std::string& inStylesheet, IXMLDomDocument*& outResult)
{
	outResult = nullptr;
	StProcessXslt operation(inContext);
	XSLTCommands* engine = operation.Ready();
	if (!engine)
		return false;
	if (!IsExistingFile(inStylesheet)) {
		engine->RecordProblem(0, VString(), 0, 0, kXsltItemFileMissing);
		return false;
	}
	// Compiling first puts the stylesheet in the cache, where TransformDOM finds it; if that
	// fails, the transformation is not tried. The result is computed before the destructor of the
	// operation sets the success flag.
	return engine->CompileStylesheet(inStylesheet) == 0 && engine->TransformDOM(inSource, inStylesheet, outResult) == 0;
}

bool TransformBlobInProcess(VDBLanguageContext& inContext, const std::string& inSource, const std::string& inStylesheet, std::string& outResult)
{
	// Cleared before any test, so an early failure does not leave an old result with the caller.
	outResult.clear();
	StProcessXslt operation(inContext);
	XSLTCommands* engine = operation.Ready();
	if (!engine)
		return false;
	if (!IsExistingFile(inStylesheet)) {
		engine->RecordProblem(0, VString(), 0, 0, kXsltItemFileMissing);
		return false;
	}
	return engine->CompileStylesheet(inStylesheet) == 0 && engine->TransformBlob(inSource, inStylesheet, outResult) == 0;
}
