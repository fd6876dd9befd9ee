/*
 * Carries one requested file output through a print job. RequestFileOutput splits the path into
 * options and raises fRequested, PrepareJob points the job at a temporary PDF beside the expected
 * file, and WaitForJobEnd converts that PDF to the chosen format and drops the request; ResetPrint
 * drops it without converting. The private helpers Option, ExpectedPath and Forget take no lock,
 * so a caller must already hold fLock, which is not recursive.
 */
#include "printing/PDFPrinter.h"

#include "platform/base/VErrorContext.h"
#include "platform/paint/print/VPDFConversion.h"

#include <cstdlib>
#include <filesystem>
#include <iterator>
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

// SetOptionString refuses a number absent here, such as 3 or 8, even though GetFileExtension has
// an extension for it.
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
	// The text must be a number to its end: "5" gives TIFF, "5x" gives nothing. Empty text needs
	// its own test, because strtol stops at its terminator and would pass it as 0.
	if (text.empty() || *end != '\0')
		return std::nullopt;
	for (const FormatNumber& format : kFormats)
		if (format.fNumber == number)
			return format.fFormat;
	return std::nullopt;
}

bool IsOptionName(const VString& inName)
{
	for (const char* name : kOptionNames)
		if (inName.EqualToStringRaw(VString(name)))
			return true;
	return false;
}

} // namespace

std::string PDFCreatorMgr::Option(const char* inName) const
{
	auto found = fOptions.find(inName);
	return found == fOptions.end() ? std::string() : found->second.ToUTF8();
}

const char* PDFCreatorMgr::GetFileExtension(sLONG inFormat)
{
	// Indexed by the format number, so the order matters: 5 is ".tif" and 14 is ".svg".
	static const char* const kExtensions[] = { ".pdf", ".png", ".jpg", ".bmp", ".pcx", ".tif", ".ps", ".eps",
		".txt", ".pdf", ".pdf", ".psd", ".pcl", ".raw", ".svg" };
	return inFormat >= 0 && size_t(inFormat) < std::size(kExtensions) ? kExtensions[inFormat] : ".pdf";
}

std::string PDFCreatorMgr::ExpectedPath() const
{
	const std::string extension = GetFileExtension(sLONG(std::strtol(Option("AutosaveFormat").c_str(), nullptr, 10)));
	std::string name = Option("AutosaveFilename");
	// The length test comes first, so the subtraction cannot wrap for a name shorter than the
	// extension. With format 1, "bill" becomes "bill.png" and "bill.png" stays.
	if (name.size() < extension.size() || name.compare(name.size() - extension.size(), extension.size(), extension) != 0)
		name += extension;
	return (fs::path(Option("AutosaveDirectory")) / name).string();
}

void PDFCreatorMgr::Forget()
{
	// With an error code, remove reports a failure there instead of throwing; a file already gone
	// is no error. The options stay for later documents.
	std::error_code ec;
	if (!fWorkFile.empty())
		fs::remove(fWorkFile, ec);
	fWorkFile.clear();
	fRequested = false;
}

bool PDFCreatorMgr::RequestFileOutput(const VString& inPath)
{
	fs::path path(inPath.ToUTF8());
	// The ".pdf" goes so that the format can supply the extension: "/out/bill.pdf" with format 1
	// ends as "/out/bill.png".
	if (path.extension() == ".pdf")
		path.replace_extension();
	// A bare "bill.pdf" has no folder and is refused too. The test precedes every change, so a
	// refused path leaves the earlier options and request as they were.
	if (path.filename().empty() || path.parent_path().empty())
		return false;
	std::lock_guard<std::mutex> lock(fLock);
	fOptions["AutosaveDirectory"] = VString(std::string_view(path.parent_path().string()));
	fOptions["AutosaveFilename"] = VString(std::string_view(path.filename().string()));
	fOptions["UseAutosave"] = VString("1");
	fOptions["UseAutosaveDirectory"] = VString("1");
	fRequested = true;
	return true;
}

bool PDFCreatorMgr::IsFileOutputRequested()
{
	std::lock_guard<std::mutex> lock(fLock);
	return fRequested;
}

VString PDFCreatorMgr::GetOutputFilename()
{
	std::lock_guard<std::mutex> lock(fLock);
	return VString(std::string_view(ExpectedPath()));
}

bool PDFCreatorMgr::SetOptionString(const VString& inName, const VString& inValue)
{
	if (!IsOptionName(inName) || (inName.EqualToStringRaw(VString("AutosaveFormat")) && !FormatOf(inValue)))
		return false;
	std::lock_guard<std::mutex> lock(fLock);
	fOptions[inName.ToUTF8()] = inValue;
	return true;
}

bool PDFCreatorMgr::GetOptionString(const VString& inName, VString& outValue)
{
	if (!IsOptionName(inName))
		return false;
	std::lock_guard<std::mutex> lock(fLock);
	auto found = fOptions.find(inName.ToUTF8());
	// A known option that was not set yet succeeds with an empty string.
	outValue = found == fOptions.end() ? VString() : found->second;
	return true;
}

void PDFCreatorMgr::PrepareJob(VPrintSettings& ioSettings)
{
	std::lock_guard<std::mutex> lock(fLock);
	if (!fRequested)
		return;
	// The job prints a PDF whatever the format, for example "/out/bill.png.printing.pdf". The name
	// is kept so that Forget can delete this very file.
	fWorkFile = ExpectedPath() + ".printing.pdf";
	ioSettings.SetPrintDestination(EPrintDestination::kFile, VString(std::string_view(fWorkFile)));
}

VError PDFCreatorMgr::WaitForJobEnd()
{
	std::lock_guard<std::mutex> lock(fLock);
	// Runs after documents without a request too; those end here without error.
	if (!fRequested || fWorkFile.empty())
		return VE_OK;
	const EPrintFileFormat format = FormatOf(VString(std::string_view(Option("AutosaveFormat")))).value_or(EPrintFileFormat::kPDF);
	const VError error = ConvertPrintedPDF(fWorkFile, ExpectedPath(), format);
	// Done before the error is looked at, so a failed conversion also loses its work file and its
	// request.
	Forget();
	return error == VE_OK ? VE_OK : vThrowError(error);
}

void PDFCreatorMgr::ResetPrint()
{
	std::lock_guard<std::mutex> lock(fLock);
	Forget();
}

PDFCreatorMgr& GetPDFCreatorMgr()
{
	static PDFCreatorMgr sManager;
	return sManager;
}

void PdfPrinterBeforeDocument(VPrintSettings& ioSettings)
{
	GetPDFCreatorMgr().PrepareJob(ioSettings);
}

VError PdfPrinterAfterDocument()
{
	return GetPDFCreatorMgr().WaitForJobEnd();
}

void PdfPrinterAfterFailure()
{
	GetPDFCreatorMgr().ResetPrint();
}
