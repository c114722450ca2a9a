#!/usr/bin/env bash
# Debian's own checkers on the package that scripts/package makes: lintian
# shows no error and no warning; hardening-check finds every hardening
# feature but control-flow protection (Debian 12's standard flags have
# neither that nor stack clash protection, which it only reports as unknown)
# and arm64's branch protection;
# appstreamcli finds nothing to say about the metainfo, and it matches the
# desktop entry; desktop-file-validate finds nothing to say about the desktop
# entry; man renders the manual page without a warning. The release's
# version is the same in the package, the changelog, the manual page and the
# metainfo, and the copyright file holds the terms of LICENSE. Every check
# runs and every problem is listed before the test fails.
#   checks_test.sh SOURCE-DIR PROJECT-VERSION
set -euo pipefail
source_dir=$1 version=$2
source "$(dirname "$0")/common.sh"

problems=0
problem() {
  echo "PROBLEM: $*" >&2
  problems=$((problems + 1))
}

deb=$("$source_dir/scripts/package" "$scratch/build" 2>"$scratch/package.log") ||
  { cat "$scratch/package.log" >&2; fail "scripts/package failed"; }
echo "package: $deb"
root="$scratch/root"
dpkg-deb -x "$deb" "$root"
program="$root/usr/lib/quillan/quillan"
desktop="$root/usr/share/applications/quillan.desktop"
metainfo="$root/usr/share/metainfo/org.quillan.quillan.metainfo.xml"
manual="$root/usr/share/man/man6/quillan.6.gz"
doc="$root/usr/share/doc/quillan"

# lintian, showing everything down to the experimental and pedantic tags.
# Those two and the informational ones may stay; errors and warnings not.
echo "--- lintian -EvIL +pedantic --tag-display-limit 0"
lintian_status=0
lintian -EvIL +pedantic --tag-display-limit 0 --fail-on error,warning "$deb" \
  >"$scratch/lintian.out" 2>"$scratch/lintian.err" || lintian_status=$?
cat "$scratch/lintian.out"
grep -v '^running with root privileges is not recommended!$' "$scratch/lintian.err" >&2 || true
[[ $lintian_status -eq 0 ]] || problem "lintian ended with status $lintian_status"
if grep -Eq '^[EW]: ' "$scratch/lintian.out"; then problem "lintian shows errors or warnings"; fi

# Branch protection is arm64's; the hardening-check that reports it (Debian
# 13's) is told to leave it out, and the one before it rejects the option.
hardening_options=(--nocfprotection)
hardening_help=$(hardening-check --help 2>&1 || true)
if [[ $hardening_help == *--nobranchprotection* ]]; then
  hardening_options+=(--nobranchprotection)
fi
echo "--- hardening-check ${hardening_options[*]}"
hardening_status=0
hardening-check "${hardening_options[@]}" "$program" >"$scratch/hardening.out" 2>&1 ||
  hardening_status=$?
cat "$scratch/hardening.out"
[[ $hardening_status -eq 0 ]] || problem "hardening-check ended with status $hardening_status"
for feature in "Position Independent Executable" "Stack protected" "Fortify Source functions" \
               "Read-only relocations" "Immediate binding"; do
  grep -q "^ $feature: yes" "$scratch/hardening.out" || problem "hardening-check: $feature is not a yes"
done

# appstreamcli: the file alone, then the unpacked tree, where it also looks
# for the desktop entry the metainfo names. Not even a pedantic remark.
for how in validate validate-tree; do
  what=$metainfo
  [[ $how == validate ]] || what=$root
  echo "--- appstreamcli $how --pedantic --no-net"
  status=0
  appstreamcli "$how" --pedantic --no-net "$what" >"$scratch/appstream.out" 2>&1 || status=$?
  cat "$scratch/appstream.out"
  [[ $status -eq 0 ]] || problem "appstreamcli $how ended with status $status"
  if grep -Eq '^ *[EWIP]: ' "$scratch/appstream.out"; then problem "appstreamcli $how has remarks"; fi
done

# The metainfo says what the desktop entry says.
entry() { sed -n "s/^$1=//p" "$desktop"; }
element() { sed -n "s|^ *<$1>\(.*\)</$1>\$|\1|p" "$metainfo"; }
[[ "$(element name)" == "$(entry Name)" ]] || problem "metainfo name '$(element name)' is not the desktop entry's '$(entry Name)'"
[[ "$(element summary)" == "$(entry Comment)" ]] ||
  problem "metainfo summary '$(element summary)' is not the desktop entry's Comment '$(entry Comment)'"
