// qzapp prefs FILE get PATH | set PATH VALUE: one value of an XML preference file by element path.

#include "QzAppBuild.h"

#include "platform/base/VFile.h"
#include "platform/markup/VXmlPrefsFile.h"

#include <cstdio>

using namespace ulmo;

// Both verbs share the loading step and part only afterwards: get prints the value alone on
// standard output, while set changes the loaded document and then saves it.
int CommandPrefs(const std::vector<std::string>& inArgs)
{
	const bool get = inArgs.size() == 3 && inArgs[1] == "get";
	// The count must match exactly, so a value with spaces has to arrive as one argument; an empty
	// one still counts as the fourth.
	const bool set = inArgs.size() == 4 && inArgs[1] == "set";
	if (!get && !set) {
		std::fputs("usage: qzapp prefs FILE get PATH\n       qzapp prefs FILE set PATH VALUE\n", stderr);
		return 2;
	}
	VRefPtr<VFile> file(new VFile(VString(inArgs[0].c_str())), false);
	// Only get stops here for a missing file; set carries on to Load.
	if (get && !file->Exists())
		return qzapp::Fail(inArgs[0] + " does not exist");
	VXmlPrefsFile prefs(file.Get());
	if (!prefs.Load(false))
		return qzapp::Fail(inArgs[0] + " is not an XML file: " + prefs.GetLastError().ToUTF8());
	const VString path(inArgs[2].c_str());
	if (get) {
		VString value;
		if (!prefs.GetString(path, &value))
			return qzapp::Fail("no element " + inArgs[2]);
		std::printf("%s\n", value.ToUTF8().c_str());
		return 0;
	}
	if (!prefs.SetString(path, VString(inArgs[3].c_str())))
		return qzapp::Fail("cannot write " + inArgs[2]);
	prefs.Save();
	if (!file->Exists())
		return qzapp::Fail("cannot save " + inArgs[0]);
	return 0;
}
