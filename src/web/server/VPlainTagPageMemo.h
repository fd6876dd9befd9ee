#pragma once

// Pages with tags whose text holds none, as the request worker last answered them: their
// bytes and Content-Type with the file's stamp and the text settings they were made under.
// A request that finds its page's file unchanged and the settings the same is answered from
// here by the connection's I/O thread, without the trip to a worker (see
// VQzURLHTTPRequestHandler::HandleRequestAtOnce). Bounded: a full memo starts again empty.

#include "platform/base/VString.h"

#include <mutex>
#include <string>
#include <unordered_map>

namespace ulmo {
class IVirtualHost;
}

class VPlainTagPageMemo {
public:
	// What tells a file's version: its canonical path, time (nanoseconds) and size.
	struct Stamp {
		std::string fPath;
		ulmo::sLONG8 fModified = 0;
		ulmo::sLONG8 fSize = -1;
		bool operator==(const Stamp&) const = default;
	};
	// The text settings a page's answer depends on.
	struct TextSettings {
		ulmo::CharSet fCharSet = ulmo::VTC_UTF_8;
		bool fSendExtended = false;
		bool operator==(const TextSettings&) const = default;
	};
	struct Answer {
		std::string fBytes;
		std::string fContentType;
	};

	static constexpr size_t kMostEntries = 256;
	static constexpr size_t kMostBytes = 256 * 1024; // of one answer
	static constexpr size_t kMostTotalBytes = 16 * 1024 * 1024; // of all answers

	static VPlainTagPageMemo& Get();
	// The stamp of the regular file the URL path names in the host's web folder; false for
	// anything else (a folder, a path out of the folder, no file).
	static bool StampOf(ulmo::IVirtualHost* inHost, const ulmo::VString& inURLPath, Stamp& outStamp);
	static TextSettings CurrentTextSettings();

	void Remember(const ulmo::VString& inHostID, const ulmo::VString& inURLPath, const Stamp& inStamp, const TextSettings& inSettings, Answer inAnswer);
	// A copy of the answer made for this stamp and these settings; an entry of another stamp
	// or other settings is dropped.
	bool Find(const ulmo::VString& inHostID, const ulmo::VString& inURLPath, const Stamp& inStamp, const TextSettings& inSettings, Answer& outAnswer);
	void Clear();
	size_t Count() const;

private:
	struct Entry {
		Stamp fStamp;
		TextSettings fSettings;
		Answer fAnswer;
	};
	static std::string KeyOf(const ulmo::VString& inHostID, const ulmo::VString& inURLPath);

	mutable std::mutex fLock;
	std::unordered_map<std::string, Entry> fEntries;
	size_t fTotalBytes = 0;
};
