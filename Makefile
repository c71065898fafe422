# The front door. Each target installs what it needs.
#
#   make boot [KERNEL=file] [FIRMWARE=uefi]   start an image in QEMU
#   make image [KERNEL=file] [OUT=file]       wrap a kernel
#   make test, make lint, make bench, make clean
#
# SETTINGS goes to CMake, which remembers it: SETTINGS='-DBUILD_VALUE=0x1000 -DLIBFDT_DIR=...'

KERNEL = build/arm/demo.bin
OUT = build/zarvo.img

# Paths reach the recipes through the environment, so that no character in them means anything.
export kernel_path := $(value KERNEL)
export image_path := $(value OUT)
unexport KERNEL OUT

.PHONY: image boot test lint bench clean program test-programs
.SILENT:
.NOTPARALLEL:

image: program
	scripts/make-image "$$kernel_path" "$$image_path"

boot: image
	scripts/install-packages boot
	scripts/boot-image "$$image_path" $(FIRMWARE)

test: test-programs
	ctest --test-dir build/tests --parallel $$(nproc) --output-on-failure --no-tests=error

lint: program
	scripts/install-packages lint
	scripts/lint

bench: program
	scripts/install-packages boot
	scripts/bench

clean:
	rm -rf build

program:
	scripts/install-packages build
	scripts/build . build/arm $(SETTINGS)

test-programs: program
	scripts/install-packages boot test
	scripts/build tests build/tests
