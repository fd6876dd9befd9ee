// qzapp styles APP.QzB list | add NAME --font F --size N --face N | rename ID NAME | rm ID |
// import-stlx FILE: the structure's style sheets through their manager.

#include "QzAppBuild.h"

#include "resources/CPseudoResDBQz.h"
#include "resources/VStyleSheetManager.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include <cstdio>
#include <fstream>
#include <iterator>

using namespace ulmo;

namespace {

class StoreOwner final : public VStyleSheetManager::IOwner {
public:
	explicit StoreOwner(CPseudoResContainer* inStore)
		: fStore(inStore)
	{}
	CPseudoResContainer* GetStyleSheetContainer() override { return fStore; }
	bool IsStyleSheetClient() override { return false; }
	VQzUserLockManager* GetStyleSheetLockManager() override { return nullptr; }

private:
	CPseudoResContainer* fStore;
};

int StylesUsage()
{
	std::fputs("usage: qzapp styles FILE.QzB list | rm ID | rename ID NAME | import-stlx FILE\n"
			   "       qzapp styles FILE.QzB add NAME --font FONT --size N --face N\n",
		stderr);
	return 2;
}

bool ParseNumber(const std::string& inText, sLONG& outValue)
{
	try {
		size_t used = 0;
		const long value = std::stol(inText, &used);
		outValue = sLONG(value);
		return used == inText.size() && value >= -32768 && value <= 32767;
	} catch (...) {
		return false;
	}
}

void List(const VStyleSheetManager& inSheets)
{
	std::vector<VRefPtr<VStyleSheet>> sheets;
	inSheets.CopyNameList(sheets);
	for (const VRefPtr<VStyleSheet>& sheet : sheets) {
		VString font;
		sheet->GetCurrentFontName(font);
		std::printf("%d\t%s\t%s\t%d\t%d\n", int(sheet->GetID()), sheet->GetName().ToUTF8().c_str(), font.ToUTF8().c_str(), int(sheet->GetCurrentSize()), int(sheet->GetCurrentFace()));
	}
}

} // namespace

int CommandStyles(const std::vector<std::string>& inArgs)
{
	if (inArgs.size() < 2)
		return StylesUsage();
	const std::string& verb = inArgs[1];
	const bool list = verb == "list" && inArgs.size() == 2;
	const bool add = verb == "add" && inArgs.size() == 9 && inArgs[3] == "--font" && inArgs[5] == "--size" && inArgs[7] == "--face";
	const bool rename = verb == "rename" && inArgs.size() == 4;
	const bool remove = verb == "rm" && inArgs.size() == 3;
	const bool import = verb == "import-stlx" && inArgs.size() == 3;
	if (!list && !add && !rename && !remove && !import)
		return StylesUsage();
	qzapp::OpenStore store;
	if (!qzapp::Open(inArgs[0].c_str(), false, store))
		return qzapp::Fail(qzapp::CannotOpenText(inArgs[0], store));
	// The default fonts and the special fonts' names are localized texts.
	if (!GetApplicationLocalizationManager())
		(void)InitApplicationLocalization();
	StoreOwner owner(store.fStore);
	VStyleSheetManager_resource sheets(&owner);
	(void)sheets.LoadStyleSheets();
	if (list) {
		List(sheets);
		return 0;
	}
	if (add) {
		sLONG size = 0, face = 0;
		if (!ParseNumber(inArgs[6], size) || !ParseNumber(inArgs[8], face))
			return StylesUsage();
		VStyleSheet_mutable sheet;
		sheet.SetName(VString(inArgs[2].c_str()));
		for (sLONG platform = kStyleSheetPlatformWin2000; platform <= kStyleSheetPlatformVista; ++platform)
			sheet.SetFont(platform, VString(inArgs[4].c_str()), size, face, false);
		sLONG id = 0;
		if (!sheets.AddStyleSheetFromMutable(sheet, &id))
			return qzapp::Fail("cannot save the style sheets of " + inArgs[0]);
		std::printf("%d\n", int(id));
		return 0;
	}
	sLONG id = 0;
	if ((rename || remove) && !ParseNumber(inArgs[2], id))
		return StylesUsage();
	if (rename)
		return sheets.RenameStyleSheet(id, VString(inArgs[3].c_str())) ? 0 : qzapp::Fail("no style sheet " + inArgs[2]);
	if (remove) {
		if (!sheets.Exists(id))
			return qzapp::Fail("no style sheet " + inArgs[2]);
		sheets.RemoveStyleSheet(id);
		return sheets.Save() ? 0 : qzapp::Fail("cannot save the style sheets of " + inArgs[0]);
	}
	std::ifstream in(inArgs[2], std::ios::binary);
	if (!in)
		return qzapp::Fail("cannot read " + inArgs[2]);
	const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	if (!sheets.ImportBinaryStyleSheets(bytes.data(), bytes.size()))
		return qzapp::Fail(inArgs[2] + " holds no style sheet records");
	return sheets.Save() ? 0 : qzapp::Fail("cannot save the style sheets of " + inArgs[0]);
}
