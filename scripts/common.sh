# Shared by scripts/run and scripts/test: set up if anything is missing, then configure and build.
# BUILD_DIR chooses the build folder (default: build/ in the checkout).

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BUILD_DIR:-$repo/build}

bivane_build() {
    "$repo/scripts/setup"
    # Our code builds without warnings; the scripts keep it that way.
    cmake -S "$repo" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBIVANE_WERROR=ON >/dev/null
    cmake --build "$build_dir"
}
