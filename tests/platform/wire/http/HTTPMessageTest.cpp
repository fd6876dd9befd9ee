// Header blocks, URL components, form bodies and compressed bodies of the HTTP server.

#include "platform/wire/http/HTTPCompression.h"
#include "platform/wire/http/VHTTPRequestLog.h"
#include "platform/wire/http/VHTTPHeader.h"
#include "platform/wire/http/VHTTPResponse.h"
#include "platform/wire/http/VMIMEMessage.h"
#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <filesystem>
#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <map>
#include <regex>

using namespace ulmo;

namespace {

// The accepted and the refused fields go through the same header, so the text checked after the
// loop shows that a refused one left no trace, not just that the call returned false.
TEST(HTTPHeader, NeverStoresWhatWouldSplitAHeader)
{
	VHTTPHeader header;
	struct Case {
		std::string fName, fValue;
		bool fStored;
	};
	// The NUL case gives its length, 3, because a plain literal would end at the NUL, arrive as
	// "a" and be stored.
	const Case cases[] = {
		{ "X-Plain", "value", true },
		{ "X-Split", "a\r\nSet-Cookie: evil=1", false },
		{ "X-Feed", "a\nb", false },
		{ "X-Nul", std::string("a\0b", 3), false },
		{ "Bad\r\nName", "v", false },
		{ "Bad Name", "v", false },
		{ "", "v", false },
	};
	for (const Case& c : cases)
		EXPECT_EQ(header.SetHeaderValue(c.fName, c.fValue), c.fStored) << c.fName;
	EXPECT_EQ(header.ToString(), "X-Plain: value\r\n");
	// A parsed block that holds a broken line adds nothing at all.
	EXPECT_FALSE(header.FromString("X-A: 1\r\nno colon here\r\n"));
	// The parse takes the block whole or not at all: "X-A: 1" is well formed, yet it is dropped
	// with the broken line after it. The one field counted is X-Plain, so a failed parse does not
	// clear what was there either.
	EXPECT_EQ(header.GetFields().size(), 1u);
}

TEST(HTTPHeader, ReplacesByNameWithoutCaseAndAddsOnRequest)
{
	VHTTPHeader header;
	// The last line starts with a space, so it continues X-Folded instead of starting a field. The
	// line break and the space become one space, giving "one two".
	ASSERT_TRUE(header.FromString("Set-Cookie: a=1\r\ncontent-type: text/plain\r\nSet-Cookie: b=2\r\nX-Folded: one\r\n two\r\n"));
	std::string value;
	EXPECT_TRUE(header.GetHeaderValue("X-FOLDED", value));
	EXPECT_EQ(value, "one two");
	// With true as the third argument the value is replaced in place and the stored spelling of
	// the name stays, so "content-type" remains in lower case. With false the field is appended at
	// the end, whatever fields of that name exist.
	EXPECT_TRUE(header.SetHeaderValue("Content-Type", "text/html", true));
	EXPECT_TRUE(header.SetHeaderValue("Set-Cookie", "c=3", false));
	EXPECT_EQ(header.ToString(), "Set-Cookie: a=1\r\ncontent-type: text/html\r\nSet-Cookie: b=2\r\nX-Folded: one two\r\nSet-Cookie: c=3\r\n");
	// Three Set-Cookie fields exist by now. Replacing gives the first one the new value and
	// removes the other two.
	EXPECT_TRUE(header.SetHeaderValue("set-cookie", "only", true));
	EXPECT_EQ(header.ToString(), "Set-Cookie: only\r\ncontent-type: text/html\r\nX-Folded: one two\r\n") << "the first field keeps its place and its name";
}

// RFC 7231 dates, English whatever the locale; asking again in the same second or for an
// earlier one gives each its own text.
TEST(HTTPHeader, DatesInTheIMFFixdateForm)
{
	// The repeated time stands directly after itself and again after two later ones, so a
	// remembered text must be matched by its second. The other times are the epoch, the leap day
	// of a year divisible by 400 and the last second of a year.
	const std::pair<std::time_t, const char*> cases[] = {
		{ 0, "Thu, 01 Jan 1970 00:00:00 GMT" },
		{ 784111777, "Sun, 06 Nov 1994 08:49:37 GMT" },
		{ 784111777, "Sun, 06 Nov 1994 08:49:37 GMT" },
		{ 951782400, "Tue, 29 Feb 2000 00:00:00 GMT" },
		{ 1798761599, "Thu, 31 Dec 2026 23:59:59 GMT" },
		{ 784111777, "Sun, 06 Nov 1994 08:49:37 GMT" },
	};
	for (const auto& [time, text] : cases)
		EXPECT_EQ(FormatHTTPDate(time), text) << time;
	// A null locale just queries the current one. The result is copied because a later setlocale
	// call may overwrite the string it points to.
	const std::string before = std::setlocale(LC_TIME, nullptr);
	// setlocale returns null and changes nothing when a locale is not installed, so a machine with
	// neither of the two skips this check.
	if (std::setlocale(LC_TIME, "fr_FR.UTF-8") || std::setlocale(LC_TIME, "de_DE.UTF-8")) {
		// This second was not asked for above, so no text made under the first locale can answer
		// for it.
		EXPECT_EQ(FormatHTTPDate(951782401), "Tue, 29 Feb 2000 00:00:01 GMT");
		std::setlocale(LC_TIME, before.c_str());
	}
}

TEST(HTTPHeader, ParametersAndURLComponents)
{
	std::string value;
	// The parameter's name matches without case, and the quotes are removed while the space
	// between them stays.
	EXPECT_TRUE(GetHeaderParameter("multipart/form-data; boundary=\"ab cd\"", "BOUNDARY", value));
	EXPECT_EQ(value, "ab cd");
	EXPECT_TRUE(GetHeaderParameter("text/plain;charset=ISO-8859-1", "charset", value));
	EXPECT_EQ(value, "ISO-8859-1");
	EXPECT_FALSE(GetHeaderParameter("text/plain", "charset", value));

	struct Case {
		const char* fText;
		bool fPlus;
		bool fDecodes;
		const char* fDecoded;
	};
	// fPlus says whether "+" means a space, as in form data, or stands for itself, as in a path.
	// An escaped plus is a plus even then: "a+b%2B" gives "a b+". A NUL is refused although its
	// escape is valid hex, and so is an escape cut short.
	const Case cases[] = {
		{ "/a%20b", false, true, "/a b" },
		{ "a+b", false, true, "a+b" },
		{ "a+b%2B", true, true, "a b+" },
		{ "%2e%2e/x", false, true, "../x" },
		{ "%252e", false, true, "%2e" }, // decoded once only
		{ "%zz", false, false, "" },
		{ "a%00b", false, false, "" },
		{ "tail%2", false, false, "" },
	};
	for (const Case& c : cases) {
		std::string decoded;
		EXPECT_EQ(DecodeURLComponent(c.fText, decoded, c.fPlus), c.fDecodes) << c.fText;
		// The output is compared after a success only; the test sets no rule for what it holds
		// after a refusal.
		if (c.fDecodes) {
			EXPECT_EQ(decoded, c.fDecoded) << c.fText;
		}
	}
}

// A target in absolute form is the origin form it names, its authority the request's host
// whatever Host field came; the other forms stand as they came.
TEST(HTTPRequest, AnAbsoluteTargetIsServedAsItsPath)
{
	const struct {
		const char* fTarget;
		const char* fURL;
		const char* fPath;
		const char* fQuery;
		const char* fHost;
	} cases[] = {
		{ "http://example.org:8080/qzaction/Hello/x?a=1", "/qzaction/Hello/x?a=1", "/qzaction/Hello/x", "a=1", "example.org:8080" },
		{ "HTTPS://example.org/", "/", "/", "", "example.org" },
		{ "http://example.org", "/", "/", "", "example.org" },
		{ "http://example.org?q", "/?q", "/", "q", "example.org" },
		{ "http://user:pw@example.org/a#frag", "/a", "/a", "", "example.org" },
		{ "/plain?x=2", "/plain?x=2", "/plain", "x=2", "received.host" },
		{ "/http://not/absolute", "/http://not/absolute", "/http://not/absolute", "", "received.host" },
		{ "ftp://example.org/a", "ftp://example.org/a", "ftp://example.org/a", "", "received.host" },
		{ "http:///a", "http:///a", "http:///a", "", "received.host" },
	};
	for (const auto& c : cases) {
		VHTTPHeader headers;
		// Every case starts from the same Host field, so fHost tells which source won: the
		// target's authority or the field received.
		ASSERT_TRUE(headers.SetHeaderValue("Host", "received.host"));
		VHTTPRequest request("GET", c.fTarget, 11, std::move(headers), std::string());
		EXPECT_EQ(request.GetURL().ToUTF8(), c.fURL) << c.fTarget;
		EXPECT_EQ(request.GetURLPath().ToUTF8(), c.fPath) << c.fTarget;
		EXPECT_EQ(request.GetURLQuery().ToUTF8(), c.fQuery) << c.fTarget;
		EXPECT_EQ(request.GetHost().ToUTF8(), c.fHost) << c.fTarget;
		std::string host;
		// The field itself is rewritten too, so code that reads the headers sees the same host as
		// GetHost.
		EXPECT_TRUE(request.GetHTTPHeaders().GetHeaderValue("Host", host));
		EXPECT_EQ(host, c.fHost) << c.fTarget;
		EXPECT_EQ(request.GetRequestLine().ToUTF8(), std::string("GET ") + c.fTarget + " HTTP/1.1") << "the line as it came";
	}
}

// Only the forms of a request target that RFC 9112 gives are taken; a target of none of them,
// an "http" one without a host included, is the client's error.
TEST(HTTPRequest, TargetsOfNoFormAreRefused)
{
	// The method takes part in the decision: "*" passes for OPTIONS and fails for GET, and a bare
	// host with port passes for CONNECT alone. Ports must be digits within 65535, so 99999 and
	// "8o" fail, while an IPv6 host needs both brackets and something between them.
	const struct {
		const char* fMethod;
		const char* fTarget;
		bool fWellFormed;
	} cases[] = {
		{ "GET", "/", true },
		{ "GET", "/a?b#c", true },
		{ "GET", "http://example.org", true },
		{ "GET", "https://user@example.org:/a", true }, // an empty port is the scheme's
		{ "GET", "http://[::1]:8080/a", true },
		{ "GET", "http://%41/", true },
		{ "GET", "ftp://example.org/a", true }, // well formed; no one serves it
		{ "OPTIONS", "*", true },
		{ "CONNECT", "example.org:443", true },
		{ "CONNECT", "[::1]:443", true },
		{ "GET", "", false },
		{ "GET", "*", false },
		{ "GET", "a/b", false },
		{ "GET", "127.0.0.1:443", false }, // the authority form is CONNECT's
		{ "GET", "1http://example.org/", false },
		{ "GET", "http:///a", false },
		{ "GET", "http://", false },
		{ "GET", "http://user@/a", false },
		{ "GET", "http:/a", false },
		{ "GET", "HTTP:a", false },
		{ "GET", "http://[::1/a", false },
		{ "GET", "http://[]/a", false },
		{ "GET", "http://[::1]x/a", false },
		{ "GET", "http://example.org:99999/", false },
		{ "GET", "http://example.org:8o/", false },
		{ "GET", "http://a:1:2/", false },
		{ "CONNECT", "example.org", false },
		{ "CONNECT", "example.org:", false },
		{ "CONNECT", "/a", true }, // an origin form stays the handlers' to refuse
	};
	for (const auto& c : cases)
		EXPECT_EQ(IsWellFormedRequestTarget(c.fMethod, c.fTarget), c.fWellFormed) << c.fMethod << " " << c.fTarget;
}

TEST(MIMEMessage, ReadsMultipartFieldsAndFilesInOrder)
{
	// Ten bytes, the last of them the NUL, which would end a plain C string. The line break and
	// "--X" inside start like the delimiter "--XyZ" and differ from it at the next byte.
	const std::string fileBytes("\x89PNG\r\n--X\x00!", 10);
	// The line break before a delimiter belongs to the delimiter, so the file's bytes must come
	// back without it. The second part names no content type and is read as text/plain.
	const std::string body = std::string("--XyZ\r\n"
										 "Content-Disposition: form-data; name=\"f\"; filename=\"photo.png\"\r\n"
										 "Content-Type: image/png\r\n\r\n")
		+ fileBytes + "\r\n--XyZ\r\nContent-Disposition: form-data; name=\"name\"\r\n\r\nZo\xc3\xab\r\n--XyZ--\r\n";
	VRefPtr<VMIMEMessage> message(new VMIMEMessage, false);
	ASSERT_TRUE(message->Load("multipart/form-data; boundary=XyZ", body));
	ASSERT_EQ(message->CountParts(), 2u);
	const VMIMEMessagePart* file = message->GetPart(0);
	EXPECT_EQ(file->GetName().ToUTF8(), "f");
	EXPECT_EQ(file->GetFileName().ToUTF8(), "photo.png");
	EXPECT_EQ(file->GetMediaType().ToUTF8(), "image/png");
	EXPECT_EQ(file->GetData(), fileBytes) << "bytes that look like a boundary but are none stay";
	const VMIMEMessagePart* field = message->GetPart(1);
	EXPECT_EQ(field->GetName().ToUTF8(), "name");
	EXPECT_EQ(field->GetMediaType().ToUTF8(), "text/plain");
	EXPECT_EQ(field->GetData(), "Zo\xc3\xab");
	// An index past the last part gives null, so a caller can walk the parts until then.
	EXPECT_EQ(message->GetPart(2), nullptr);
}

TEST(MIMEMessage, RefusesBrokenBodiesAndReadsURLEncodedOnes)
{
	VRefPtr<VMIMEMessage> message(new VMIMEMessage, false);
	// A part that never ends, and a type without boundary, give no part.
	EXPECT_FALSE(message->Load("multipart/form-data; boundary=B", "--B\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nno end"));
	EXPECT_EQ(message->CountParts(), 0u);
	EXPECT_FALSE(message->Load("multipart/form-data", "--B--"));

	// Five pieces between the "&" signs give four parts: the empty one makes none, while "flag"
	// without "=" and "c=" both get an empty value. In "x+y%21" the plus turns into a space and
	// the escape into "!".
	ASSERT_TRUE(message->Load("application/x-www-form-urlencoded; charset=UTF-8", "a=1&b=x+y%21&&flag&c="));
	ASSERT_EQ(message->CountParts(), 4u);
	const std::pair<const char*, const char*> expected[] = { { "a", "1" }, { "b", "x y!" }, { "flag", "" }, { "c", "" } };
	for (size_t i = 0; i < 4; ++i) {
		EXPECT_EQ(message->GetPart(i)->GetName().ToUTF8(), expected[i].first);
		EXPECT_EQ(message->GetPart(i)->GetData(), expected[i].second);
	}
	// One bad escape fails the load as a whole.
	EXPECT_FALSE(message->Load("application/x-www-form-urlencoded", "a=%zz"));
	// A type that is no form is not an error: the load succeeds without parts, and the parts of
	// earlier loads are gone.
	EXPECT_TRUE(message->Load("application/json", "{\"a\":1}"));
	EXPECT_EQ(message->CountParts(), 0u);
}

// Decodes a complete body in one call. The window bits also choose the wrapper zlib expects: 15
// for a zlib stream, 15 + 16 for gzip. With Z_FINISH, Z_STREAM_END comes only when the stream is
// whole and fits the output, so a body must decode to no more than 1 MiB.
std::string InflateHTTPBody(const std::string& inData, int inWindowBits)
{
	z_stream stream {};
	EXPECT_EQ(inflateInit2(&stream, inWindowBits), Z_OK);
	std::string out(1 << 20, '\0');
	// zlib declares its input pointer without const unless built otherwise; inflate does not write
	// through it.
	stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(inData.data()));
	stream.avail_in = uInt(inData.size());
	stream.next_out = reinterpret_cast<Bytef*>(out.data());
	stream.avail_out = uInt(out.size());
	EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
	out.resize(stream.total_out);
	inflateEnd(&stream);
	return out;
}

