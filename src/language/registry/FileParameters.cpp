#include "language/registry/FileParameters.h"

#include "database/application/VQzDatabase.h"
#include "language/context/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "values/LanguageValue.h"
#include "platform/engine/CDBQzDatabase.h"
#include "runtime/errors/ErrorRaisers.h"

#include <unistd.h>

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
	UniChar last = inText.IsEmpty() ? 0 : inText.GetUniChar(inText.GetLength());
	return last == '/' || last == '\\';
}

bool EndsWithDot(const VString& inText)
{
	return !inText.IsEmpty() && inText.GetUniChar(inText.GetLength()) == '.';
}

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
	if (!ResolveDocumentPath(ioBlock, inText, path, inAsFolder))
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
	if (engine && !engine->GetStructurePath().empty()) {
		VFilePath structure(VString(std::string_view(engine->GetStructurePath())), FPS_POSIX);
		if (structure.IsFile() && structure.GetParent(outFolder))
			return true;
	}
	char buffer[PATH_MAX];
	if (!::getcwd(buffer, sizeof(buffer)))
		return false;
	std::string folder(buffer);
	if (folder.back() != '/')
		folder += '/';
	return outFolder.FromFullPath(VString(std::string_view(folder)), FPS_POSIX);
}

bool ResolveDocumentPath(CommandCallBlock& ioBlock, const VString& inText, VFilePath& outPath, bool inAsFolder)
{
	outPath.Clear();
	if (inText.IsEmpty())
		return false;
	VString text(inText);
	if (inAsFolder && !EndsWithSeparator(text))
		text.AppendUniChar('/');
	if (text.GetUniChar(1) == '/')
		return outPath.FromFullPath(text, FPS_SYSTEM);
	if (text.GetUniChar(1) == '\\')
		text.Remove(1, 1);
	VFilePath base;
	if (!GetCommandDatabaseFolder(ioBlock, base))
		return false;
	if (text.IsEmpty()) {
		outPath = base;
		return true;
	}
	return outPath.FromRelativePath(base, text, FPS_SYSTEM);
}

VFolder* MakeFolderFromLanguagePath(CommandCallBlock& ioBlock, const VString& inText, bool inFullPath)
{
	VFilePath path;
	if (inFullPath) {
		VString text(inText);
		if (!text.IsEmpty() && !EndsWithSeparator(text))
			text.AppendUniChar('/');
		if (text.IsEmpty() || !path.FromFullPath(text, FPS_SYSTEM))
			return nullptr;
	} else if (!ResolveDocumentPath(ioBlock, inText, path, true))
		return nullptr;
	return path.IsFolder() ? new VFolder(path) : nullptr;
}

int32_t ResolveFileOrFolder(CommandCallBlock& ioBlock, const VString& inText, VFilePath& outPath)
{
	outPath.Clear();
	VString text(inText);
	for (int attempt = 0; attempt < 2 && !text.IsEmpty(); ++attempt) {
		VFilePath path;
		if (ResolveDocumentPath(ioBlock, text, path, true) && VRefPtr<VFolder>::Make(path)->Exists()) {
			outPath = path;
			return kPathIsFolder;
		}
		if (!EndsWithSeparator(text) && ResolveDocumentPath(ioBlock, text, path, false) && path.IsFile() && VRefPtr<VFile>::Make(path)->Exists()) {
			outPath = path;
			return kPathIsDocument;
		}
		if (!EndsWithDot(text))
			break;
		text = WithoutLastChar(text);
		if (EndsWithDot(text))
			break;
	}
	return kPathIsNothing;
}

bool GetParamFile(CommandCallBlock& ioBlock, int32_t inNumber, bool inMustExist, VRefPtr<VFile>& outFile)
{
	outFile = nullptr;
	VString text;
	GetParamString(ioBlock, inNumber, text);
	VFilePath path;
	if (ResolveDocumentPath(ioBlock, text, path, false) && path.IsFile()) {
		outFile = VRefPtr<VFile>::Make(path);
		if (!outFile->Exists() && EndsWithDot(text)) {
			VFilePath withoutDot;
			if (ResolveDocumentPath(ioBlock, WithoutLastChar(text), withoutDot, false) && withoutDot.IsFile()) {
				VRefPtr<VFile> other = VRefPtr<VFile>::Make(withoutDot);
				if (other->Exists())
					outFile = other;
			}
		}
	}
	if (!inMustExist)
		return outFile != nullptr;
	if (outFile && outFile->Exists())
		return true;
	ThrowErrorWithPath(ioBlock, kMessageNotFound, -43, outFile ? outFile->GetPath().GetPath() : text);
	outFile = nullptr;
	return false;
}

bool GetParamOutputFile(CommandCallBlock& ioBlock, int32_t inNumber, VRefPtr<VFile>& outFile)
{
	outFile = nullptr;
	VString text;
	GetParamString(ioBlock, inNumber, text);
	if (text.IsEmpty())
		return false;
	return GetParamFile(ioBlock, inNumber, false, outFile);
}

bool GetParamFolder(CommandCallBlock& ioBlock, int32_t inNumber, bool inMustExist, VRefPtr<VFolder>& outFolder)
{
	outFolder = nullptr;
	VString text;
	GetParamString(ioBlock, inNumber, text);
	VFilePath path;
	if (ResolveDocumentPath(ioBlock, text, path, true))
		outFolder = VRefPtr<VFolder>::Make(path);
	if (!inMustExist)
		return outFolder != nullptr;
	if (outFolder && outFolder->Exists())
		return true;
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
	return GetParamKind(ioBlock, inNumber) == lkTime;
}

void ThrowErrorWithPath(CommandCallBlock& ioBlock, int32_t inMessage, int32_t inNumber, const VString& inText)
{
	ThrowLanguageErrorWithText(ContextOf(ioBlock), inMessage, inNumber, inText);
}

void RaiseToolkitFileError(CommandCallBlock& ioBlock, int32_t inMessage, VError inError, const VFilePath& inPath)
{
	ThrowFileError(ContextOf(ioBlock), inMessage, inError, inPath.GetPath());
}
