#pragma once

// Print previews: a preview is a print job written as a PDF file of its own and opened in
// the desktop's viewer. The files go under a root folder, readable by the user alone, in
// job folders "1" to "9" taken in turn (the last one used is the byte in "current.dat"); a
// job folder is emptied when its turn comes again, so a preview stays until nine later ones.

#include "resources/MacGeometry.h"
#include "runtime/memory/MemHandles.h"

#include "platform/base/VString.h"

#include <string>

class VPrintPreviewMgr {
public:
	// Under that root; GetPrintPreviewMgr's is the user's cache folder's
	// "qz/<product>/PrintPreview", prepared by InitPrintPreview.
	explicit VPrintPreviewMgr(std::string inRoot);

	// Prepares previews under that root: no preview is active, and the root is made (with
	// missing parents, the user's alone) and kept when a document writer exists. Without a
	// writer, or when the folder cannot be made, the root stays empty and no preview opens.
	bool InitPrintPreview(const std::string& inRoot);

	const std::string& GetRoot() const { return fRoot; }
	// A viewer can show previews: xdg-open is on PATH.
	static bool IsViewerInstalled();

	// The next job folder, emptied or made (without following links); empty on failure.
	std::string TakeNextJobFolder();
	// The printer previews are written by: the first document writer; false when there is none.
	static bool FindXPSPrinter(ulmo::VString* outName = nullptr);
	// A preview of that document starts: outPath is where it is written while it prints (a
	// folder of its own in the next job folder, the name cleaned, extension "QzPreview"), and
	// the current print record's page and paper rectangles are kept for the preview's time.
	// False (outPath empty) on failure and when no writer or viewer could make and show it.
	bool OpenPreviewDocument(const ulmo::VString& inDocumentName, ulmo::VString& outPath);
	// The preview ends; with inShow (the document is not empty and printed without error) it
	// is shown. Nothing without a preview started.
	void ClosePreviewDocument(bool inShow);
	bool IsActive() const { return fActive; }
	// While a preview is active, the rectangles it started with (moved so that the paper's
	// top-left corner is 0, 0); else the print record's (empty without a record).
	MacRect GetPageRect(MemHandle inPrintRecord) const;
	MacRect GetPaperRect(MemHandle inPrintRecord) const;

	// The written preview gets the extension "pdf" and opens in the viewer; the result code
	// of the shell (0 done, -43 no file or viewer).
	int16_t ShowPreview(const ulmo::VString& inPath);

	// The document name as a file name: no \ / : * ? " < > | (blanks instead), no NUL or
	// control characters, at most 200 bytes; "Preview" when nothing is left.
	static std::string CleanDocumentName(const ulmo::VString& inName);

private:
	std::string fRoot;
	ulmo::VString fPreviewFile;
	bool fActive = false;
	MacRect fPageRect;
	MacRect fPaperRect;
};

VPrintPreviewMgr& GetPrintPreviewMgr();
