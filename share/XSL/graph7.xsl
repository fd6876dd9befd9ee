<?xml version="1.0" encoding="UTF-8"?>
<!-- A pie of the first series, the x values as labels. -->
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

<!-- Cosine and sine of a turn fraction, by their series. -->
<xsl:template name="cos">
<xsl:param name="t"/>
<xsl:variable name="x" select="$t * 6.283185307179586 - 3.141592653589793"/>
<xsl:variable name="x2" select="$x * $x"/>
<xsl:value-of select="-(1 - $x2 div 2 + $x2 * $x2 div 24 - $x2 * $x2 * $x2 div 720 + $x2 * $x2 * $x2 * $x2 div 40320 - $x2 * $x2 * $x2 * $x2 * $x2 div 3628800 + $x2 * $x2 * $x2 * $x2 * $x2 * $x2 div 479001600 - $x2 * $x2 * $x2 * $x2 * $x2 * $x2 * $x2 div 87178291200)"/>
</xsl:template>
<xsl:template name="sin">
<xsl:param name="t"/>
<xsl:variable name="x" select="$t * 6.283185307179586 - 3.141592653589793"/>
<xsl:variable name="x2" select="$x * $x"/>
<xsl:value-of select="-($x - $x * $x2 div 6 + $x * $x2 * $x2 div 120 - $x * $x2 * $x2 * $x2 div 5040 + $x * $x2 * $x2 * $x2 * $x2 div 362880 - $x * $x2 * $x2 * $x2 * $x2 * $x2 div 39916800 + $x * $x2 * $x2 * $x2 * $x2 * $x2 * $x2 div 6227020800 - $x * $x2 * $x2 * $x2 * $x2 * $x2 * $x2 * $x2 div 1307674368000)"/>
</xsl:template>
<xsl:template name="arc">
<xsl:param name="from"/><xsl:param name="to"/><xsl:param name="cx"/><xsl:param name="cy"/><xsl:param name="r"/>
<xsl:variable name="c"><xsl:call-template name="cos"><xsl:with-param name="t" select="$from"/></xsl:call-template></xsl:variable>
<xsl:variable name="s"><xsl:call-template name="sin"><xsl:with-param name="t" select="$from"/></xsl:call-template></xsl:variable>
<xsl:value-of select="concat($cx + $r * $s, ',', $cy - $r * $c, ' ')"/>
<xsl:choose>
<xsl:when test="$from + 0.01 &lt; $to">
<xsl:call-template name="arc"><xsl:with-param name="from" select="$from + 0.01"/><xsl:with-param name="to" select="$to"/><xsl:with-param name="cx" select="$cx"/><xsl:with-param name="cy" select="$cy"/><xsl:with-param name="r" select="$r"/></xsl:call-template>
</xsl:when>
<xsl:otherwise>
<xsl:variable name="ce"><xsl:call-template name="cos"><xsl:with-param name="t" select="$to"/></xsl:call-template></xsl:variable>
<xsl:variable name="se"><xsl:call-template name="sin"><xsl:with-param name="t" select="$to"/></xsl:call-template></xsl:variable>
<xsl:value-of select="concat($cx + $r * $se, ',', $cy - $r * $ce)"/>
</xsl:otherwise>
</xsl:choose>
</xsl:template>

<xsl:template match="/">
<svg width="680" height="420" viewBox="0 0 680 420" version="1.1">
<xsl:variable name="total" select="sum(/graph/y_values[1]/s)"/>
<xsl:variable name="cx" select="230"/>
<xsl:variable name="cy" select="190"/>
<xsl:variable name="r" select="150"/>
<rect x="0" y="0" width="680" height="420" fill="#ffffff"/>
<xsl:for-each select="/graph/y_values[1]/s">
<xsl:variable name="i" select="position()"/>
<xsl:variable name="before" select="sum(preceding-sibling::s)"/>
<xsl:variable name="fill"><xsl:call-template name="colour"><xsl:with-param name="n" select="$i"/></xsl:call-template></xsl:variable>
<xsl:variable name="a0" select="$before div ($total + ($total = 0))"/>
<xsl:variable name="a1" select="($before + .) div ($total + ($total = 0))"/>
<!-- A slice is drawn as a fan of short segments along its arc (XPath has no sine). -->
<xsl:variable name="arc"><xsl:call-template name="arc"><xsl:with-param name="from" select="$a0"/><xsl:with-param name="to" select="$a1"/><xsl:with-param name="cx" select="$cx"/><xsl:with-param name="cy" select="$cy"/><xsl:with-param name="r" select="$r"/></xsl:call-template></xsl:variable>
<xsl:if test=". &gt; 0">
<polygon points="{concat($cx, ',', $cy, ' ', $arc)}" fill="{$fill}" stroke="#ffffff" stroke-width="1"><title><xsl:value-of select="concat(/graph/legend/v[$i], ' ', following-sibling::v[1])"/></title></polygon>
</xsl:if>
<rect x="460" y="{20 + ($i - 1) * 16}" width="10" height="10" fill="{$fill}"/>
<text x="476" y="{29 + ($i - 1) * 16}" font-family="sans-serif" font-size="10"><xsl:value-of select="concat(/graph/legend/v[$i], ' (', following-sibling::v[1], ')')"/></text>
</xsl:for-each>
</svg>
</xsl:template>
</xsl:stylesheet>
