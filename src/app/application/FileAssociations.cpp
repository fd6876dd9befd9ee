#include "app/application/FileAssociations.h"

#include "platform/link/VProcessLauncher.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unistd.h>

using namespace ulmo;

namespace fs = std::filesystem;

namespace {

std::string XMLEscaped(const std::string& inText)
{
	std::string out;
	for (char c : inText) {
		switch (c) {
			case '&': out += "&amp;"; break;
			case '<': out += "&lt;"; break;
			case '>': out += "&gt;"; break;
			case '"': out += "&quot;"; break;
			default: out += c;
		}
	}
	return out;
}

// One argument of an Exec key: in double quotes, with '"', '`', '$' and '\' escaped by a
// backslash, itself escaped once more as every backslash of a desktop entry's value; '%'
// doubled.
std::string ExecArgument(const std::string& inText)
{
	std::string quoted = "\"";
	for (char c : inText) {
		if (c == '\n' || c == '\r')
			continue;
		if (c == '"' || c == '`' || c == '$')
			quoted += std::string("\\\\") + c;
		else if (c == '\\')
			quoted += "\\\\\\\\";
		else if (c == '%')
			quoted += "%%";
		else
			quoted += c;
	}
	return quoted + "\"";
}

std::string ReadWhole(const fs::path& inPath)
{
	std::ifstream in(inPath, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// False when the file could not be written; true when it was there already as it is.
bool WriteIfChanged(const fs::path& inPath, const std::string& inText, bool& ioChanged)
{
	std::error_code ec;
	if (fs::is_regular_file(inPath, ec) && ReadWhole(inPath) == inText)
		return true;
	fs::create_directories(inPath.parent_path(), ec);
	// A name of this process's own: another start may write the same file meanwhile.
	fs::path temporary = inPath;
	temporary += "." + std::to_string(::getpid()) + ".new";
	{
		std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
		out << inText;
		if (!out.flush())
			return false;
	}
	fs::rename(temporary, inPath, ec);
	if (ec)
		return false;
	ioChanged = true;
	return true;
}

// The tool on the folder, waited for, when it is on PATH.
void RunCacheTool(const char* inTool, const fs::path& inFolder)
{
	VProcessLauncher launcher;
	launcher.SetArguments({ inTool, inFolder.string() });
	launcher.SetCollectOutput(true);
	launcher.SetCollectError(true);
	if (launcher.Start() == 0)
		(void)launcher.Shutdown();
}

} // namespace

std::vector<VDocumentKind> ReadDocumentKinds()
{
	std::vector<VDocumentKind> kinds;
	VQzLocalizationManager* manager = GetApplicationLocalizationManager();
	if (!manager)
		return kinds;
	auto item = [&](sLONG inIndex) {
		VString text;
		return manager->GetListString(181, inIndex, text) ? text.ToUTF8() : std::string();
	};
	for (sLONG first = 1;; first += 4) {
		VDocumentKind kind{ item(first), item(first + 1), item(first + 2), item(first + 3) };
		if (kind.fExtension.empty())
			break;
		kinds.push_back(kind);
	}
	return kinds;
}

std::string GetMimeTypeOfKind(const VDocumentKind& inKind)
{
	std::string type = "application/x-";
	for (unsigned char c : inKind.fTypeKey)
		type += std::isalnum(c) || c == '+' || c == '-' || c == '.' ? char(std::tolower(c)) : '-';
	return type;
}

bool IsOpenedKind(const VDocumentKind& inKind)
{
	return inKind.fExtension == ".QzB" || inKind.fExtension == ".QzC" || inKind.fExtension == ".QzLINK";
}

std::string MakeDesktopEntry(const std::vector<VDocumentKind>& inKinds, const std::string& inExecutable)
{
	std::string types;
	for (const VDocumentKind& kind : inKinds) {
		if (IsOpenedKind(kind))
			types += GetMimeTypeOfKind(kind) + ";";
	}
	return "[Desktop Entry]\nType=Application\nName=Qz\nExec=" + ExecArgument(inExecutable) + " %f\nMimeType=" + types + "\nNoDisplay=true\nTerminal=false\n";
}

std::string MakeMimePackage(const std::vector<VDocumentKind>& inKinds)
{
	std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
	for (const VDocumentKind& kind : inKinds) {
		std::string type = GetMimeTypeOfKind(kind);
		std::string icon = type;
		icon[icon.find('/')] = '-';
		xml += "  <mime-type type=\"" + XMLEscaped(type) + "\">\n";
		xml += "    <comment>" + XMLEscaped(kind.fDescription) + "</comment>\n";
		xml += "    <icon name=\"" + XMLEscaped(icon) + "\"/>\n";
		// Matched in any case: ".QzLINK" names "x.QzLink" too.
		xml += "    <glob pattern=\"*" + XMLEscaped(kind.fExtension) + "\" case-sensitive=\"false\"/>\n";
		xml += "  </mime-type>\n";
	}
	return xml + "</mime-info>\n";
}

fs::path GetUserDataHome()
{
	const char* data = std::getenv("XDG_DATA_HOME");
	if (data && data[0] == '/')
		return fs::path(data);
	const char* home = std::getenv("HOME");
	if (home && home[0] == '/')
		return fs::path(home) / ".local" / "share";
	return fs::path();
}

bool WriteFileAssociations(const std::vector<VDocumentKind>& inKinds, const fs::path& inDataHome, const std::string& inExecutable)
{
	if (inKinds.empty() || inDataHome.empty())
		return true;
	bool mimeChanged = false;
	bool desktopChanged = false;
	bool ok = WriteIfChanged(inDataHome / "mime" / "packages" / "qz.xml", MakeMimePackage(inKinds), mimeChanged);
	ok = WriteIfChanged(inDataHome / "applications" / "qz.desktop", MakeDesktopEntry(inKinds, inExecutable), desktopChanged) && ok;
	if (mimeChanged)
		RunCacheTool("update-mime-database", inDataHome / "mime");
	if (desktopChanged)
		RunCacheTool("update-desktop-database", inDataHome / "applications");
	return ok;
}
