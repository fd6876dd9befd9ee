#pragma once

// The PDF printer's file output: a print job whose document is asked for as a file ("PDF
// printer" destination, print option 9 with 3) is written where its options say, in the
// format "AutosaveFormat" names: 0, 9 and 10 PDF, 1 PNG, 2 JPEG, 5 TIFF, 6 PostScript, 7 EPS,
// 14 SVG. The options are named: "AutosaveFormat", "AutosaveDirectory", "AutosaveFilename",
// "UseAutosave", "UseAutosaveDirectory". A request serves the next document only.

#include "platform/base/VString.h"
#include "platform/paint/print/VPrintSettings.h"

#include <map>
#include <mutex>
#include <string>

// The process's PDF printer: its options and the file asked of the next document.
class PDFCreatorMgr {
public:
	// The next document goes to that file (its folder and its name without a final ".pdf"
	// become the options), in the format the options give. False for an empty path or one
	// without a name.
	bool RequestFileOutput(const ulmo::VString& inPath);
	bool IsFileOutputRequested();
	// The file the next document is written to: folder, name and the format's extension
	// (none added when the name already ends with it).
	ulmo::VString GetOutputFilename();
	// The extension of an "AutosaveFormat" number (".pdf" for a number no format has).
	static const char* GetFileExtension(ulmo::sLONG inFormat);

	// Options by name; false for a name that is none of the options, or a format number no
	// format has. Numbers and texts are kept as given.
	bool SetOptionString(const ulmo::VString& inName, const ulmo::VString& inValue);
	bool GetOptionString(const ulmo::VString& inName, ulmo::VString& outValue);

	void PrepareJob(ulmo::VPrintSettings& ioSettings);
	[[nodiscard]] ulmo::VError WaitForJobEnd();
	void ResetPrint();

private:
	std::string Option(const char* inName) const;
	std::string ExpectedPath() const;
	void Forget();

	std::mutex fLock;
	std::map<std::string, ulmo::VString> fOptions = { { "AutosaveFormat", ulmo::VString("0") } };
	bool fRequested = false;
	std::string fWorkFile; // the PDF the job writes, beside the expected file
};

PDFCreatorMgr& GetPDFCreatorMgr();

// Print manager hooks. Before a document: a requested output makes the settings print to a
// file beside the expected one. After it, written without error: that file becomes the
// expected one in its format (the conversion's error when it could not be). After a failure (or a document that was not output): the file
// and the request go.
void PdfPrinterBeforeDocument(ulmo::VPrintSettings& ioSettings);
[[nodiscard]] ulmo::VError PdfPrinterAfterDocument();
void PdfPrinterAfterFailure();
