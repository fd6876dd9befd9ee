<?xml version="1.0" encoding="UTF-8"?>
<!-- The page a web request gets when the code serving it fails. It tells the client that the
     request failed and nothing of why: the method, its line and text and the errors are the
     server's, which writes them to its log. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html" encoding="UTF-8" indent="yes"/>

<xsl:template match="/">
<html>
<head>
<title>Internal Server Error</title>
<style type="text/css">
body { font-family: sans-serif; margin: 2em; color: #222222; }
h1 { font-size: 1.4em; color: #b00020; }
</style>
</head>
<body>
<h1>Internal Server Error</h1>
<p>The server could not complete this request. Please try again later.</p>
</body>
</html>
</xsl:template>
</xsl:stylesheet>
