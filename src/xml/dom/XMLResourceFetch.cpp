/*
 * Fetches one resource with a single GET, checking in turn the scheme, the transport error and the
 * HTTP status. Both outputs are cleared first, so a failure leaves the bytes empty and the problem
 * text naming the URL.
 */
#include "xml/dom/XMLResourceFetch.h"

#include "platform/wire/client/VHTTPClient.h"

using namespace ulmo;

bool FetchXmlResource(const VString& inURL, std::string& outBytes, VString& outProblem)
{
	outBytes.clear();
	outProblem.Clear();
	if (!inURL.BeginsWith(VString("http://")) && !inURL.BeginsWith(VString("https://"))) {
		outProblem = VString("the resource cannot be fetched: ") + inURL;
		return false;
	}
	VHTTPClient client;
	client.Init(inURL, VString(), false, false);
	client.SetConnectionTimeout(kXmlResourceTimeout);
	client.SetReadWriteTimeout(kXmlResourceTimeout);
	client.SetMaxResponseBodySize(kMaxXmlResourceBytes);
	sLONG error = client.Send(HTTP_GET);
	sLONG status = client.GetHTTPStatusCode();
	// The transport error comes before the status, which says nothing useful when the exchange
	// itself failed.
	if (error != 0) {
		VString reason;
		reason.FromUTF8(client.GetErrorText());
		outProblem = VString("the resource cannot be fetched: ") + inURL + (reason.IsEmpty() ? VString() : VString(" (") + reason + VString(")"));
		return false;
	}
	if (status < 200 || status > 299) {
		outProblem = VString("the resource cannot be fetched: ") + inURL + VString(" (") + client.GetStatusLineString() + VString(")");
		return false;
	}
	outBytes = client.GetResponseBody();
	return true;
}
