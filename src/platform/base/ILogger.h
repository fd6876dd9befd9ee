#pragma once

// What the toolkit and the program log through: a logger that says which levels it takes
// and receives each entry as a value bag with the keys of ILoggerBagKeys.

#include "platform/base/VRefCountable.h"
#include "platform/base/VValueBag.h"

namespace ulmo {

// Levels, from the most talkative.
enum ELogLevel : sLONG {
	EML_Trace = 1,
	EML_Debug = 2,
	EML_Information = 4,
	EML_Warning = 5,
	EML_Error = 6,
	EML_Fatal = 7
};

namespace ILoggerBagKeys {
inline const StPackedDictionaryKey message{ "message" };
inline const StPackedDictionaryKey level{ "level" };
inline const StPackedDictionaryKey component_signature{ "component_signature" };
inline const StPackedDictionaryKey task_id{ "task_id" };
inline const StPackedDictionaryKey error_code{ "error_code" };
inline const StPackedDictionaryKey socket{ "socket" };
inline const StPackedDictionaryKey peer_addr{ "peer_addr" };
inline const StPackedDictionaryKey source{ "source" };
inline const StPackedDictionaryKey sequence_number{ "sequence_number" };
} // namespace ILoggerBagKeys

class ILogger : public IRefCountable {
public:
	// Whether entries of that level are wanted; callers ask before building an entry.
	virtual bool ShouldLog(sLONG inLevel) const = 0;
	virtual void Log(const VValueBag& inEntry) = 0;

	// Builds and logs an entry with the message, the level, the component (its four
	// characters as text), the current task's id and a sequence number, when the level is
	// wanted.
	void LogMessage(sLONG inLevel, const VString& inMessage, OsType inComponent = 0, VError inError = VE_OK);

	// The next number of the process-wide sequence that orders entries of every log.
	static sLONG8 GetSequenceNumber();
};

} // namespace ulmo
