#!/usr/bin/env bash
# Instructions a turn of bench_languages' works under callgrind, qzlang against python3 (the
# Python inside functions): each program is run for N and 2N turns and the difference is
# divided by N, so that the start and the end cancel out. As in bench_languages, a work ends
# by taking the length of what it built and emptying the large values: qzlang prints every
# variable a run leaves, which is no part of the work (the Python returns them).
#   bench/languages_callgrind.sh [BUILD_DIR] [WORK...]     (default: build, every work)
# PYTHON names the interpreter (default: the program python3 runs, not a wrapper script, which
# callgrind would count instead). Works: methodcommand fib loop nested locals foreach textlines text arraywords textfind objects,
# stock (objects made and pushed, then two For each over them reading properties), eachlarge
# (bench_languages' ForEachLarge: numbers set by index and texts pushed, each read by For each),
# and bench_languages_shapes' calls2 (project methods of texts calling another), helper (a small
# method of numbers called from a loop), accum (pointers
# to the caller's locals), words (characters scanned, words counted in an object), fizz (a
# Case of, texts appended to an array), textops (replace, case, find, insert), cases (a Case of
# on texts from a collection), repeat (digits in a Repeat), isort (200 longs sorted again each
# turn), chars (a text read by character), csv (lines split and summed), aggregates (sum,
# average, count, max and orderBy of objects by their properties), call3 (a call of a
# three-parameter method returning a text), call3l (call3 with a local in the callee), call3d
# (call3 with the callee's local declared as a text), call3c (call3l with the local
# given to a command that is no kernel), linetotal (two business helpers with
# locals, of numbers and of texts) and linetotald (linetotal with the helpers declaring their
# locals, as business methods are written). A called method is
# "name=text"; several are parted by a line of "%%".
# CACHE=1 also simulates the caches and branch predictors (slower): the first-level
# instruction cache misses and the mispredicted branches a turn, qz and py, which the CPU time
# follows where the instruction counts do not (a hot road wider than the instruction cache).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
shift || true
PYTHON="${PYTHON:-$(python3 -c "import sys; print(sys.executable)")}"
export PYTHONHASHSEED=0 # the same count each run
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

# Each work: its turns N, the qz method (@N@ the turns), a called method or nothing, the Python;
# DOT marks a qz method written in object notation.
declare -A TURNS QZ CALLED PY DOT
TURNS[methodcommand]=20000
QZ[methodcommand]='$n:=0
For ($i;1;@N@)
  $t:=label($i;"x";2)
  $n:=$n+text_length($t)
End for'
CALLED[methodcommand]='label=$0:=$2+value_to_text($1*$3)+"-"+$2'
PY[methodcommand]='def label(i, prefix, factor):
    return prefix + str(i * factor) + "-" + prefix
def run():
    n = 0
    for i in range(1, @N@ + 1):
        t = label(i, "x", 2)
        n = n + len(t)
    return n
run()'
QZ[fib]='$r:=0
For ($k;1;@N@)
  $r:=fib(15)
End for'
CALLED[fib]='fib=If ($1<2)
  $0:=$1
Else
  $0:=fib($1-1)+fib($1-2)
End if'
PY[fib]='def fib(n):
    if n < 2:
        return n
    return fib(n - 1) + fib(n - 2)
def run():
    for k in range(@N@):
        r = fib(15)
run()'
TURNS[fib]=20
TURNS[loop]=50000
QZ[loop]='$n:=0
$r:=0
For ($i;1;@N@)
  If ($i%3=0)
    $n:=$n+2
  Else
    $r:=$r+1.5
  End if
End for'
PY[loop]='def run():
    n = 0
    r = 0.0
    for i in range(1, @N@ + 1):
        if i % 3 == 0:
            n = n + 2
        else:
            r = r + 1.5
    return n, r
run()'
TURNS[nested]=50
QZ[nested]='$t:=0
For ($i;1;@N@)
  For ($j;1;1000)
    $t:=$t+(($i*$j)%7)
  End for
End for'
PY[nested]='def run():
    t = 0
    for i in range(1, @N@ + 1):
        for j in range(1, 1001):
            t = t + ((i * j) % 7)
    return t
