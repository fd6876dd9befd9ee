<?xml version="1.0" encoding="UTF-8"?>
<!-- The page cache's statistics (/qzstats, /qzhtmlstats, /qzcacheclear) shown as an HTML table. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8"/>
  <xsl:template match="/cache_statistics">
    <html>
      <head><title>Web cache statistics</title></head>
      <body>
        <h1>Web cache statistics</h1>
        <p>
          Cache <xsl:value-of select="@enabled"/>,
          <xsl:value-of select="@current_size"/> of <xsl:value-of select="@max_size"/> bytes used,
          objects up to <xsl:value-of select="@object_max_size"/> bytes;
          <xsl:value-of select="@hits"/> hits, <xsl:value-of select="@misses"/> misses.
        </p>
        <table border="1">
          <tr><th>URL</th><th>Host</th><th>Content type</th><th>Size</th><th>Hits</th></tr>
          <xsl:for-each select="page">
            <tr>
              <td><xsl:value-of select="@url"/></td>
              <td><xsl:value-of select="@host"/></td>
              <td><xsl:value-of select="@content_type"/></td>
              <td><xsl:value-of select="@size"/></td>
              <td><xsl:value-of select="@hits"/></td>
            </tr>
          </xsl:for-each>
        </table>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