TEST(HTTPCompression, ChoosesByAcceptEncodingAndRoundTrips)
{
	// gzip wins where both are allowed, q=0 rules a coding out, and "*" stands for gzip. An
	// unsupported coding or an empty field leaves the body uncompressed.
	const std::pair<const char*, EHTTPCompression> choices[] = {
		{ "gzip, deflate", EHTTPCompression::kGzip },
		{ "deflate", EHTTPCompression::kDeflate },
		{ "gzip;q=0, deflate", EHTTPCompression::kDeflate },
		{ "GZIP", EHTTPCompression::kGzip },
		{ "br", EHTTPCompression::kNone },
		{ "*", EHTTPCompression::kGzip },
		{ "*;q=0", EHTTPCompression::kNone },
		{ "", EHTTPCompression::kNone },
	};
	for (const auto& [field, kind] : choices)
		EXPECT_EQ(ChooseHTTPCompression(field), kind) << field;

	// The text repeats 37 short lines, which is what lets the size check below ask for less than a
	// quarter.
	std::string text;
	for (int i = 0; i < 5000; ++i)
		text += "line " + std::to_string(i % 37) + "\n";
	std::string gzip, deflate;
	// -1 is zlib's default level and 9 its strongest.
	ASSERT_TRUE(CompressHTTPBody(text, EHTTPCompression::kGzip, -1, gzip));
	ASSERT_TRUE(CompressHTTPBody(text, EHTTPCompression::kDeflate, 9, deflate));
	EXPECT_EQ(uint8_t(gzip[0]), 0x1F);
	EXPECT_EQ(uint8_t(gzip[1]), 0x8B);
	EXPECT_LT(gzip.size(), text.size() / 4);
	// Each call accepts its own wrapper alone, so this also shows that "deflate" means the zlib
	// format here and not a raw deflate stream.
	EXPECT_EQ(InflateHTTPBody(gzip, 15 + 16), text);
	EXPECT_EQ(InflateHTTPBody(deflate, 15), text);
	std::string none;
	// kNone is reported as a failure and not as a plain copy, so a caller must send the original
	// text itself.
	EXPECT_FALSE(CompressHTTPBody(text, EHTTPCompression::kNone, 1, none));
}

} // namespace