run()'
TURNS[locals]=5000
QZ[locals]="$(for n in $(seq 1 20); do echo "\$v$n:=0"; done)
For (\$i;1;@N@)
$(for n in $(seq 1 20); do echo "  \$v$n:=\$v$n+$n"; done)
End for"
PY[locals]="def run():
$(for n in $(seq 1 20); do echo "    v$n = 0"; done)
    for i in range(@N@):
$(for n in $(seq 1 20); do echo "        v$n = v$n + $n"; done)
run()"
TURNS[foreach]=200
QZ[foreach]='$c:=collection_create('"$(seq -s ';' 1 100)"')
$n:=0
For ($k;1;@N@)
  For each ($v;$c)
    $n:=$n+$v
  End for each
End for'
PY[foreach]='def run():
    c = list(range(1, 101))
    n = 0
    for k in range(@N@):
        for v in c:
            n = n + v
    return n
run()'
TURNS[textlines]=10000
QZ[textlines]='$out:=""
For ($i;1;@N@)
  Case of
    : ($i%3=0)
      $label:="fizz"
    : ($i%3=1)
      $label:="one"
    Else
      $label:="two"
  End case
  $out:=$out+"Item "+value_to_text($i)+" "+$label+" "+value_to_text($i*1.5;"#######0.00")+"\r"
End for
$n:=text_length($out)
$out:=""'
PY[textlines]='def run():
    out = ""
    for i in range(1, @N@ + 1):
        if i % 3 == 0:
            label = "fizz"
        elif i % 3 == 1:
            label = "one"
        else:
            label = "two"
        out += "Item " + str(i) + " " + label + " " + format(i * 1.5, ".2f") + "\r"
    return len(out)
run()'
TURNS[text]=20000
QZ[text]='$s:=""
For ($i;1;@N@)
  $s:=$s+"x"
End for
$n:=text_length($s)
$s:=""'
PY[text]='def run():
    s = ""
    for i in range(@N@):
        s = s + "x"
    return len(s)
run()'
TURNS[arraywords]=10000
QZ[arraywords]='array_declare_text($words;@N@)
For ($i;1;@N@)
  $words{$i}:="w"+value_to_text(($i*7919)%1000003)
End for
$pos:=array_find($words;"w7919")
$out:=""
For ($i;1;array_size($words))
  $out:=$out+$words{$i}+","
End for
$n:=text_length($out)
$out:=""
array_declare_text($words;0)'
PY[arraywords]='def run():
    words = ["w" + str((i * 7919) % 1000003) for i in range(1, @N@ + 1)]
    pos = words.index("w7919") + 1
    out = ""
    for w in words:
        out += w + ","
    return pos, len(out)
run()'
TURNS[textfind]=10000
QZ[textfind]='$t:=""
For ($i;1;@N@)
  $t:=$t+"line "+value_to_text($i)+" value "+value_to_text($i%97)+"\r"
End for
$t:=text_replace($t;"value";"v")
$count:=0
$pos:=text_find("v 1";$t)
While ($pos>0)
  $count:=$count+1
  $pos:=text_find("v 1";$t;$pos+1)
End while
$n:=text_length($t)
$t:=""'
PY[textfind]='def run():
    t = ""
    for i in range(1, @N@ + 1):
        t += "line " + str(i) + " value " + str(i % 97) + "\r"
    t = t.replace("value", "v")
    count = 0
    pos = t.find("v 1")
    while pos >= 0:
        count += 1
        pos = t.find("v 1", pos + 1)
    return count, len(t)
run()'
TURNS[objects]=5000
DOT[objects]=1
QZ[objects]='$c:=collection_create
For ($i;1;@N@)
  $c.push(object_create("id";$i;"name";"n"+value_to_text($i%1000);"score";($i*7919)%1000))
End for
$n:=0
$sum:=0
For each ($o;$c)
  If ($o.score>500)
    $n:=$n+1
    $sum:=$sum+$o.id
  End if
End for each
$top:=$c.orderBy("score desc")
$text:=json_text_from_value($c)
$len:=text_length($text)
$text:=""
$c:=collection_create
$top:=$c'
PY[objects]='import json
def run():
    c = []
    for i in range(1, @N@ + 1):
        c.append({"id": i, "name": "n" + str(i % 1000), "score": (i * 7919) % 1000})
    n = 0
    s = 0
    for o in c:
        if o["score"] > 500:
            n = n + 1
            s = s + o["id"]
    top = sorted(c, key=lambda o: o["score"], reverse=True)
    text = json.dumps(c, separators=(",", ":"))
    return n, s, len(text)
