#!/usr/bin/env bash
# Installs the Qt 5 build (build/default) and the Qt 6 build (build/qt6) into one scratch prefix and
# checks that they live side by side:
#  - the only files both install are the shared Qt-free ones (the mathematics, its Python module,
#    the documentation);
#  - a small program built against each with find_package and with pkg-config runs, and the
#    libraries it loads hold only its own Qt (no Qt 5 library in a Qt 6 program's closure and the
#    reverse).
# Run after scripts/test.sh and scripts/test.sh --qt6 (CI does). KEEP=1 keeps the scratch folder.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
if [[ -z "${KEEP:-}" ]]; then
  trap 'rm -rf "$work"' EXIT
else
  echo "scratch folder: $work"
fi
prefix=$work/prefix
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' build/default/CMakeCache.txt)

for build in default qt6; do
  cmake --install "build/$build" --prefix "$prefix" >/dev/null
  sed "s#^$prefix/##" "build/$build/install_manifest.txt" | sort >"$work/$build.files"
done

# Shared by both builds: the mathematics, its Python module and the documentation.
shared="^($libdir/librobot_math\\.so[.0-9]*|$libdir/pkgconfig/robot_math\\.pc|include/robot_proxy/robot_math(_export)?\\.h|lib/python3/dist-packages/robot_math\\..*\\.so|share/doc/robot_proxy/.*)$"
overlap=$(comm -12 "$work/default.files" "$work/qt6.files" | grep -Ev "$shared" || true)
if [[ -n "$overlap" ]]; then
  echo "both builds install these files:" >&2
  echo "$overlap" >&2
  exit 1
fi
echo "side by side: $(wc -l <"$work/default.files") files of the Qt 5 build, $(wc -l <"$work/qt6.files") of the Qt 6 build, shared only: $(comm -12 "$work/default.files" "$work/qt6.files" | wc -l) Qt-free files"

# Fails when a program's closure holds a Qt library of the other major version.
check_closure() {
  local program=$1 major=$2 other=$((11 - $2))
  local closure
  closure=$(env -u LD_LIBRARY_PATH ldd "$program")
  if grep -q "libQt${other}" <<<"$closure"; then
    echo "$program (Qt $major) loads Qt $other:" >&2
    grep "libQt" <<<"$closure" >&2
    exit 1
  fi
  if ! grep -q "libQt${major}Core" <<<"$closure"; then
    echo "$program does not load Qt $major" >&2
    exit 1
  fi
  if grep -q "not found" <<<"$closure"; then
    echo "$program misses libraries:" >&2
    grep "not found" <<<"$closure" >&2
    exit 1
  fi
  readelf -d "$program" | grep -E 'NEEDED.*(robot|korvu|Qt)' | sed "s#^#  $(basename "$program") (Qt $major): #"
}

for major in 5 6; do
  if ((major == 6)); then suffix=_qt6; else suffix=""; fi
  data=$prefix/share/robot_proxy$suffix/translations

  # CMake: find_package(robot_proxy) or find_package(robot_proxy_qt6).
  cmake -S tests/install/example -B "$work/cmake$major" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DROBOT_PROXY_QT_MAJOR=$major >/dev/null
  cmake --build "$work/cmake$major" >/dev/null
  check_closure "$work/cmake$major/proxy_example" $major
  env -u LD_LIBRARY_PATH "$work/cmake$major/proxy_example"

  # pkg-config: robot_proxy or robot_proxy_qt6.
  read -ra flags < <(PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig pkg-config --cflags --libs "robot_proxy$suffix")
  c++ -std=c++17 -fPIC tests/install/pkg_config_example.cpp "${flags[@]}" -Wl,-rpath,"$prefix/$libdir" \
    -o "$work/pkg_config_example$major"
  check_closure "$work/pkg_config_example$major" $major
  env -u LD_LIBRARY_PATH "$work/pkg_config_example$major" "$data/robot_proxy_de.qm"
done
echo "side by side: both builds' programs run, each with its own Qt only"
