#!/bin/sh
# Refreshes translations/velmora_*.ts from the sources and forms with lupdate.
# New texts come in unfinished and texts no longer in the sources stay as
# "vanished"; the test tst_Translations names both until a translator has
# dealt with them. With --drop-vanished the vanished entries are removed.
#
#   scripts/update-translations.sh                  refresh every language
#   scripts/update-translations.sh --drop-vanished  and forget vanished texts
#   scripts/update-translations.sh --add fr         start a new language
set -eu
cd "$(dirname "$0")/.."

lupdate=$(command -v lupdate || true)
[ -n "$lupdate" ] || lupdate=/usr/lib/qt5/bin/lupdate
[ -x "$lupdate" ] || { echo "update-translations: lupdate not found (Debian: qttools5-dev-tools)" >&2; exit 1; }

options="-locations none -no-ui-lines -extensions cpp,h,ui"
case "${1:-}" in
--drop-vanished) options="$options -no-obsolete" ;;
--add)
    [ -n "${2:-}" ] || { echo "usage: $0 --add LANGUAGE" >&2; exit 2; }
    ts="translations/velmora_$2.ts"
    [ -e "$ts" ] || "$lupdate" $options -source-language en -target-language "$2" src -ts "$ts"
    ;;
"") ;;
*) echo "usage: $0 [--drop-vanished | --add LANGUAGE]" >&2; exit 2 ;;
esac

exec "$lupdate" $options -source-language en src -ts translations/velmora_*.ts