run()'
TURNS[stock]=10000
DOT[stock]=1
QZ[stock]='$items:=collection_create
For ($i;1;@N@)
  $items.push(object_create("sku";"p"+value_to_text($i%500);"stock";$i%40))
End for
$low:=0
$units:=0
For each ($item;$items)
  $units:=$units+$item.stock
  If ($item.stock<5)
    $low:=$low+1
  End if
End for each
array_declare_text($tags;0)
For each ($item;$items)
  If ($item.stock=39)
    array_elements_insert($tags;array_size($tags)+1)
    $tags{array_size($tags)}:=$item.sku
  End if
End for each
$ntags:=array_size($tags)
$last:=$tags{$ntags}
$items:=collection_create
array_declare_text($tags;0)'
PY[stock]='def run():
    items = []
    for i in range(1, @N@ + 1):
        items.append({"sku": "p" + str(i % 500), "stock": i % 40})
    low = 0
    units = 0
    for item in items:
        units = units + item["stock"]
        if item["stock"] < 5:
            low = low + 1
    tags = []
    for item in items:
        if item["stock"] == 39:
            tags.append(item["sku"])
    return low, units, len(tags), tags[-1]
run()'
TURNS[eachlarge]=20000
DOT[eachlarge]=1
QZ[eachlarge]='$a:=collection_create
For ($i;0;@N@-1)
  $a[$i]:=($i*37)%1000
End for
$sum:=0
$big:=0
For each ($v;$a)
  $sum:=$sum+$v
  If ($v>500)
    $big:=$big+1
  End if
End for each
$c:=collection_create
For ($i;1;@N@)
  $c.push("w"+value_to_text($i%100))
End for
$n:=0
For each ($t;$c)
  If ($t="w7")
    $n:=$n+1
  End if
End for each
$a:=collection_create
$c:=collection_create'
PY[eachlarge]='def run():
    a = [0] * @N@
    for i in range(@N@):
        a[i] = (i * 37) % 1000
    s = 0
    big = 0
    for v in a:
        s = s + v
        if v > 500:
            big = big + 1
    c = []
    for i in range(1, @N@ + 1):
        c.append("w" + str(i % 100))
    n = 0
    for t in c:
        if t == "w7":
            n = n + 1
    return s, big, n
run()'

TURNS[calls2]=10000
QZ[calls2]='$n:=0
$last:=""
For ($i;1;@N@)
  $name:=full_name("ada"+value_to_text($i%50);"lovelace")
  $n:=$n+text_length($name)
  $last:=$name
End for'
CALLED[calls2]='full_name=$0:=capital($2)+", "+capital($1)
%%
capital=$0:=text_uppercase(text_substring($1;1;1))+text_substring($1;2)'
PY[calls2]='def capital(t):
    return t[0:1].upper() + t[1:]
def full_name(first, last):
    return capital(last) + ", " + capital(first)
def run():
    n = 0
    last = ""
    for i in range(1, @N@ + 1):
        name = full_name("ada" + str(i % 50), "lovelace")
        n = n + len(name)
        last = name
    return n, last
run()'
# A call of a three-parameter method returning a text, the loop's line around it (the issue's
# per-call figure: the call's own cost is this less a loop's turn, as in loop).
TURNS[call3]=20000
QZ[call3]='$t:=""
For ($i;1;@N@)
  $t:=label3($i;"x";"y")
End for'
CALLED[call3]='label3=$0:=$2'
PY[call3]='def label3(i, a, b):
    return a
def run():
    t = ""
    for i in range(1, @N@ + 1):
        t = label3(i, "x", "y")
    return t
run()'
# call3 with a local in the callee: what a local costs a call.
TURNS[call3l]=20000
QZ[call3l]='$t:=""
For ($i;1;@N@)
  $t:=label3l($i;"x";"y")
End for'
CALLED[call3l]='label3l=$r:=$2
$0:=$r'
PY[call3l]='def label3l(i, a, b):
    r = a
    return r
def run():
    t = ""
    for i in range(1, @N@ + 1):
        t = label3l(i, "x", "y")
    return t
run()'
# call3l with the callee's local declared: what a declared local costs a call.
TURNS[call3d]=20000
QZ[call3d]='$t:=""
For ($i;1;@N@)
  $t:=label3d($i;"x";"y")
