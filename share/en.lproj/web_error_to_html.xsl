<?xml version="1.0" encoding="UTF-8"?>
<!-- The page a web request gets when the code serving it fails: the method, the line, the
     error and each error of the stack. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html" encoding="UTF-8" indent="yes"/>

<xsl:template match="/error">
<html>
<head>
<title>Error in <xsl:value-of select="method"/></title>
<style type="text/css">
body { font-family: sans-serif; margin: 2em; color: #222222; }
h1 { font-size: 1.4em; color: #b00020; }
table { border-collapse: collapse; margin-top: 1em; }
th, td { border: 1px solid #cccccc; padding: 4px 8px; text-align: left; vertical-align: top; }
th { background: #f2f2f2; }
pre { margin: 0; white-space: pre-wrap; }
</style>
</head>
<body>
<h1>An error occurred</h1>
<p class="method">Method: <b><xsl:value-of select="method"/></b>
<xsl:if test="string(line) != ''">, line <b class="line"><xsl:value-of select="line"/></b></xsl:if>
</p>
<p class="contents"><xsl:value-of select="contents"/></p>
<p class="description"><xsl:value-of select="description"/></p>
<xsl:if test="error_stack/frame">
<table>
<tr><th>Component</th><th>Error</th><th>Description</th><th>Action</th><th>Location</th><th>Task</th></tr>
<xsl:for-each select="error_stack/frame">
<tr>
<td><xsl:value-of select="@component"/></td>
<td><xsl:value-of select="@error"/></td>
<td><xsl:value-of select="@error_description"/></td>
<td><xsl:value-of select="@action_description"/></td>
<td><xsl:value-of select="@location"/></td>
<td><xsl:value-of select="@task_name"/></td>
</tr>
</xsl:for-each>
</table>
</xsl:if>
</body>
</html>
</xsl:template>
</xsl:stylesheet>
