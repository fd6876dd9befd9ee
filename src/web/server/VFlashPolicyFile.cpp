/*
 * Reads, writes and switches a small XML policy whose on or off state is carried by its file name.
 * Locate fixes fPath and fEnabled at construction; Read and Write then work on fPath, and
 * SetEnabled renames the file and moves both members along. The setters change memory and raise
 * fModified; the change reaches the disk with Write.
 */
#include "web/server/VFlashPolicyFile.h"

#include "database/application/VQzDatabase.h"
#include "platform/base/VValueBag.h"

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace ulmo;
namespace fs = std::filesystem;

namespace {

constexpr const char* kEnabledName = "socketpolicy.xml";
constexpr const char* kDisabledName = "disabled_socketpolicy.xml";

std::string HostStructureFolder()
{
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	return database ? fs::path(database->GetStructureFilePath().ToUTF8()).parent_path().string() : std::string();
}

} // namespace

VFlashPolicyFile::VFlashPolicyFile() { Locate(HostStructureFolder()); }

VFlashPolicyFile::VFlashPolicyFile(const std::string& inStructureFolder) { Locate(inStructureFolder); }

void VFlashPolicyFile::Locate(const std::string& inStructureFolder)
{
	// fPath stays empty here, which makes Exists, Read, Write and SetEnabled return false.
	if (inStructureFolder.empty())
		return;
	const fs::path folder = fs::path(inStructureFolder) / "Preferences" / "SQL" / "Flash";
	std::error_code ec;
	// The disabled name wins when both files exist. With neither, the enabled name is taken, so a
	// first Write creates an active policy.
	if (fs::exists(folder / kDisabledName, ec)) {
		fPath = (folder / kDisabledName).string();
		fEnabled = false;
	} else {
		fPath = (folder / kEnabledName).string();
		fEnabled = true;
	}
}

bool VFlashPolicyFile::Exists() const
{
	std::error_code ec;
	return !fPath.empty() && fs::is_regular_file(fPath, ec);
}

bool VFlashPolicyFile::Read()
{
	if (!Exists())
		return false;
	std::ifstream in(fPath, std::ios::binary);
	const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	VString xml;
	xml.FromUTF8(bytes);
	VValueBag bag;
	if (bag.LoadFromXML(xml, VString("cross-domain-policy")) != VE_OK)
		return false;
	const VValueBag* access = bag.GetUniqueElement("allow-access-from");
	if (!access)
		return false;
	VString domain;
	if (access->GetString("domain", domain))
		fDomain = domain;
	// A missing to-ports attribute resets the port to 0, whereas a missing domain keeps the one
	// already held.
	fPort = access->GetLongOrDefault("to-ports", 0);
	return true;
}

void VFlashPolicyFile::SetDomain(const VString& inDomain)
{
	if (inDomain == fDomain)
		return;
	fDomain = inDomain;
	fModified = true;
}

void VFlashPolicyFile::SetPort(sLONG inPort)
{
	if (inPort == fPort)
		return;
	fPort = inPort;
	fModified = true;
}

bool VFlashPolicyFile::Write()
{
	// A missing file is written even when nothing was set, with the defaults "*" and 0; an
	// existing file with no change pending gives false without being touched.
	if (fPath.empty() || (!fModified && Exists()))
		return false;
	std::error_code ec;
	fs::create_directories(fs::path(fPath).parent_path(), ec);
	VValueBag bag;
	VRefPtr<VValueBag> access(new VValueBag, false);
	access->SetString("domain", fDomain);
	access->SetLong("to-ports", fPort);
	bag.AddElement("allow-access-from", access.Get());
	VString xml("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
	bag.DumpXML(xml, VString("cross-domain-policy"), true);
	std::ofstream out(fPath, std::ios::binary | std::ios::trunc);
	if (!out)
		return false;
	const std::string bytes = xml.ToUTF8();
	out.write(bytes.data(), std::streamsize(bytes.size()));
	out.close();
	// close flushes the buffer, so the stream is tested after it; on failure fModified is set and
	// the next Write tries again.
	fModified = !out;
	return !fModified;
}

bool VFlashPolicyFile::SetEnabled(bool inEnabled)
{
	if (fPath.empty() || inEnabled == fEnabled)
		return false;
	const fs::path folder = fs::path(fPath).parent_path();
	const fs::path source = folder / (inEnabled ? kDisabledName : kEnabledName);
	const fs::path target = folder / (inEnabled ? kEnabledName : kDisabledName);
	std::error_code ec;
	// A file already under the target name is never replaced.
	if (!fs::exists(source, ec) || fs::exists(target, ec))
		return false;
	fs::rename(source, target, ec);
	if (ec)
		return false;
	// Later reads and writes must use the renamed file.
	fPath = target.string();
	// The state follows the file, so that the policy can be switched back.
	fEnabled = inEnabled;
	return true;
}