End for'
CALLED[call3d]='label3d=variable_declare_text($r)
$r:=$2
$0:=$r'
PY[call3d]="${PY[call3l]//label3l/label3d}"
# A helper handing its local to a command that is no kernel, as users check what they were
# given: the local's kind asked, then the text built from it.
TURNS[call3c]=20000
QZ[call3c]='$t:=""
For ($i;1;@N@)
  $t:=tagged($i;"x";"y")
End for'
CALLED[call3c]='tagged=$v:=$2
If (value_type_code($v)=2)
  $0:=$v+$3
End if'
PY[call3c]='def tagged(i, a, b):
    v = a
    if isinstance(v, str):
        return v + b
def run():
    t = ""
    for i in range(1, @N@ + 1):
        t = tagged(i, "x", "y")
    return t
run()'
# A business helper as users write it: an order line's total after its discount, its label
# built in a local, called from a loop's expression.
TURNS[linetotal]=10000
QZ[linetotal]='$sum:=0
$n:=0
For ($i;1;@N@)
  $sum:=$sum+line_total($i%40;2.5;$i%3*5)
  $n:=$n+text_length(line_label("item";$i%97))
End for'
CALLED[linetotal]='line_total=$net:=$1*$2
$discount:=$net*$3/100
If ($discount>10)
  $discount:=10
End if
$0:=$net-$discount
%%
line_label=$code:=$1+"-"+value_to_text($2)
$0:=$code+" ("+value_to_text(text_length($code))+")"'
PY[linetotal]='def line_total(qty, price, pct):
    net = qty * price
    discount = net * pct / 100
    if discount > 10:
        discount = 10
    return net - discount
def line_label(name, number):
    code = name + "-" + str(number)
    return code + " (" + str(len(code)) + ")"
def run():
    s = 0
    n = 0
    for i in range(1, @N@ + 1):
        s = s + line_total(i % 40, 2.5, i % 3 * 5)
        n = n + len(line_label("item", i % 97))
    return s, n
run()'
# linetotal with its helpers declaring their locals.
TURNS[linetotald]=10000
QZ[linetotald]="${QZ[linetotal]}"
CALLED[linetotald]='line_total=variable_declare_real($net;$discount)
$net:=$1*$2
$discount:=$net*$3/100
If ($discount>10)
  $discount:=10
End if
$0:=$net-$discount
%%
line_label=variable_declare_text($code)
$code:=$1+"-"+value_to_text($2)
$0:=$code+" ("+value_to_text(text_length($code))+")"'
PY[linetotald]="${PY[linetotal]}"
TURNS[helper]=20000
QZ[helper]='$total:=0
For ($i;1;@N@)
  $total:=$total+gross($i%40)
End for'
CALLED[helper]='gross=$0:=$1*1.2+0.5'
PY[helper]='def gross(net):
    return net * 1.2 + 0.5
def run():
    total = 0
    for i in range(1, @N@ + 1):
        total = total + gross(i % 40)
    return total
run()'
TURNS[accum]=20000
QZ[accum]='$sum:=0
$count:=0
For ($i;1;@N@)
  accumulate(->$sum;->$count;$i%17)
End for'
CALLED[accum]='accumulate=$1->:=$1->+$3
If ($3>8)
  $2->:=$2->+1
End if'
PY[accum]='class Ref:
    def __init__(self, v):
        self.v = v
def accumulate(s, c, x):
    s.v = s.v + x
    if x > 8:
        c.v = c.v + 1
def run():
    s = Ref(0)
    c = Ref(0)
    for i in range(1, @N@ + 1):
        accumulate(s, c, i % 17)
    return s.v, c.v
run()'
TURNS[words]=10000
DOT[words]=1
QZ[words]='$t:=""
$list:=collection_create("north";"south";"East";"west";"centre";"North";"harbour")
For ($i;1;@N@)
  $t:=$t+$list[$i%7]+" "
End for
$counts:=object_create()
$w:=""
For ($i;1;text_length($t))
  $ch:=$t[[$i]]
  If ($ch=" ")
    If (text_length($w)>0)
      $w:=text_lowercase($w)
      If (value_is_undefined($counts[$w]))
        $counts[$w]:=0
      End if
      $counts[$w]:=$counts[$w]+1
      $w:=""
    End if
  Else
    $w:=$w+$ch
  End if
