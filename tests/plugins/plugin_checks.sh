#!/usr/bin/env bash
# The sample plug-in as an application's user meets it: built into the application's
# "LinQzX" folder, its commands called from methods by value and by reference, its callbacks
# into records, variables, code, processes and semaphores, the host selectors it is sent (its
# log), its crash contained, and its removal.
# The probe, a test plug-in, reaches the structure, record navigation, semaphores, variables
# and code through both callback entries.
# usage: plugin_checks.sh QZ QZAPP FIXTURE_DIR SAMPLE_BUNDLE PROBE_BUNDLE
set -euo pipefail
QZ="$(realpath "$1")"
QZAPP="$(realpath "$2")"
FIXTURE="$(realpath "$3")"
SAMPLE="$(realpath "$4")"
PROBE="$(realpath "$5")"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
export XDG_CONFIG_HOME="$WORK/config" XDG_STATE_HOME="$WORK/state" XDG_DATA_HOME="$WORK/data"
export QZ_SAMPLE_LOG="$WORK/sample.log"

cp -r "$FIXTURE" src
mkdir -p src/LinQzX
cp -r "$SAMPLE" src/LinQzX/Sample
cp -r "$PROBE" src/LinQzX/Probe
# The sample's own resource files: a Windows one, its bundle's and its localization's.
mkdir -p src/LinQzX/Sample/Contents/Windows src/LinQzX/Sample/Contents/Resources/en.lproj
printf 'w' >src/LinQzX/Sample/Contents/Windows/Sample.rsr
printf 'b' >src/LinQzX/Sample/Contents/Resources/Sample.rsrc
printf 'l' >src/LinQzX/Sample/Contents/Resources/en.lproj/Localized.rsrc
chmod -R go-w src/LinQzX

# build writes the application; run runs it, its output in run.out, its status in status.
build() { "$QZAPP" build src out >build.txt 2>&1 || { echo "FAIL: qzapp build: $(cat build.txt)"; exit 1; }; }
run() {
	rm -f "$QZ_SAMPLE_LOG"
	set +e
	timeout 60 "$QZ" out/Entries.qzbase >run.out 2>run.err
	status=$?
	set -e
}

cat >src/methods/Two_customers.qzm <<'QZM'
// Two more customers, then all of them selected
record_create([Customers])
[Customers]Name:="a"
record_save([Customers])
record_create([Customers])
[Customers]Name:="b"
record_save([Customers])
selection_all_records([Customers])
QZM
cat >src/methods/Second_lock.qzm <<'QZM'
event_log_write(1;"second lock "+value_to_text(Sample_Lock("s")))
QZM
cat >src/database/onStartup.qzm <<'QZM'
event_log_write(1;"add "+value_to_text(Sample_Add(2;3)))
$x:=41
Sample_Inc($x)
event_log_write(1;"inc "+value_to_text($x))
event_log_write(1;"upper "+Sample_Upper("héllo"))
event_log_write(1;"eval "+Sample_Eval("1+2"))
If (Sample_Process=process_current)
	event_log_write(1;"process same")
End if
vName:="from the variable"
event_log_write(1;"var "+Sample_Var("vName"))
Two_customers
event_log_write(1;"count "+value_to_text(Sample_Count(1))+" "+value_to_text(selection_count([Customers])))
event_log_write(1;"lock "+value_to_text(Sample_Lock("s"))+" "+value_to_text(Sample_Lock("s")))
Sample_Clip("héllo")
event_log_write(1;"clip "+clipboard_text_get)
Sample_Clip("")
event_log_write(1;"cleared ["+clipboard_text_get+"]")
event_log_write(1;"env "+Sample_Env)
event_log_write(1;"res "+Sample_Res(300)+" "+Sample_Res(301))
event_log_write(1;"files "+Sample_Files)
$p:=process_start("Second_lock";0;"second")
process_delay(process_current;30)
QZM
build
# A text resource the sample reads through the resource chain.
printf 'from a resource' >t.txt
"$QZAPP" res put out/Entries.qzbase/Entries.QzB TEXT 300 t.txt >/dev/null || fail "qzapp res put"
run
expected='add 5
inc 42
upper HÉLLO
eval 3
process same
var from the variable
count 2 2
lock 0 0
clip héllo
cleared []
res from a resource -5
second lock 1'
[ "$status" = 0 ] || fail "the run ended with $status: $(cat run.err)"
[ "$(grep -v '^env \|^files ' run.out)" = "$expected" ] || fail "the commands printed: $(cat run.out) $(cat run.err)"
# The sample's resource files, the last found first: localization, bundle, Windows.
bundle="$(realpath out/Entries.qzbase/LinQzX/Sample)"
[ "$(sed -n 's/^files //p' run.out)" = "$bundle/Contents/Resources/en.lproj/Localized.rsrc|$bundle/Contents/Resources/Sample.rsrc|$bundle/Contents/Windows/Sample.rsr" ] || fail "the sample's resource files: $(grep '^files ' run.out)"
# The environment as the sample read it: the executable, its folder, its digest, a UUID.
env_json="$(sed -n 's/^env //p' run.out)"
[ "$(jq -r .exe <<<"$env_json")" = "$QZ" ] || fail "the executable: $env_json"
[ "$(jq -r .folder <<<"$env_json")" = "$(dirname "$QZ")/" ] || fail "the executable's folder: $env_json"
[ "$(jq -r .digest <<<"$env_json")" = "$(md5sum "$QZ" | cut -d' ' -f1)" ] || fail "the digest: $env_json"
[ "$(jq -r .name <<<"$env_json")" = "Entries" ] || fail "the database's name: $env_json"
jq -r .uuid <<<"$env_json" | grep -Eq '^[0-9A-F]{32}$' || fail "the UUID: $env_json"
# -1 once with the 40-byte record, -3 and -4 for the second process, -2 at the close.
[ "$(grep -c '^init size 40$' "$QZ_SAMPLE_LOG")" = 1 ] || fail "the initialisation: $(cat "$QZ_SAMPLE_LOG")"
grep -q '^process start [1-9]' "$QZ_SAMPLE_LOG" || fail "no process start: $(cat "$QZ_SAMPLE_LOG")"
grep -q '^process end [1-9]' "$QZ_SAMPLE_LOG" || fail "no process end: $(cat "$QZ_SAMPLE_LOG")"
[ "$(tail -n 1 "$QZ_SAMPLE_LOG")" = "host -2" ] || fail "the close is not the last: $(tail -n 3 "$QZ_SAMPLE_LOG")"
# A version below 0x0650 is not told of processes.
QZ_SAMPLE_VERSION=0600 run
grep -q '^process ' "$QZ_SAMPLE_LOG" && fail "a 0x0600 plug-in was told of processes: $(cat "$QZ_SAMPLE_LOG")"

# The probe's families, from a method.
cat >src/database/onStartup.qzm <<'QZM'
If (Probe_Tables=table_slot_count)
	event_log_write(1;"tables counted")
End if
event_log_write(1;"table 1 "+Probe_Table_name(1))
event_log_write(1;"table 9 "+Probe_Table_name(9))
event_log_write(1;"fields "+value_to_text(Probe_Field_count(1))+" "+Probe_Field_name(1;2))
Two_customers
$kept:=Probe_Keep(1;"everybody")
selection_reduce([Customers];2)
event_log_write(1;"walk "+Probe_Walk(1))
selection_reduce([Customers];1)
$used:=Probe_Use("everybody")
If ($kept=0) & ($used=0) & (selection_count([Customers])=table_record_count([Customers]))
	event_log_write(1;"set kept and used")
End if
event_log_write(1;"no set "+value_to_text(Probe_Use("nobody")))
selection_reduce([Customers];2)
event_log_write(1;"walk 0 "+Probe_Walk(0))
$taken:=semaphore_take("door")
event_log_write(1;"owner "+value_to_text(Probe_Owner("door")=process_current)+" "+value_to_text(Probe_Owner("window")))
Probe_Release("door")
event_log_write(1;"released "+value_to_text(Probe_Owner("door")))
Probe_Set("vProbe";"set by the probe")
event_log_write(1;"var "+vProbe)
vTwice:="read twice"
event_log_write(1;"twice "+Probe_Twice("vTwice")+" "+vTwice+" "+Probe_Twice("vTwice"))
<>gShared:="shared text"
vReset:=12
<>gReset:="was text"
$w:=window_open(100;100;300;200;1;"probed")
$p:=value_to_text(process_current)
event_log_write(1;"window "+value_to_text(Probe_Window(1;0)=($p+" 1 "+$p))+" "+value_to_text(Probe_Window(0;0)=($p+" 1 "+$p))+" "+Probe_Window(2;0)+" "+value_to_text(Probe_Window(1;77)=($p+" 1 -1")))
window_close($w)
event_log_write(1;"value "+Probe_Value(1;"vTwice")+"|"+Probe_Value(2;"gShared")+"|"+Probe_Value(1;"vNobody")+Probe_Value(3;"vReset")+Probe_Value(3;"<>gReset")+"|"+value_to_text(vReset)+" "+value_to_text(value_type_code(<>gReset)))
<>gPluginProcess:=0
$started:=Probe_Process(1;0)
$waits:=0
While ((<>gPluginProcess=0) & ($waits<5000))
	process_delay(process_current;1)
	$waits:=$waits+1
