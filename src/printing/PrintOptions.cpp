/*
 * Reads and changes the current print settings by option number, by paper and as a BLOB. A setter
 * builds fresh settings from the current print record, changes them and hands them to Apply, which
 * writes them back as a new record; a change without Apply is lost. The destination goes another
 * way: the print records keep a file path, and the PDF printer keeps its own request.
 */
#include "printing/PrintOptions.h"

#include "printing/LegacyPrintSettings.h"
#include "printing/PDFPrinter.h"
#include "printing/PrintRecords.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace ulmo;

namespace {

constexpr char kBlobTag[4] = { 'Q', 'z', 'P', 'S' };
constexpr uint32_t kBlobVersion = 1;
// Tag, version and name length, 10 bytes in all; the printer's name and then the record follow.
constexpr size_t kBlobHeader = 4 + 4 + 2;
constexpr size_t kMaxPrinterNameBytes = 256;

// Up to 200 inches each way.
bool IsPaperSize(double inWidth, double inHeight)
{
	// The limit is 200 times 72 points. A NaN fails the comparisons and is refused as well.
	return inWidth >= 1 && inHeight >= 1 && inWidth <= 14400 && inHeight <= 14400;
}

void Apply(const VPrintSettings& inSettings)
{
	ApplyPrintSettingsToPrintRecord(inSettings);
}

void AppendBytes(std::vector<uBYTE>& ioBytes, const void* inBytes, size_t inSize)
{
	const uBYTE* bytes = static_cast<const uBYTE*>(inBytes);
	ioBytes.insert(ioBytes.end(), bytes, bytes + inSize);
}

// The current printer's name when it names a printer; empty otherwise.
VString CurrentPrinterName()
{
	VString name;
	(void)GetPrinterName(name);
	return name;
}

sLONG LoadLegacyBlob(const uBYTE* inBytes, size_t inSize)
{
	ErrorOr<VLegacyPrintSettings> legacy = ConvertLegacyPrintSettings(inBytes, inSize);
	if (!legacy)
		return -1;
	const VLegacyPrintSettings& old = legacy.GetValue();
	if (old.fCurrentFormat)
		return -1; // the newer format of that tag was never written by this system
	VRefPtr<VPrintSettings> settings = GetCurrentPrintSettings();
	// A size out of range leaves the current paper in place while the other settings still load.
	if (IsPaperSize(old.fPaperWidth, old.fPaperHeight))
		settings->SetPaper({ VString("Custom"), old.fPaperWidth, old.fPaperHeight });
	settings->SetLandscape(old.fLandscape);
	// The value is clamped before the cast, since casting a NaN or a number too large for the
	// integer is undefined. 99.7 becomes 99, 0.2 becomes 1 and an infinity becomes 100.
	settings->SetScale(std::isfinite(old.fScale) ? sLONG(std::clamp(old.fScale, 1.0, 1000.0)) : 100);
	settings->SetPageRange(old.fFirstPage, old.fLastPage);
	settings->SetCopies(old.fCopies);
	Apply(*settings);
	return 2; // the older format names no printer
}

} // namespace

VRefPtr<VPrintSettings> GetCurrentPrintSettings()
{
	return CreatePrintSettingsFromPrintRecord();
}

VPaper GetCurrentPaper()
{
	return GetCurrentPrintSettings()->GetPaper();
}

std::vector<VPaper> GetCurrentPrinterPapers()
{
	return GetCurrentPrintSettings()->GetVPrinter()->GetPapers();
}

bool SetCurrentPaperByName(const VString& inName)
{
	VRefPtr<VPrintSettings> settings = GetCurrentPrintSettings();
	for (const VPaper& paper : settings->GetVPrinter()->GetPapers()) {
		// The first paper that matches wins; without a match nothing is written back.
		if (paper.fName.EqualToString(inName)) {
			settings->SetPaper(paper);
			Apply(*settings);
			return true;
		}
	}
	return false;
}

bool SetCurrentPaperBySize(double inWidth, double inHeight)
{
	if (!IsPaperSize(inWidth, inHeight))
		return false;
	VRefPtr<VPrintSettings> settings = GetCurrentPrintSettings();
	// The name "Custom" has no paper code, so the record carries this paper by its size.
	settings->SetPaper({ VString("Custom"), inWidth, inHeight });
	Apply(*settings);
	return true;
}

bool SetCurrentDestination(sLONG inKind, const VString& inPath)
{
	if (inKind == 1) {
		// An empty path stands for the printer, which is why kind 2 refuses one.
		SetPrintDestinationFile(VString());
		return true;
	}
	if (inKind == 2 && !inPath.IsEmpty()) {
		SetPrintDestinationFile(inPath);
		return true;
	}
	return inKind == 3 && GetPDFCreatorMgr().RequestFileOutput(inPath);
}