End for
$t:=""'
PY[words]='def run():
    names = ["north", "south", "East", "west", "centre", "North", "harbour"]
    t = ""
    for i in range(1, @N@ + 1):
        t += names[i % 7] + " "
    counts = {}
    w = ""
    for ch in t:
        if ch == " ":
            if len(w) > 0:
                w = w.lower()
                if w not in counts:
                    counts[w] = 0
                counts[w] = counts[w] + 1
                w = ""
        else:
            w = w + ch
    return counts["north"], counts["harbour"]
run()'
TURNS[fizz]=50000
QZ[fizz]='array_declare_text($out;0)
$n:=0
For ($i;1;@N@)
  Case of
    : ($i%15=0)
      $w:="FizzBuzz"
    : ($i%3=0)
      $w:="Fizz"
    : ($i%5=0)
      $w:="Buzz"
  Else
      $w:=value_to_text($i)
  End case
  array_elements_insert($out;array_size($out)+1)
  $out{array_size($out)}:=$w
  $n:=$n+text_length($w)
End for
$count:=array_size($out)
array_declare_text($out;0)'
PY[fizz]='def run():
    out = []
    n = 0
    for i in range(1, @N@ + 1):
        if i % 15 == 0:
            w = "FizzBuzz"
        elif i % 3 == 0:
            w = "Fizz"
        elif i % 5 == 0:
            w = "Buzz"
        else:
            w = str(i)
        out.append(w)
        n = n + len(w)
    return n, len(out)
run()'

TURNS[textops]=20000
QZ[textops]='$n:=0
$hits:=0
For ($i;1;@N@)
  $t:="order-"+value_to_text($i)+"-pending"
  $t:=text_replace($t;"pending";"done")
  $u:=text_uppercase($t)
  If (text_find("DONE";$u)>0)
    $hits:=$hits+1
  End if
  $t:=text_insert("#";$t;1)
  $n:=$n+text_length($t)
End for'
PY[textops]='def run():
    n = 0
    hits = 0
    for i in range(1, @N@ + 1):
        t = "order-" + str(i) + "-pending"
        t = t.replace("pending", "done")
        u = t.upper()
        if u.find("DONE") >= 0:
            hits = hits + 1
        t = "#" + t
        n = n + len(t)
    return n, hits
run()'
TURNS[cases]=50000
DOT[cases]=1
QZ[cases]='$a:=0
$b:=0
$c:=0
$other:=0
$kinds:=collection_create("alpha";"beta";"gamma";"delta";"beta";"alpha")
For ($i;1;@N@)
  $k:=$kinds[$i%6]
  Case of
    : ($k="alpha")
      $a:=$a+1
    : ($k="beta")
      $b:=$b+($i%3)
    : ($k="gamma")
      $c:=$c+1
    Else
      $other:=$other+1
  End case
End for
$kinds:=collection_create'
PY[cases]='def run():
    a = b = c = other = 0
    kinds = ["alpha", "beta", "gamma", "delta", "beta", "alpha"]
    for i in range(1, @N@ + 1):
        k = kinds[i % 6]
        if k == "alpha":
            a = a + 1
        elif k == "beta":
            b = b + i % 3
        elif k == "gamma":
            c = c + 1
        else:
            other = other + 1
    return a, b, c, other
run()'
TURNS[repeat]=10000
QZ[repeat]='$count:=0
$sum:=0
For ($n;1;@N@)
  $x:=$n
  $digits:=0
  Repeat
    $sum:=$sum+($x%10)
    $x:=math_truncate($x/10;0)
    $digits:=$digits+1
  Until ($x=0)
  $count:=$count+$digits
End for'
PY[repeat]='import math
def run():
    count = 0
    s = 0
    for n in range(1, @N@ + 1):
        x = n
        digits = 0
        while True:
            s = s + (x % 10)
            x = math.trunc(x / 10)
            digits = digits + 1
            if x == 0:
                break
        count = count + digits
    return count, s
run()'
# A turn sorts the same 200 longs again (the sort of bench_languages_shapes, its size fixed).
TURNS[isort]=10
QZ[isort]='array_declare_long($a;200)
For ($r;1;@N@)
  For ($i;1;200)
    $a{$i}:=($i*7919)%10007
  End for
  For ($i;2;200)
    $v:=$a{$i}
    $j:=$i-1
    While ($j>0) & ($a{$j}>$v)
      $a{$j+1}:=$a{$j}
      $j:=$j-1
    End while
    $a{$j+1}:=$v
  End for
