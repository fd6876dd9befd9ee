#pragma once

// Print previews: a preview is a print job written as a PDF file of its own and opened in
// the desktop's viewer. The files go under a root folder, readable by the user alone, in
// job folders "1" to "9" taken in turn (the last one used is the byte in "current.dat"); a
// job folder is emptied when its turn comes again, so a preview stays until nine later ones.

#include "platform/base/VString.h"

#include <string>

class VPrintPreviewMgr {
public:
	// Under that root; GetPrintPreviewMgr's is the user's cache folder's
	// "qz/<product>/PrintPreview".
	explicit VPrintPreviewMgr(std::string inRoot);

	const std::string& GetRoot() const { return fRoot; }
	// A viewer can show previews: xdg-open is on PATH.
	static bool IsViewerInstalled();

	// The next job folder, emptied or made (without following links); empty on failure.
	std::string TakeNextJobFolder();
	// Where a preview of that document is written while it prints (a folder of its own in
	// the next job folder, the name cleaned, extension "QzPreview"); empty on failure and
	// when no viewer could show it.
	ulmo::VString MakePreviewPath(const ulmo::VString& inDocumentName);
	// The written preview gets the extension "pdf" and opens in the viewer; the result code
	// of the shell (0 done, -43 no file or viewer).
	int16_t ShowPreview(const ulmo::VString& inPath);

	// The document name as a file name: no \ / : * ? " < > | (blanks instead), no NUL or
	// control characters, at most 200 bytes; "Preview" when nothing is left.
	static std::string CleanDocumentName(const ulmo::VString& inName);

private:
	std::string fRoot;
};

VPrintPreviewMgr& GetPrintPreviewMgr();
