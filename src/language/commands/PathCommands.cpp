// Path texts and path objects (1106, 1107, 1547, 1548), shortcuts (694, 695) and document
// types (528 to 531, 366). The system's own paths are POSIX paths: converting between the
// two styles changes no separator, and the path objects split at "/". Shortcuts are
// symbolic links named with ".lnk".

#include "language/commands/CommandBodies.h"

#include "language/commands/TextCommandBodies.h"
#include "language/registry/FileParameters.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VFileKind.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"
#include "platform/base/VURLEscapes.h"
#include "platform/link/VShellServices.h"
#include "runtime/errors/LanguageErrors.h"

#include <string>

using namespace ulmo;

namespace {

// Each command body here takes its parameters from the call block and answers through a text or
// object result, a written parameter or the success flag. Bodies keep no state between calls; the
// kinds MapFileType registers live in VFileKindManager, where the two document type commands look
// them up. SplitPath takes a path text apart for ParsePathToObject, and BuildPathFromObject joins
// the same four properties again. Commands that touch the disk resolve their path text first and
// set the flag to 0 when that fails.
constexpr int32_t kWrongTypeLength = 65;
const char* const kPrivateKindPrefix = "dyn.private.Qz.OsKind.";

// --- Path styles

// Percent-encodes every byte of the UTF-8 text but the unreserved characters and "/".
VString EncodePathForURL(const VString& inText)
{
	return VString(std::string_view(PercentEncode(inText.ToUTF8(), "/")));
}

// Undoes the percent escapes; a "%" not followed by two hexadecimal digits stays as it is.
VString DecodeURLPath(const VString& inText)
{
	std::string decoded;
	// The escapes are undone to bytes before the UTF-8 conversion, because one character can span
	// several escapes: "%C3%A9" is two bytes but one "é".
	PercentDecode(inText.ToUTF8(), decoded, false);
	VString text;
	text.FromUTF8(decoded.data(), decoded.size());
	return text;
}

bool EndsWithSeparator(const VString& inText)
{
	// Characters are numbered from 1, so the length is also the last index; an empty text gives 0,
	// which matches neither separator.
	UniChar last = inText.IsEmpty() ? 0 : inText.GetUniChar(inText.GetLength());
	return last == '/' || last == '\\';
}

void ConvertPathToPosix(CommandCallBlock& ioBlock)
{
	VString text;
	GetParamString(ioBlock, 1, text);
	VFilePath path;
	VString result;
	// A text that does not resolve leaves the result empty, and that empty text is still returned.
	// A trailing separator in the input is passed on to the resolution.
	if (ResolvePathText(ioBlock, text, path, EndsWithSeparator(text)))
		result = path.GetPath();
	// Encoding comes after resolution, so the escapes never take part in the path lookup: "/my
	// docs/a" is returned as "/my%20docs/a".
	if (IsStarParam(ioBlock, 2))
		result = EncodePathForURL(result);
	SetResultTextOfMode(ioBlock, result);
}

// Unlike the opposite command this resolves nothing, so a relative path or one that names no file
// comes back as written, apart from the decoding asked for with "*".
void ConvertPathFromPosix(CommandCallBlock& ioBlock)
{
	VString text;
	GetParamString(ioBlock, 1, text);
	if (IsStarParam(ioBlock, 2))
		text = DecodeURLPath(text);
	SetResultTextOfMode(ioBlock, text);
}

// --- Path objects

struct PathParts {
	VString fParent;
	VString fName;
	VString fExtension;
	bool fIsFolder = false;
};

// Works on text alone and never looks at the disk. "/docs/report.tar.gz" has its last "/" at 6 and
// its last dot at 17, which gives "/docs/", "report.tar" and ".gz". The parent keeps its final "/"
// and the extension keeps its dot, so joining the parts needs no guess.
PathParts SplitPath(const VString& inText)
{
	PathParts parts;
	VIndex length = inText.GetLength();
	if (length == 0)
		return parts;
	// The final "/" is left out of the length, otherwise the search below would stop on it at once
	// and find no name. "/a/b/" gives the parent "/a/", the name "b" and the folder mark.
	if (inText.GetUniChar(length) == '/') {
		parts.fIsFolder = true;
		--length;
	}
	VIndex separator = length;
	while (separator > 0 && inText.GetUniChar(separator) != '/')
		--separator;
	// The last dot of the last step starts the extension.
	VIndex dot = length;
	// The search stops at the separator, so a dot in a parent folder is never taken: "/a.b/c" has
	// no extension.
	while (dot > separator && inText.GetUniChar(dot) != '.')
		--dot;
	VIndex nameEnd = dot > separator ? dot - 1 : length;
	inText.GetSubString(1, separator, parts.fParent);
	inText.GetSubString(separator + 1, nameEnd - separator, parts.fName);
	if (dot > separator)
		inText.GetSubString(dot, length - dot + 1, parts.fExtension);
	// A step that starts with its only dot is a name; so are "." and "..".
	if (parts.fName.IsEmpty()) {
		parts.fName = parts.fExtension;
		parts.fExtension.Clear();
	}
	// ".." was split into the name "." and the extension ".", which are joined again. "a." is not
	// touched and keeps "." as its extension.
	if ((parts.fName.IsEmpty() || parts.fName == ".") && parts.fExtension == ".") {
		parts.fName += parts.fExtension;
		parts.fExtension.Clear();
	}
	return parts;
}

void ParsePathToObject(CommandCallBlock& ioBlock)
{
	VString text;
	GetParamString(ioBlock, 1, text);
	PathParts parts = SplitPath(text);
	VRefPtr<VJSONObject> object(new VJSONObject, false);
	object->SetPropertyAsString(VString("parentFolder"), parts.fParent);
	object->SetPropertyAsString(VString("name"), parts.fName);
	object->SetPropertyAsString(VString("extension"), parts.fExtension);
	object->SetPropertyAsBool(VString("isFolder"), parts.fIsFolder);
	SetResultObject(ioBlock, object.Get());
}

void BuildPathFromObject(CommandCallBlock& ioBlock)
{
	VRefPtr<VJSONObject> object(GetParamObject(ioBlock, 1, false), false);
	if (!object) {
		SetResultTextOfMode(ioBlock, VString());
		return;
	}
	PathParts parts;
	object->GetPropertyAsString(VString("parentFolder"), parts.fParent);
	object->GetPropertyAsString(VString("name"), parts.fName);
	object->GetPropertyAsString(VString("extension"), parts.fExtension);
	object->GetPropertyAsBool(VString("isFolder"), parts.fIsFolder);
	// A parent written with backslashes keeps them; any other path separates with "/".
	UniChar separator = !parts.fParent.IsEmpty() && parts.fParent.GetUniChar(parts.fParent.GetLength()) == '\\' ? '\\' : '/';
	VString path(parts.fParent);
	// An empty parent gets no separator, since a leading "/" would turn a relative name into an
	// absolute path.
	if (!path.IsEmpty() && !EndsWithSeparator(path))
		path.AppendUniChar(separator);
	path += parts.fName;
	if (!parts.fExtension.IsEmpty()) {
		// The extension is accepted with or without its dot: "txt" and ".txt" both end the path in
		// ".txt".
		if (parts.fExtension.GetUniChar(1) != '.')
			path.AppendUniChar('.');
		path += parts.fExtension;
	}
	if (parts.fIsFolder)
		path.AppendUniChar(separator);
	SetResultTextOfMode(ioBlock, path);
}

// --- Shortcuts

bool HasLinkExtension(const VFilePath& inPath)
{
	VString extension;
	inPath.GetExtension(extension);
	// Lower case makes "Notes.LNK" count as a shortcut name, so it gets no second ".lnk".
	extension.ToLowerCase();
	return extension == "lnk";
}

void CreateShortcut(CommandCallBlock& ioBlock)
{
	VString shortcutText, targetText;
	GetParamString(ioBlock, 1, targetText);
	GetParamString(ioBlock, 2, shortcutText);
	VFilePath shortcut, target;
	// The shortcut must name a file: a text ending in a separator or an existing folder is refused
	// before any suffix is added.
	if (!ResolvePathText(ioBlock, shortcutText, shortcut, false) || EndsWithSeparator(shortcutText) || VRefPtr<VFolder>::Make(shortcut)->Exists()) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	// The suffix is added to the whole name, not put in place of an extension: "Notes.txt" becomes
	// "Notes.txt.lnk".
	if (!HasLinkExtension(shortcut) && !ResolvePathText(ioBlock, shortcutText + VString(".lnk"), shortcut, false)) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	if (ResolveFileOrFolder(ioBlock, targetText, target) == kPathIsNothing) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	StErrorContextInstaller quiet(false);
	SetSuccessFlag(ioBlock, VRefPtr<VFile>::Make(shortcut)->CreateAlias(target) == VE_OK ? 1 : 0);
}

void ResolveShortcut(CommandCallBlock& ioBlock)
{
	VString text;
	GetParamString(ioBlock, 1, text);
	// The answer starts as the given text, so a caller whose shortcut cannot be resolved finds its
	// own path in parameter 2, with the flag at 0.
	SetParamString(ioBlock, 2, text);
	VFilePath path;
	bool ok = false;
	if (ResolvePathText(ioBlock, text, path, false) && path.IsFile()) {
		if (!HasLinkExtension(path))
			ResolvePathText(ioBlock, text + VString(".lnk"), path, false);
		VRefPtr<VFile> file = VRefPtr<VFile>::Make(path);
		VFilePath target;
		StErrorContextInstaller quiet(false);
		// The order matters: ResolveAlias fills the target only for a file known to be a link, and
		// the target is tested after that.
		if (file->IsAliasFile() && file->ResolveAlias(target) == VE_OK && !target.IsEmpty()) {
			SetParamString(ioBlock, 2, target.GetPath());
			ok = true;
		}
	}
	SetSuccessFlag(ioBlock, ok ? 1 : 0);
}

// The desktop shows a document or a folder by opening the folder that holds it, or with "*"
// a folder itself: its file manager is the desktop's handler for folders.
void ShowOnDisk(CommandCallBlock& ioBlock)
{
	VString text;
	GetParamString(ioBlock, 1, text);
	VFilePath path;
	int32_t kind = ResolveFileOrFolder(ioBlock, text, path);
	VFilePath shown = path;
	// GetParent runs, and overwrites the shown path, only when the folder itself was not asked
	// for. For "/docs/a.txt" the "*" changes nothing and "/docs/" is opened; a path without a
	// parent fails.
	bool found = kind != kPathIsNothing && ((kind == kPathIsFolder && IsStarParam(ioBlock, 2)) || path.GetParent(shown));
	SetSuccessFlag(ioBlock, found && ShellOpen(shown.GetNativePath()) == 0 ? 1 : 0);
}

// --- Document types

void GetDocumentFileType(CommandCallBlock& ioBlock)
{
	VString text;
	GetParamString(ioBlock, 1, text);
	VFilePath path;
	VString result;
	bool ok = ResolvePathText(ioBlock, text, path, false);
	if (ok) {
		path.GetExtension(result);
		VFileKind kind;
		// The extension already in the result stays as the answer when no kind matches or the kind
		// has no preferred type.
		if (VFileKindManager::FindFirstFileKindMatchingWithExtension(result, kind) && !kind.GetPreferredOsKind().IsEmpty())
			result = kind.GetPreferredOsKind();
	}
	SetResultTextOfMode(ioBlock, result);
	SetSuccessFlag(ioBlock, ok ? 1 : 0);
}

// The type is stored nowhere but in the file name: setting it renames the file on disk.
void SetDocumentFileType(CommandCallBlock& ioBlock)
{
	VRefPtr<VFile> file;
	VString type;
	bool found = GetParamFile(ioBlock, 1, true, file);
	GetParamString(ioBlock, 2, type);
	if (!found) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	// A type that matches no kind is itself used as the extension, so "csv" can turn "data.txt"
	// into "data.csv".
	VString extension(type);
	VFileKind kind;
	if (VFileKindManager::FindFirstFileKindMatchingWithOsKind(type, kind))
		extension = kind.GetPreferredExtension();
	VString name;
	file->GetNameWithoutExtension(name);
	// With an empty extension the file keeps its bare name, without a trailing dot.
	if (!extension.IsEmpty())
		name += VString(".") + extension;
	VString current;
	file->GetName(current);
	VError err = VE_OK;
	// A file that already has the right name is not renamed, and this counts as success.
	if (name != current)
		err = file->Rename(name);
	if (err != VE_OK)
		RaiseToolkitFileError(ioBlock, kMessageDocumentProperties, err, file->GetPath());
	SetSuccessFlag(ioBlock, err == VE_OK ? 1 : 0);
}

void AnswerEmptyText(CommandCallBlock& ioBlock)
{
	SetResultTextOfMode(ioBlock, VString());
	SetSuccessFlag(ioBlock, 1);
}

void AnswerSuccess(CommandCallBlock& ioBlock)
{
	SetSuccessFlag(ioBlock, 1);
}

void MapFileType(CommandCallBlock& ioBlock)
{
	VString type, extension, description;
	GetParamString(ioBlock, 1, type);
	GetParamString(ioBlock, 2, extension);
	GetParamString(ioBlock, 3, description);
	if (type.GetLength() != 4) {
		RaiseCommandError(kWrongTypeLength, ioBlock);
		return;
	}
	VFileKind kind;
	// A type that is already known is left as it is, without an error; its extension and
	// description are not updated.
	if (VFileKindManager::FindFirstFileKindMatchingWithOsKind(type, kind))
		return;
	// Extensions are registered without their dot, so ".abc" and "abc" give the same kind.
	if (extension.GetUniChar(1) == '.')
		extension.Remove(1, 1);
	kind.fIdentifier = VString(kPrivateKindPrefix) + type;
	kind.fDescription = description;
	kind.fOsKinds = { type };
	kind.fExtensions.clear();
	if (!extension.IsEmpty())
		kind.fExtensions.push_back(extension);
	VFileKindManager::RegisterPrivateFileKind(kind);
}

} // namespace

// A body can be reached only through its row here. The path, path object and shortcut commands are
// marked preemptive; the document type commands and ShowOnDisk are not.
const CommandRow kPathRows[] = {
	{ 366, &MapFileType, 0 },
	{ 528, &GetDocumentFileType, 0 },
	{ 529, &AnswerEmptyText, 0 },
	{ 530, &SetDocumentFileType, 0 },
	{ 531, &AnswerSuccess, 0 },
	{ 694, &CreateShortcut, kCommandPreemptive },
	{ 695, &ResolveShortcut, kCommandPreemptive },
	{ 922, &ShowOnDisk, 0 },
	{ 1106, &ConvertPathToPosix, kCommandPreemptive },
	{ 1107, &ConvertPathFromPosix, kCommandPreemptive },
	{ 1547, &ParsePathToObject, kCommandPreemptive },
	{ 1548, &BuildPathFromObject, kCommandPreemptive },
};

QZ_REGISTER_COMMAND_ROWS(PathCommands, kPathRows);
