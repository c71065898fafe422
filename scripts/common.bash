# What the scripts share. Sourced, not run.
set -euo pipefail

root=$(realpath "$(dirname "${BASH_SOURCE[0]}")/..")
# shellcheck disable=SC2034 # used by the scripts
arm_build=${ZARVO_ARM_BUILD:-$root/build/arm}

fail() {
    echo "error: $*" >&2
    exit 1
}

# Sets `work` to a folder that goes away with the script.
make_work_folder() {
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
}