[[ "$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")" == quillan.desktop ]] ||
  problem "metainfo does not launch quillan.desktop"
[[ "$(element binary)" == "$(entry Exec)" ]] || problem "metainfo binary '$(element binary)' is not the desktop entry's Exec"
[[ "$(element category | tr '\n' ';')" == "$(entry Categories)" ]] ||
  problem "metainfo categories '$(element category | tr '\n' ';')' are not the desktop entry's '$(entry Categories)'"
[[ "$(element keyword | tr '\n' ';')" == "$(entry Keywords)" ]] ||
  problem "metainfo keywords '$(element keyword | tr '\n' ';')' are not the desktop entry's '$(entry Keywords)'"
grep -q '<content_rating type="oars-1.1"' "$metainfo" || problem "metainfo has no content rating"
[[ "$(element project_license)" == MIT ]] || problem "metainfo's project license is not MIT"
screenshots=$(grep -c '<screenshot[ >]' "$metainfo" || true)
captions=$(grep -c '<caption>..*</caption>' "$metainfo" || true)
[[ $screenshots -ge 4 && $captions -eq $screenshots ]] ||
  problem "metainfo has $screenshots screenshots and $captions captions, not one caption for each of 4 or more"

echo "--- desktop-file-validate"
status=0
desktop-file-validate "$desktop" >"$scratch/desktop.out" 2>&1 || status=$?
cat "$scratch/desktop.out"
[[ $status -eq 0 && ! -s "$scratch/desktop.out" ]] || problem "desktop-file-validate has remarks"

echo "--- man --warnings -l"
status=0
LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$manual" >"$scratch/man.out" 2>"$scratch/man.err" || status=$?
cat "$scratch/man.err"
[[ $status -eq 0 && ! -s "$scratch/man.err" ]] || problem "man reports problems with the manual page"
for section in NAME SYNOPSIS DESCRIPTION KEYS "CAMERA MODES" FILES "EXIT STATUS" ENVIRONMENT; do
  grep -qx "$section" "$scratch/man.out" || problem "manual page has no $section section"
done

# One version everywhere.
zcat "$doc/changelog.gz" >"$scratch/changelog"
changelog_version=$(dpkg-parsechangelog -l "$scratch/changelog" -S Version)
[[ "$changelog_version" == "$version" ]] || problem "changelog's latest entry is $changelog_version, not $version"
zcat "$manual" | head -n 1 | grep -qF "\"Quillan $version\"" || problem "manual page's title line does not name Quillan $version"
release=$(sed -n 's|.*<release version="\([^"]*\)".*|\1|p' "$metainfo" | head -n 1)
[[ "$release" == "$version" ]] || problem "metainfo's latest release is '$release', not $version"

# The copyright file: Debian's machine-readable format, all files under the
# license whose text is that of LICENSE, by the holder LICENSE names.
copyright="$doc/copyright"
head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  problem "copyright file is not in the machine-readable format"
holder=$(sed -n 's/^Copyright (c) //p' "$source_dir/LICENSE")
grep -qx "Copyright: $holder" "$copyright" || problem "copyright file does not name '$holder'"
awk '/^Files: \*$/ {files = 1} files && /^License: Expat$/ {found = 1} /^$/ {files = 0} END {exit !found}' \
  "$copyright" || problem "copyright file does not put all files under the Expat (MIT) license"
# The standalone license paragraph, unindented, against LICENSE after its
# copyright line.
awk 'prev == "" && /^License: Expat$/ {text = 1; prev = $0; next}
     text && /^ / {line = substr($0, 2); print (line == "." ? "" : line); prev = $0; next}
     {text = 0; prev = $0}' "$copyright" >"$scratch/license-terms"
sed -n '/^Copyright (c) /,$p' "$source_dir/LICENSE" | tail -n +2 | sed '/./,$!d' >"$scratch/license-file"
diff "$scratch/license-file" "$scratch/license-terms" >&2 ||
  problem "copyright file's license text differs from LICENSE (< LICENSE, > copyright)"

[[ $problems -eq 0 ]] || fail "$problems problems"
echo "ok"
