/*
 * Turns each resource request of an XML parse into an input for the parser: a file path, fetched
 * bytes, text or nothing. A request first meets the command's redirect, then its identifier
 * becomes a URL by way of the base, the last resolved URL and the search folders, and at the end
 * that URL is checked against what may be read. The readable folders are worked out once at
 * construction, while the redirect and the last resolved URL change from one request to the next,
 * so the order of requests matters.
 */
#include "xml/commands/DOMRedirectHandlers.h"

#include "database/application/VQzDatabase.h"
#include "language/interpreter/calcblock.h"
#include "language/registry/FileParameters.h"
#include "platform/base/VFolder.h"
#include "resources/SpecialFolders.h"
#include "xml/dom/XMLResourceFetch.h"

#include <filesystem>

using namespace ulmo;

namespace {

namespace fs = std::filesystem;

constexpr int32_t kDatabaseResourcesFolder = 40;
constexpr int32_t kProgramResourcesFolder = 34;

bool HasScheme(const VString& inText, const char* inScheme)
{
	return inText.BeginsWith(VString(inScheme));
}

bool IsAbsoluteURL(const VString& inText)
{
	return HasScheme(inText, "http:") || HasScheme(inText, "https:") || HasScheme(inText, "ftp:") || HasScheme(inText, "file:");
}

// The file path of a "file:" URL ("file:///a/b" and "file:/a/b").
std::string FilePathOfURL(const VString& inURL)
{
	// Dropping the five characters of "file:" leaves "///a/b" or "/a/b"; removing a leading "//"
	// then gives "/a/b" for both.
	std::string text = inURL.ToUTF8().substr(5);
	if (text.rfind("//", 0) == 0)
		text.erase(0, 2);
	return text;
}

VString FileURLOf(const std::string& inPath)
{
	VString url("file://");
	VString path;
	path.FromUTF8(inPath);
	return url + path;
}

// The closing "/" lets MayReadFile compare by prefix: "/data/doc/" does not match "/data/docs/x".
// A path that cannot be made canonical gives an empty string, which MayReadFile skips.
std::string CanonicalFolder(const std::string& inPath)
{
	std::error_code ec;
	fs::path canonical = fs::weakly_canonical(inPath, ec);
	if (ec || canonical.empty())
		return std::string();
	std::string text = canonical.string();
	if (text.back() != '/')
		text += '/';
	return text;
}

// Without a frame the host database is asked. A database that does not implement the folder
// interface is replaced by the current folder database, which may be null.
const ISpecialFolderDatabase* FolderDatabaseOf(CommandCallBlock& ioCommand)
{
	VQzDatabase* database = ioCommand.frame ? ioCommand.frame->GetDatabase() : VQzDatabase::GetHostDatabase();
	const ISpecialFolderDatabase* folders = dynamic_cast<const ISpecialFolderDatabase*>(database);
	return folders ? folders : GetCurrentFolderDatabase();
}

// The special folder's path, or the database's "Resources" folder for kind 40 when the
// database knows no special folders.
std::string SpecialFolderPath(CommandCallBlock& ioCommand, int32_t inKind)
{
	const ISpecialFolderDatabase* database = FolderDatabaseOf(ioCommand);
	if (database) {
		VRefPtr<VFolder> folder(RetainSpecialFolder(inKind, false, database), false);
		if (folder)
			return folder->GetPath().GetNativePath();
	}
	if (inKind == kDatabaseResourcesFolder) {
		VFilePath path;
		if (GetCommandDatabaseFolder(ioCommand, path))
			return path.ToSubFolder(VString("Resources")).GetNativePath();
	}
	return std::string();
}

} // namespace

void MakeStringInput(const VString& inText, VXMLInput& outInput)
{
	outInput.fKind = VXMLInput::kText;
	outInput.fText = inText;
	outInput.fSystemId = "Blob";
}