End while
If ($started=(value_to_text(<>gPluginProcess)+" 0"))
	event_log_write(1;"plugin process ran")
End if
$waits:=0
While ((Probe_Process(3;<>gPluginProcess)="0") & ($waits<5000))
	process_delay(process_current;1)
	$waits:=$waits+1
End while
event_log_write(1;"process info "+Probe_Process(2;<>gPluginProcess)+"|"+Probe_Process(2;9999)+"|"+Probe_Process(3;0)+Probe_Process(3;process_current)+Probe_Process(3;9999)+Probe_Process(3;<>gPluginProcess)+"|"+Probe_Process(5;0))
event_log_write(1;"run "+value_to_text(Probe_Run("vRun:=7"))+" "+value_to_text(vRun))
If (Probe_Classic(1)=selection_count([Customers]))
	event_log_write(1;"classic counted "+value_to_text(Probe_Classic(0)))
End if
event_log_write(1;"added "+Probe_Resource(1;300;"three hundred")+" "+Probe_Resource(1;301;"three hundred one")+" "+Probe_Resource(1;70000;"seventy thousand"))
event_log_write(1;"numbers "+Probe_Resource(2;0;""))
event_log_write(1;"removed "+Probe_Resource(3;301;"")+" "+Probe_Resource(3;302;""))
event_log_write(1;"numbers "+Probe_Resource(2;0;""))
event_log_write(1;"numbers as "+Probe_Call(324;1;"l1='TEXT'|hx=1")+" | "+Probe_Call(324;0;"l1='TEXT'|hx=1"))
event_log_write(1;"watch "+value_to_text(Probe_Watch_field(1;0))+" "+value_to_text(Probe_Watch_field(1;3))+" "+value_to_text(Probe_Watch_field(9;1))+" "+value_to_text(Probe_Watch_field(1;2)))
QZM
build
run
expected='tables counted
table 1 Customers
table 9 error 4001
fields 2 Name
walk 0:0 1:1 
set kept and used
no set 39
walk 0 error 4001
owner True 0
released 0
var set by the probe
twice 2 same read twice read twice 2 same read twice
window True True -1 0 True
value read twice|shared text|error -1|0 9
plugin process ran
process info Probe process|-100||777|0011|2
run 0 7
classic counted -4001
added 0 0 0
numbers 300 301 70000
removed 0 -5
numbers 300 70000
numbers as 0 l1=1413830740 h=1 hx=2c01 | 0 l1=1413830740 h=1 hx=2c01000070110100
watch 4003 4003 4001 0'
[ "$(cat run.out)" = "$expected" ] || fail "the probe printed: $(cat run.out) $(cat run.err)"
# The resource the probe added is in the structure's resources, the one it removed is not.
"$QZAPP" res list out/Entries.qzbase/Entries.QzB >res.txt 2>&1 || fail "qzapp res list: $(cat res.txt)"
grep -Eq "^TEXT[[:space:]]+300\b" res.txt || fail "the added resource is not listed: $(cat res.txt)"
[ "$("$QZAPP" res get out/Entries.qzbase/Entries.QzB TEXT 300)" = "three hundred" ] || fail "the added resource holds $("$QZAPP" res get out/Entries.qzbase/Entries.QzB TEXT 300)"
grep -Eq "^TEXT[[:space:]]+301\b" res.txt && fail "the removed resource is listed: $(cat res.txt)"

