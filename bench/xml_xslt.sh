#!/usr/bin/env bash
# xslt_transform on a generated MB-megabyte source with a stylesheet using keys, sorting and
# templates by mode, run by qzlang, against xsltproc on the same two files (10; within 1.5x).
#   bench/xml_xslt.sh [QZLANG]      (default: build/tools/qzlang)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build}"
QZLANG="${1:-$BUILD/tools/qzlang}"
MB="${MB:-10}"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
source "$ROOT/bench/xml_items.sh"

make_items_document "$WORK/doc.xml" "$MB" scrambled

cat > "$WORK/sheet.xsl" <<'XSL'
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="xml"/>
  <xsl:key name="by-kind" match="item" use="@kind"/>
  <xsl:template match="/list">
    <report>
      <kinds><xsl:apply-templates select="item[position() &lt;= 7]" mode="kind"/></kinds>
      <sorted><xsl:apply-templates select="item"><xsl:sort select="name"/></xsl:apply-templates></sorted>
    </report>
  </xsl:template>
  <xsl:template match="item" mode="kind"><kind name="{@kind}" count="{count(key('by-kind', @kind))}" total="{sum(key('by-kind', @kind)/price)}"/></xsl:template>
  <xsl:template match="item"><i id="{@id}"><xsl:value-of select="name"/></i></xsl:template>
</xsl:stylesheet>
XSL

printf 'xslt_transform($1;$2;$3)\n' > "$WORK/run.qz"

ours=$(ms "$QZLANG" run "$WORK/run.qz" "$WORK/doc.xml" "$WORK/sheet.xsl" "$WORK/ours.xml")
theirs=$(ms xsltproc -o "$WORK/theirs.xml" "$WORK/sheet.xsl" "$WORK/doc.xml")
[ -s "$WORK/ours.xml" ] || { echo "xslt_transform wrote no result"; exit 1; }
awk -v a="$ours" -v b="$theirs" -v mb="$MB" 'BEGIN {
  r = b > 0 ? a / b : 0
  printf "xslt_transform over %d MB  %7d ms  against xsltproc %7d ms  %.2fx (target 1.5x) %s\n", mb, a, b, r, (r <= 1.5 ? "ok" : "SLOWER") }'