namespace {

TEST(HTTPRequestLog, FormatsALineForEachKindOfLog)
{
	VHTTPRequestLogEntry entry;
	entry.fTime = 1700000000; // 2023-11-14 22:13:20 UTC
	entry.fClientIP = "127.0.0.2";
	entry.fMethod = "GET";
	entry.fTarget = "/a b?x=1";
	entry.fPath = "/a b";
	entry.fQuery = "x=1";
	entry.fVersion = "HTTP/1.1";
	entry.fStatus = 404;
	entry.fBytesSent = 12;
	entry.fUserAgent = "curl/8 \"x\"";
	// The tokens pick the columns of formats 3 and 4 and their order: 0 date, 1 time, 15 client
	// address, 17 path, 14 status, 18 query, 21 user agent. Formats 1 and 2 have a fixed layout,
	// and 99 names no column.
	const std::vector<sLONG> tokens = { 0, 1, 15, 17, 14, 18, 21, 99 };
	// Quotes in the user agent are escaped in format 2, which wraps the value in quotes, and left
	// alone in 3 and 4. Format 4 separates by tabs and so keeps its spaces.
	struct Case {
		int fFormat;
		const char* fLine;
	} cases[] = {
		{ 1, "127.0.0.2 - - [14/Nov/2023:22:13:20 +0000] \"GET /a b?x=1 HTTP/1.1\" 404 12" },
		{ 2, "127.0.0.2 - - [14/Nov/2023:22:13:20 +0000] \"GET /a b?x=1 HTTP/1.1\" 404 12 \"\" \"curl/8 \\\"x\\\"\"" },
		// Spaces become "+", an empty value "-", a token out of range is left out.
		{ 3, "2023-11-14 22:13:20 127.0.0.2 /a+b 404 x=1 curl/8+\"x\"" },
		{ 4, "2023-11-14\t22:13:20\t127.0.0.2\t/a b\t404\tx=1\tcurl/8 \"x\"" },
		{ 0, "" },
	};
	for (const Case& c : cases)
		EXPECT_EQ(VHTTPRequestLog::FormatLine(c.fFormat, tokens, entry), c.fLine) << c.fFormat;
	// The unknown token is left out here as well, so the names still line up with the columns of a
	// line.
	EXPECT_EQ(VHTTPRequestLog::FormatDirectives(3, tokens), "#Version: 1.0\n#Fields: date time c-ip cs-uri-stem sc-status cs-uri-query cs(User-Agent)\n");
	EXPECT_EQ(VHTTPRequestLog::FormatDirectives(1, tokens), "");
	// No field can end the line early.
	entry.fUserAgent = "evil\r\n#Fields: x";
	// Carriage return, line feed and space each become their own "+", which gives two in a row
	// after "evil".
	EXPECT_EQ(VHTTPRequestLog::FormatLine(3, { 21 }, entry), "evil++#Fields:+x");
	EXPECT_EQ(VHTTPRequestLog::FormatLine(2, {}, entry).find('\n'), std::string::npos);
}

TEST(HTTPRequestLog, BacksUpAtItsSizeAndKeepsTheNewestBackups)
{
	qztest::TempFolder folder{ "qz-http-log" };
	VHTTPRequestLog log;
	VHTTPRequestLogEntry entry;
	entry.fTime = 1700000000;
	entry.fPath = "/p";
	entry.fStatus = 200;
	VHTTPLogBackup backup;
	backup.fMode = 1;
	backup.fSizeLimit = 100; // the directives and two lines
	backup.fFilesToKeep = 2;
	const std::vector<sLONG> tokens = { 0, 1, 17, 14 };
	for (int i = 0; i < 12; ++i)
		ASSERT_TRUE(log.Write(folder.Path("Logs"), "logweb.txt", 3, tokens, backup, entry));
	log.Close();
	std::vector<std::string> backups;
	for (const auto& item : std::filesystem::directory_iterator(folder.Path("Logs")))
		if (item.path().filename() != "logweb.txt")
			backups.push_back(item.path().filename().string());
	EXPECT_EQ(backups.size(), 2u);
	// Several backups can fall within one second, and the name's time stops at seconds; the
	// optional number keeps them apart.
	for (const std::string& name : backups)
		EXPECT_TRUE(std::regex_match(name, std::regex("logweb_\\d{8}_\\d{6}(_\\d+)?\\.txt"))) << name;
	// Each file, the current one too, begins with the directives.
	const std::string current = qztest::ReadFile(folder.Path("Logs/logweb.txt"));
	EXPECT_EQ(current.rfind("#Version: 1.0\n#Fields: date time cs-uri-stem sc-status\n", 0), 0u) << current;
	// A file may pass the limit by the line that crosses it. The margin admits two request lines,
	// 109 bytes, but not a third, which would make 136.
	EXPECT_LE(current.size(), 100u + 32u);
	// Without backup, the file only grows.
	VHTTPRequestLog plain;
	for (int i = 0; i < 5; ++i)
		ASSERT_TRUE(plain.Write(folder.Path("Plain"), "logweb.txt", 1, {}, VHTTPLogBackup(), entry));
	plain.Close();
	// The default-constructed iterator is the end, so the distance is the number of entries in the
	// folder.
	EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path("Plain")), std::filesystem::directory_iterator()), 1);
	EXPECT_FALSE(plain.Write(folder.Path("Plain"), "logweb.txt", 5, {}, VHTTPLogBackup(), entry)) << "no such format";
}

