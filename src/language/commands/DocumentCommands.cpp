// Open documents by reference number (264 to 267, 479 to 482) and whole documents as text
// (1236, 1237). References are the numbers of the language's file manager, carried as time
// values; a path parameter is told from a reference by that kind. Without a window server
// the file dialog that an empty path asks for answers as cancelled.

#include "language/commands/CommandBodies.h"

#include "language/context/LanguageServices.h"
#include "language/context/VDBLanguageContext.h"
#include "language/registry/DocumentClosing.h"
#include "language/registry/FileParameters.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "language/commands/TextCommandBodies.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VFileDesc.h"
#include "platform/base/VFileKind.h"
#include "platform/base/VTextConverters.h"
#include "runtime/errors/ErrorMessages.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/errors/LanguageErrors.h"

#include <cmath>
#include <limits>

using namespace ulmo;

// Implements the document commands as functions that read their parameters from a call block and
// write a result, a success flag or a raised error back to it. Opening resolves a path, opens a
// descriptor and registers it with the context's file manager; the number returned is what the
// position, size and closing commands later use to find that descriptor. The whole-text commands
// bypass that manager and work on a file directly. The table at the end ties command numbers to
// functions. The slot defined here supplies the service that is told when a document closes.
QZ_DEFINE_SERVICE_SLOT(IDocumentClosing, VNothingKeptOnDocuments, DocumentClosingSlot);

