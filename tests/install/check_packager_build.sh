#!/usr/bin/env bash
# What a distribution's packager meets, who builds without network and without root:
#   - `make install` and `make package` with a package of scripts/build-depends missing stop
#     before configuring, name it, and run neither apt-get nor sudo; scripts/install-deps (the
#     developers' `make run` and `make test`) installs it;
#   - the package build's configuration compiles without ccache and links without lld, though
#     both are installed where the tests run.
# apt-get and sudo are stand-ins that note their calls and fail; the stand-in dpkg-query reports
# every package installed but one.
set -euo pipefail
source=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
fail() {
  echo "FAILED: $*"
  status=1
}
# make without the variables of a `make test` this runs under.
run_make() {
  env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -C "$source" "$@"
}

# The missing one: the list's last package.
missing=$(sed 's/#.*//' "$source/scripts/build-depends" | tr -s ' \t' '\n' | grep -v '^$' | tail -n 1)
stand_ins=$scratch/bin
calls=$scratch/calls
mkdir "$stand_ins"
for tool in apt-get sudo; do
  printf '#!/bin/sh\necho "%s $*" >>"%s"\nexit "${STAND_IN_STATUS:-1}"\n' "$tool" "$calls" \
    >"$stand_ins/$tool"
done
cat >"$stand_ins/dpkg-query" <<EOF
#!/bin/sh
for package; do :; done
if [ "\$package" = "$missing" ]; then
  echo "dpkg-query: no packages found matching \$package" >&2
  exit 1
fi
printf 'install ok installed'
EOF
chmod +x "$stand_ins"/*

for target in install package; do
  if PATH=$stand_ins:$PATH run_make "$target" PACKAGE_BUILD="$scratch/build-$target" \
    DESTDIR="$scratch/root" >"$scratch/$target.log" 2>&1; then
    fail "make $target went on without $missing"
  fi
  grep -q "$missing" "$scratch/$target.log" || fail "make $target did not name $missing: $(cat "$scratch/$target.log")"
  [ ! -e "$calls" ] || fail "make $target ran $(tr '\n' ';' <"$calls")"
  [ ! -e "$scratch/build-$target" ] || fail "make $target configured a build"
  rm -f "$calls"
done

# (sudo, where not root, runs the apt-get that follows it.)
printf '#!/bin/sh\necho "sudo $*" >>"%s"\nexec "$@"\n' "$calls" >"$stand_ins/sudo"
PATH=$stand_ins:$PATH STAND_IN_STATUS=0 bash "$source/scripts/install-deps" >/dev/null ||
  fail "scripts/install-deps failed"
grep -q "^apt-get install .* $missing\( \|\$\)" "$calls" 2>/dev/null ||
  fail "scripts/install-deps did not install $missing: $(cat "$calls" 2>/dev/null)"

# The package build's configuration: no compiler launcher, no lld in a link.
if run_make package-configure PACKAGE_BUILD="$scratch/package" >"$scratch/configure.log" 2>&1; then
  launchers=$(grep -rl --include=build.make ccache "$scratch/package" | tr '\n' ' ' || true)
  [ -z "$launchers" ] || fail "the package build compiles through ccache: $launchers"
  lld_links=$(grep -rl --include=link.txt -e "-fuse-ld=lld" "$scratch/package" | tr '\n' ' ' || true)
  [ -z "$lld_links" ] || fail "the package build links with lld: $lld_links"
else
  fail "make package-configure: $(cat "$scratch/configure.log")"
fi
[ $status -eq 0 ] && echo "make install and make package stop on a missing $missing and install nothing;" \
  "their build uses neither ccache nor lld"
exit $status
