#pragma once

// A process's session of Begin SQL blocks (and the query session of Query by SQL): the SQL
// component's session it runs in, or the ODBC source its blocks pass through; the mark a
// refused nested block leaves. Kept by the process's root language context.

#include "language/context/LanguageServices.h"
#include "platform/base/VString.h"
#include "platform/sql/VSQLComponent.h"

class VDBLanguageContext;

class VSQLBlockSession : public VBeginEndSQLSession {
public:
	explicit VSQLBlockSession(const SQLSessionID& inID)
		: fID(inID)
	{}
	// Closes the component's session.
	~VSQLBlockSession() override;

	const SQLSessionID& GetID() const { return fID; }
	ulmo::VError GetRefusal() const { return fRefusal; }
	void SetRefusal(ulmo::VError inCode) { fRefusal = inCode; }
	// Refused nested blocks still open: the end of each leaves the session in place.
	void AddRefusedLevel() { ++fRefusedLevels; }
	bool LeaveRefusedLevel()
	{
		if (fRefusedLevels == 0)
			return false;
		--fRefusedLevels;
		return true;
	}
	const ulmo::VString& GetDataSourceName() const { return fDataSource; }
	void SetDataSourceName(const ulmo::VString& inName) { fDataSource = inName; }

private:
	SQLSessionID fID;
	ulmo::VError fRefusal = ulmo::VE_OK;
	ulmo::VString fDataSource;
	int32_t fRefusedLevels = 0;
};

// The identifier of sessions whose blocks pass through to an ODBC source.
constexpr SQLSessionID kPassThroughSessionID { -100, -1 };

// The process's block session, retained; null when there is none.
ulmo::VRefPtr<VSQLBlockSession> GetBlockSession(VDBLanguageContext* inContext);
// After a login to an ODBC source for blocks: the process's blocks pass through to it.
void StartPassThroughSession(VDBLanguageContext* inContext);
// After a logout of the ODBC source: a pass-through block session goes.
void EndPassThroughSession(VDBLanguageContext* inContext);
