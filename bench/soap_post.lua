-- wrk: every request posts the SOAP envelope of the file SOAP_BODY names, with the SOAP 1.1
-- content type and the action of SOAP_ACTION.
local file = assert(io.open(os.getenv("SOAP_BODY"), "rb"))
wrk.method = "POST"
wrk.body = file:read("*a")
file:close()
wrk.headers["Content-Type"] = "text/xml; charset=utf-8"
wrk.headers["SOAPAction"] = os.getenv("SOAP_ACTION") or "\"\""
