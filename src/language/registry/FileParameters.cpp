/*
 * Turns the path texts of commands into files and folders, checks that they exist where asked, and
 * raises errors naming the path. ResolvePathText is the common route: it takes relative texts from
 * the folder GetCommandDatabaseFolder finds. The getters with a dialog open it for an empty text
 * and report their outcome through SetLastDocumentFromFile. GetParamFileURLOrPath goes its own way
 * and asks the file system directly. References to open documents travel as time values and are
 * looked up in the context's file manager.
 */
#include "language/registry/FileParameters.h"

#include "database/application/VQzDatabase.h"
#include "language/context/LanguageServices.h"
#include "language/context/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "language/registry/DocumentDialogs.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "values/LanguageValue.h"
#include "platform/base/VFileKind.h"
#include "platform/base/VURLEscapes.h"
#include "platform/engine/CDBQzDatabase.h"
#include "runtime/errors/ErrorRaisers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <string>

using namespace ulmo;

namespace {

VDBLanguageContext* ContextOf(const CommandCallBlock& inBlock)
{
	return inBlock.frame ? inBlock.frame->GetLanguageContext() : nullptr;
}

bool EndsWithSeparator(const VString& inText)
{
	// Character positions count from 1, so the last one is at GetLength(). Both slash and
	// backslash count as separators.
	UniChar last = inText.IsEmpty() ? 0 : inText.GetUniChar(inText.GetLength());
	return last == '/' || last == '\\';
}

bool EndsWithDot(const VString& inText)
{
	return !inText.IsEmpty() && inText.GetUniChar(inText.GetLength()) == '.';
}

// The text must not be empty; callers make sure of it by testing EndsWithDot first.
VString WithoutLastChar(const VString& inText)
{
	VString text(inText);
	text.Truncate(text.GetLength() - 1);
	return text;
}

// The text's resolved path as the description of an error; the text itself when it resolves
// to nothing.
VString PathTextForError(CommandCallBlock& ioBlock, const VString& inText, bool inAsFolder)
{
	VFilePath path;
	if (!ResolvePathText(ioBlock, inText, path, inAsFolder))
		return inText;
	return path.GetPath();
}

} // namespace

bool GetCommandDatabaseFolder(CommandCallBlock& ioBlock, VFilePath& outFolder)
{
	outFolder.Clear();
	VDBLanguageContext* context = ContextOf(ioBlock);
	VQzDatabase* database = context ? context->GetDatabase() : nullptr;
	CDBQzDatabase* engine = database ? database->GetEngineDatabase() : nullptr;
	// The folder holding the structure file is preferred; without an engine, a structure path or a
	// parent folder, the working directory serves instead.
	if (engine && !engine->GetStructurePath().empty()) {
		VFilePath structure(VString(std::string_view(engine->GetStructurePath())), FPS_POSIX);
		if (structure.IsFile() && structure.GetParent(outFolder))
			return true;
	}
	char buffer[PATH_MAX];
	if (!::getcwd(buffer, sizeof(buffer)))
		return false;
	std::string folder(buffer);
	// The closing slash makes the path name a folder: "/data" becomes "/data/", while the root "/"
	// stays as it is.
	if (folder.back() != '/')
		folder += '/';
	return outFolder.FromFullPath(VString(std::string_view(folder)), FPS_POSIX);
}

bool IsRelativePathText(const VString& inText)
{
	// Only a leading slash makes a text a full path; one beginning with a backslash counts as
	// relative.
	return !inText.IsEmpty() && inText.GetUniChar(1) != '/';
}

bool ResolvePathText(CommandCallBlock& ioBlock, const VString& inText, VFilePath& outPath, bool inAsFolder)
{
	outPath.Clear();
	if (inText.IsEmpty())
		return false;
	VString text(inText);
	// A folder text gets its separator before anything else, so "Docs" is resolved as "Docs/".
	if (inAsFolder && !EndsWithSeparator(text))
		text.AppendUniChar('/');
	if (!IsRelativePathText(text))
		return outPath.FromFullPath(text, FPS_SYSTEM);
	// A leading backslash only marks the text as relative and is dropped: "\Docs\a.txt" becomes
	// "Docs\a.txt" under the base folder.
	if (text.GetUniChar(1) == '\\')
		text.Remove(1, 1);
	VFilePath base;
	if (!GetCommandDatabaseFolder(ioBlock, base))
		return false;
	// A lone backslash is empty by now and means the base folder itself, even when the caller did
	// not ask for a folder.
	if (text.IsEmpty()) {
		outPath = base;
		return true;
	}
	return outPath.FromRelativePath(base, text, FPS_SYSTEM);
}

