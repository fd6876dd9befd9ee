#pragma once

// The program's list of the errors and warnings of a compilation: errors arrive in a pending
// list, a flush counts each distinct one once and places those the display flags allow under
// their method (one entry a method, in order of arrival), and the list is written as the
// error list file beside the structure ("NAME_errors.xml") or as JSON records.

#include "platform/base/VString.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace ulmo {
class VJSONArray;
}

struct VCompilerError {
	int32_t fMethodRef = 0;
	int32_t fLine = 0;
	ulmo::VString fMessage;
	ulmo::VString fMethodName;
	bool fIsError = true;

	// Same method, line, kind and message.
	bool IsSameAs(const VCompilerError& inOther) const;
};

class VCompilerErrorList {
public:
	struct MethodItem {
		int32_t fMethodRef = 0;
		ulmo::VString fName;
		std::vector<VCompilerError> fItems;
	};

	void AddPending(VCompilerError inError);
	// Places what the flags allow; the number of flushes that moved at least one error.
	int32_t FlushPending();
	// Shown again: flushed; hidden: its entries go back to pending.
	void SetShowErrors(bool inShow);
	void SetShowWarnings(bool inShow);
	bool ShowsWarnings() const { return fShowWarnings; }

	int32_t CountErrors() const { return fErrorCount; }
	int32_t CountWarnings() const { return fWarningCount; }
	const std::vector<MethodItem>& GetMethods() const { return fMethods; }
	size_t CountPending() const { return fPending.size(); }

	// Flushes, then writes "NAME_errors.xml" in the folder when an error was counted or a
	// warning while warnings are shown, else deletes it. 0, or the error of opening the file.
	int32_t WriteErrorFile(const ulmo::VString& inFolder, const ulmo::VString& inDatabaseName);
	// The list as XML into the file: 0, or the error of opening it (nothing written).
	int32_t WriteCompilerErrorList(const ulmo::VString& inPath) const;
	// One record a placed entry, method by method: "name", "message", "id", "line", "isError".
	void AppendJSON(ulmo::VJSONArray& ioArray);

private:
	void Unplace(bool inWarnings);

	std::vector<VCompilerError> fPending;
	std::set<std::string> fSeenKeys;
	std::vector<MethodItem> fMethods;
	int32_t fErrorCount = 0;
	int32_t fWarningCount = 0;
	int32_t fFlushes = 0;
	bool fShowErrors = true;
	bool fShowWarnings = true;
};