namespace {

constexpr int32_t kOpenDocument = 264;
constexpr int32_t kAppendDocument = 265;
constexpr int32_t kCreateDocument = 266;
constexpr int32_t kModePathOnly = 3;
// Stored in LastMemError by the two position commands; the next code is raised as an error by
// SetDocumentSize instead.
constexpr int16_t kUnknownReference = -46;
constexpr int32_t kBadReference = -51;

VQzFileManager* GetCommandFileManager(CommandCallBlock& ioBlock)
{
	// Null when the call has no language context, so callers test the result before using it.
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	return context ? context->GetFileManager() : nullptr;
}

// The last step of a path text: what follows its last separator.
VString LastStep(const VString& inText)
{
	VIndex length = inText.GetLength();
	VIndex start = length;
	// Positions count from 1. For "dir/a" the scan stops at 4, the separator, and the step is the
	// one character from 5; without a separator it reaches 0 and the whole text is the step.
	while (start > 0 && inText.GetUniChar(start) != '/' && inText.GetUniChar(start) != '\\')
		--start;
	VString step;
	inText.GetSubString(start + 1, length - start, step);
	return step;
}

// A name has an extension when a dot that is not its first character has text after it.
bool HasExtension(const VString& inText)
{
	VString step = LastStep(inText);
	// The last dot decides: "a.txt" has its dot at 2 of 5 and passes, while "a." ends on its dot
	// and fails. The scan stops before character 1, so ".txt" counts as a name without extension.
	for (VIndex i = step.GetLength(); i > 1; --i)
		if (step.GetUniChar(i) == '.')
			return i < step.GetLength();
	return false;
}

// The file name a document command works on, after the extension rules of the types text.
VString ApplyExtensionRules(CommandCallBlock& ioBlock, const VString& inText, const VString* inTypes)
{
	VString text(inText);
	if (text.IsEmpty() || HasExtension(text))
		return text;
	if (inTypes) {
		VFileKind kind;
		VString extension;
		if (VFileKindManager::FindFirstFileKindMatchingWithOsKind(*inTypes, kind)) {
			extension = kind.GetPreferredExtension();
			if (extension.IsEmpty() && *inTypes == "TEXT")
				extension = VString("txt");
		} else {
			// No known kind matches, so the types text itself gives the extension, cut to three
			// characters: "abcd" turns "note" into "note.abc".
			inTypes->GetSubString(1, std::min<VIndex>(3, inTypes->GetLength()), extension);
		}
		if (!extension.IsEmpty()) {
			// Drops a final dot before adding the extension, so "note." becomes "note.txt" and not
			// "note..txt".
			if (text.GetUniChar(text.GetLength()) == '.')
				text.Truncate(text.GetLength() - 1);
			text += VString(".") + extension;
		}
		return text;
	}
	// Without a types text, a final dot asks for no extension: "note." becomes "note" and returns
	// before the ".txt" rules below can apply.
	if (text.GetUniChar(text.GetLength()) == '.') {
		text.Truncate(text.GetLength() - 1);
		return text;
	}
	if (ioBlock.commandNumber == kCreateDocument)
		return text + VString(".txt");
	// Opening a name without extension finds its text document when only that exists.
	VFilePath path, withText;
	if (ResolvePathText(ioBlock, text, path, false) && !VRefPtr<VFile>::Make(path)->Exists()) {
		VString other = text + VString(".txt");
		if (ResolvePathText(ioBlock, other, withText, false) && VRefPtr<VFile>::Make(withText)->Exists())
			return other;
	}
	// Reached when the plain name exists or neither name does, so a later error names the path the
	// caller gave.
	return text;
}

// Shared by the three opening commands; commandNumber selects creating, appending or plain
// opening.
void OpenDocumentCommand(CommandCallBlock& ioBlock)
{
	VString text, types;
	GetParamString(ioBlock, 1, text);
	bool hasTypes = false;
	int32_t mode = 0;
	if (ioBlock.count >= 2) {
		// Parameter 2 is either the types text or the mode, told apart by its kind. A third
		// parameter, when given, sets the mode in both cases.
		if (IsTextKind(GetParamKind(ioBlock, 2))) {
			GetParamString(ioBlock, 2, types);
			hasTypes = true;
		} else {
			mode = GetParamLong(ioBlock, 2);
		}
	}
	if (ioBlock.count >= 3)
		mode = GetParamLong(ioBlock, 3);
	// Stops before a dialog is shown or a file is touched when reading the parameters raised an
	// error. Unlike the other early exits, this one leaves the last document as it was.
	if (HasPendingLanguageError(ioBlock)) {
		SetResultDocumentRef(ioBlock, 0);
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	if (text.IsEmpty()) {
		// The file dialog chooses the document; cancelled, nothing is opened.
		VRefPtr<VFile> chosen;
		const VString kinds = hasTypes ? types : VString(ioBlock.commandNumber == kCreateDocument ? "TEXT" : "");
		bool picked = ioBlock.commandNumber == kCreateDocument ? GetParamFileForWriting(ioBlock, 1, kinds, true, chosen) : GetParamFileByDialog(ioBlock, 1, kinds, false, chosen, false);
		if (!picked) {
			SetResultDocumentRef(ioBlock, 0);
			SetSuccessFlag(ioBlock, 0);
			SetLastDocumentFromFile(ioBlock, nullptr);
			return;
		}
		text = chosen->GetPath().GetPath();
	}
	text = ApplyExtensionRules(ioBlock, text, hasTypes ? &types : nullptr);
	VFilePath path;
	if (!ResolvePathText(ioBlock, text, path, false) || !path.IsFile()) {
		ThrowErrorWithPath(ioBlock, kMessageOpenDocument, -37, text);
		SetResultDocumentRef(ioBlock, 0);
		SetSuccessFlag(ioBlock, 0);
		SetLastDocumentFromFile(ioBlock, nullptr);
		return;
	}
	VRefPtr<VFile> file = VRefPtr<VFile>::Make(path);
	int32_t reference = 0;
	bool ok = true;
	// In path-only mode nothing is opened: the reference stays 0, success is 1 and the last
	// document still receives the path.
	if (mode != kModePathOnly) {
		// Modes 0 and 1 open for reading and writing; other values that reach this line, such as
		// 2, open for reading only.
		FileAccess access = (mode == 0 || mode == 1) ? FA_READ_WRITE : FA_READ;
		bool create = ioBlock.commandNumber == kCreateDocument;
		VError err = VE_OK;
		VFileDesc* desc = nullptr;
		// A document created for reading only is made empty first.
		if (create && access == FA_READ)
			err = file->Create(FCR_Overwrite);
		if (err == VE_OK)
			err = file->Open(access, &desc, create ? (FO_CreateIfNotFound | FO_Overwrite) : FO_SequentialScan);
		// Appending starts at offset 0 from the end, so the first write follows the existing
		// content.
		if (err == VE_OK && ioBlock.commandNumber == kAppendDocument)
			err = desc->SetPos(0, FPOS_END);
		VQzFileManager* files = GetCommandFileManager(ioBlock);
		if (err == VE_OK && files) {
			// The manager takes over the descriptor here. Clearing the pointer keeps the delete
			// below from freeing one that is now registered.
			reference = files->RegisterFileDesc(desc);
			desc = nullptr;
		}
		// Frees a descriptor that was not handed over, for example when moving to the end failed
		// after a successful open; deleting null does nothing.
		delete desc;
		if (err != VE_OK) {
			RaiseToolkitFileError(ioBlock, kMessageOpenDocument, err, path);
			ok = false;
		}
	}
	SetResultDocumentRef(ioBlock, reference);
	SetSuccessFlag(ioBlock, ok ? 1 : 0);
	// Set even when the open failed, so the last document then names the file that was tried.
	SetLastDocumentFromFile(ioBlock, file.Get());
}

void CloseDocument(CommandCallBlock& ioBlock)
{
	int32_t reference = GetParamDocumentRef(ioBlock, 1);
	VQzFileManager* files = GetCommandFileManager(ioBlock);
	// The service is told before the descriptor is closed, while the reference still stands for an
	// open document.
	DocumentClosingSlot().Get().DocumentClosing(GetCommandContext(ioBlock), reference);
	if (files)
		files->CloseFileDesc(reference);
}

void GetDocumentPosition(CommandCallBlock& ioBlock)
{
	VFileDesc* desc = FindProcessDocument(ioBlock, GetParamDocumentRef(ioBlock, 1));
	if (!desc) {
		LastMemError = kUnknownReference;
		SetSuccessFlag(ioBlock, 0);
		// A real position is never negative, so -1 cannot be mistaken for one.
		SetResultReal(ioBlock, -1);
		return;
	}
	SetResultReal(ioBlock, double(desc->GetPos()));
}

// A real as a byte count, held to the 64-bit range.
sLONG8 RealToBytes(double inValue)
{
	// Converting NaN to an integer is undefined in C++, and NaN would fail both range tests below,
	// so it is handled first.
	if (std::isnan(inValue))
		return 0;
	// The bound lies just under 2^63, about 9.223e18, so a value that passes both tests fits the
	// cast. The cast drops the fraction: 10.9 gives 10.
	if (inValue >= 9.2e18)
		return std::numeric_limits<sLONG8>::max();
	if (inValue <= -9.2e18)
		return std::numeric_limits<sLONG8>::min();
	return sLONG8(inValue);
}

void SetDocumentPosition(CommandCallBlock& ioBlock)
{
	VFileDesc* desc = FindProcessDocument(ioBlock, GetParamDocumentRef(ioBlock, 1));
	sLONG8 offset = RealToBytes(GetParamReal(ioBlock, 2));
	// Without parameter 3 the offset counts from the start of the document.
	int32_t anchor = 1;
	GetOptionalParamLong(ioBlock, 3, anchor);
	if (!desc) {
		LastMemError = kUnknownReference;
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	sLONG8 size = desc->GetSize();
	sLONG8 position = 0;
	switch (anchor) {
		case 0:
		case 1: position = offset; break;
		// From the end: with size 100, offset -10 gives 90. When the sum would pass the 64-bit
		// range, size is used, which is what the clamp below would give anyway.
		case 2: position = offset > 0 && size > std::numeric_limits<sLONG8>::max() - offset ? size : size + offset; break;
		// From the current position, with the same overflow guard: at 40, offset -50 gives -10,
		// which the clamp turns into 0.
		case 3: position = offset > 0 && desc->GetPos() > std::numeric_limits<sLONG8>::max() - offset ? size : desc->GetPos() + offset; break;
		default:
			SetSuccessFlag(ioBlock, 0);
			return;
	}
	// Holds the position inside the document, so this command cannot move past the end: offset 150
	// in 100 bytes stops at 100.
	position = std::clamp<sLONG8>(position, 0, size);
	StErrorContextInstaller quiet(false);
	SetSuccessFlag(ioBlock, desc->SetPos(position, FPOS_BEGIN) == VE_OK ? 1 : 0);
}

void GetDocumentSize(CommandCallBlock& ioBlock)
{
	// A reference measures the open descriptor; otherwise the parameter is taken as a path to an
	// existing file.
	if (IsParamDocumentRef(ioBlock, 1)) {
		VFileDesc* desc = FindProcessDocument(ioBlock, GetParamDocumentRef(ioBlock, 1));
		if (!desc)
			SetSuccessFlag(ioBlock, 0);
		SetResultReal(ioBlock, desc ? double(desc->GetSize()) : 0.0);
		return;
	}
	VRefPtr<VFile> file;
	if (!GetParamFile(ioBlock, 1, true, file)) {
		SetSuccessFlag(ioBlock, 0);
		SetResultReal(ioBlock, 0);
		return;
	}
	bool resourceFork = IsStarParam(ioBlock, 2);
	sLONG8 size = 0;
	VError err = VE_OK;
	// No file has a resource fork on this system: its size is 0.
	if (!resourceFork)
		err = file->GetSize(&size);
	if (err != VE_OK) {
		RaiseToolkitFileError(ioBlock, kMessageDocumentProperties, err, file->GetPath());
		SetSuccessFlag(ioBlock, 0);
		size = 0;
	} else {
		// Only a successful size by path clears LastMemError; the branch for references leaves it
		// alone.
		LastMemError = 0;
	}
	SetResultReal(ioBlock, double(size));
}

void SetDocumentSize(CommandCallBlock& ioBlock)
{
	VFileDesc* desc = FindProcessDocument(ioBlock, GetParamDocumentRef(ioBlock, 1));
	double size = GetParamReal(ioBlock, 2);
	if (!desc) {
		ThrowGenericError(GetCommandContext(ioBlock), kBadReference);
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	// A negative size never reaches SetSize. The code chosen here only marks the failure; the
	// error raised below is kErrorOtherFailure, not a mapping of this code.
	VError err = size < 0 ? VE_FILE_BAD_NAME : VE_OK;
	if (err == VE_OK) {
		// This scope ends before the error is raised below, so the installer covers SetSize but
		// not the language error reported to the caller.
		StErrorContextInstaller quiet(false);
		err = desc->SetSize(RealToBytes(size));
	}
	if (err != VE_OK)
		ThrowGenericError(GetCommandContext(ioBlock), size < 0 ? kErrorOtherFailure : MapErrorToLanguageCode(err));
	SetSuccessFlag(ioBlock, err == VE_OK ? 1 : 0);
}

// The character set of parameter N, the default when absent; false (error raised) for one
// that names no set.
bool GetTextCharSet(CommandCallBlock& ioBlock, int32_t inNumber, CharSet inDefault, CharSet& outCharSet)
{
	// An absent parameter returns the default untested. Reading relies on this, since its default
	// is VTC_UNKNOWN, a value that would be refused if it came from the parameter.
	outCharSet = inDefault;
	if (ioBlock.count < inNumber)
		return true;
	outCharSet = GetParamCharSet(ioBlock, inNumber);
	if (outCharSet != VTC_UNKNOWN && VTextConverters::IsCharSetAvailable(outCharSet))
		return true;
	ThrowLanguageError(GetCommandContext(ioBlock), kMessageUnknownCharSet, kErrorCharSetRefused);
	return false;
}

// Native line endings apply when the parameter is absent.
ECarriageReturnMode GetTextLineEndings(CommandCallBlock& ioBlock, int32_t inNumber)
{
	return ioBlock.count < inNumber ? eCRM_NATIVE : ECarriageReturnMode(GetParamLineEndingMode(ioBlock, inNumber));
}

void ReadDocumentText(CommandCallBlock& ioBlock)
{
	VRefPtr<VFile> file;
	CharSet charSet = VTC_UNKNOWN;
	VString text;
	// The character set is looked at only once the file is found, so a missing file does not also
	// raise a character set error.
	if (GetParamFile(ioBlock, 1, true, file) && GetTextCharSet(ioBlock, 2, VTC_UNKNOWN, charSet)) {
		ECarriageReturnMode mode = GetTextLineEndings(ioBlock, 3);
		VError err = file->GetContentAsString(text, charSet, mode);
		if (err != VE_OK) {
			// An unreadable document is reported rather than taken for an empty one.
			RaiseToolkitFileError(ioBlock, kMessageReadDocument, err, file->GetPath());
			// Drops whatever was read before the failure, so the result is either the whole text
			// or empty.
			text.Clear();
		}
	}
	// Reached on every path, so a failed call still returns a text, an empty one.
	SetResultTextOfMode(ioBlock, text);
}

void WriteDocumentText(CommandCallBlock& ioBlock)
{
	VRefPtr<VFile> file;
	VString text;
	GetParamString(ioBlock, 2, text);
	CharSet charSet = VTC_UTF_8;
	if (!GetParamFile(ioBlock, 1, false, file)) {
		VString pathText;
		GetParamString(ioBlock, 1, pathText);
		ThrowErrorWithPath(ioBlock, kMessageWriteDocument, -37, pathText);
		return;
	}
	// A refused character set has already raised its error, and returning here leaves the file
	// unwritten.
	if (!GetTextCharSet(ioBlock, 3, VTC_UTF_8, charSet))
		return;
	ECarriageReturnMode mode = GetTextLineEndings(ioBlock, 4);
	// A failed write is reported: the caller would otherwise believe the text saved.
	if (VRefPtr<VFolder>::Make(file->GetPath())->Exists()) {
		ThrowErrorWithPath(ioBlock, kMessageWriteDocument, -48, file->GetPath().GetPath());
		return;
	}
	VError err = file->SetContentAsString(text, charSet, mode, true);
	if (err != VE_OK)
		RaiseToolkitFileError(ioBlock, kMessageWriteDocument, err, file->GetPath());
}

} // namespace

// Only the two commands that read a size or a position carry the side-effect-free flag. The three
// opening numbers must share one function, which tells them apart by commandNumber.
const CommandRow kDocumentRows[] = {
	{ kOpenDocument, &OpenDocumentCommand, kCommandPreemptive },
	{ kAppendDocument, &OpenDocumentCommand, kCommandPreemptive },
	{ kCreateDocument, &OpenDocumentCommand, kCommandPreemptive },
	{ 267, &CloseDocument, kCommandPreemptive },
	{ 479, &GetDocumentSize, kCommandPreemptive | kCommandSideEffectFree },
	{ 480, &SetDocumentSize, kCommandPreemptive },
	{ 481, &GetDocumentPosition, kCommandPreemptive | kCommandSideEffectFree },
	{ 482, &SetDocumentPosition, kCommandPreemptive },
	{ 1236, &ReadDocumentText, kCommandPreemptive },
	{ 1237, &WriteDocumentText, kCommandPreemptive },
};

QZ_REGISTER_COMMAND_ROWS(DocumentCommands, kDocumentRows);