VFile* MakeFileFromPathText(CommandCallBlock& ioBlock, const VString& inText)
{
	VFilePath path;
	// A path that denotes a folder gives null, but existence is not checked. The new object
	// belongs to the caller.
	return ResolvePathText(ioBlock, inText, path, false) && path.IsFile() ? new VFile(path) : nullptr;
}

VFolder* MakeFolderFromPathText(CommandCallBlock& ioBlock, const VString& inText, bool inFullPath)
{
	VFilePath path;
	// With inFullPath the text goes straight to FromFullPath, so the database's folder plays no
	// part and a relative text is not completed from it.
	if (inFullPath) {
		VString text(inText);
		if (!text.IsEmpty() && !EndsWithSeparator(text))
			text.AppendUniChar('/');
		if (text.IsEmpty() || !path.FromFullPath(text, FPS_SYSTEM))
			return nullptr;
	} else if (!ResolvePathText(ioBlock, inText, path, true))
		return nullptr;
	return path.IsFolder() ? new VFolder(path) : nullptr;
}

int32_t ResolveFileOrFolder(CommandCallBlock& ioBlock, const VString& inText, VFilePath& outPath)
{
	outPath.Clear();
	VString text(inText);
	// The second attempt serves a text with one trailing dot: "report." is tried as a folder and
	// as a document, then "report" is. Folders come first, so a folder wins within an attempt.
	for (int attempt = 0; attempt < 2 && !text.IsEmpty(); ++attempt) {
		VFilePath path;
		if (ResolvePathText(ioBlock, text, path, true) && VRefPtr<VFolder>::Make(path)->Exists()) {
			outPath = path;
			return kPathIsFolder;
		}
		// A text ending with a separator can only name a folder, so it is not tried as a document.
		if (!EndsWithSeparator(text) && ResolvePathText(ioBlock, text, path, false) && path.IsFile() && VRefPtr<VFile>::Make(path)->Exists()) {
			outPath = path;
			return kPathIsDocument;
		}
		if (!EndsWithDot(text))
			break;
		text = WithoutLastChar(text);
		// Only a single dot is forgiven: "report.." becomes "report.", which still ends with a
		// dot, and the search stops.
		if (EndsWithDot(text))
			break;
	}
	return kPathIsNothing;
}

bool GetParamFile(CommandCallBlock& ioBlock, int32_t inNumber, bool inMustExist, VRefPtr<VFile>& outFile)
{
	outFile = nullptr;
	VString text;
	if (!GetParamString(ioBlock, inNumber, text))
		return false;
	outFile = VRefPtr<VFile>(MakeFileFromPathText(ioBlock, text), false);
	// The retry without the dot also happens when the file need not exist, so a missing "report."
	// comes back as "report". The shortened text is then the one an error names.
	if ((!outFile || !outFile->Exists()) && EndsWithDot(text)) {
		text = WithoutLastChar(text);
		outFile = VRefPtr<VFile>(MakeFileFromPathText(ioBlock, text), false);
	}
	if (!inMustExist)
		return outFile != nullptr;
	if (outFile && outFile->Exists())
		return true;
	ThrowErrorWithPath(ioBlock, kMessageNotFound, -43, outFile ? outFile->GetPath().GetPath() : text);
	return false;
}

namespace {

// The native path of a "file://" URL ("file:///p", "file://localhost/p") or of a full path;
// empty for a relative text, a URL naming no local path, or one with a bad or NUL escape.
std::string FileURLOrFullPathToNative(const std::string& inText)
{
	const std::string_view scheme = "file://";
	// Only the input is lowered, so the constants must stay in lower case. The cast is needed
	// because std::tolower is undefined for negative char values.
	if (inText.size() < scheme.size() || !std::equal(scheme.begin(), scheme.end(), inText.begin(), [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); }))
		return !inText.empty() && inText[0] == '/' ? inText : std::string();
	std::string rest = inText.substr(scheme.size());
	const std::string_view host = "localhost/";
	// One character less than the host is erased to keep its slash: "localhost/p" becomes "/p".
	// Any other host leaves a text without a leading slash, which is refused below.
	if (rest.size() >= host.size() && std::equal(host.begin(), host.end(), rest.begin(), [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); }))
		rest.erase(0, host.size() - 1);
	std::string path;
	if (rest.empty() || rest[0] != '/' || !PercentDecode(rest, path, true))
		return std::string();
	return path;
}

} // namespace

