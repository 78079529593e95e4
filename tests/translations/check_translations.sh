#!/usr/bin/env bash
# Every user-visible text of the window side has its English translation: lupdate reads the sources
# into a copy of the English file, and any text it finds new or unfinished fails the check.
# Usage: check_translations.sh LUPDATE SOURCE_DIR TS_FILE
set -euo pipefail
lupdate=$1
src=$2
ts=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$ts" "$work/check.ts"
"$lupdate" -silent -no-obsolete -locations none -recursive "$src" -ts "$work/check.ts"
missing=$(python3 - "$work/check.ts" <<'PY'
import sys, xml.etree.ElementTree as ET
for ctx in ET.parse(sys.argv[1]).getroot().iter('context'):
    for msg in ctx.iter('message'):
        t = msg.find('translation')
        if t is None or t.get('type') in ('unfinished', 'vanished', 'obsolete') or not (t.text or '').strip():
            print('%s: %s' % (ctx.findtext('name'), msg.findtext('source')))
PY
)
# lupdate sees only texts written in place: a text passed through a variable never reaches the file.
hidden=$(grep -rnE 'translate\("[^"]*",[[:space:]]*[^"[:space:]]|[^A-Za-z_]tr\([[:space:]]*[A-Za-z_]' "$src" --include='*.cpp' --include='*.h' || true)
if [ -n "$hidden" ]; then
    echo "Texts passed to tr()/translate() through a variable, which lupdate cannot see (write the text in place):"
    echo "$hidden"
    exit 1
fi
if [ -n "$missing" ]; then
    echo "Texts without an English translation in $(basename "$ts") (run the update_translations target and fill them in):"
    echo "$missing"
    exit 1
fi
echo "ok: every text has its English translation"