bool GetPrintOptionValues(sLONG inOption, sLONG& outFirst, sLONG& outSecond)
{
	// For an option without a numeric pair, outFirst stays as the caller left it and outSecond is
	// 0.
	VRefPtr<VPrintSettings> settings = GetCurrentPrintSettings();
	outSecond = 0;
	switch (inOption) {
		case kPrintOptionOrientation: outFirst = settings->IsLandscape() ? 2 : 1; return true;
		case kPrintOptionScale: outFirst = settings->GetScale(); return true;
		case kPrintOptionCopies: outFirst = settings->GetCopies(); return true;
		case kPrintOptionFirstPage: outFirst = settings->GetFirstPage(); return true;
		case kPrintOptionLastPage: outFirst = settings->GetLastPage(); return true;
		// A pending PDF printer request comes first, because asking for one does not clear a file
		// path stored earlier: with both present the answer is 3.
		case kPrintOptionDestination: outFirst = GetPDFCreatorMgr().IsFileOutputRequested() ? 3 : GetPrintDestinationFile().IsEmpty() ? 1 : 2; return true;
		case kPrintOptionPageRange:
			outFirst = settings->GetFirstPage();
			outSecond = settings->GetLastPage();
			return true;
		default: return false;
	}
}

bool SetPrintOptionValues(sLONG inOption, sLONG inFirst, sLONG inSecond)
{
	// The cases that break go on to Apply; those that return leave the current record untouched.
	// Paper and destination have setters of their own and end in the default case.
	VRefPtr<VPrintSettings> settings = GetCurrentPrintSettings();
	switch (inOption) {
		case kPrintOptionOrientation:
			if (inFirst != 1 && inFirst != 2)
				return false;
			settings->SetLandscape(inFirst == 2);
			break;
		case kPrintOptionScale: settings->SetScale(inFirst); break;
		case kPrintOptionCopies: settings->SetCopies(inFirst == 0 ? 1 : inFirst); break;
		// The other end of the range is kept: first page 3 over a range of 1 to -1 gives 3 to -1.
		case kPrintOptionFirstPage: settings->SetPageRange(inFirst, settings->GetLastPage()); break;
		case kPrintOptionLastPage: settings->SetPageRange(settings->GetFirstPage(), inFirst); break;
		case kPrintOptionPageRange: settings->SetPageRange(inFirst, inSecond); break;
		case kPrintOptionNothing: return true;
		case kPrintOptionDefaults:
			// Fresh settings for the same printer drop the paper, orientation, scale, range and
			// copies set before. The destination file stays, since Apply does not store it.
			settings = VRefPtr<VPrintSettings>::Make(settings->GetVPrinter());
			break;
		default: return false;
	}
	Apply(*settings);
	return true;
}

std::vector<uBYTE> SavePrintSettingsBlob()
{
	// Numbers are copied in the machine's own byte order, and the loader reads them back the same
	// way. A 6-byte printer name puts the record at byte 16.
	std::vector<uBYTE> blob;
	AppendBytes(blob, kBlobTag, sizeof kBlobTag);
	AppendBytes(blob, &kBlobVersion, sizeof kBlobVersion);
	std::string name = CurrentPrinterName().ToUTF8();
	// The loader refuses a longer name, so the limit has to hold here too.
	name.resize(std::min(name.size(), kMaxPrinterNameBytes));
	const uint16_t length = uint16_t(name.size());
	AppendBytes(blob, &length, sizeof length);
	AppendBytes(blob, name.data(), name.size());
	uBYTE record[kPrintRecordSize];
	PrintRecordFromPrintSettings(*GetCurrentPrintSettings(), record);
	AppendBytes(blob, record, sizeof record);
	return blob;
}

sLONG LoadPrintSettingsBlob(const uBYTE* inBytes, size_t inSize, bool inApplyDefaults)
{
	// The size is tested before the tag is compared. Bytes that are too short or carry another tag
	// get a try as the older format; a null pointer gives -1.
	if (!inBytes || inSize < kBlobHeader || std::memcmp(inBytes, kBlobTag, sizeof kBlobTag) != 0)
		return inBytes ? LoadLegacyBlob(inBytes, inSize) : -1;
	uint32_t version = 0;
	uint16_t length = 0;
	std::memcpy(&version, inBytes + 4, sizeof version);
	std::memcpy(&length, inBytes + 8, sizeof length);
	// The size must match exactly, which guarantees that the name and the whole record lie inside
	// the bytes before either is read.
	if (version != kBlobVersion || length > kMaxPrinterNameBytes || inSize != kBlobHeader + length + kPrintRecordSize)
		return -1;
	VString printer;
	printer.FromUTF8(reinterpret_cast<const char*>(inBytes + kBlobHeader), length);
	const uBYTE* record = inBytes + kBlobHeader + length;
	// The current settings are the base, so what the record does not carry keeps its present
	// value.
	VRefPtr<VPrintSettings> settings = PrintSettingsFromPrintRecord(record, GetCurrentPrintSettings().Get());
	if (!settings)
		return -1;
	if (inApplyDefaults) {
		// Only the page range and the copies are reset; paper, orientation and scale still come
		// from the BLOB.
		settings->SetPageRange(1, -1);
		settings->SetCopies(1);
	}
	// The name is just compared. The settings are applied to the current printer either way, and
	// the BLOB's printer is not selected.
	const bool same = !printer.IsEmpty() && printer.EqualToStringRaw(CurrentPrinterName());
	Apply(*settings);
	return same ? 1 : 2;
}
