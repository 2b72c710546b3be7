#!/usr/bin/env bash
# Archives made to harm, imported under a cap on the address space: each is refused with its own
# message, the tool stays small, and the database is left as it was.
set -uo pipefail
CLI=$1
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"

# The archives are made here: small zips whose directories lie about sizes, a long line, a large
# meta.xml, many empty lines.
python3 - <<'EOF'
import base64, os, struct, zipfile, zlib

HEADER = b"scientificName\tlocality\n"

def archive(name, files):
    with zipfile.ZipFile(name, "w", zipfile.ZIP_DEFLATED) as z:
        for entry, data in files:
            z.writestr(entry, data)

def state_size(name, entry, size):
    """Makes the archive's local header and directory state size as the unpacked size of entry."""
    data = bytearray(open(name, "rb").read())
    raw = entry.encode()
    for signature, offset, name_at in ((b"PK\x03\x04", 22, 30), (b"PK\x01\x02", 24, 46)):
        at = data.find(signature)
        while at >= 0:
            length = struct.unpack_from("<H", data, at + name_at - 4 if signature == b"PK\x03\x04" else at + 28)[0]
            if bytes(data[at + name_at:at + name_at + length]) == raw:
                struct.pack_into("<I", data, at + offset, size)
            at = data.find(signature, at + 4)
    open(name, "wb").write(bytes(data))

def random_text(size):
    return base64.b64encode(os.urandom(size * 3 // 4 + 3))[:size]

rows = HEADER + b"Acacia erioloba\tRehoboth\n" * 800000          # 20 MB, packs densely

archive("states_4gb.zip", [("occurrence.txt", HEADER + b"Acacia erioloba\tRehoboth\n")])
state_size("states_4gb.zip", "occurrence.txt", 4000000000)
archive("states_less.zip", [("occurrence.txt", rows)])
state_size("states_less.zip", "occurrence.txt", 1000)
archive("long_line_dense.zip", [("occurrence.txt", HEADER + b"a" * (64 << 20) + b"\n")])
archive("long_line.zip", [("occurrence.txt", HEADER + b"Acacia erioloba\tRehoboth\n" + random_text(6 << 20) + b"\n")])
archive("meta_dense.zip", [("meta.xml", b"<archive>" + b" " * (64 << 20) + b"</archive>"), ("occurrence.txt", HEADER)])
archive("meta_large.zip", [("meta.xml", b"<archive><!--\n" + random_text(6 << 20) + b"\n--></archive>"),
                           ("occurrence.txt", HEADER)])
meta = b'<archive><core ignoreHeaderLines="1"><files><location>occurrence.txt</location></files>' \
       b'<field index="0" term="http://rs.tdwg.org/dwc/terms/scientificName"/></core></archive>'
archive("meta_states_less.zip", [("meta.xml", meta + b" " * (32 << 20)), ("occurrence.txt", HEADER)])
state_size("meta_states_less.zip", "meta.xml", len(meta))
archive("empty_lines.zip", [("occurrence.txt", HEADER + b"\n" * (128 << 20))])
archive("empty_lines_states_less.zip", [("occurrence.txt", HEADER + b"\n" * (64 << 20))])
state_size("empty_lines_states_less.zip", "occurrence.txt", 5000)
EOF
check "the archives are made" 0 "$?"

"$CLI" new d.mdb >/dev/null 2>&1
cp d.mdb before.mdb

dense="would unpack to more than 250 times its packed size. No real archive packs so densely; this one is not read."
states="unpacks to more than the archive's directory states; the archive is damaged or made to mislead."
while IFS='|' read -r file expected; do
    # 512 MB of address space: the tool needs less than a tenth of it.
    /usr/bin/time -f "%M" -o peak.txt prlimit --as=$((512 << 20)) "$CLI" import-dwc d.mdb "$file" \
        >out.txt 2>err.txt
    rc=$?
    check "$file is refused" 1 "$rc"
    grep -qF -- "$expected" err.txt
    check "$file: the message says why" "0" "$?"
    [[ $rc == 1 ]] || { cat err.txt | head -c 600; echo; }
    peak=$(tail -1 peak.txt)
    ((peak < 128 * 1024))
    check "$file: at most 128 MB at the peak (${peak} kB)" 0 "$?"
    cmp -s d.mdb before.mdb
    check "$file: nothing written" 0 "$?"
    check "$file: no journal left" "" "$(ls ./*-journal ./*-mj* 2>/dev/null)"
done <<EOF
states_4gb.zip|Error 861319: The archive's entry occurrence.txt $dense
states_less.zip|Error 861318: The archive's entry occurrence.txt $states
long_line_dense.zip|Error 861319: The archive's entry occurrence.txt $dense
long_line.zip|Error 861321: The line is longer than 4 MB; no occurrence file holds such lines.
meta_dense.zip|Error 861319: The archive's entry meta.xml $dense
meta_large.zip|Error 861320: meta.xml is larger than 4 MB (line 2 reaches the limit)
meta_states_less.zip|Error 861318: The archive's entry meta.xml $states
empty_lines.zip|Error 861319: The archive's entry occurrence.txt $dense
empty_lines_states_less.zip|Error 861318: The archive's entry occurrence.txt $states
EOF

# The long line is named by its number.
"$CLI" import-dwc d.mdb long_line.zip >/dev/null 2>err.txt
grep -qF "Line 3 of the file." err.txt
check "the long line is named by its number" 0 "$?"

finish
