#!/usr/bin/env bash
# Builds the Debian packages of motorlab (the stations and the runner) and python3-motorlab (the
# Python module) from a clean copy of the source tree and prints the path of motorlab's .deb
# last:
#   scripts/package.sh           build them (the tests run, as in any package build)
#   scripts/package.sh --check   and then check them: lintian (no error, no warning), the desktop
#                                entries, the AppStream metainfo, and the module's response
#                                against the runner's
# DEB_BUILD_OPTIONS works as usual: nocheck leaves the tests out, parallel=N sets the jobs (by
# default one per core). The package and its build log go to build/package/.
set -euo pipefail
cd "$(dirname "$0")/.."
check=false
case "${1:-}" in
  "") ;;
  --check) check=true ;;
  *) echo "usage: scripts/package.sh [--check]" >&2; exit 2 ;;
esac

bash scripts/install-deps.sh --package

# The package's version is the project's: debian/changelog has to follow CMakeLists.txt.
version="$(dpkg-parsechangelog -S Version)"
project_version="$(sed -n 's/^project(motorlab VERSION \([^ )]*\).*/\1/p' CMakeLists.txt)"
if [[ "$version" != "$project_version" ]]; then
  echo "debian/changelog is at version $version, CMakeLists.txt at $project_version:" \
    "add a changelog entry for $project_version" >&2
  exit 1
fi

# The tree as it is, without what builds leave in it: the files git tracks and new ones it does
# not ignore (or, outside a git checkout, everything but build/).
out="$PWD/build/package"
source_dir="$out/motorlab-$version"
rm -rf "$out"
mkdir -p "$source_dir"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do
      [[ -e "$file" || -L "$file" ]] && printf '%s\0' "$file"
    done | tar --null --files-from=- -cf - | tar -xf - -C "$source_dir"
else
  tar --exclude=./build -cf - . | tar -xf - -C "$source_dir"
fi

if [[ " ${DEB_BUILD_OPTIONS:-} " != *" parallel="* ]]; then
  export DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:+$DEB_BUILD_OPTIONS }parallel=$(nproc)"
fi
echo "Building the package motorlab $version (DEB_BUILD_OPTIONS=$DEB_BUILD_OPTIONS);" \
  "log in $out/build.log"
if ! (cd "$source_dir" && dpkg-buildpackage -b -us -uc) >"$out/build.log" 2>&1; then
  tail -n 60 "$out/build.log" >&2
  echo "The package build failed; its log is $out/build.log" >&2
  exit 1
fi
deb="$out/motorlab_${version}_$(dpkg-architecture -qDEB_HOST_ARCH).deb"
python_deb="$out/python3-motorlab_${version}_$(dpkg-architecture -qDEB_HOST_ARCH).deb"

if $check; then
  echo "== lintian"
  lintian --fail-on error,warning --info --display-info --pedantic "$deb" "$python_deb"
  contents="$out/contents"
  dpkg-deb -x "$deb" "$contents"
  dpkg-deb -x "$python_deb" "$contents"
  echo "== desktop-file-validate"
  # It fails on errors only; a warning fails here too (its hints pass).
  status=0
  report="$(desktop-file-validate "$contents"/usr/share/applications/*.desktop 2>&1)" || status=$?
  [[ -z "$report" ]] || echo "$report"
  if [[ $status -ne 0 ]] || grep -q -E ': (error|warning): ' <<<"$report"; then exit 1; fi
  echo "== appstreamcli validate --no-net"
  for metainfo in "$contents"/usr/share/metainfo/*.metainfo.xml; do
    appstreamcli validate --no-net "$metainfo"
  done
  echo "== the Python module as installed, against the runner"
  runner="$("$contents"/usr/bin/motorlab run motorlab-8 0.03 --digits 17)"
  module="$(cd / && PYTHONPATH="$contents"/usr/lib/python3/dist-packages /usr/bin/python3 -c \
    "import motorlab; print(motorlab.run('motorlab-8', 0.03))")"
  echo "motorlab run motorlab-8 0.03: $runner; motorlab.run('motorlab-8', 0.03): $module"
  /usr/bin/python3 -c "import sys; sys.exit(float(sys.argv[1]) != float(sys.argv[2]))" \
    "$runner" "$module"
fi
echo "$deb"
