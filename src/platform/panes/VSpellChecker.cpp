#include "platform/panes/VSpellChecker.h"

#include "platform/base/VIntlMgr.h"
#include "platform/base/VProcess.h"
#include "platform/base/VValueBag.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace ulmo {

namespace {

ISpellChecker_ApplicationIntf* sApplicationInterface = nullptr;

// A folder path followed by the sub-folder, one "/" between them.
VString JoinFolder(const VString& inFolder, const VString& inSub)
{
	std::string path = inFolder.ToUTF8();
	if (!path.empty() && path.back() != '/')
		path += '/';
	return VString((path + inSub.ToUTF8()).c_str());
}

} // namespace

VSpellChecker& VSpellChecker::Get()
{
	static VSpellChecker sChecker;
	return sChecker;
}

bool VSpellChecker::Init()
{
	UseHunSpell(true);
	return true;
}

void VSpellChecker::Deinit()
{
	UseHunSpell(false);
	fDelegate = nullptr;
}

void VSpellChecker::UseHunSpell(bool inUse)
{
	if (inUse == fUseHunSpell && (fClient != nullptr) == inUse)
		return;
	SetCurSpellCheckResult(nullptr);
	if (!inUse) {
		fClient.reset();
		fUseHunSpell = false;
		SetContinuousSpellCheckDirty(true);
		return;
	}
	if (!fCreator)
		return;
	fClient = fCreator->CreateHunSpellClient();
	fUseHunSpell = fClient != nullptr;
	if (fClient && fDialect != 0)
		SetDialectCode(fDialect);
	SetContinuousSpellCheckDirty(true);
}

void VSpellChecker::SetDialectCode(DialectCode inDialect)
{
	fDialect = inDialect;
	if (!fClient)
		return;
	VString name;
	_DialectCodeToDicBaseName(inDialect, name, false);
	fClient->SelectDictionary(name);
	SetContinuousSpellCheckDirty(true);
}

void VSpellChecker::SetApplicationInterface(ISpellChecker_ApplicationIntf* inInterface) { sApplicationInterface = inInterface; }

ISpellChecker_ApplicationIntf* VSpellChecker::GetApplicationInterface() { return sApplicationInterface; }

VIntlMgr* VSpellChecker::RetainIntlMgr() const
{
	VIntlMgr* intl = VIntlMgr::GetDefaultMgr();
	if (intl)
		intl->Retain();
	return intl;
}

void VSpellChecker::EnableContinuousSpellCheck(bool inEnable)
{
	if (fContinuous != inEnable)
		SetContinuousSpellCheckDirty(true);
	fContinuous = inEnable;
}

void VSpellChecker::SetCurSpellCheckResult(const SpellCheckResult* inResult)
{
	fHasResult = inResult != nullptr;
	fResult = inResult ? *inResult : SpellCheckResult();
}

bool VSpellChecker::DictionaryNameToID(const VString& inName, uLONG& outID) const
{
	const std::string bytes = inName.ToUTF8();
	if (bytes.empty())
		return false;
	uLONG hash = 2166136261u;
	for (unsigned char c : bytes) {
		hash ^= c;
		hash *= 16777619u;
	}
	outID = hash;
	return true;
}

void VSpellChecker::_DicBaseNameToDialectCode(const VString& inName, sLONG& ioDialect) const
{
	DialectCode dialect = 0;
	ioDialect = !inName.IsEmpty() && VIntlMgr::GetDialectCodeWithRFC3066BisLanguageCode(inName, dialect, true, false) ? sLONG(dialect) : -2;
}

void VSpellChecker::_DialectCodeToDicBaseName(DialectCode inDialect, VString& outName, bool inLanguageOnly) const
{
	outName.Clear();
	if (inLanguageOnly)
		(void)VIntlMgr::GetISO6391LanguageCode(inDialect, outName);
	else
		(void)VIntlMgr::GetRFC3066BisLanguageCodeWithDialectCode(inDialect, outName, u'_');
}

std::vector<VString> VSpellChecker::GetDictionaryFolders(const VString& inDatabaseSub, const VString& inApplicationSub) const
{
	std::vector<VString> folders;
	std::error_code error;
	VString database;
	if (ISpellChecker_ApplicationIntf* application = GetApplicationInterface(); application && application->GetDictionaryFolderPath(database)) {
		const VString folder = JoinFolder(database, inDatabaseSub);
		if (std::filesystem::is_directory(folder.ToUTF8(), error))
			folders.push_back(folder);
	}
	VString resources;
	VProcess::GetResourcesFolderPath(resources);
	if (!resources.IsEmpty()) {
		const VString folder = JoinFolder(resources, inApplicationSub);
		if (std::filesystem::is_directory(folder.ToUTF8(), error))
			folders.push_back(folder);
	}
	return folders;
}

bool VSpellChecker::_FileNameToFullPath(const VString& inFileName, VString& outFullPath, const VString& inDatabaseSub, const VString& inApplicationSub) const
{
	// A file name only: nothing outside the two folders.
	const std::string name = inFileName.ToUTF8();
	if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
		return false;
	std::error_code error;
	for (const VString& folder : GetDictionaryFolders(inDatabaseSub, inApplicationSub)) {
		const std::string path = folder.ToUTF8() + name;
		if (std::filesystem::is_regular_file(path, error)) {
			outFullPath = VString(path.c_str());
			return true;
		}
	}
	return false;
}

bool VSpellChecker::_AddUserDictionary(const VString& inPath, std::vector<VString>& outWords) const
{
	std::ifstream in(inPath.ToUTF8(), std::ios::binary);
	if (!in)
		return false;
	std::ostringstream text;
	text << in.rdbuf();
	std::string word;
	for (char c : text.str() + ",") {
		if (c == ',' || c == '\n' || c == '\r') {
			if (!word.empty())
				outWords.emplace_back(word.c_str());
			word.clear();
		} else {
			word += c;
		}
	}
	return true;
}

bool VSpellChecker::_SaveDictionary(const VValueBag& inWords, const VString& inPath, bool inAppend, UniChar inSeparator) const
{
	if (inPath.IsEmpty())
		return false;
	std::ofstream out(inPath.ToUTF8(), inAppend ? std::ios::binary | std::ios::app : std::ios::binary | std::ios::trunc);
	if (!out)
		return false;
	const std::string separator = VString(&inSeparator, 1).ToUTF8();
	for (VIndex i = 1; i <= inWords.GetAttributesCount(); ++i) {
		VString name;
		(void)inWords.GetNthAttribute(i, &name);
		if (i > 1)
			out << separator;
		out << name.ToUTF8();
	}
	return bool(out);
}

} // namespace ulmo
