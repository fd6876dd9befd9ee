// QzINCLUDE and QzBASE: files put into the page, confined to the web folder for web
// requests, and the folder relative includes resolve against.

#include "web/tags/SniffPageCharSet.h"
#include "web/tags/TagScanning.h"
#include "web/tags/VQzTagsParser.h"

#include "database/application/VQzDatabase.h"
#include "language/context/VDBLanguageContext.h"
#include "platform/base/VTextConverters.h"

#include <fstream>
#include <iterator>
#include <system_error>

using namespace ulmo;
namespace fs = std::filesystem;

namespace {

VString TrimWhite(const VString& inText)
{
	VString text = inText;
	text.TrimeSpaces();
	return text;
}

// "webfolder", the letters in either case.
bool IsWebFolderKeyword(const VString& inText)
{
	VString lower = inText;
	lower.ToLowerCase();
	return lower.EqualToUSASCIICString("webfolder");
}

// The canonical form of an existing path, empty when it cannot be made.
fs::path Canonical(const fs::path& inPath)
{
	std::error_code ec;
	fs::path canonical = fs::canonical(inPath, ec);
	return ec ? fs::path() : canonical;
}

// inPath lies in inFolder (both canonical), on a separator boundary.
bool LiesUnder(const fs::path& inPath, const fs::path& inFolder)
{
	if (inPath.empty() || inFolder.empty())
		return false;
	auto folder = inFolder.begin();
	auto path = inPath.begin();
	for (; folder != inFolder.end(); ++folder, ++path) {
		if (folder->empty())
			continue; // a trailing separator
		if (path == inPath.end() || *path != *folder)
			return false;
	}
	return path != inPath.end();
}

// A text of "/" separated steps resolved against a folder.
fs::path ResolveSteps(const fs::path& inFolder, const std::string& inText, bool inLastIsFile)
{
	fs::path folder = inFolder;
	size_t start = 0;
	while (true) {
		size_t slash = inText.find('/', start);
		if (slash == std::string::npos)
			break;
		std::string part = inText.substr(start, slash - start);
		if (part == "..")
			folder = folder.parent_path();
		else if (!part.empty() && part != ".")
			folder /= part;
		start = slash + 1;
	}
	std::string last = inText.substr(start);
	if (!inLastIsFile) {
		if (last == "..")
			return folder.parent_path();
		return last.empty() || last == "." ? folder : folder / last;
	}
	return folder / last;
}

} // namespace

bool VQzTagsParser::GetRootFolder(fs::path& outFolder, bool inForceWebFolder) const
{
	outFolder.clear();
	VDBLanguageContext* context = GetLanguageContext();
	VQzDatabase* database = context ? context->GetDatabase() : nullptr;
	if (fRunContext.fWebRequest) {
		if (fPagePath.empty() || inForceWebFolder)
			outFolder = fWebFolder;
		else
			outFolder = fPagePath.parent_path();
	} else {
		if (!database || database->GetStructureFilePath().IsEmpty())
			return false;
		outFolder = fs::path(database->GetStructureFilePath().ToUTF8()).parent_path();
	}
	std::error_code ec;
	return !outFolder.empty() && fs::is_directory(outFolder, ec);
}

