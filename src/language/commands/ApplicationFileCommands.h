#pragma once

// The names the application's logs are written under, as the file commands read them.

#include "platform/base/VServiceSlot.h"
#include "platform/base/VString.h"

#include <ctime>
#include <optional>
#include <string>

// Whether the name continues after inPrefix with a number: "_N" (inBracketed false) or "[N]"
// (inBracketed true), the number signed or not; anything may follow it.
bool HasNumberedLogSuffix(const std::string& inName, const std::string& inPrefix, bool inBracketed);

// "YYYY-MM-DD hh-mm-ss...", read by position: the local time it names; none when a part is 0
// or no number.
std::optional<std::time_t> ReadUpdaterLogTime(const std::string& inName);

// The web area answers where its server writes its log: the settings' log folder and file name,
// empty when it names none.
class IWebLogFile {
public:
	virtual ~IWebLogFile() = default;
	virtual ulmo::VString GetWebLogFilePath() = 0;
};
// Without a web area there is no web log.
class VNoWebLogFile : public IWebLogFile {
public:
	ulmo::VString GetWebLogFilePath() override { return ulmo::VString(); }
};
ulmo::VServiceSlot<IWebLogFile>& WebLogFileSlot();