void ResolveEntityURL(CommandCallBlock& ioCommand, const VString& inBase, const VString& inSystemId, const std::vector<int32_t>& inSearchFolders, VString& outURL)
{
	outURL.Clear();
	if (inSystemId.IsEmpty())
		return;
	if (IsAbsoluteURL(inSystemId)) {
		outURL = inSystemId;
		return;
	}
	// Positions are 1-based and 0 means not found, so this catches the schemes IsAbsoluteURL does
	// not list and leaves the URL empty.
	if (inSystemId.Find(VString("://")) > 0)
		return;
	VString base;
	if (inBase.IsEmpty())
		base.Clear();
	else if (IsAbsoluteURL(inBase))
		base = inBase;
	else if (inBase[0] == '/')
		base = VString("file://") + inBase;
	else {
		std::error_code ec;
		base = FileURLOf(fs::absolute(inBase.ToUTF8(), ec).string());
	}
	// The base's last component goes; the identifier is appended to what is left.
	VIndex slash = base.FindUniChar('/', base.GetLength(), true);
	VString url = slash > 0 ? base.GetSubString(1, slash) : base;
	if (!inSystemId.IsEmpty() && inSystemId[0] == '/' && HasScheme(url, "file:"))
		url = VString("file://") + inSystemId;
	else {
		if (!url.IsEmpty() && url[url.GetLength() - 1] != '/')
			url.AppendUniChar('/');
		url += inSystemId;
	}
	if (HasScheme(url, "file:")) {
		std::error_code ec;
		if (!fs::is_regular_file(FilePathOfURL(url), ec)) {
			// The first folder that holds the file wins, so the order of the list is a priority.
			// When none holds it, the URL of the missing file is returned.
			for (int32_t kind : inSearchFolders) {
				std::string folder = SpecialFolderPath(ioCommand, kind);
				if (folder.empty())
					continue;
				fs::path candidate = fs::path(folder) / inSystemId.ToUTF8();
				if (fs::is_regular_file(candidate, ec)) {
					url = FileURLOf(fs::weakly_canonical(candidate, ec).string());
					break;
				}
			}
		}
	}
	outURL = url;
}

DOMRedirectHandlers::DOMRedirectHandlers(CommandCallBlock& ioCommand, const VString& inRedirect, bool inResolveExternal, const VString& inDocumentFolder)
	: fCommand(ioCommand)
	, fRedirect(inRedirect)
	, fResolveExternal(inResolveExternal)
{
	if (!inDocumentFolder.IsEmpty())
		fAllowedFolders.push_back(CanonicalFolder(inDocumentFolder.ToUTF8()));
	for (int32_t kind : { kDatabaseResourcesFolder, kProgramResourcesFolder }) {
		std::string folder = SpecialFolderPath(ioCommand, kind);
		if (!folder.empty())
			fAllowedFolders.push_back(CanonicalFolder(folder));
	}
}

// Links and ".." are resolved before the comparison, so "/data/doc/../x" is judged as "/data/x"
// and falls outside "/data/doc/". The root folder never counts as allowed, since its prefix would
// match every absolute path.
bool DOMRedirectHandlers::MayReadFile(const std::string& inPath) const
{
	if (fResolveExternal)
		return true;
	std::error_code ec;
	std::string canonical = fs::weakly_canonical(inPath, ec).string();
	if (ec)
		return false;
	if (!fAllowedFile.empty() && canonical == fAllowedFile)
		return true;
	for (const std::string& folder : fAllowedFolders)
		if (!folder.empty() && folder != "/" && canonical.rfind(folder, 0) == 0)
			return true;
	return false;
}

