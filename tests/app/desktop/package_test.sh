#!/usr/bin/env bash
# Packs the build as a Debian package, as scripts/package.sh does, and checks
# it with lintian: no error and no warning; the informational remarks left
# are the ones the README explains ("Packaging"). Also checks the control
# fields that come from the build's settings.
#
#   package_test.sh <build folder> <contact>
# Exits 77 (skipped) without lintian.
set -uo pipefail
build=$1 contact=$2
command -v lintian >/dev/null || { echo "no lintian: skipped"; exit 77; }

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1 || {
  cat "$out/cpack.log"
  echo "FAILED: cpack"
  exit 1
}
deb=$(ls "$out"/quillmere_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || { echo "FAILED: no package written"; exit 1; }

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

[ "$(dpkg-deb -f "$deb" Maintainer)" = "$contact" ] || fail "Maintainer is '$(dpkg-deb -f "$deb" Maintainer)'"
contents=$(dpkg-deb -c "$deb")
for file in ./usr/share/doc/quillmere/copyright ./usr/share/doc/quillmere/changelog.gz; do
  grep -q " $file\$" <<<"$contents" || fail "the package lacks $file"
done

report=$(lintian --pedantic --display-info "$deb" 2>/dev/null)
echo "$report"
grep -E '^[EW]: ' <<<"$report" && fail "lintian reports errors or warnings"
# Only the remarks the README explains.
explained=" binary-has-unneeded-section hardening-no-bindnow hardening-no-fortify-functions"
explained+=" package-contains-documentation-outside-usr-share-doc spelling-error-in-binary "
while read -r tag; do
  [ -z "$tag" ] && continue
  [[ "$explained" == *" $tag "* ]] || fail "lintian remark not explained: $tag"
done < <(grep -E '^[IP]: ' <<<"$report" | awk '{print $3}' | sort -u)

if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "the package is lintian-clean"
