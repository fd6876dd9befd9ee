#pragma once

// The requests a client of an application server sends for the server's backup settings and
// journal, as the backup area sees them: the client connection provides the maker, and with
// one the settings and the journal path travel with the server instead of local files.

#include "platform/base/VTypes.h"

#include <cstdint>
#include <memory>

namespace ulmo {

class VStream;

// A backup of the server's database now; the answer is its 16-bit status.
constexpr int32_t kBackupRequestNow = 47;
// Flag byte 0: the settings record; 1: the text of the settings file.
constexpr int32_t kBackupRequestSettingsGet = 48;
constexpr int32_t kBackupRequestSettingsSet = 49;
// The time of the server's last restore.
constexpr int32_t kBackupRequestLastRestore = 50;
// The path of the server's journal file, empty without one.
constexpr int32_t kBackupRequestJournalFilePath = 51;

class IBackupRequest {
public:
	virtual ~IBackupRequest() = default;
	virtual VStream* GetOutputStream() = 0;
	// Sends what was written and waits for the reply; the request's error.
	[[nodiscard]] virtual VError Send() = 0;
	// The reply, once sent without error.
	virtual VStream* GetReplyStream() = 0;
};

class IBackupServer {
public:
	// A new request of the code, or none when the connection cannot make one.
	virtual std::unique_ptr<IBackupRequest> MakeRequest(int32_t inRequestCode) = 0;

protected:
	~IBackupServer() = default;
};

} // namespace ulmo