End for
$first:=$a{1}
array_declare_long($a;0)'
PY[isort]='def run():
    a = [0] * 201
    for r in range(@N@):
        for i in range(1, 201):
            a[i] = (i * 7919) % 10007
        for i in range(2, 201):
            v = a[i]
            j = i - 1
            while j > 0 and a[j] > v:
                a[j + 1] = a[j]
                j = j - 1
            a[j + 1] = v
    return a[1]
run()'
TURNS[chars]=2000
QZ[chars]='$t:=""
For ($i;1;@N@)
  $t:=$t+"The quick brown fox jumps over the lazy dog "+value_to_text($i)+". "
End for
$vowels:=0
$upper:=0
$digits:=0
For ($i;1;text_length($t))
  $c:=text_character_code($t[[$i]])
  If ($c>=48) & ($c<=57)
    $digits:=$digits+1
  Else
    If (text_find($t[[$i]];"aeiou")>0)
      $vowels:=$vowels+1
    End if
    If ($c>=65) & ($c<=90)
      $upper:=$upper+1
    End if
  End if
End for
$n:=text_length($t)
$t:=""'
PY[chars]='def run():
    t = ""
    for i in range(1, @N@ + 1):
        t += "The quick brown fox jumps over the lazy dog " + str(i) + ". "
    vowels = 0
    upper = 0
    digits = 0
    for i in range(len(t)):
        c = ord(t[i])
        if c >= 48 and c <= 57:
            digits = digits + 1
        else:
            if "aeiou".find(t[i]) >= 0:
                vowels = vowels + 1
            if c >= 65 and c <= 90:
                upper = upper + 1
    return vowels, upper, digits, len(t)
run()'
TURNS[csv]=10000
DOT[csv]=1
QZ[csv]='$doc:=""
For ($i;1;@N@)
  $doc:=$doc+value_to_text($i)+",item"+value_to_text($i%97)+","+value_to_text($i%13)+","+value_to_text(($i%400)/8)+"\n"
End for
$lines:=text_split($doc;"\n";split_ignore_empty)
$qty:=0
$amount:=0
$named:=0
For each ($line;$lines)
  $f:=text_split($line;",")
  $q:=value_to_number($f[2])
  $qty:=$qty+$q
  $amount:=$amount+($q*value_to_number($f[3]))
  If ($f[1]="item7")
    $named:=$named+1
  End if
End for each
$amount:=math_round($amount;2)
$doc:=""
$lines:=collection_create
$f:=collection_create'
PY[csv]='def number_text(x):
    return str(int(x)) if x == int(x) else str(x)
def run():
    doc = ""
    for i in range(1, @N@ + 1):
        doc += str(i) + ",item" + str(i % 97) + "," + str(i % 13) + "," + number_text((i % 400) / 8) + "\n"
    lines = [l for l in doc.split("\n") if l]
    qty = 0
    amount = 0
    named = 0
    for line in lines:
        f = line.split(",")
        q = float(f[2])
        qty = qty + q
        amount = amount + q * float(f[3])
        if f[1] == "item7":
            named = named + 1
    return number_text(qty), number_text(round(amount, 2)), named
run()'

# A turn sums, averages, counts, takes the largest of and sorts 2,000 objects by a number and
# by a text property (the collection is built before the turns).
TURNS[aggregates]=20
DOT[aggregates]=1
QZ[aggregates]='$c:=collection_create
For ($i;1;2000)
  $c.push(object_create("id";$i;"name";"n"+value_to_text($i%1000);"score";($i*7919)%1000))
End for
$s:=0
For ($k;1;@N@)
  $s:=$s+$c.sum("score")+$c.average("score")+$c.count("name")
  $m:=$c.max("name")
  $top:=$c.orderBy("score")
  $byname:=$c.orderBy("name")
End for
$c:=collection_create
$top:=$c
$byname:=$c'
PY[aggregates]='def run():
    c = []
    for i in range(1, 2001):
        c.append({"id": i, "name": "n" + str(i % 1000), "score": (i * 7919) % 1000})
    s = 0
    for k in range(@N@):
        s = s + sum(o["score"] for o in c) + sum(o["score"] for o in c) / len(c) + sum(1 for o in c if "name" in o)
        m = max(o["name"] for o in c)
        top = sorted(c, key=lambda o: o["score"])
        byname = sorted(c, key=lambda o: o["name"])
    return s, m, len(top), len(byname)
