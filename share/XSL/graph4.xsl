<?xml version="1.0" encoding="UTF-8"?>
<!-- Lines, one per series. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns="http://www.w3.org/2000/svg">
<xsl:output method="xml" encoding="UTF-8" indent="yes"/>
<xsl:param name="graph_base_url" select="''"/>
<xsl:variable name="left" select="70"/>
<xsl:variable name="top" select="30"/>
<xsl:variable name="width" select="520"/>
<xsl:variable name="height" select="300"/>
<xsl:variable name="bottom" select="$top + $height"/>
<xsl:variable name="count" select="count(/graph/x_values/v)"/>
<xsl:variable name="slot" select="$width div ($count + ($count = 0))"/>
<xsl:variable name="numeric" select="/graph/settings/y_type = 3"/>
<xsl:variable name="ymin" select="number(/graph/settings/y_min)"/>
<xsl:variable name="yrange" select="number(/graph/settings/y_max) - $ymin"/>

<xsl:template name="colour">
<xsl:param name="n"/>
<xsl:variable name="k" select="($n - 1) mod 8 + 1"/>
<xsl:choose>
<xsl:when test="$k = 1">#3366cc</xsl:when><xsl:when test="$k = 2">#dc3912</xsl:when>
<xsl:when test="$k = 3">#ff9900</xsl:when><xsl:when test="$k = 4">#109618</xsl:when>
<xsl:when test="$k = 5">#990099</xsl:when><xsl:when test="$k = 6">#0099c6</xsl:when>
<xsl:when test="$k = 7">#dd4477</xsl:when><xsl:otherwise>#66aa00</xsl:otherwise>
</xsl:choose>
</xsl:template>

<!-- The vertical place of a y position: numbers between y_min and y_max, other kinds on 0 to 4096. -->
<xsl:template name="ypos">
<xsl:param name="s"/>
<xsl:choose>
<xsl:when test="$numeric and $yrange != 0"><xsl:value-of select="$bottom - ($s - $ymin) * $height div $yrange"/></xsl:when>
<xsl:when test="$numeric"><xsl:value-of select="$bottom"/></xsl:when>
<xsl:otherwise><xsl:value-of select="$bottom - $s * $height div 4096"/></xsl:otherwise>
</xsl:choose>
</xsl:template>

<!-- The horizontal middle of x value i: its slot, or its position on a proportional axis. -->
<xsl:template name="xpos">
<xsl:param name="i"/>
<xsl:choose>
<xsl:when test="false()"><xsl:value-of select="$left + /graph/x_values/s[$i] * $width div 4096"/></xsl:when>
<xsl:otherwise><xsl:value-of select="$left + ($i - 0.5) * $slot"/></xsl:otherwise>
</xsl:choose>
</xsl:template>

<xsl:template name="frame">
<rect x="0" y="0" width="680" height="420" fill="#ffffff"/>
<xsl:for-each select="/graph/y_grid_values/s">
<xsl:variable name="y"><xsl:call-template name="ypos"><xsl:with-param name="s" select="."/></xsl:call-template></xsl:variable>
<xsl:if test="/graph/settings/y_grid = 'true'">
<line x1="{$left}" y1="{$y}" x2="{$left + $width}" y2="{$y}" stroke="#dddddd" stroke-width="1"/>
</xsl:if>
<line x1="{$left - 4}" y1="{$y}" x2="{$left}" y2="{$y}" stroke="#000000" stroke-width="1"/>
<text x="{$left - 6}" y="{$y + 4}" font-family="sans-serif" font-size="10" text-anchor="end"><xsl:value-of select="following-sibling::v[1]"/></text>
</xsl:for-each>
<xsl:choose>
<xsl:when test="false()">
<xsl:for-each select="/graph/x_grid_values/s">
<xsl:variable name="x" select="$left + . * $width div 4096"/>
<xsl:if test="/graph/settings/x_grid = 'true'">
<line x1="{$x}" y1="{$top}" x2="{$x}" y2="{$bottom}" stroke="#dddddd" stroke-width="1"/>
</xsl:if>
<text x="{$x}" y="{$bottom + 14}" font-family="sans-serif" font-size="9" text-anchor="middle"><xsl:value-of select="substring(following-sibling::v[1], 1, 10)"/></text>
</xsl:for-each>
</xsl:when>
<xsl:otherwise>
<xsl:for-each select="/graph/x_values/v">
<xsl:variable name="x" select="$left + (position() - 0.5) * $slot"/>
<xsl:if test="/graph/settings/x_grid = 'true'">
<line x1="{$x}" y1="{$top}" x2="{$x}" y2="{$bottom}" stroke="#dddddd" stroke-width="1"/>
</xsl:if>
<text x="{$x}" y="{$bottom + 14}" font-family="sans-serif" font-size="9" text-anchor="middle"><xsl:value-of select="substring(., 1, 12)"/></text>
</xsl:for-each>
</xsl:otherwise>
</xsl:choose>
<line x1="{$left}" y1="{$top}" x2="{$left}" y2="{$bottom}" stroke="#000000" stroke-width="1"/>
<line x1="{$left}" y1="{$bottom}" x2="{$left + $width}" y2="{$bottom}" stroke="#000000" stroke-width="1"/>
<xsl:call-template name="legend"/>
</xsl:template>

<xsl:template name="legend">
<xsl:for-each select="/graph/legend/v">
<xsl:variable name="y" select="$top + (position() - 1) * 16"/>
<rect x="{$left + $width + 10}" y="{$y}" width="10" height="10">
<xsl:attribute name="fill"><xsl:call-template name="colour"><xsl:with-param name="n" select="position()"/></xsl:call-template></xsl:attribute>
</rect>
<text x="{$left + $width + 24}" y="{$y + 9}" font-family="sans-serif" font-size="10"><xsl:value-of select="."/></text>
</xsl:for-each>
</xsl:template>

<xsl:template match="/">
<svg width="680" height="420" viewBox="0 0 680 420" version="1.1">
<xsl:call-template name="frame"/>
<xsl:for-each select="/graph/y_values">
<xsl:variable name="j" select="position()"/>
<xsl:variable name="stroke"><xsl:call-template name="colour"><xsl:with-param name="n" select="$j"/></xsl:call-template></xsl:variable>
<xsl:variable name="path"><xsl:for-each select="s">
<xsl:variable name="x"><xsl:call-template name="xpos"><xsl:with-param name="i" select="position()"/></xsl:call-template></xsl:variable>
<xsl:variable name="y"><xsl:call-template name="ypos"><xsl:with-param name="s" select="."/></xsl:call-template></xsl:variable>
<xsl:value-of select="concat($x, ',', $y, ' ')"/>
</xsl:for-each></xsl:variable>
<polyline points="{$path}" fill="none" stroke="{$stroke}" stroke-width="2"/>
<xsl:for-each select="s">
<xsl:variable name="x"><xsl:call-template name="xpos"><xsl:with-param name="i" select="position()"/></xsl:call-template></xsl:variable>
<xsl:variable name="y"><xsl:call-template name="ypos"><xsl:with-param name="s" select="."/></xsl:call-template></xsl:variable>
<circle cx="{$x}" cy="{$y}" r="2.5" fill="{$stroke}"><title><xsl:value-of select="following-sibling::v[1]"/></title></circle>
</xsl:for-each>
</xsl:for-each>
</svg>
</xsl:template>
</xsl:stylesheet>
