/*
 * Answers two kinds of request from SQL clients: a login by user name and password headers, and
 * replication URLs below "/qzsync/". Both handlers return 1 when they have no request to answer
 * (or, for the login, no user name header) and 0 once the response is filled. A login is answered
 * with status 200 whatever its outcome, which stands in the body. A replication request has its
 * URL, table, fields and access checked in that order, and ends with a 409 and a text in each
 * case.
 */
#include "web/server/WebSQLServices.h"

#include "database/access/StructureAccess.h"
#include "database/application/VQzDatabase.h"
#include "language/context/VDBLanguageContext.h"
#include "platform/base/VChecksum.h"
#include "platform/base/VSystem.h"
#include "platform/base/VTime.h"
#include "platform/wire/http/IHTTPResponse.h"
#include "platform/wire/http/VHTTPHeader.h"
#include "runtime/bridges/BridgeErrors.h"
#include "runtime/bridges/VBridgeMethodCall.h"
#include "web/processes/VWebUsers.h"

#include <initializer_list>
#include <random>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

constexpr size_t kSyncPrefixLength = 8; // "/qzsync/"

void AnswerNotCached(IHTTPResponse* inResponse)
{
	inResponse->SetExpiresNow();
	(void)inResponse->GetResponseHeaders().SetHeaderValue("Cache-Control", "no-cache", true);
}

// The table of that name in the host database's structure, compared exactly; 0 when none.
sWORD FindTableNamed(const VString& inName)
{
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	// Table numbers are positive, which leaves 0 free to mean both the end of the walk and no
	// match.
	for (sWORD n = GetFirstTableNumber(database); n > 0; n = GetNextTableNumber(database, n)) {
		VString name;
		GetTableName(GetTableProxyOfDatabase(database, n), name);
		if (!name.IsEmpty() && name == inName)
			return n;
	}
	return 0;
}

// The SQL authentication method's run for the request: an error when it could not run, else
// whether it accepted the user.
VError RunSQLAuthenticationMethod(const VString& inUser, const VString& inPassword, const VString& inClientIP, const VUUID& inClientUUID, bool& outAccepted)
{
	outAccepted = false;
	const VString methodName("onSqlAuthentication");
	// The list holds addresses, so the three texts must outlive the call. Their order is the order
	// of the method's parameters.
	std::vector<const VValueSingle*> parameters{ &inUser, &inPassword, &inClientIP };
	VBridgeMethodCall call;
	call.fMethodName = &methodName;
	call.fDatabaseMethod = sWORD(kOnSqlAuthenticationMethod);
	call.fParameters = &parameters;
	call.fUUID = inClientUUID;
	VError err = ExecuteBridgeMethodCall(call, false);
	// The result is taken from the call and deleted here; acceptance is judged by the error code
	// alone.
	delete call.TakeResult();
	// A refusal is a normal outcome, not a failure to run: it returns VE_OK with outAccepted still
	// false, so the caller can tell the two apart.
	if (err == kBridgeAuthenticationRefused)
		return VE_OK;
	outAccepted = err == VE_OK;
	return err;
}

// The user may read (or write) the table: only while the program's users have no password,
// since the tables' groups are not kept yet.
bool MayAccessTable(sWORD /*inTable*/, bool /*inReading*/)
{
	return VWebUsers::Get().IsFirstUserPasswordEmpty();
}

} // namespace

// Hashes the user, the password, the time and several random numbers, then writes the hash in
// decimal digits, appended to what ioText already holds.
void MakeSessionTicket(const VString& inUser, const VString& inPassword, VString& ioText)
{
	std::string source = inUser.ToUTF8();
	source += std::to_string(VSystem::Random());
	source += std::to_string(VSystem::GetTickCount());
	source += inPassword.ToUTF8();
	VTime now;
	now.FromSystemTime();
	sWORD year, month, day, hour, minute, second, millisecond;
	now.GetUTCTime(year, month, day, hour, minute, second, millisecond);
	for (sWORD field : { year, month, day, hour, minute, second, millisecond })
		source += std::to_string(field);
	std::random_device device;
	for (int i = 0; i < 4; ++i)
		source += std::to_string(device());
	const std::string hexa = GetChecksumHexa(eChecksumMD5, source.data(), source.size());
	std::string digits;
	// Each pair of hexadecimal digits becomes a decimal number without padding: "0aff" gives
	// "10255". The 16 bytes therefore make between 16 and 48 digits.
	for (size_t i = 0; i + 1 < hexa.size(); i += 2)
		digits += std::to_string(std::stoi(hexa.substr(i, 2), nullptr, 16));
	VString text;
	text.FromUTF8(digits);
	ioText.AppendString(text);
}

// Moves the part before the first separator into outPart and leaves the rest in ioText:
// "Orders/ID,Name" cut at "/" gives "Orders" and "ID,Name".
void SplitAtChar(VString& ioText, char inSeparator, VString& outPart)
{
	std::string text = ioText.ToUTF8();
	// A text beginning with "[" is not split and both arguments stay as they were. The callers
	// here pass an empty outPart and read that as no name.
	if (!text.empty() && text[0] == '[')
		return;
	size_t at = text.find(inSeparator);
	// The last part has no separator after it; clearing ioText is what ends a caller's loop.
	if (at == std::string::npos) {
		outPart = ioText;
		ioText.Clear();
		return;
	}
	outPart.FromUTF8(text.substr(0, at));
	ioText.FromUTF8(text.substr(at + 1));
}