// The schedules on local time, read here in UTC: each mode's next instant after Tuesday
// 2023-11-14 22:13:20, and a backup at the first request past it.
TEST(HTTPRequestLog, ScheduledBackupsComeAtTheFirstRequestAfterTheirTime)
{
	// setenv below may invalidate the pointer getenv returned, so the value is copied first. Later
	// the pointer tells only whether TZ was set at all.
	const char* savedZone = std::getenv("TZ");
	const std::string saved = savedZone ? savedZone : "";
	setenv("TZ", "UTC", 1);
	tzset();
	const std::time_t after = 1700000000;
	// Mode 2 counts in hours, 3 in days, 4 in weeks and 5 in months. inAt is the hour for modes 2
	// and 3; for 4 and 5 inDays maps a day of the week or month to its hour.
	auto schedule = [](sLONG inMode, sLONG inEvery, sLONG inAt, std::map<sLONG, sLONG> inDays = {}) {
		VHTTPLogBackup backup;
		backup.fMode = inMode;
		backup.fEvery = inEvery;
		backup.fAt = inAt;
		backup.fDays = std::move(inDays);
		return backup;
	};
	// A result of 0 means no scheduled backup; an interval of 0 and the size mode give it too. In
	// the first case the hours are 0 and 12, so the next is midnight, 6400 seconds after 22:13:20.
	const std::pair<VHTTPLogBackup, std::time_t> cases[] = {
		{ schedule(2, 12, 0), 1700006400 }, // 00:00 of the 15th
		{ schedule(2, 5, 3), 1700002800 }, // 3, 8, 13, 18, 23 h: 23:00
		{ schedule(3, 1, 6), 1700028000 }, // 06:00 of the 15th
		{ schedule(3, 2, 6), 1700114400 }, // every other day: the 16th
		{ schedule(4, 1, 0, { { 1, 8 } }), 1700467200 }, // Monday the 20th at 8
		{ schedule(5, 1, 0, { { 1, 0 } }), 1701388800 }, // 1 December
		{ schedule(4, 1, 0), 0 }, // no day: no backup
		{ schedule(2, 0, 0), 0 },
		{ schedule(1, 1, 0), 0 },
	};
	for (const auto& [backup, expected] : cases)
		EXPECT_EQ(VHTTPRequestLog::NextScheduledBackup(backup, after), expected) << backup.fMode << " every " << backup.fEvery;

	qztest::TempFolder folder{ "qz-http-log-schedule" };
	VHTTPRequestLog log;
	VHTTPRequestLogEntry entry;
	entry.fPath = "/p";
	entry.fStatus = 200;
	const VHTTPLogBackup hourly = schedule(2, 1, 0);
	const std::vector<sLONG> tokens = { 0, 1, 17 };
	// The requests come at 22:13:20, 22:30:00, 23:13:20, 23:15:00 and 00:15:00. The third is the
	// first past 23:00 and sends the first two into a backup; the fifth is the first past midnight
	// and does the same with the third and fourth.
	for (std::time_t when : { after, after + 1000, after + 3600, after + 3700, after + 7300 }) {
		entry.fTime = when;
		ASSERT_TRUE(log.Write(folder.Path("Logs"), "logweb.txt", 3, tokens, hourly, entry));
	}
	log.Close();
	// 23:00 and 00:00 passed: two backups, each of the requests before its hour.
	std::vector<std::string> backups;
	for (const auto& item : std::filesystem::directory_iterator(folder.Path("Logs")))
		if (item.path().filename() != "logweb.txt")
			backups.push_back(item.path().filename().string());
	// A directory is listed in no particular order; with the time in the names, sorting puts the
	// older backup first.
	std::sort(backups.begin(), backups.end());
	ASSERT_EQ(backups.size(), 2u);
	// The name carries the time of the request that set off the backup, 23:13:20, and not the
	// scheduled hour.
	EXPECT_EQ(backups[0], "logweb_20231114_231320.txt");
	EXPECT_EQ(backups[1], "logweb_20231115_001500.txt");
	const std::string current = qztest::ReadFile(folder.Path("Logs/logweb.txt"));
	EXPECT_NE(current.find("2023-11-15 00:15:00"), std::string::npos) << current;
	EXPECT_EQ(current.find("2023-11-14"), std::string::npos) << current;

	// TZ holds for the whole process, so later tests would otherwise run in UTC. If it was unset
	// it is removed again, since an empty TZ is a different setting.
	if (savedZone)
		setenv("TZ", saved.c_str(), 1);
	else
		unsetenv("TZ");
	tzset();
}

} // namespace