void GetParamFileURLOrPath(CommandCallBlock& ioBlock, int32_t inNumber, VString& outText, VRefPtr<VFile>& outFile)
{
	outFile = nullptr;
	outText.Clear();
	VString text;
	if (!GetParamString(ioBlock, inNumber, text))
		return;
	std::string native = FileURLOrFullPathToNative(text.ToUTF8());
	struct stat info {};
	// stat follows symbolic links, and only an existing regular file is accepted. A folder or a
	// missing file falls through and is handed back as the original text, its escapes not decoded.
	if (!native.empty() && ::stat(native.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
		VFilePath path;
		path.FromFullPath(VString(std::string_view(native)), FPS_POSIX);
		if (path.IsFile()) {
			outFile = VRefPtr<VFile>::Make(path);
			return;
		}
	}
	outText = text;
}

namespace {

// The preferred extension of the first kind of a ';' list that has one (kinds are types or
// identifiers); empty when none does.
VString PreferredExtensionOfKinds(const VString& inKinds)
{
	std::string kinds = inKinds.ToUTF8();
	size_t start = 0;
	// The bound includes the size itself, so a list ending in ";" yields one last empty piece,
	// which is skipped.
	while (start <= kinds.size()) {
		size_t end = kinds.find(';', start);
		VString name(std::string_view(kinds).substr(start, end == std::string::npos ? std::string::npos : end - start));
		VFileKind kind;
		if (!name.IsEmpty() && (VFileKindManager::FindFirstFileKindMatchingWithOsKind(name, kind) || VFileKindManager::FindFileKindWithIdentifier(name, kind))) {
			VString extension = kind.GetPreferredExtension();
			// A kind without a preferred extension does not end the search; the next kind in the
			// list is tried.
			if (!extension.IsEmpty())
				return extension;
		}
		if (end == std::string::npos)
			break;
		start = end + 1;
	}
	return VString();
}

bool HasExtension(const VFilePath& inPath)
{
	VString extension;
	return inPath.GetExtension(extension) && !extension.IsEmpty();
}

} // namespace

bool GetFileByDialogOrPath(CommandCallBlock& ioBlock, const VString& inText, const VString& inKinds, bool inMustExist, VRefPtr<VFile>& outFile)
{
	outFile = nullptr;
	bool found = false;
	if (inText.IsEmpty()) {
		VFilePath chosen;
		if (DocumentDialogsSlot().Get().ChooseDocument(false, inKinds, chosen) && chosen.IsFile())
			outFile = VRefPtr<VFile>::Make(chosen);
		found = outFile != nullptr;
	} else {
		outFile = VRefPtr<VFile>(MakeFileFromPathText(ioBlock, inText), false);
		// An existing file without an extension wins. Otherwise, with "txt" as the preferred
		// extension, "Letter" becomes "Letter.txt", which is kept even if it does not exist
		// either, unless inMustExist refuses it below.
		if (outFile && !outFile->Exists() && !HasExtension(outFile->GetPath())) {
			VString extension = PreferredExtensionOfKinds(inKinds);
			if (!extension.IsEmpty())
				outFile = VRefPtr<VFile>(MakeFileFromPathText(ioBlock, inText + VString(".") + extension), false);
		}
		found = outFile != nullptr;
		if (inMustExist && (!outFile || !outFile->Exists())) {
			ThrowErrorWithPath(ioBlock, kMessageNotFound, -43, outFile ? outFile->GetPath().GetPath() : inText);
			found = false;
		}
	}
	// The last document follows the verdict, not outFile: a file that had to exist and does not is
	// recorded as null, though outFile still holds it.
	SetLastDocumentFromFile(ioBlock, found ? outFile.Get() : nullptr);
	return found;
}

bool GetParamFileByDialog(CommandCallBlock& ioBlock, int32_t inNumber, const VString& inKinds, bool inMustExist, VRefPtr<VFile>& outFile, bool inOptional)
{
	VString text;
	if (inOptional) {
		// An absent parameter or one that is no text leaves the text empty, which makes the call
		// below open the dialog.
		if (inNumber <= ioBlock.count && IsTextKind(GetParamKind(ioBlock, inNumber)))
			GetParamString(ioBlock, inNumber, text);
	} else if (!GetParamString(ioBlock, inNumber, text)) {
		// GetFileByDialogOrPath is not reached on this path, so the last document is reset here.
		SetLastDocumentFromFile(ioBlock, nullptr);
		outFile = nullptr;
		return false;
	}
	return GetFileByDialogOrPath(ioBlock, text, inKinds, inMustExist, outFile);
}

bool GetParamFileForWriting(CommandCallBlock& ioBlock, int32_t inNumber, const VString& inKinds, bool inAddExtension, VRefPtr<VFile>& outFile)
{
	outFile = nullptr;
	VString text;
	if (!GetParamString(ioBlock, inNumber, text))
		return false;
	VFilePath path;
	bool known = text.IsEmpty() ? DocumentDialogsSlot().Get().ChooseDocument(true, inKinds, path) : ResolvePathText(ioBlock, text, path, false);
	// An extension the user gave is kept; only a file name without one is completed. Existence is
	// not checked, since the file may still have to be created.
	if (known && inAddExtension && path.IsFile() && !HasExtension(path)) {
		VString extension = PreferredExtensionOfKinds(inKinds);
		if (!extension.IsEmpty())
			path.SetFileExtension(extension);
	}
	if (known && path.IsFile())
		outFile = VRefPtr<VFile>::Make(path);
	SetLastDocumentFromFile(ioBlock, outFile.Get());
	return outFile != nullptr;
}

bool GetParamFolder(CommandCallBlock& ioBlock, int32_t inNumber, bool inMustExist, VRefPtr<VFolder>& outFolder)
{
	outFolder = nullptr;
	VString text;
	// The result can be ignored: an empty text resolves to nothing, which leaves outFolder null
	// for the tests below.
	GetParamString(ioBlock, inNumber, text);
	VFilePath path;
	if (ResolvePathText(ioBlock, text, path, true))
		outFolder = VRefPtr<VFolder>::Make(path);
	if (!inMustExist)
		return outFolder != nullptr;
	if (outFolder && outFolder->Exists())
		return true;
	// The description is the folder's path when the text resolved, and otherwise the text as
	// given. Unlike in GetParamFile, the output is then cleared.
	ThrowErrorWithPath(ioBlock, kMessageNotFound, -120, outFolder ? outFolder->GetPath().GetPath() : PathTextForError(ioBlock, text, true));
	outFolder = nullptr;
	return false;
}

void SetResultDocumentRef(CommandCallBlock& ioBlock, int32_t inReference)
{
	SetResultTime(ioBlock, inReference);
}

int32_t GetParamDocumentRef(CommandCallBlock& ioBlock, int32_t inNumber)
{
	return GetParamTime(ioBlock, inNumber);
}

bool IsParamDocumentRef(CommandCallBlock& ioBlock, int32_t inNumber)
{
	// This tests the kind alone: any time value passes, whether or not a document is open under
	// it.
	return GetParamKind(ioBlock, inNumber) == lkTime;
}

VFileDesc* FindProcessDocument(CommandCallBlock& ioBlock, int32_t inReference)
{
	VDBLanguageContext* context = ContextOf(ioBlock);
	VQzFileManager* files = context ? context->GetFileManager() : nullptr;
	// A reference of 0 or less answers null without asking the file manager.
	return files && inReference > 0 ? files->FindFileDesc(inReference) : nullptr;
}

void ThrowErrorWithPath(CommandCallBlock& ioBlock, int32_t inMessage, int32_t inNumber, const VString& inText)
{
	ThrowLanguageErrorWithText(ContextOf(ioBlock), inMessage, inNumber, inText);
}

void RaiseToolkitFileError(CommandCallBlock& ioBlock, int32_t inMessage, VError inError, const VFilePath& inPath)
{
	ThrowFileError(ContextOf(ioBlock), inMessage, inError, inPath.GetPath());
}

bool VCancelledDocumentDialogs::ChooseDocument(bool, const VString&, VFilePath& outPath)
{
	// The path is cleared so that a caller cannot mistake an earlier value for a choice.
	outPath.Clear();
	return false;
}

QZ_DEFINE_SERVICE_SLOT(IDocumentDialogs, VCancelledDocumentDialogs, DocumentDialogsSlot);
