#pragma once

// Print sessions: the older toolkit's page settings and print job in one object. Lengths are
// hundredths of a millimetre, kept divided by the scale (a percentage), as the program lays the
// page out. The settings are stored as an "XPRI" record of tagged chunks ("UPRI" the settings,
// "WPRI" the device's settings as a device mode, "MPRI" and "CPRI" other platforms' records kept
// as they are), read back in either byte order. Printing hands out a printer painter for each
// page of a PDF document.

#include "oldtoolkit/base/VByteStream.h"
#include "oldtoolkit/graphics/VPainter.h"

#include <array>
#include <memory>
#include <string>

namespace ulmo {
class VPDFGraphicContext;
}

namespace oldulmo {

// What GetSettings and SetSettings exchange.
struct PrintSettingsRecord {
	int16_t paperKind = 0;
	bool landscape = false;
	int32_t paperWidth = 0, paperHeight = 0;
	int32_t minMarginLeft = 0, minMarginRight = 0, minMarginTop = 0, minMarginBottom = 0;
	int32_t marginLeft = 0, marginRight = 0, marginTop = 0, marginBottom = 0;
	int16_t scale = 100;
	int16_t resolutionX = 0, resolutionY = 0;
	bool operator==(const PrintSettingsRecord&) const = default;
};

// Results of ReadSettings.
enum : VError16 {
	kPrintNoStream = -3,
	kPrintNoDeviceSettings = 300,
	kPrintNotARecord = 301,
	kPrintSettingsChanged = 302,
};

// The portrait size of a paper kind (1 to 68); false for kinds the table does not hold.
bool GetPaperKindSize(int16_t inKind, int32_t& outWidth, int32_t& outHeight);

class VPrintSession_Root : public VObject {
public:
	VPrintSession_Root() = default;
	~VPrintSession_Root() override;

	VError16 ReadFromStream(VStream& ioStream, int32_t inOption = 0) override { return ReadSettings(ioStream, inOption); }
	VError16 WriteToStream(VStream& ioStream, int32_t inOption = 0) const override;

	virtual bool Open() { return OpenDriver(true); }
	// The page setup and print dialogs; the root has none (false).
	virtual bool DoPageSetupDialog(VFrame* inFrame) { (void)inFrame; return false; }
	virtual bool DoPrintDialog(VFrame* inFrame) { (void)inFrame; return false; }
	virtual void Close() { CloseDriver(); }

	void GetJobName(std::u16string& outName) const { outName = fJobName; }
	void SetJobName(const std::u16string& inName) { fJobName = inName.substr(0, 255); }
	void SetFirstPage(int32_t inPage);
	void SetLastPage(int32_t inPage);
	virtual void SetCopies(int32_t inCopies);
	void SetPageCount(int32_t inCount);
	int32_t GetFirstPage() const { return fFirstPage; }
	int32_t GetLastPage() const { return fLastPage; }
	int32_t GetCopies() const { return fCopies; }

	// Gives the painter of the first page; null when no job can start.
	virtual VPainter* StartPrinting(const std::u16string& inJobName) { (void)inJobName; return nullptr; }
	virtual void EndPrinting(bool inAbort) { (void)inAbort; }
	// Whether the next page started.
	virtual bool NextPage() { return false; }
	bool IsPrinting() const { return fPrinting; }

	int16_t GetPaperKind() const { return fSettings.paperKind; }
	bool IsLandscape() const { return fSettings.landscape; }
	virtual void SetLandscape(bool inLandscape);
	int16_t GetScale() const { return fSettings.scale; }
	virtual void SetScale(int16_t inScale);

	void SetMargins(int32_t inLeft, int32_t inTop, int32_t inRight, int32_t inBottom);
	void GetMargins(int32_t& outLeft, int32_t& outTop, int32_t& outRight, int32_t& outBottom) const;
	void SetScaledMargins(int32_t inLeft, int32_t inTop, int32_t inRight, int32_t inBottom);
	void GetScaledMargins(int32_t& outLeft, int32_t& outTop, int32_t& outRight, int32_t& outBottom) const;
	void GetPaperSize(int32_t& outWidth, int32_t& outHeight) const;
	void GetPrintableSize(int32_t& outWidth, int32_t& outHeight) const;
	void GetMinimumMargins(int32_t& outLeft, int32_t& outTop, int32_t& outRight, int32_t& outBottom) const;
	void GetScaledPaperSize(int32_t& outWidth, int32_t& outHeight) const;
	void GetScaledPrintableSize(int32_t& outWidth, int32_t& outHeight) const;

