#include "printing/PDFPrinter.h"

#include "platform/base/VErrorContext.h"
#include "platform/paint/print/VPDFConversion.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>

using namespace ulmo;

namespace fs = std::filesystem;

namespace {

const char* const kOptionNames[] = { "AutosaveFormat", "AutosaveDirectory", "AutosaveFilename", "UseAutosave", "UseAutosaveDirectory" };

struct FormatNumber {
	sLONG fNumber;
	EPrintFileFormat fFormat;
};

constexpr FormatNumber kFormats[] = {
	{ 0, EPrintFileFormat::kPDF }, { 1, EPrintFileFormat::kPNG }, { 2, EPrintFileFormat::kJPEG }, { 5, EPrintFileFormat::kTIFF },
	{ 6, EPrintFileFormat::kPostScript }, { 7, EPrintFileFormat::kEPS }, { 9, EPrintFileFormat::kPDF }, { 10, EPrintFileFormat::kPDF },
	{ 14, EPrintFileFormat::kSVG },
};

std::optional<EPrintFileFormat> FormatOf(const VString& inNumber)
{
	const std::string text = inNumber.ToUTF8();
	char* end = nullptr;
	const long number = std::strtol(text.c_str(), &end, 10);
	if (text.empty() || *end != '\0')
		return std::nullopt;
	for (const FormatNumber& format : kFormats)
		if (format.fNumber == number)
			return format.fFormat;
	return std::nullopt;
}

struct PDFPrinterState {
	std::mutex fLock;
	std::map<std::string, VString> fOptions = { { "AutosaveFormat", VString("0") } };
	bool fRequested = false;
	std::string fWorkFile; // the PDF the job writes, beside the expected file
};

PDFPrinterState& State()
{
	static PDFPrinterState sState;
	return sState;
}

bool IsOptionName(const VString& inName)
{
	for (const char* name : kOptionNames)
		if (inName.EqualToStringRaw(VString(name)))
			return true;
	return false;
}

std::string Option(PDFPrinterState& inState, const char* inName)
{
	auto found = inState.fOptions.find(inName);
	return found == inState.fOptions.end() ? std::string() : found->second.ToUTF8();
}

fs::path ExpectedPath(PDFPrinterState& inState)
{
	const EPrintFileFormat format = FormatOf(VString(std::string_view(Option(inState, "AutosaveFormat")))).value_or(EPrintFileFormat::kPDF);
	return fs::path(Option(inState, "AutosaveDirectory")) / (Option(inState, "AutosaveFilename") + GetPrintFileExtension(format));
}

void Forget(PDFPrinterState& inState)
{
	std::error_code ec;
	if (!inState.fWorkFile.empty())
		fs::remove(inState.fWorkFile, ec);
	inState.fWorkFile.clear();
	inState.fRequested = false;
}

} // namespace

bool RequestPDFFileOutput(const VString& inPath)
{
	fs::path path(inPath.ToUTF8());
	if (path.extension() == ".pdf")
		path.replace_extension();
	if (path.filename().empty() || path.parent_path().empty())
		return false;
	PDFPrinterState& state = State();
	std::lock_guard<std::mutex> lock(state.fLock);
	state.fOptions["AutosaveDirectory"] = VString(std::string_view(path.parent_path().string()));
	state.fOptions["AutosaveFilename"] = VString(std::string_view(path.filename().string()));
	state.fOptions["UseAutosave"] = VString("1");
	state.fOptions["UseAutosaveDirectory"] = VString("1");
	state.fRequested = true;
	return true;
}

bool IsPDFFileOutputRequested()
{
	PDFPrinterState& state = State();
	std::lock_guard<std::mutex> lock(state.fLock);
	return state.fRequested;
}

VString GetExpectedPDFOutputPath()
{
	PDFPrinterState& state = State();
	std::lock_guard<std::mutex> lock(state.fLock);
	return VString(std::string_view(ExpectedPath(state).string()));
}

bool SetPDFPrinterOption(const VString& inName, const VString& inValue)
{
	if (!IsOptionName(inName) || (inName.EqualToStringRaw(VString("AutosaveFormat")) && !FormatOf(inValue)))
		return false;
	PDFPrinterState& state = State();
	std::lock_guard<std::mutex> lock(state.fLock);
	state.fOptions[inName.ToUTF8()] = inValue;
	return true;
}

bool GetPDFPrinterOption(const VString& inName, VString& outValue)
{
	if (!IsOptionName(inName))
		return false;
	PDFPrinterState& state = State();
	std::lock_guard<std::mutex> lock(state.fLock);
	auto found = state.fOptions.find(inName.ToUTF8());
	outValue = found == state.fOptions.end() ? VString() : found->second;
	return true;
}

void PdfPrinterBeforeDocument(VPrintSettings& ioSettings)
{
	PDFPrinterState& state = State();
	std::lock_guard<std::mutex> lock(state.fLock);
	if (!state.fRequested)
		return;
	fs::path work = ExpectedPath(state);
	work += ".printing.pdf";
	state.fWorkFile = work.string();
	ioSettings.SetPrintDestination(EPrintDestination::kFile, VString(std::string_view(state.fWorkFile)));
}

VError PdfPrinterAfterDocument()
{
	PDFPrinterState& state = State();
	std::lock_guard<std::mutex> lock(state.fLock);
	if (!state.fRequested || state.fWorkFile.empty())
		return VE_OK;
	const EPrintFileFormat format = FormatOf(VString(std::string_view(Option(state, "AutosaveFormat")))).value_or(EPrintFileFormat::kPDF);
	const VError error = ConvertPrintedPDF(state.fWorkFile, ExpectedPath(state).string(), format);
	Forget(state);
	return error == VE_OK ? VE_OK : vThrowError(error);
}

void PdfPrinterAfterFailure()
{
	PDFPrinterState& state = State();
	std::lock_guard<std::mutex> lock(state.fLock);
	Forget(state);
}
