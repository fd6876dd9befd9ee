// qzapp prefs FILE get PATH | set PATH VALUE: one value of an XML preference file by element path.

#include "QzAppBuild.h"

#include "platform/base/VFile.h"
#include "platform/markup/VXmlPrefsFile.h"

#include <cstdio>

using namespace ulmo;

int CommandPrefs(const std::vector<std::string>& inArgs)
{
	const bool get = inArgs.size() == 3 && inArgs[1] == "get";
	const bool set = inArgs.size() == 4 && inArgs[1] == "set";
	if (!get && !set) {
		std::fputs("usage: qzapp prefs FILE get PATH\n       qzapp prefs FILE set PATH VALUE\n", stderr);
		return 2;
	}
	VRefPtr<VFile> file(new VFile(VString(inArgs[0].c_str())), false);
	VXmlPrefsFile prefs(file.Get());
	if (!prefs.Load(false)) {
		std::fprintf(stderr, "qzapp: %s is not an XML file: %s\n", inArgs[0].c_str(), prefs.GetLastError().ToUTF8().c_str());
		return 1;
	}
	const VString path(inArgs[2].c_str());
	if (get) {
		VString value;
		if (!prefs.GetString(path, &value)) {
			std::fprintf(stderr, "qzapp: no element %s\n", inArgs[2].c_str());
			return 1;
		}
		std::printf("%s\n", value.ToUTF8().c_str());
		return 0;
	}
	if (!prefs.SetString(path, VString(inArgs[3].c_str()))) {
		std::fprintf(stderr, "qzapp: cannot write %s\n", inArgs[2].c_str());
		return 1;
	}
	prefs.Save();
	if (!file->Exists()) {
		std::fprintf(stderr, "qzapp: cannot save %s\n", inArgs[0].c_str());
		return 1;
	}
	return 0;
}
