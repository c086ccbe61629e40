#!/bin/sh
# Each manual page (plain, or compressed as a distribution installs it)
# renders through groff, tables and all, without a warning. Without groff
# it exits 77, which ctest takes for a skip.
# Usage: man_pages.sh PAGE...
command -v groff >/dev/null || { echo 'groff is missing (Debian: groff-base)'; exit 77; }
status=0
for page; do
  case $page in
  *.gz) out=$(gzip -dc "$page" | groff -man -t -ww -z 2>&1) || out="$out (groff failed)" ;;
  *) out=$(groff -man -t -ww -z "$page" 2>&1) || out="$out (groff failed)" ;;
  esac
  [ -z "$out" ] || { echo "$page: $out"; status=1; }
done
exit $status
