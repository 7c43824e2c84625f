#!/usr/bin/env bash
# man_page_test.sh PROGRAM PAGE: every option and board variable that `PROGRAM --help`
# names is on the manual page, and the page names no option the program does not take.
set -euo pipefail
program=$1 page=$2
name=${program##*/}
help=$("$program" --help)
# The page's text without roff's escapes for "-" and for fonts.
text=$(sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' "$page")
options() { grep -oE -- '(^|[^A-Za-z-])--[a-z][a-z-]*' | sed 's/^[^-]*//' | sort -u; }
variables() { grep -oE 'NOBARU_[A-Z_]+' | sort -u; }
status=0
say() {
  if [ -n "$2" ]; then
    echo "$1:" $2
    status=1
  fi
}
say "options of $name --help missing from $page" \
  "$(comm -23 <(options <<<"$help") <(options <<<"$text"))"
say "options on $page that $name does not take" \
  "$(comm -13 <(options <<<"$help") <(options <<<"$text"))"
say "variables of $name --help missing from $page" \
  "$(comm -23 <(variables <<<"$help") <(variables <<<"$text"))"
exit $status
