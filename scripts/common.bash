# What the scripts share. Sourced, not run.
# shellcheck disable=SC2034 # the variables are for them
set -euo pipefail

root=$(realpath "$(dirname "${BASH_SOURCE[0]}")/..")
arm_build=${ZARVO_ARM_BUILD:-$root/build/arm}
arm_code_sample=/usr/lib/u-boot/qemu_arm/u-boot.bin

fail() {
    echo "error: $*" >&2
    exit 1
}

# Sets `work` to a folder that goes away with the script.
make_work_folder() {
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
}