run()'

# What callgrind counts for a command: its instructions, and with CACHE=1 its first-level
# instruction cache misses and mispredicted branches (conditional and indirect), one a line.
SIMULATE=()
[ -n "${CACHE:-}" ] && SIMULATE=(--cache-sim=yes --branch-sim=yes)
counts() {
  valgrind --tool=callgrind "${SIMULATE[@]}" --callgrind-out-file="$WORK/cg" "$@" >/dev/null 2>&1
  awk '/^events:/ { for (i = 2; i <= NF; ++i) at[$i] = i }
    /^(summary|totals):/ { print $at["Ir"]; if ("I1mr" in at) { print $at["I1mr"]; print $at["Bcm"] + $at["Bim"] }; exit }' "$WORK/cg"
}

# The qzlang command of a work for N turns, its files written.
qz_command() {
  local work=$1 n=$2
  printf '%s\n' "${QZ[$work]//@N@/$n}" > "$WORK/main.qz"
  QZ_COMMAND=("$BUILD/tools/qzlang")
  [ -n "${DOT[$work]:-}" ] && QZ_COMMAND+=(--dot)
  QZ_COMMAND+=(run)
  # Each called method: "name=text", the next after a line of "%%".
  local rest="${CALLED[$work]:-}" method count=0
  local separator=$'\n%%\n'
  while [ -n "$rest" ]; do
    method="${rest%%"$separator"*}"
    if [ "$method" = "$rest" ]; then rest=""; else rest="${rest#*"$separator"}"; fi
    count=$((count + 1))
    printf '%s\n' "${method#*=}" > "$WORK/called$count.qz"
    QZ_COMMAND+=(--method "${method%%=*}=$WORK/called$count.qz")
  done
  QZ_COMMAND+=("$WORK/main.qz")
}

qz_run() {
  qz_command "$1" "$2"
  counts "${QZ_COMMAND[@]}"
}

# A work qzlang warns about or fails (read another way than it is written) counts nothing.
qz_check() {
  qz_command "$1" 1
  local warned
  if ! warned=$("${QZ_COMMAND[@]}" 2>&1 >/dev/null) || [ -n "$warned" ]; then
    echo "qzlang does not run $1 as written: $warned" >&2
    exit 1
  fi
}

py_run() {
  printf '%s\n' "${PY[$1]//@N@/$2}" > "$WORK/work.py"
  counts "$PYTHON" "$WORK/work.py"
}

works=("$@")
[ ${#works[@]} -gt 0 ] || works=(methodcommand fib loop nested locals foreach textlines text arraywords textfind objects stock eachlarge calls2 call3 call3l call3d call3c helper linetotal linetotald accum words fizz textops cases repeat isort chars csv aggregates)
# The counts a turn of a run (qz_run or py_run): what 2N turns count less what N count, over N.
per_turn() {
  local run=$1 work=$2 n=$3 twice once
  twice=$($run "$work" $((2 * n)))
  once=$($run "$work" "$n")
  paste <(echo "$twice") <(echo "$once") | awk -v n="$n" '{ printf "%s%d", (NR > 1 ? " " : ""), ($1 - $2) / n }'
}

if [ -n "${CACHE:-}" ]; then
  printf '%-14s %12s %12s %7s %9s %9s %9s %9s\n' work qz/turn py/turn qz/py qz-I1mr py-I1mr qz-Bm py-Bm
else
  printf '%-14s %12s %12s %7s\n' work qz/turn py/turn qz/py
fi
for work in "${works[@]}"; do
  n=${TURNS[$work]:?unknown work $work}
  qz_check "$work"
  read -r qz qz_i1 qz_bm <<<"$(per_turn qz_run "$work" "$n")"
  read -r py py_i1 py_bm <<<"$(per_turn py_run "$work" "$n")"
  ratio=$(awk -v a="$qz" -v b="$py" 'BEGIN { printf "%.3f", a / b }')
  if [ -n "${CACHE:-}" ]; then
    printf '%-14s %12d %12d %7s %9d %9d %9d %9d\n' "$work" "$qz" "$py" "$ratio" "$qz_i1" "$py_i1" "$qz_bm" "$py_bm"
  else
    printf '%-14s %12d %12d %7s\n' "$work" "$qz" "$py" "$ratio"
  fi
done