	// 0, or one of the results above, or the stream's error.
	VError16 ReadSettings(VStream& ioStream, int32_t inOption = 0);
	void GetSettings(PrintSettingsRecord& outRecord) const { outRecord = fSettings; }
	void SetSettings(const PrintSettingsRecord& inRecord);
	void EnforceMinimumMargins();
	// In screen pixels: a custom paper of that size.
	void SetPaperSizeInPixels(int32_t inWidth, int32_t inHeight);
	// Kinds 1 and 2 (2 prints into the file).
	virtual void SetOutput(int32_t inKind, const std::string& inPath) { (void)inKind, (void)inPath; }
	virtual void GetOutput(int32_t& outKind, std::string& outPath) const;

	virtual void Validate();
	virtual void ResetToDefaults();
	virtual void AcceptDeviceSettings() { Validate(); }
	virtual void Clear();

	// Nested holds of the printer count; false when it is refused.
	bool OpenDriver(bool inOpen);
	void CloseDriver();
	void TakeSnapshot();

protected:
	// 0 to go on, 220 for a tag not of this record (the stream stepped back), else an error.
	virtual VError16 ReadChunk(VStream& ioStream, uint32_t inTag, uint32_t inVersion, int32_t inOption);
	virtual void WriteChunks(VStream& ioStream, uint32_t inVersion, int32_t inOption) const;
	void DisposeRecords();
	// A page range, copies or page count value: the device's settings are to be written anew.
	void StoreJobValue(int32_t& ioField, int32_t inValue);
	// Every length times old over new scale, truncated.
	void RescaleLengths(int32_t inOld, int32_t inNew);

	PrintSettingsRecord fSettings;
	PrintSettingsRecord fSnapshot;
	bool fSnapshotValid = false;
	int32_t fFirstPage = 1;
	int32_t fLastPage = -1;
	int32_t fPageCount = -1;
	int32_t fCopies = 1;
	uint32_t fPagesToPrint = 0;
	uint32_t fCurrentPage = 0;
	std::u16string fJobName;
	VHandle fMacRecord = nullptr;
	VHandle fCommonRecord = nullptr;
	VHandle fWindowsRecord = nullptr;
	int32_t fDriverOpenCount = 0;
	bool fDeviceSettingsValid = false;
	bool fPrinting = false;
	int32_t fOutputKind = 0;
	std::string fOutputPath;
};

// The device's settings in the layout of a Windows device mode (the 156 bytes a "WPRI" chunk
// holds, little-endian): which fields are set, orientation, paper kind, length and width in
// tenths of a millimetre, scale and copies.
struct VDeviceMode {
	static constexpr int32_t kSize = 156;
	enum : uint32_t { kOrientation = 0x1, kPaperSize = 0x2, kPaperLength = 0x4, kPaperWidth = 0x8, kScale = 0x10, kCopies = 0x100 };
	std::array<uint8_t, kSize> bytes {};
	uint32_t GetFields() const;
	void SetFields(uint32_t inFields);
	int16_t GetShort(int32_t inOffset) const;
	void SetShort(int32_t inOffset, int16_t inValue);
	static constexpr int32_t kOrientationAt = 44, kPaperSizeAt = 46, kPaperLengthAt = 48, kPaperWidthAt = 50, kScaleAt = 52, kCopiesAt = 54;
};

// The session of this platform: a PDF printer of 72 dots per inch without unprintable borders,
// A4 by default, printing into the output file.
class VPrintSession : public VPrintSession_Root {
public:
	VPrintSession();
	explicit VPrintSession(VStream& ioStream);
	~VPrintSession() override;

	void SetCopies(int32_t inCopies) override;
	void SetLandscape(bool inLandscape) override;
	void SetScale(int16_t inScale) override;
	void SetOutput(int32_t inKind, const std::string& inPath) override;

	// The runtime's dialogs over the session's settings, not while printing nor while another
	// process holds the printer: page setup (paper, orientation, scale) and print (copies and
	// page range). Whether the user accepted.
	bool DoPageSetupDialog(VFrame* inFrame) override;
	bool DoPrintDialog(VFrame* inFrame) override;

	VPainter* StartPrinting(const std::u16string& inJobName) override;
	bool NextPage() override;
	void EndPrinting(bool inAbort) override;

	void Validate() override;
	void ResetToDefaults() override;
	void AcceptDeviceSettings() override;
	void Clear() override;
	const VDeviceMode& GetDeviceMode() const { return fDeviceMode; }

protected:
	VError16 ReadChunk(VStream& ioStream, uint32_t inTag, uint32_t inVersion, int32_t inOption) override;
	void WriteChunks(VStream& ioStream, uint32_t inVersion, int32_t inOption) const override;

private:
	// The session's settings into the device mode.
	void WriteDeviceMode();
	void SetDefaultDeviceMode();
	void EndJob();

	VDeviceMode fDeviceMode;
	std::unique_ptr<ulmo::VPDFGraphicContext> fDocument;
	HDC fJobDC = nullptr;
	bool fHostContext = false; // the pages go into the print job the process runs
	std::unique_ptr<VPrinterPainter> fPainter;
};

} // namespace oldulmo