void DOMRedirectHandlers::ResolveResource(bool, const VString&, const VString& inSystemId, const VString& inBaseURI, VXMLInput& outInput)
{
	if (fRedirect.IsEmpty()) {
		ResolveSystemId(inSystemId, inBaseURI, outInput);
		return;
	}
	// A redirect that is itself XML text answers each request and is kept, unlike a named one.
	if (fRedirect.Find(VString("<?xml")) > 0) {
		MakeStringInput(fRedirect, outInput);
		return;
	}
	VString target = fRedirect;
	// A named redirect serves one request only; later ones are resolved by their own identifiers.
	fRedirect.Clear();
	if (HasScheme(target, "http:") || HasScheme(target, "ftp:") || HasScheme(target, "file:")) {
	} else if (target[0] == '/')
		target = VString("file://") + target;
	else {
		std::error_code ec;
		// A relative name is tried from the working directory; if no file is there it stays
		// relative and is resolved against the base below.
		fs::path path = fs::absolute(target.ToUTF8(), ec);
		if (fs::is_regular_file(path, ec))
			target = FileURLOf(path.string());
	}
	if (HasScheme(target, "file:")) {
		std::error_code ec;
		// This must be set before the call below, which ends in MayReadFile.
		fAllowedFile = fs::weakly_canonical(FilePathOfURL(target), ec).string();
	}
	ResolveSystemId(target, inBaseURI, outInput);
}

void DOMRedirectHandlers::ResolveSystemId(const VString& inSystemId, const VString& inBaseURI, VXMLInput& outInput)
{
	if (!inSystemId.IsEmpty()) {
		VQzDatabase* database = fCommand.frame ? fCommand.frame->GetDatabase() : nullptr;
		if (database && database->IsInternalDialogs())
			fSearchFolders = { kProgramResourcesFolder };
		else
			fSearchFolders = { kDatabaseResourcesFolder, kProgramResourcesFolder };
	}
	VString url;
	// This base is not used as a location: the identifier is resolved against the last URL
	// remembered, at first the one given to SetDocumentURL.
	if (inBaseURI == VString("HTTPReply"))
		ResolveEntityURL(fCommand, fLastResolvedURL, inSystemId, fSearchFolders, url);
	else {
		ResolveEntityURL(fCommand, inBaseURI, inSystemId, fSearchFolders, url);
		// A file URL is remembered only when the file exists. Otherwise the identifier is tried
		// once more against the last remembered URL, and the result of that second try is not
		// remembered.
		if (HasScheme(url, "file:")) {
			std::error_code ec;
			if (fs::is_regular_file(FilePathOfURL(url), ec))
				fLastResolvedURL = url;
			else if (!fLastResolvedURL.IsEmpty())
				ResolveEntityURL(fCommand, fLastResolvedURL, inSystemId, fSearchFolders, url);
		} else
			fLastResolvedURL = url;
	}
	// An identifier of an unknown scheme resolves to no URL: an error of the parse.
	if (url.IsEmpty() && !inSystemId.IsEmpty() && fProblems)
		fProblems->HandleProblem(3, VString("the resource cannot be read: ") + inSystemId, 0, 0);
	MakeInputSource(url, outInput);
}

void DOMRedirectHandlers::MakeInputSource(const VString& inURL, VXMLInput& outInput)
{
	outInput.fSystemId = inURL;
	if (HasScheme(inURL, "file:")) {
		std::string path = FilePathOfURL(inURL);
		if (MayReadFile(path)) {
			outInput.fKind = VXMLInput::kFile;
			outInput.fPath = path;
			return;
		}
	}
	bool network = HasScheme(inURL, "http:") || HasScheme(inURL, "https:");
	if (network && fResolveExternal) {
		VString problem;
		if (FetchXmlResource(inURL, outInput.fBytes, problem)) {
			outInput.fKind = VXMLInput::kBytes;
			return;
		}
		outInput.fKind = VXMLInput::kNone;
		if (fProblems)
			fProblems->HandleProblem(3, problem, 0, 0);
		return;
	}
	// The parser gets an empty resource in every other case: a local file it may not read,
	// and a network resource without the permission to resolve external entities, silently;
	// a text of no known scheme as an error of the parse.
	outInput.fKind = VXMLInput::kNone;
	if (fProblems && !inURL.IsEmpty() && !HasScheme(inURL, "file:") && !network)
		fProblems->HandleProblem(3, VString("the resource cannot be read: ") + inURL, 0, 0);
}