# Field values, named sets and selections, sorts, aggregates, structure numbers and field
# references through the probe; the titles are set last, as they rename the code's names too.
cat >src/database/onStartup.qzm <<'QZM'
Two_customers
selection_first([Customers])
event_log_write(1;"get "+Probe_Get(1;2;0)+" "+Probe_Get(1;2;1)+" "+Probe_Get(1;1;0)+" "+Probe_Get(9;1;0)+" "+Probe_Get(1;3;0)+" "+Probe_Get(1;0;1))
$put:=Probe_Put(1;2;"zed")
record_save([Customers])
event_log_write(1;"put "+value_to_text($put)+" "+[Customers]Name+" "+value_to_text(Probe_Put(1;2;"")))
[Customers]Name:="zed"
record_save([Customers])
$copied:=Probe_Named(1;1;"both")
selection_reduce([Customers];1)
$used:=Probe_Named(3;1;"both")
event_log_write(1;"copied "+value_to_text($copied)+" "+value_to_text($used)+" "+value_to_text(selection_count([Customers])))
$moved:=Probe_Named(2;1;"moved")
event_log_write(1;"moved "+value_to_text($moved)+" "+value_to_text(selection_count([Customers])))
$used:=Probe_Named(3;1;"moved")
event_log_write(1;"used "+value_to_text($used)+" "+value_to_text(selection_count([Customers])))
event_log_write(1;"cleared "+value_to_text(Probe_Named(4;1;"both"))+" "+value_to_text(Probe_Named(4;1;"both"))+" "+value_to_text(Probe_Named(4;1;"moved"))+" "+value_to_text(Probe_Named(1;9;"x")))
$made:=Probe_Named(5;1;"empty")
$used:=Probe_Use("empty")
event_log_write(1;"empty set "+value_to_text($made)+" "+value_to_text($used)+" "+value_to_text(selection_count([Customers])))
event_log_write(1;"set deleted "+value_to_text(Probe_Named(6;1;"empty"))+" "+value_to_text(Probe_Use("empty")))
selection_all_records([Customers])
$sorted:=Probe_Sort(1;2;5;1)
selection_first([Customers])
$first:=[Customers]Name
$sorted2:=Probe_Sort(1;2;1;2)
selection_first([Customers])
event_log_write(1;"sorted "+value_to_text($sorted)+" "+$first+" "+value_to_text($sorted2)+" "+[Customers]Name)
event_log_write(1;"sort refused "+value_to_text(Probe_Sort(1;3;1;1))+" "+value_to_text(Probe_Sort(9;1;1;1))+" "+value_to_text(Probe_Sort(1;0;1;-1))+" "+value_to_text(Probe_Sort(1;0;1;0)))
event_log_write(1;"aggregates "+Probe_Aggregate(1;1;1)+"|"+Probe_Aggregate(1;1;2)+"|"+Probe_Aggregate(1;1;3)+"|"+Probe_Aggregate(1;1;4)+"|"+Probe_Aggregate(1;1;0)+"|"+Probe_Aggregate(1;1;5)+"|"+Probe_Aggregate(1;3;1))
event_log_write(1;"real numbers "+Probe_Numbers(303;5;7)+"|"+Probe_Numbers(383;5;7))
event_log_write(1;"code reference "+Probe_Parse("[Customers]Name";0)+"|"+Probe_Parse("[Customers]Name";911)+"|"+Probe_Parse("1+2";0))
array_declare_text($tt;1)
array_declare_long($tn;1)
$tt{1}:="Clients"
$tn{1}:=1
table_titles_set($tt;$tn)
array_declare_text($ft;2)
array_declare_long($fn;2)
$ft{1}:="Nom"
$ft{2}:="Ident"
$fn{1}:=2
$fn{2}:=1
field_titles_set([Customers];$ft;$fn)
event_log_write(1;"in force "+Probe_Select(301;0;0;0;""))
event_log_write(1;"to real "+Probe_Numbers(303;1;1)+"|"+Probe_Numbers(303;1;2)+"|"+Probe_Numbers(303;1;3)+"|"+Probe_Numbers(303;2;1))
event_log_write(1;"to virtual "+Probe_Numbers(383;1;2)+"|"+Probe_Numbers(383;1;1)+"|"+Probe_Numbers(383;1;3)+"|"+Probe_Numbers(383;9;1))
event_log_write(1;"shown reference "+Probe_Parse("[Clients]Nom";911)+"|"+Probe_Parse("[Clients]";911)+"|"+Probe_Parse("Clients";911)+"|"+Probe_Parse("[Nobody]Nom";911)+"|"+Probe_Parse("[Clients]Other";911))
selection_all_records([Customers])
event_log_write(1;"arrays "+Probe_Arrays(0;0;1)+" / "+Probe_Arrays(2;1;1)+" / "+Probe_Arrays(0;0;2)+" / "+Probe_Arrays(0;0;3))
array_declare_long(aIDs;0)
array_declare_text(aNames;0)
array_declare_long(aRecs;0)
$loaded:=Probe_To_arrays(1;2;4)
event_log_write(1;"to arrays "+value_to_text($loaded)+" "+value_to_text(array_size(aIDs))+" "+value_to_text(aIDs{1})+value_to_text(aIDs{2})+" "+aNames{1}+aNames{2}+" "+value_to_text(aRecs{2})+" "+value_to_text(Probe_To_arrays(2;2;4))+" "+value_to_text(array_size(aNames))+aNames{1}+" "+value_to_text(Probe_To_arrays(1;2;0)))
OK:=0
$queried:=Probe_Query(1;1;2;1;"zed")
event_log_write(1;"query "+value_to_text($queried)+" "+value_to_text(OK)+" "+value_to_text(selection_count([Customers]))+" "+[Customers]Name)
OK:=0
$queried:=Probe_Query(1;2;1;4;"1")
event_log_write(1;"query by number "+value_to_text($queried)+" "+value_to_text(OK)+" "+value_to_text(selection_count([Customers])))
OK:=1
event_log_write(1;"query refused "+value_to_text(Probe_Query(9;1;1;1;"1"))+" "+value_to_text(Probe_Query(1;1;3;1;"1"))+" "+value_to_text(Probe_Query(1;0;1;1;"1"))+" "+value_to_text(OK))
selection_all_records([Customers])
selection_first([Customers])
$kept:=Probe_Image(1;1)
$keptName:=[Customers]Name
selection_last([Customers])
$other:=[Customers]Name
$loaded:=Probe_Image(2;1)
event_log_write(1;"image "+value_to_text($kept)+" "+value_to_text($loaded)+" "+value_to_text($keptName=[Customers]Name)+" "+value_to_text($other#$keptName)+" "+value_to_text(Probe_Image(4;1))+" "+value_to_text(Probe_Image(3;1)))
selection_reduce([Customers];0)
event_log_write(1;"no record "+Probe_Get(1;2;0)+" "+value_to_text(Probe_Put(1;2;"x"))+" "+value_to_text(Probe_Image(1;1)))
QZM
rm -rf out
build
run
expected='get 0:a 0:a 9:1 error 4001 error 4003 error 4003
put 0 zed 0
copied 0 0 2
moved 0 0
used 0 2
cleared 0 -9946 -9946 4001
empty set 0 0 0
set deleted 0 39
sorted 0 zed 0 b
sort refused 4003 4001 0 0
aggregates 3 0|1.5 0|2 0|1 0|0 0|0 0|0 4003
real numbers 5 7 0|5 7 0
code reference 1 2 0 [[Customers]Name] []|1 2 0 [[Customers]Name] []|0 0 0 [1+2] []
in force 0 1 0 0
to real 1 2 0|1 1 0|0 0 4003|0 0 4001
to virtual 1 1 0|1 2 0|0 0 4003|0 0 4001
shown reference 1 1 0 [Clients] [Nom]|1 0 0 [Clients] []|0 0 0 [Clients] []|0 0 0 [Nobody] [Nom]|0 0 4003 [Clients] [Other]
arrays 2|16:2 1 2|16:2 0 1 / 2|16:1 2|16:1 1 / error 4001 / error 4003
to arrays 0 2 12 zedb 1 0 1b -1
query 0 1 1 zed
query by number 0 1 2
query refused 4001 4003 0 0
image 0 0 True True -4 0
no record error 4004 4004 -3'
[ "$(cat run.out)" = "$expected" ] || fail "the probe's records and structure: $(diff <(echo "$expected") run.out) $(cat run.err)"

# Related records through the probe, in a copy of the application with invoices of customers.
cp -r src related
sed -i 's|</base>|  <table name="Invoices" id="2" uuid="9F4C8A6EF5B78C43DEAFB1C2D34E5F60"><field name="ID" id="1" uuid="A05D9B7F06C89D54EFB0C2D3E45F6071" kind="long" unique="true" auto_sequence="true"/><field name="Customer_ID" id="2" uuid="B16EAC8017D9AE65F0C1D3E4F5607182" kind="long"/></table>\n  <relation name="Customer of the invoice" uuid="C27FBD9128EABF7601D2E4F506718293" from="Invoices.Customer_ID" to="Customers.ID"/>\n</base>|' related/structure.xml
cat >related/database/onStartup.qzm <<'QZM'
record_create([Customers])
[Customers]Name:="buyer"
record_save([Customers])
record_create([Invoices])
[Invoices]Customer_ID:=[Customers]ID
record_save([Invoices])
selection_all_records([Invoices])
selection_first([Invoices])
selection_reduce([Customers];0)
$one:=Probe_Related(2;2;2)
event_log_write(1;"related one "+value_to_text($one)+" "+value_to_text(selection_count([Customers]))+" "+[Customers]Name+" "+value_to_text(Probe_Related(2;2;1))+" "+value_to_text(Probe_Related(2;9;1)))
selection_all_records([Customers])
selection_first([Customers])
selection_reduce([Invoices];0)
$many:=Probe_Related(1;1;1)
event_log_write(1;"related many "+value_to_text($many)+" "+value_to_text(selection_count([Invoices]))+" "+value_to_text(Probe_Related(1;7;1))+value_to_text(Probe_Related(1;1;9)))
QZM
"$QZAPP" build related relatedout >related.txt 2>&1 || fail "qzapp build of the related application: $(cat related.txt)"
timeout 60 "$QZ" relatedout/Entries.qzbase >related.out 2>related.err || fail "the related application ended with $?: $(cat related.err)"
[ "$(cat related.out)" = "related one 0 1 buyer -9951 4001
related many 1 1 00" ] || fail "the related records: $(cat related.out) $(cat related.err)"

# Picture and binary fields through the probe (17, 18), in a copy of the application whose
# customers have a photo and data: a picture made from a PNG file and stored through the
# Unicode entry, read back through both entries, a foreign address refused, a null picture
# clearing the field, a PNG's bytes stored through the classic entry, binary bytes both ways.
cp -r src pictures
sed -i 's|<field name="Name" id="2" \([^>]*\)/>|&<field name="Photo" id="3" uuid="D38AC0E239FBC08712E3F5061782A3B4" kind="picture"/><field name="Data" id="4" uuid="E49BD1F34A0CD19823F40617289B4C5D" kind="blob"/>|' pictures/structure.xml
convert -size 16x12 xc:red "$WORK/red.png"
convert -size 20x10 xc:blue "$WORK/blue.png"
cat >pictures/database/onStartup.qzm <<QZM
record_create([Customers])
[Customers]Name:="pictured"
event_log_write(1;"empty "+Probe_Picture(1;3;0;"")+" "+Probe_Picture(1;3;1;"")+" "+Probe_Picture(1;4;6;""))
\$stored:=Probe_Picture(1;3;2;"$WORK/red.png")
picture_properties_get([Customers]Photo;\$w;\$h)
event_log_write(1;"stored "+\$stored+" "+value_to_text(\$w)+"x"+value_to_text(\$h)+" "+Probe_Picture(1;3;0;"")+" "+Probe_Picture(1;3;1;""))
picture_file_write("$WORK/written.png";[Customers]Photo)
\$refused:=Probe_Picture(1;3;4;"")
picture_properties_get([Customers]Photo;\$w;\$h)
event_log_write(1;"refused "+\$refused+" "+value_to_text(\$w))
\$cleared:=Probe_Picture(1;3;3;"")
event_log_write(1;"cleared "+\$cleared+" "+value_to_text(picture_data_size([Customers]Photo))+" "+Probe_Picture(1;3;0;""))
\$classic:=Probe_Picture(1;3;5;"$WORK/blue.png")
\$blob:=Probe_Picture(1;4;7;"some bytes")
record_save([Customers])
selection_all_records([Customers])
query_run([Customers];[Customers]Name;=;"pictured")
picture_properties_get([Customers]Photo;\$w;\$h)
event_log_write(1;"saved "+\$classic+" "+value_to_text(\$w)+"x"+value_to_text(\$h)+" "+Probe_Picture(1;3;0;""))
event_log_write(1;"blob "+\$blob+" "+value_to_text(blob_size_get([Customers]Data))+" "+Probe_Picture(1;4;6;""))
QZM
"$QZAPP" build pictures picturesout >pictures.txt 2>&1 || fail "qzapp build of the pictures application: $(cat pictures.txt)"
timeout 60 "$QZ" picturesout/Entries.qzbase >pictures.out 2>pictures.err || fail "the pictures application ended with $?: $(cat pictures.err)"
expected='empty 3:none 3:none 30:0:
stored error 0 16x12 3:16x12 3:bytes '"$(stat -c %s "$WORK/red.png")"' png
refused error -1 16
cleared error 0 0 3:none
saved error 0 20x10 3:20x10
blob error 0 10 30:10:some bytes'
[ "$(cat pictures.out)" = "$expected" ] || fail "picture and binary fields: $(diff <(echo "$expected") pictures.out) $(cat pictures.err)"
[ "$(identify -format '%m %wx%h' "$WORK/written.png" 2>&1)" = "PNG 16x12" ] || fail "the stored picture as a file: $(identify "$WORK/written.png" 2>&1)"

# The built-in test plug-in, asked for by a "QzTestPlugin" file in "Plugins" beside the
# structure: its commands answer values derived from their parameters; it comes after the OLE
# placeholder.
mkdir -p src/Plugins
touch src/Plugins/QzTestPlugin
cat >src/database/onStartup.qzm <<'QZM'
$d:=Test_Date(!2027-01-02!)
$yes:=boolean_true
event_log_write(1;"test plug-in "+value_to_text(Test_Long(41))+" "+value_to_text(Test_Boolean(boolean_true))+value_to_text(Test_Boolean($yes))+value_to_text(Test_Boolean(boolean_false))+" "+value_to_text(Test_Long_next(-1))+" "+value_to_text(Test_Real(1.5))+" ["+Test_Text("")+"] "+Test_Text("x")+" "+value_to_text(Test_Nothing(5))+" "+value_to_text(date_year($d))+" "+value_to_text(date_month($d))+" "+value_to_text(date_day_of_month($d)))
QZM
rm -rf out
build
mkdir -p out/Entries.qzbase/Plugins
touch out/Entries.qzbase/Plugins/QzTestPlugin
run
[ "$(cat run.out)" = "test plug-in 42 001 0 2.5 [42] 42x 0 2028 2 3" ] || fail "the test plug-in: $(cat run.out) $(cat run.err)"
"$QZAPP" plugins out/Entries.qzbase/Entries.QzB --json >test.json || fail "qzapp plugins with the test plug-in: $(cat test.json)"
[ "$(jq -c '[.[0].name, .[1].name, .[1].enabled, .[2].id]' test.json)" = '["OLE Areas","Qz Test Plugin",true,14900]' ] || fail "the built-ins: $(jq -c '.' test.json)"
rm -rf src/Plugins out
printf 'event_log_write(1;"plain")\n' >src/database/onStartup.qzm
build

# The list as qzapp reads it: the OLE placeholder, the quick report entry, the sample with its
# commands' kinds; a library others may write is listed disabled with code 8; the same bundle
# in "Plugins" beside the program too stops the load.
"$QZAPP" plugins out/Entries.qzbase/Entries.QzB --json >list.json || fail "qzapp plugins: $(cat list.json)"
[ "$(jq -c '.[0] | [.name, .enabled, .failure]' list.json)" = '["OLE Areas",false,6]' ] || fail "plug-in 1: $(jq -c '.[0]' list.json)"
[ "$(jq -c '.[1] | [.id, .enabled]' list.json)" = '[14900,true]' ] || fail "plug-in 2: $(jq -c '.[1]' list.json)"
[ "$(jq -c '.[] | select(.name == "Sample") | [.enabled, (.commands[0] | .name, .parameters, .result, .threadSafe)]' list.json)" = '[true,"Sample_Add",[2,2],2,true]' ] ||
	fail "the sample: $(jq -c '.' list.json)"
[ "$(jq '[.[] | select(.name == "Sample")][0].commands | length' list.json)" = 20 ] || fail "the sample's commands: $(jq -c '.[2].commands' list.json)"
chmod o+w out/Entries.qzbase/LinQzX/Sample/Contents/Linux64/Sample.so
"$QZAPP" plugins out/Entries.qzbase/Entries.QzB --json >unsafe.json 2>unsafe.err
[ "$(jq -c '.[] | select(.name == "Sample") | [.enabled, .failure]' unsafe.json)" = '[false,8]' ] || fail "a library others may write: $(jq -c '.' unsafe.json)"
chmod o-w out/Entries.qzbase/LinQzX/Sample/Contents/Linux64/Sample.so
mkdir -p bin/Plugins
cp "$QZAPP" bin/qzapp
cp -r out/Entries.qzbase/LinQzX/Sample bin/Plugins/Sample
chmod -R go-w bin
if bin/qzapp plugins out/Entries.qzbase/Entries.QzB >twice.out 2>twice.err; then fail "the same plug-in twice loaded: $(cat twice.out)"; fi
grep -q -- '-9983' twice.err || fail "the same plug-in twice: $(cat twice.err)"

# Two bundles named alike in "LinQzX": the application does not open, and says why.
cp -r out/Entries.qzbase/LinQzX/Sample out/Entries.qzbase/LinQzX/Sample2
sed -i 's/15500/15501/' out/Entries.qzbase/LinQzX/Sample2/Contents/manifest.json
run
[ "$status" = 1 ] || fail "an application with a plug-in twice ended with $status: $(cat run.out)"
grep -q 'Sample' run.err || fail "the refusal does not name the plug-in: $(cat run.err)"
grep -q 'add 5' run.out && fail "the application ran with a plug-in twice: $(cat run.out)"
rm -rf out/Entries.qzbase/LinQzX/Sample2

# A crash: the method's error is reported, onExit runs, the run ends with 1; the plug-in is
# disabled, so the next call fails at once.
cat >src/database/onStartup.qzm <<'QZM'
event_log_write(1;"before")
Sample_Crash
event_log_write(1;"after "+value_to_text(Sample_Add(2;3)))
QZM
printf 'event_log_write(1;"onExit ran")\n' >src/database/onExit.qzm
build
run
[ "$status" = 1 ] || fail "the crash ended the run with $status: $(cat run.err)"
grep -q -- '-9949' run.err || fail "no -9949 reported: $(cat run.err)"
grep -q 'Sample' run.err || fail "the report does not name the plug-in: $(cat run.err)"
grep -qx 'onExit ran' run.out || fail "onExit did not run: $(cat run.out)"
grep -q '^after' run.out && fail "the method went on after the crash: $(cat run.out)"

# A command without result in an expression, and a token whose plug-in is gone.
cat >src/database/onStartup.qzm <<'QZM'
$x:=1
$v:=Sample_Inc($x)
event_log_write(1;"after "+value_to_text($x))
QZM
build
run
grep -q 'Error 40' run.err || fail "a command without result in an expression: $(cat run.out) $(cat run.err)"
grep -q '^after' run.out && fail "the method went on after error 40: $(cat run.out)"
cat >src/database/onStartup.qzm <<'QZM'
$x:=1
event_log_write(1;"n "+value_to_text(Sample_Add(1;1)))
QZM
rm -f src/database/onExit.qzm
build
rm -rf out/Entries.qzbase/LinQzX/Sample
run
grep -q 'Error 21' run.err || fail "a token naming no command: $(cat run.out) $(cat run.err)"

# Structure changes: the sample's new table, a document whose DOCTYPE names a file (a parser
# that opened it would wait on the pipe until the run's time-out), a plain document, and one
# the structure refuses.
mkfifo "$WORK/secret.dtd"
cat >src/database/onStartup.qzm <<QZM
event_log_write(1;"new table "+value_to_text(Sample_Table("Notes")=table_slot_count))
event_log_write(1;"doctype "+value_to_text(Probe_Structure("<?xml version='1.0'?><!DOCTYPE base SYSTEM 'file://$WORK/secret.dtd'><base><table name='Evil'><field name='x' kind='long'/></table></base>")))
event_log_write(1;"plain "+value_to_text(Probe_Structure("<base><table name='Plain'><field name='x' kind='long'/></table></base>")))
event_log_write(1;"refused "+value_to_text(Probe_Structure("<base><table name='Other'><field name='x' kind='nothing'/></table></base>")))
\$plain:=value_to_text(table_slot_count)
event_log_write(1;"relation "+Probe_Call(351;1;"l1="+\$plain+"|l2=1|l3=1|l4=1")+" | "+Probe_Call(351;1;"l1="+\$plain+"|l2=9|l3=1|l4=1")+" | "+Probe_Call(351;1;"l1=1|l2=1|l3=1|l4=0x10063"))
QZM
rm -rf out
build
run
expected='new table True
doctype -50
plain 0
refused -50'
[ "$(grep -v '^relation ' run.out)" = "$expected" ] || fail "the structure changes: $(cat run.out) $(cat run.err)"
"$QZAPP" extract out/Entries.qzbase/Entries.QzB extracted >extract.txt 2>&1 || fail "qzapp extract: $(cat extract.txt)"
xmllint --noout extracted/structure.xml || fail "xmllint refuses the structure"
[ "$(xmllint --xpath 'count(//table[@name="Notes"]/field[@name="Title" or @name="Amount"])' extracted/structure.xml)" = 2 ] || fail "the new table: $(cat extracted/structure.xml)"
[ "$(xmllint --xpath 'count(//table[@name="Plain"])' extracted/structure.xml)" = 1 ] || fail "the plain document's table is missing"
[ "$(xmllint --xpath 'count(//table[@name="Evil" or @name="Other"])' extracted/structure.xml)" = 0 ] || fail "a refused document's table was made"
# 351: a relation from the plain table's field to the customers' ID; a field beyond a table's
# (field 9; 0x10063 is field 99 in its low 16 bits) gives -50.
plain=$(xmllint --xpath 'string(//table[@name="Plain"]/@id)' extracted/structure.xml)
[ "$(sed -n 's/^relation //p' run.out)" = "0 l1=$plain l2=1 l3=1 l4=1 | -50 l1=$plain l2=9 l3=1 l4=1 | -50 l1=1 l2=1 l3=1 l4=65635" ] || fail "351: $(grep '^relation ' run.out) $(cat run.err)"
[ "$(xmllint --xpath 'count(//relation[@from="Plain.x" and @to="Customers.ID"])' extracted/structure.xml)" = 1 ] || fail "351's relation: $(grep relation extracted/structure.xml)"

# Records made, saved, reloaded, tested and added to sets, and table and structure questions,
# through the classic entry ("error C+272 C+4 C+0" each).
cat >src/database/onStartup.qzm <<'QZM'
selection_all_records([Customers])
$n:=table_record_count([Customers])
$made:=Probe_Select(1;1;0;0;"")
$new:=record_is_new([Customers])
[Customers]Name:="made"
$saved:=Probe_Select(2;1;0;0;"")
event_log_write(1;"made "+$made+" "+value_to_text($new)+" | "+$saved+" "+value_to_text(table_record_count([Customers])-$n)+" "+value_to_text(record_is_new([Customers]))+" | "+Probe_Select(1;9;0;0;""))
selection_all_records([Customers])
selection_first([Customers])
event_log_write(1;"locked "+Probe_Select(40;1;0;5;"")+" | reload "+Probe_Select(42;1;0;0;"")+" "+value_to_text(selection_position([Customers]))+" | related "+Probe_Select(43;1;0;0;"")+" "+Probe_Select(44;1;0;0;""))
$ro:=Probe_Select(41;1;0;1;"")
$on:=table_is_read_only([Customers])
$rw:=Probe_Select(41;1;0;0;"")
event_log_write(1;"read-only "+$ro+" "+value_to_text($on)+" "+$rw+" "+value_to_text(table_is_read_only([Customers])))
event_log_write(1;"counted "+value_to_text(Probe_Select(36;1;0;0;"")=("0 "+value_to_text(selection_count([Customers]))+" 0 1"))+" "+Probe_Select(36;1;2;0;""))
set_create_empty([Customers];"kept")
event_log_write(1;"set "+Probe_Select(74;1;0;0;"kept")+" "+value_to_text(set_record_count("kept"))+" | "+Probe_Select(74;1;0;0;"nobody"))
event_log_write(1;"modes "+Probe_Select(533;1;0;3;"")+" | "+Probe_Select(533;1;0;2;"")+" | "+Probe_Select(533;0;0;2;""))
event_log_write(1;"shown "+Probe_Select(302;5;0;0;"")+" | "+Probe_Select(382;5;0;0;"")+" | "+Probe_Select(711;0;0;7;"Customers")+" | "+Probe_Select(712;0;0;7;"Customers")+" | "+Probe_Select(301;0;0;0;""))
event_log_write(1;"relation "+Probe_Select(131;1;2;7;"")+" | "+Probe_Select(353;1;2;7;"")+" | "+Probe_Select(131;9;2;7;""))
$m:=Probe_Select(117;0;0;0;"Two_customers")
$id:=value_to_number(text_substring($m;3;text_find(" ";text_substring($m;3;99))-1))
$named:=Probe_Select(509;0;0;$id;"")
event_log_write(1;"method "+value_to_text($id>0)+" "+value_to_text($named=("0 "+value_to_text($id)+" "+value_to_text($id)+" 0 Two_customers"))+" | "+Probe_Select(117;0;0;0;"Nobody")+" | "+Probe_Select(509;0;0;0;""))
$n:=table_record_count([Customers])
$called:=Probe_Select(118;0;0;$id;"")
event_log_write(1;"called "+text_substring($called;1;2)+value_to_text(table_record_count([Customers])-$n))
$before:=selection_position([Customers])
$other:=Probe_Select(559;1;0;2;"")
event_log_write(1;"other "+$other+" "+value_to_text(selection_position([Customers])=$before)+" "+value_to_text(selection_count([Customers]))+" | "+Probe_Select(559;1;0;9;"")+" | "+Probe_Select(559;1;2;2;""))
$w:=window_open(100;100;300;200;1;"plugged")
event_log_write(1;"active "+Probe_Window(420;0)+" | "+Probe_Window(691;50)+" "+Probe_Window(692;120))
window_rectangle_get($left;$top;$right;$bottom;$w)
event_log_write(1;"moved "+value_to_text($left)+" "+value_to_text($top)+" "+value_to_text($right-$left)+" "+value_to_text($bottom-$top))
$hidden:=Probe_Window(689;0)
array_declare_long($shown;0)
window_list_get($shown)
$count:=array_size($shown)
$again:=Probe_Window(688;0)
window_list_get($shown)
event_log_write(1;"hidden "+$hidden+" "+$again+" "+value_to_text(array_size($shown)-$count)+" | "+Probe_Window(684;0)+" "+Probe_Window(421;0))
event_log_write(1;"confirm "+Probe_Select(249;0;0;0;"plug-in alert")+" | "+Probe_Select(250;0;0;0;"go on?"))
event_log_write(1;"structure "+Probe_Select(115;0;0;0;""))
event_log_write(1;"folder "+Probe_Select(411;0;0;0;""))
event_log_write(1;"preferences "+Probe_Select(427;0;0;0;""))
event_log_write(1;"resources "+value_to_text(Probe_Select(320;0;0;0;"")#"0 0 0 0")+" "+Probe_Select(317;0;0;1413830740;"")+" "+Probe_Select(317;0;0;1061109567;"")+" | "+Probe_Select(320;9999;0;0;""))
event_log_write(1;"command "+Probe_Select(506;0;0;0;"record_create")+" | "+Probe_Select(507;0;0;68;"")+" | "+Probe_Select(506;0;0;0;"no_such_command")+" | "+Probe_Select(507;0;0;0;""))
QZM
rm -rf out
build
printf 'three' >three.txt
"$QZAPP" res put out/Entries.qzbase/Entries.QzB TEXT 300 three.txt >/dev/null || fail "qzapp res put 300"
"$QZAPP" res put out/Entries.qzbase/Entries.QzB TEXT 301 three.txt >/dev/null || fail "qzapp res put 301"
run
expected='made 0 0 0 1 True | 0 0 0 1 1 False | 4001 0 0 9
locked 0 0 5 1 | reload 0 0 0 1 1 | related 0 0 0 1 0 0 0 1
read-only 0 1 1 1 True 0 0 0 1 False
counted True 4001 0 0 1
set 0 0 0 1 1 | 39 0 0 1
modes 0 3 3 1 | 0 1 2 1 | 0 0 2 0
shown 0 0 0 5 | 0 0 0 5 | 0 -1 7 0 | 0 -1 7 0 | 0 0 0 0
relation 0 0 7 1 | 0 0 7 1 | 4001 0 7 9
method True True | 0 0 0 0 | 0 0 0 0
called 0 2
other 0 0 2 1 a True 3 | 4003 9 9 1 | 4001 2 2 1
active 0 1 | 0 1 0 1
moved 50 50 120 120
hidden 0 1 0 1 1 | 0 1 0 1
confirm 0 0 0 0 | 0 0 0 0
structure 0 0 0 0 text Entries.QzB
folder 0 0 0 0 text '"$WORK/out/Entries.qzbase/"'
preferences 0 0 0 0 text '"$WORK/config/qz/"'
resources True 0 1413830740 1413830740 0 long3 2 0 1061109567 1061109567 0 | -4 0 0 9999
command 0 68 0 0 | 0 68 68 0 record_create | 0 0 0 0 | 0 0 0 0'
[ "$(cat run.out)" = "$expected" ] || fail "the records through the classic entry: $(cat run.out) $(cat run.err)"
grep -qx "alert: plug-in alert" run.err || fail "the plug-in's alert: $(cat run.err)"
grep -qx "alert: go on? (answered no)" run.err || fail "the plug-in's confirmation: $(cat run.err)"

# Resources, the plug-in list, users, the desktop's opener and the calling plug-in through
# Probe_Call ("error key=value ..."; hx the handle's bytes).
cat >src/methods/Aborted.qzm <<'QZM'
event_log_write(1;"abort "+Probe_Call(136;1;""))
event_log_write(1;"after abort")
QZM
cat >src/methods/Catch.qzm <<'QZM'
array_declare_long($codes;0)
array_declare_text($components;0)
array_declare_text($texts;0)
error_stack_to_arrays($codes;$components;$texts)
event_log_write(1;"caught "+value_to_text($codes{1}))
QZM
mkdir -p bin
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >>"%s/opened.txt"\n' "$WORK" >bin/xdg-open
chmod +x bin/xdg-open
cat >src/database/onStartup.qzm <<'QZM'
event_log_write(1;"types "+Probe_Call(326;0;"hx=1"))
event_log_write(1;"status "+Probe_Call(312;1;"l1='TEXT'|l2=300")+" | "+Probe_Call(312;1;"l1='TEXT'|l2=302")+" | "+Probe_Call(313;1;"l1='TEXT'|l2=302")+" | "+Probe_Call(312;1;"l1='TEXT'|l2=999"))
event_log_write(1;"info "+Probe_Call(318;0;"l1='TEXT'|l2=300")+" | "+Probe_Call(318;0;"l1='TEXT'|u1=second")+" | "+Probe_Call(318;0;"hr=300")+" | "+Probe_Call(318;0;"h=77"))
event_log_write(1;"renamed "+Probe_Call(319;0;"hr=300|u1=renamed")+" "+Probe_Call(318;0;"l1='TEXT'|l2=300")+" | "+Probe_Call(319;0;"t=999|l1='TEXT'|l2=300|u1=x"))
event_log_write(1;"time "+Probe_Call(417;0;"hr=300")+" | "+Probe_Call(417;1;"hr=301|l5='TEXT'|s1=301")+" | "+Probe_Call(417;0;"l1='TEXT'|l2=300"))
event_log_write(1;"handles "+Probe_Call(314;1;"hr=300")+" | "+Probe_Call(322;1;"hr=300|b1=1")+" "+Probe_Call(322;1;"hr=300")+" | "+Probe_Call(316;1;"hr=300")+" | "+Probe_Call(316;1;"h=77"))
event_log_write(1;"type entry "+Probe_Call(325;1;"l1=1")+" | "+Probe_Call(325;1;"l1=999"))
$path:=temporary_folder_path+"extra.rsrc"
$ref:=resource_file_create($path)
event_log_write(1;"file "+Probe_Call(342;0;"us="+$path)+" "+Probe_Call(342;0;"us=/nowhere/none.rsrc")+" | "+Probe_Call(439;1;"t=5"))
event_log_write(1;"refs "+Probe_Call(347;1;""))
event_log_write(1;"plugin "+Probe_Call(23;1;"")+" | "+Probe_Call(64;1;"l1=15600")+" | "+Probe_Call(64;1;"l1=1"))
event_log_write(1;"list "+Probe_Call(169;0;"l1=4")+" | "+Probe_Call(169;1;"l1=99")+" | "+Probe_Call(176;1;"l1=3|u1=x"))
event_log_write(1;"users "+Probe_Call(145;1;"hx=1")+" | "+Probe_Call(112;1;"hx=1"))
array_declare_text($names;0)
array_declare_long($ids;0)
user_list_get($names;$ids)
event_log_write(1;"user list "+value_to_text(array_size($names)))
group_list_get($names;$ids)
event_log_write(1;"group list "+value_to_text(array_size($names)))
array_declare_text(vListed;0)
$listed:=Probe_Call(145;0;"cell=vListed")
event_log_write(1;"users cell "+$listed+" "+value_to_text(array_size(vListed))+" "+vListed{1}+" "+vListed{2})
event_log_write(1;"current user "+Probe_Call(400;1;"l1=-5")+" "+current_user_name)
event_log_write(1;"open "+Probe_Call(264;0;"us=https://example.org/a b|l1='URL '|l2=1")+" "+Probe_Call(264;0;"us=/tmp/plain file.txt")+" "+Probe_Call(264;1;"hh=https://example.org/c|l1='URL '")+" "+Probe_Call(264;0;""))
event_log_write(1;"events "+Probe_Call(567;1;"")+" | "+Probe_Call(178;1;""))
event_log_write(1;"addresses "+Probe_Call(437;1;"hx=1"))
event_log_write(1;"list item "+Probe_Call(637;0;"l2='STR#'|l3=17000|l4=2")+" "+string_list_item_get(17000;2)+" | "+Probe_Call(637;0;"l2='STR#'|l3=17000|l4=3")+" | "+Probe_Call(637;0;"l2='STR#'|l3=10135|l4=5"))
event_log_write(1;"own list item "+Probe_Call(637;0;"l1='PLUG'|l2='STR#'|l3=17000|l4=2")+" | "+Probe_Call(637;0;"l1='PLUG'|l2='STR#'|l3=10135|l4=5"))
event_log_write(1;"xliff "+Probe_Call(637;0;"u1=probe.greeting")+" "+localized_string_get("probe.greeting")+" | "+Probe_Call(637;0;"l1='PLUG'|u1=probe.greeting")+" | "+Probe_Call(637;0;"l1='PLUG'|u1=ImpExp_Delimiter_Tab")+" | "+Probe_Call(637;0;"u1=no.such.key"))
event_log_write(1;"formatted "+Probe_Call(47;0;"l1=9|l5=-1234567|u2=###,###,##0")+" "+value_to_text(-1234567;"###,###,##0")+" | "+Probe_Call(47;0;"l1=11|l5=3725|l2=2")+" "+value_to_text(time_from_text(3725);2)+" | "+Probe_Call(47;0;"l1=0|u1=5551234|u2=###-####")+" | "+Probe_Call(47;0;"l1=0x107|u1=x|u2=kept"))
event_log_write(1;"formatted classic "+Probe_Call(47;1;"l1=8|s1=-42|l5=7|u2=0000")+" "+value_to_text(-42;"0000")+" | "+Probe_Call(47;1;"l1=9|s1=7|l5=1234|u2=#,##0")+" | "+Probe_Call(47;1;"l1=0|u1=12345|u2=##-###"))
vA:="héllo"
vB:="abc"
vR:=""
vN:=0
event_log_write(1;"command "+Probe_Call(636;0;"l1=13|l2=1|args=vA|res=vR")+" | "+Probe_Call(636;0;"l1=16|l2=1|args=vB|res=vN")+" | "+Probe_Call(636;0;"l1=16|l2=1|args=vB"))
event_log_write(1;"command values "+vR+" "+text_uppercase(vA)+" "+vA+" "+value_to_text(vN))
error_method_set("Catch")
event_log_write(1;"no command "+Probe_Call(636;0;"l1=32000|l2=1|args=vB|res=vR"))
error_method_set("")
array_declare_text($methods;0)
method_names_get($methods)
event_log_write(1;"methods "+Probe_Call(442;0;"")+" "+value_to_text(array_size($methods)))
Aborted
event_log_write(1;"after the abort")
QZM
rm -rf out
build
"$QZAPP" res put out/Entries.qzbase/Entries.QzB TEXT 300 three.txt first >/dev/null || fail "qzapp res put 300"
"$QZAPP" res put out/Entries.qzbase/Entries.QzB TEXT 301 three.txt second >/dev/null || fail "qzapp res put 301"
: >empty.txt
"$QZAPP" res put out/Entries.qzbase/Entries.QzB TEXT 302 empty.txt >/dev/null || fail "qzapp res put 302"
# The application's own texts, which 637 reads without 'PLUG'.
mkdir -p out/Entries.qzbase/Resources/en.lproj
cat >out/Entries.qzbase/Resources/en.lproj/probe.xlf <<'XLF'
<?xml version="1.0" encoding="UTF-8"?>
<xliff version="1.2" xmlns="urn:oasis:names:tc:xliff:document:1.2">
	<file original="probe" datatype="plaintext" source-language="en">
		<body>
			<group id="STR17000" resname="17000" restype="x-STR#">
				<trans-unit id="STR17000_1" resname="1" xml:space="preserve"><source>own one</source></trans-unit>
				<trans-unit id="STR17000_2" resname="2" xml:space="preserve"><source>own two</source></trans-unit>
			</group>
			<trans-unit id="probe.greeting" resname="probe.greeting" xml:space="preserve"><source>Good day</source></trans-unit>
		</body>
	</file>
</xliff>
XLF
before=$(date +%s)
mkdir -p tmp
TMPDIR="$WORK/tmp" PATH="$WORK/bin:$PATH" run
# TEXT 300 and 301 as the structure holds them; the chain's types, 4 bytes each, as qzapp lists
# them (and the engine's own record kind 1 first); 302 holds nothing.
types=$(sed -n 's/^types 0 h=1 hx=//p' run.out | fold -w8 | while read -r word; do printf '%s' "$word" | xxd -r -p | rev; echo; done | tail -n +2 | tr '\n' ' ')
listed=$("$QZAPP" res list out/Entries.qzbase/Entries.QzB | awk -F'\t' 'NF >= 4 {print $1}' | sort -u | tr '\n' ' ')
[ "$types" = "$listed" ] || fail "the types 326 gave: $types, qzapp lists: $listed"
expected='status 0 l1=1413830740 l2=300 h=1 | 0 l1=1413830740 l2=302 h=1 | 0 l1=1413830740 l2=302 h=1 | -5 l1=1413830740 l2=999
info 0 l1=1413830740 l2=300 u1=first | 0 l1=1413830740 l2=301 u1=second | 0 l1=1413830740 l2=300 l5=300 h=1 u1=first | -4 h=77
renamed 0 h=1 u1=renamed 0 l1=1413830740 l2=300 u1=renamed | -4 t=999 l1=1413830740 l2=300 u1=x
handles 0 h=1 | 0 b1=1 h=1 0 h=1 | 0 h=1 | -4 h=77
type entry 0 l1=1 h=1 | -5 l1=999
file 0 t=1 f=-1 us='"$WORK/tmp/extra.rsrc"' -43 t=-1 f=-1 us=/nowhere/none.rsrc | 0 t=5
refs 0 t=-1 f=1
plugin 0 l1=15600 | 0 l1=15600 l2=3 | 0 l1=1
list 0 l1=15500 l2=2 l3=3 l4=31 u1=Sample | 0 l3=3 | 0
users 0 l1=2 h=1 hx=0844657369676e657200000000000000000000000000000000000000000000000d41646d696e6973747261746f72000000000000000000000000000000000000 | 0 h=1 hx=
user list 2
group list 0
users cell 0 l1=2 2 Designer Administrator
current user 0 l1=1 Designer
open 0 l1=1431456800 l2=1 us=https://example.org/a b 0 us=/tmp/plain file.txt 0 l1=1431456800 h=1 0
events 0 l1=-1 | 0'
[ "$(grep -v '^types \|^time \|^addresses \|^list item \|^own list item \|^xliff \|^formatted \|^command \|^no command \|^caught \|^abort \|^methods ' run.out)" = "$expected" ] || fail "the resources and environment through Probe_Call: $(cat run.out) $(cat run.err)"
"$QZAPP" res list out/Entries.qzbase/Entries.QzB | grep -Eq "^TEXT[[:space:]]+300[[:space:]].*renamed$" || fail "319's name is not in the structure"
# Localized texts (637): the application's list and key, the runtime's list behind them, the
# plug-in's own texts ('PLUG': it has none, so only the runtime's); unknown keys give the key.
expected="list item 0 l2=1398034979 l3=17000 l4=2 us=own two own two | -3 l2=1398034979 l3=17000 l4=3 | 0 l2=1398034979 l3=10135 l4=5 us=Qz Extensions
own list item -3 l1=1347179847 l2=1398034979 l3=17000 l4=2 | 0 l1=1347179847 l2=1398034979 l3=10135 l4=5 us=Qz Extensions
xliff 0 u1=probe.greeting us=Good day Good day | -3 l1=1347179847 u1=probe.greeting us=probe.greeting | 0 l1=1347179847 u1=ImpExp_Delimiter_Tab us=Tab | -3 u1=no.such.key us=no.such.key"
[ "$(grep '^list item \|^own list item \|^xliff ' run.out)" = "$expected" ] || fail "the localized texts (637): $(grep '^list item \|^own list item \|^xliff ' run.out)"
# Values formatted (47) as the language formats them; a kind without formatting keeps the format.
line=$(sed -n '/^formatted classic /!s/^formatted //p' run.out)
[ "$line" = "0 l1=9 l5=-1234567 u2=-1,234,567 -1,234,567 | 0 l1=11 l2=2 l5=3725 u2=01:02 01:02 | 0 u1=5551234 u2=555-1234 | 0 l1=263 u1=x u2=kept" ] || fail "47 through the Unicode entry: $line"
line=$(sed -n 's/^formatted classic //p' run.out)
want=$(printf '%s' "$line" | sed -n 's/^0 l1=8 l5=7 s1=-42 name=\([^ ]*\) \1 | .*/ok/p')
[ "$want" = ok ] && case "$line" in *"| 0 l1=9 l5=1234 s1=7 name=1,234 | 0 text=12345 name=12-345") ;; *) false ;; esac || fail "47 through the classic entry: $line"
# Commands by number (636): the result and the parameters' cells as the language leaves them;
# a number without a command raises 33 and answers it.
[ "$(grep '^command \|^caught \|^no command ' run.out)" = "command 0 l1=13 l2=1 | 0 l1=16 l2=1 | 0 l1=16 l2=1
command values HELLO HELLO héllo 3
caught 33
no command 33 l1=32000 l2=1" ] || fail "636: $(grep '^command \|^caught \|^no command ' run.out)"
# 442 lists as many methods as the language sees (the names handle is an address).
count=$(sed -n 's/^methods 0 l2=\([0-9]*\) h=1 \([0-9]*\)$/\1 \2/p' run.out)
[ -n "$count" ] && [ "${count% *}" = "${count#* }" ] && [ "${count% *}" -gt 1 ] || fail "442: $(grep '^methods ' run.out)"
# 136 aborts the calling method and the methods that called it: nothing after it runs.
[ "$(grep '^abort\|^after' run.out)" = "abort 0" ] || fail "136: $(grep '^abort\|^after' run.out)"
# The changed times are this run's, in seconds since 1970, through both entries; none without a
# container.
times=$(grep '^time ' run.out | cut -d'|' -f1,2 | grep -o ' l[13]=[0-9]*' | cut -d= -f2)
[ "$(wc -l <<<"$times")" = 2 ] || fail "417's times: $(grep '^time ' run.out)"
for time in $times; do
	[ "$time" -ge "$((before - 5))" ] && [ "$time" -le "$(($(date +%s) + 5))" ] || fail "a resource's time: $(grep '^time ' run.out), the run started at $before"
done
grep -q ' | -5 l1=1413830740 l2=300$' <<<"$(grep '^time ' run.out)" || fail "417 without a container: $(grep '^time ' run.out)"
# The machine's addresses as the system lists them (hostname -I leaves out the loopback ones),
# the loopback last.
addresses=$(sed -n 's/^addresses 0 l3=[0-9]* h=1 hx=//p' run.out | xxd -r -p | tr '\0' '\n')
[ "$(grep -c . <<<"$addresses")" = "$(sed -n 's/^addresses 0 l3=\([0-9]*\) .*/\1/p' run.out)" ] || fail "437's count: $(grep '^addresses ' run.out)"
for address in $(hostname -I 2>/dev/null); do
	grep -qx "$address" <<<"$addresses" || fail "437 lacks $address: $addresses"
done
[ "$(tail -n 1 <<<"$addresses")" = "::1" ] || [ "$(tail -n 1 <<<"$addresses")" = "127.0.0.1" ] || fail "437's loopback is not last: $addresses"
# The desktop's opener got the URL encoded, the path and the classic entry's URL as they were
# (each opener runs on its own: in any order, maybe after the run).
for _ in $(seq 50); do [ "$(wc -l <opened.txt 2>/dev/null)" = 3 ] && break; sleep 0.1; done
[ "$(sort opened.txt)" = "/tmp/plain file.txt
https://example.org/a%20b
https://example.org/c" ] || fail "the desktop was asked to open: $(cat opened.txt 2>&1)"
cat >src/methods/Event_call.qzm <<'QZM'
vRuns:=vRuns+1
$inner:=Probe_Call(220;1;"")
QZM
mkdir -p src/Forms
cat >src/Forms/Point.json <<'JSON'
{"windowTitle": "Point", "width": 400, "height": 200, "method": "Point_form", "events": ["onLoad", "onTimer"],
 "pages": [{"objects": {}}, {"objects": {
	"Name": {"type": "input", "dataSource": "[Customers]Name", "left": 20, "top": 20, "width": 200, "height": 20},
	"vName": {"type": "input", "dataSource": "vName", "left": 20, "top": 60, "width": 200, "height": 20}}}]}
JSON
cat >src/methods/Point_form.qzm <<'QZM'
vCalls:=vCalls+1
If (vCalls=1)
	form_timer_set(1)
Else
	form_timer_set(0)
	window_rectangle_get($l;$t;$r;$b;form_window_current)
	$at:="l1="+value_to_text($l+30)+"|l2="+value_to_text($t+25)
	event_log_write(1;"at point "+Probe_Call(49;0;$at)+" | "+Probe_Call(48;0;"t=1|"+$at)+" | "+Probe_Call(48;1;"t=2|"+$at)+" | "+Probe_Call(49;0;"l1="+value_to_text($l+30)+"|l2="+value_to_text($t+65))+" | "+Probe_Call(49;0;"l1=-5000|l2=-5000"))
	entry_form_cancel
End if
QZM
# The field and the object under a point of a form window (49, 48: a field of another table
# gives none); the event-call method run once (220), not again from inside itself; the product's name
# (403), the kind of what a reference designates and whether it holds a Mac picture (662, 713),
# pointer records (513) of a field by number and by a formula, which
# must agree, and of a variable; bad tables and fields; 306 outside a form does nothing.
cat >src/database/onStartup.qzm <<'QZM'
vName:="x"
vRuns:=0
event_log_write(1;"event none "+Probe_Call(220;1;"")+" "+value_to_text(vRuns))
event_call_method_set("Event_call")
event_log_write(1;"event call "+Probe_Call(220;1;"")+" "+value_to_text(vRuns))
event_call_method_set("")
vX:=41
vP:=->vX
vGot:=0
vNew:="héllo"
vT:=""
vQ:=->vT
record_create([Customers])
[Customers]Name:="Ada"
vF:=->[Customers]Name
vOther:="Brian"
event_log_write(1;"by reference "+Probe_Call(585;1;"cell=vGot|ref=vP")+" "+value_to_text(vGot)+" | "+Probe_Call(585;0;"cell=vField|ref=vF")+" "+vField+" | "+Probe_Call(585;1;"cell=vGot|ref=vX")+" | "+Probe_Call(585;1;"cell=vGot"))
event_log_write(1;"assigned "+Probe_Call(586;1;"in=vNew|ref=vQ")+" "+vT+" | "+Probe_Call(586;0;"in=vOther|ref=vF")+" "+[Customers]Name+" | "+Probe_Call(586;1;"in=vNew|ref=vNew"))
vO:=object_create("name";"Ada";"n";3)
vC:=collection_create(10;20;30)
vV:="Bea"
vOut:=""
vN:=0
event_log_write(1;"member "+Probe_Call(702;0;"s1=38|obj=vO|us=name|res=vOut")+" "+vOut+" | "+Probe_Call(701;0;"s1=38|obj=vO|us=name|val=vV")+" "+object_property_get(vO;"name")+" | "+Probe_Call(702;0;"s1=42|obj=vC|l5=1|res=vN")+" "+value_to_text(vN)+" | "+Probe_Call(701;0;"s1=42|obj=vC|l5=2|val=vV")+" "+Probe_Call(702;0;"s1=42|obj=vC|l5=2|res=vOut")+" "+vOut+" | "+Probe_Call(702;0;"s1=1|obj=vO|res=vOut")+" | "+Probe_Call(702;0;"s1=38|us=name|res=vOut"))
error_method_set("Catch")
event_log_write(1;"member refused "+Probe_Call(702;0;"s1=38|obj=vV|us=name|res=vOut"))
error_method_set("")
$made:=temporary_folder_path+"made.rsrc"
$created:=Probe_Call(346;0;"us="+$made)
$ref:=text_substring($created;text_find("t=";$created)+2;text_find(" f=";$created)-text_find("t=";$created)-2)
event_log_write(1;"created "+$created+" | "+Probe_Call(317;1;"t="+$ref+"|l1='TEXT'")+" | "+Probe_Call(346;0;"us="+$made)+" | "+Probe_Call(346;0;""))
event_log_write(1;"released "+Probe_Call(315;1;"hr=300")+" | "+Probe_Call(315;1;"h=77"))
$w:=form_window_open("Forms/Point.json";8;40;40)
vCalls:=0
form_dialog_show("Forms/Point.json")
window_close($w)
array_declare_long(aL;4)
vPA:=->aL
variable_declare_picture(vPict;vNoPict)
picture_file_read(temporary_folder_path+"rows.pict";vPict)
vPP:=->vPict
vPN:=->vNoPict
vPT:=->vName
event_log_write(1;"kinds "+Probe_Call(662;1;"ref=vP")+" | "+Probe_Call(662;1;"ref=vPA")+" | "+Probe_Call(662;1;"ref=vX")+" | "+Probe_Call(713;1;"ref=vPP")+" | "+Probe_Call(713;1;"ref=vPN")+" | "+Probe_Call(713;1;"ref=vPT"))
event_log_write(1;"product "+Probe_Call(403;0;"")+" | "+Probe_Call(403;1;""))
event_log_write(1;"field "+Probe_Call(513;1;"t=1|f=2|hx=1"))
event_log_write(1;"formula "+Probe_Call(513;1;"u1=[Customers]Name|hx=1"))
event_log_write(1;"variable "+Probe_Call(513;1;"u1=vName|hx=1"))
event_log_write(1;"bad "+Probe_Call(513;1;"t=99|f=1")+" | "+Probe_Call(513;1;"t=1|f=9")+" | "+Probe_Call(306;1;"u1=Name"))
QZM
rm -rf out
build
"$QZAPP" res put out/Entries.qzbase/Entries.QzB TEXT 300 three.txt first >/dev/null || fail "qzapp res put 300"
rm -f "$WORK/tmp/made.rsrc"
cp "$FIXTURE/../pictures/rows64.pict" "$WORK/tmp/rows.pict"
TMPDIR="$WORK/tmp" run
[ "$(grep '^event ' run.out)" = "event none 0 0
event call 0 1" ] || fail "220: $(grep '^event ' run.out) $(cat run.err)"
[ "$(grep '^by reference \|^assigned ' run.out)" = "by reference 0 41 | 0 Ada | -1 | -1
assigned 0 héllo | 0 Brian | -1" ] || fail "585, 586: $(grep '^by reference \|^assigned ' run.out) $(cat run.err)"
[ "$(grep '^member [-0-9]' run.out)" = "member 0 s1=38 us=name Ada | 0 s1=38 us=name Bea | 0 l5=1 s1=42 20 | 0 l5=2 s1=42 0 l5=2 s1=42 Bea | -2 s1=1 | -1 s1=38 us=name" ] || fail "701, 702: $(grep '^member [-0-9]' run.out) $(cat run.err)"
grep -q '^caught -107' run.out && grep -q '^member refused -1 s1=38 us=name$' run.out || fail "702 on a text: $(grep '^caught \|^member refused' run.out)"
ref=$(sed -n 's/^created 0 t=\([0-9]*\) f=-1 .*/\1/p' run.out)
[ -n "$ref" ] && [ "$ref" -gt 0 ] && [ -s "$WORK/tmp/made.rsrc" ] || fail "346: $(grep '^created ' run.out) $(ls -l "$WORK/tmp" 2>&1)"
[ "$(grep '^created ' run.out | cut -d'|' -f2-)" = " 0 t=$ref l1=1413830740 | 0 t=-1 f=-1 us=$WORK/tmp/made.rsrc | 0 t=-1 f=-1" ] || fail "346 again, a count in the new file: $(grep '^created ' run.out)"
[ "$(grep '^released ' run.out)" = "released 0 h=1 | -4 h=77" ] || fail "315: $(grep '^released ' run.out)"
[ "$(grep '^at point ' run.out)" = "at point 0 t=1 f=2 l1=70 l2=65 u2=Name | 0 t=1 f=2 l1=70 l2=65 u2=Name | 0 t=2 l1=70 l2=65 name=Name | 0 l1=70 l2=105 u2=vName | 0 l1=-5000 l2=-5000" ] || fail "48, 49: $(grep '^at point ' run.out) $(cat run.err)"
[ "$(grep '^kinds ' run.out)" = "kinds 0 l1=1 | 0 l1=16 l3=4 | -1 | 0 l2=1 | 0 | 0" ] || fail "662, 713: $(grep '^kinds ' run.out) $(cat run.err)"
[ "$(grep '^product ' run.out)" = "product 0 u1=Qz Marrowin | 0 text=Qz Marrowin" ] || fail "403: $(grep '^product ' run.out) $(cat run.err)"
field=$(sed -n 's/^field 0 t=1 f=2 h=1 hx=//p' run.out)
[ "${field:0:12}" = "000002000100" ] && [ "${#field}" = 84 ] || fail "513's field record: $(grep '^field ' run.out)"
[ "$(sed -n 's/^formula 0 h=1 text=\[Customers\]Name hx=//p' run.out)" = "$field" ] || fail "513's formula record differs from the field's: $(grep '^formula ' run.out)"
variable=$(sed -n 's/^variable 0 h=1 text=vName hx=//p' run.out)
[ "${variable:0:2}" = "01" ] && [ "${variable:4:12}" = "05764e616d65" ] || fail "513's variable record: $(grep '^variable ' run.out)"
[ "$(grep '^bad ' run.out)" = "bad 4001 t=99 f=1 | 4003 t=1 f=9 | 0 text=Name" ] || fail "513's refusals, 306 outside a form: $(grep '^bad ' run.out)"
exit $((failures > 0))