bool VQzTagsParser::IncludePage(const VString& inArgument, VString& ioOutput, int32_t inDepth)
{
	VString pathText = TrimWhite(inArgument);
	auto refuse = [&]() {
		ioOutput.AppendCString("&lt;!--QzINCLUDE ");
		EscapeForHTML(pathText.GetCPointer(), pathText.GetLength(), ioOutput, true);
		ioOutput.AppendCString("--&gt; : ");
		ioOutput.AppendString(GetTagMessage(91, 56));
		return true;
	};
	fs::path root;
	if (fIncludesOff || !GetRootFolder(root, false))
		return refuse();
	fs::path folder = !fBaseFolder.empty() ? fBaseFolder : !fPagePath.empty() ? fPagePath.parent_path() : root;
	fs::path path = ResolveSteps(folder, pathText.ToUTF8(), true);
	fs::path canonical = Canonical(path);
	std::error_code ec;
	if (canonical.empty() || !fs::is_regular_file(canonical, ec))
		return refuse();
	// Confined by canonical paths: no ".." or link leads out of the web folder.
	if (fRunContext.fWebRequest && !LiesUnder(canonical, Canonical(fWebFolder)))
		return refuse();
	const std::string key = canonical.string();
	if (!fPagePath.empty() && Canonical(fPagePath) == canonical)
		return refuse();
	if (fIncluding.count(key) != 0)
		return refuse(); // a chain of includes that comes back to a file being included
	std::string bytes;
	{
		std::ifstream file(canonical, std::ios::binary);
		if (!file)
			return refuse();
		bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
		if (file.bad())
			return refuse();
	}
	CharSet charSet = CharSet(0);
	if (!SniffPageCharSet(bytes.data(), bytes.size(), charSet))
		charSet = fRunContext.fCharSet;
	VString text;
	if (!VTextConverters::ConvertToString(bytes.data(), bytes.size(), charSet, text))
		return refuse();
	VString body;
	(void)ExtractBodyContent(text, body, false);
	qztags::RemoveFinalMarks(body);
	fIncluding.insert(key);
	(void)ProcessTagBlocks(body.GetCPointer(), body.GetLength(), ioOutput, inDepth + 1);
	fIncluding.erase(key);
	return true;
}

bool VQzTagsParser::SetBaseFolder(const VString& inArgument)
{
	VString text = TrimWhite(inArgument);
	if (text.IsEmpty()) {
		if (!fBaseFolder.empty() && !fPagePath.empty())
			fBaseFolder = fPagePath.parent_path();
	} else if (IsWebFolderKeyword(text)) {
		if (!fBaseFolder.empty())
			(void)GetRootFolder(fBaseFolder, true);
	} else {
		fs::path start = fBaseFolder;
		if (start.empty() && GetRootFolder(start, false))
			fBaseFolder = start;
		if (start.empty())
			return false;
		std::string steps = text.ToUTF8();
		if (!steps.empty() && steps.front() == '/')
			steps.erase(0, 1);
		fBaseFolder = ResolveSteps(start, steps, false);
	}
	std::error_code ec;
	return !fBaseFolder.empty() && fs::is_directory(fBaseFolder, ec);
}

bool VQzTagsParser::ExtractBodyContent(const VString& inText, VString& outText, bool inWhole)
{
	if (inText.IsEmpty())
		return false;
	if (inWhole) {
		outText.AppendString(inText);
		return !outText.IsEmpty();
	}
	const UniChar* chars = inText.GetCPointer();
	const int32_t count = inText.GetLength();
	int32_t pos = 0;
	// A markup token: white space skipped, then one character, or a run of letters and digits.
	auto next = [&](std::string& outToken) {
		outToken.clear();
		while (pos < count && (chars[pos] == ' ' || chars[pos] == '\t' || chars[pos] == '\n' || chars[pos] == '\r'))
			++pos;
		if (pos >= count)
			return;
		auto upper = [](UniChar c) { return char(c >= 'a' && c <= 'z' ? c - 32 : c < 128 ? c : '?'); };
		auto alnum = [](UniChar c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
		outToken += upper(chars[pos]);
		if (alnum(chars[pos++]))
			while (pos < count && alnum(chars[pos]))
				outToken += upper(chars[pos++]);
	};
	std::string token;
	int32_t start = 0;
	while (true) {
		next(token);
		if (token.empty()) {
			start = 0;
			pos = 0;
			break;
		}
		if (token[0] != '<')
			continue;
		next(token);
		if (token == "BODY") {
			do
				next(token);
			while (!token.empty() && token[0] != '>');
			start = pos;
			break;
		}
	}
	int32_t end = count;
	while (pos < count) {
		next(token);
		if (token.empty() || token[0] != '<')
			continue;
		next(token);
		if (!token.empty() && token[0] == '/') {
			next(token);
			if (token == "BODY") {
				end = pos - 6;
				break;
			}
		}
	}
	if (end > start)
		outText.AppendUniChars(chars + start, end - start);
	return !outText.IsEmpty();
}