void AnswerConflict(IHTTPResponse* inResponse, const VString& inText)
{
	if (!inResponse)
		return;
	inResponse->ReplyWithStatusCode(409);
	if (!inText.IsEmpty()) {
		const std::string message = inText.ToUTF8();
		inResponse->SetResponseBody(message.data(), message.size());
		inResponse->SetContentTypeHeader(VString("text/plain"), VTC_UTF_8);
	}
	AnswerNotCached(inResponse);
}

sLONG HandleSQLAuthentication(VDBLanguageContext* inContext)
{
	if (!inContext)
		return 1;
	VRefPtr<IHTTPResponse> response(inContext->RetainWebRequest(), false);
	if (!response)
		return 1;
	const IHTTPRequest& request = response->GetRequest();
	std::string userText, passwordText;
	// The user name header is required, while a missing password header simply counts as an empty
	// password.
	if (!request.GetHTTPHeaders().GetHeaderValue(kSQLUserNameHeader, userText))
		return 1;
	(void)request.GetHTTPHeaders().GetHeaderValue(kSQLUserPasswordHeader, passwordText);
	VString user, password;
	user.FromUTF8(userText);
	password.FromUTF8(passwordText);

	std::string body;
	bool success = false;
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	// When the database has its own authentication method, that method alone decides; the
	// program's users are asked only without one.
	if (database && database->GetDatabaseMethod(kOnSqlAuthenticationMethod) != 0) {
		bool accepted = false;
		VError err = RunSQLAuthenticationMethod(user, password, request.GetPeerIP(), request.GetClientUUID(), accepted);
		if (err != VE_OK)
			body = "ERROR - On SQL Authentication failed.\r\n";
		else if (accepted) {
			body = "OK - Authentication successful.\r\n";
			success = true;
		} else
			body = "ERROR - Failed to authenticate.\r\n";
	} else {
		sLONG result = 0;
		// The token serves only as proof that the name and password were accepted, and is released
		// when this block ends.
		VRefPtr<VSecurityToken> token(VWebUsers::Get().OpenTokenForUserName(user, password, &result), false);
		if (token) {
			body = "OK - Authentication successful.\r\n";
			success = true;
		} else
			body = "ERROR - Failed to authenticate.\r\n";
	}
	AnswerNotCached(response.Get());
	response->SetContentTypeHeader(VString("text/html"), VTC_UTF_8);
	if (success) {
		// The SQL server that would register the session with its ticket is not built: the
		// client gets the salt and the ticket all the same.
		VString salt, ticket;
		// Two separate calls, each with fresh random numbers, so the two values are not copies of
		// each other.
		MakeSessionTicket(user, password, salt);
		MakeSessionTicket(user, password, ticket);
		body += "SQLQz-Salt:" + salt.ToUTF8() + "\r\n";
		body += "SQLQz-SessionTicket:" + ticket.ToUTF8() + "\r\n";
	}
	response->SetResponseStatus(200);
	response->SetResponseBody(body.data(), body.size());
	return 0;
}

sLONG HandleReplicationRequest(VDBLanguageContext* inContext)
{
	if (!inContext)
		return 1;
	VRefPtr<IHTTPResponse> response(inContext->RetainWebRequest(), false);
	if (!response)
		return 1;
	const IHTTPRequest& request = response->GetRequest();
	std::string path = request.GetURLPath().ToUTF8();
	// A path with nothing after the prefix gives an empty rest, which ends below as a missing
	// table.
	std::string rest = path.size() > kSyncPrefixLength ? path.substr(kSyncPrefixLength) : std::string();

	if (rest.compare(0, 8, "$catalog") == 0) {
		// No SQL server component runs in this program: it has no catalog to give.
		AnswerConflict(response.Get(), VString("SQL Server is not available."));
		return 0;
	}

	std::string decoded;
	// Decoded before it is split, so an encoded "/" or "," separates names just like a plain one.
	if (!DecodeURLComponent(rest, decoded)) {
		AnswerConflict(response.Get(), VString("Malformed URL."));
		return 0;
	}
	VString remaining, tableName;
	remaining.FromUTF8(decoded);
	SplitAtChar(remaining, '/', tableName);
	const sWORD table = tableName.IsEmpty() ? 0 : FindTableNamed(tableName);
	if (table == 0) {
		AnswerConflict(response.Get(), VString("Table does not exist."));
		return 0;
	}
	VDBQzTableProxy* proxy = GetTableProxyOfDatabase(VQzDatabase::GetHostDatabase(), table);
	if (!proxy) {
		AnswerConflict(response.Get(), VString("Table handle does not exist."));
		return 0;
	}
	std::vector<sWORD> fields;
	while (!remaining.IsEmpty()) {
		VString fieldName;
		SplitAtChar(remaining, ',', fieldName);
		// Ends the list at an empty name. It also stops the loop for a rest beginning with "[",
		// which SplitAtChar would otherwise leave unchanged forever.
		if (fieldName.IsEmpty())
			break;
		const sWORD field = FindFieldNumberByName(proxy, fieldName);
		if (field <= 0) {
			AnswerConflict(response.Get(), VString("Field does not exist."));
			return 0;
		}
		fields.push_back(field);
	}
	if (fields.empty()) {
		AnswerConflict(response.Get(), VString("Field list is missing."));
		return 0;
	}
	const bool reading = request.GetRequestMethodName().ToUTF8() == "GET";
	if (!MayAccessTable(table, reading)) {
		AnswerConflict(response.Get(), VString("Access denied."));
		return 0;
	}
	// Sending and integrating records (with the query's "$stamp", "$skip", "$top" and
	// "$format") are the SQL server's and the engine's replication, neither of which runs in
	// this program.
	AnswerConflict(response.Get(), VString("SQL Server is not available."));
	return 0;
}
