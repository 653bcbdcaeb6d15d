# The tester's build, as engine-testing frameworks run it at the repository
# root: `make EXE=<name> [CXX=<compiler>] [JOBS=<n>]` builds the Release
# engine with CMake in a folder of its own and copies it to $(EXE). The tests
# are not built (GoogleTest is not needed). `make clean` removes both.

EXE ?= korvel
BUILD_DIR ?= build-make
JOBS ?= $(shell nproc 2>/dev/null || echo 4)
CMAKE ?= cmake

# make's built-in CXX is left to CMake's own choice; a CXX from the command
# line or the environment names the compiler.
ifneq ($(filter environment% command%,$(origin CXX)),)
COMPILER_FLAG := -DCMAKE_CXX_COMPILER=$(CXX)
endif

.PHONY: all clean

all:
	$(CMAKE) -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DKORVEL_TESTS=OFF $(COMPILER_FLAG) >/dev/null
	MAKEFLAGS= $(CMAKE) --build $(BUILD_DIR) --target korvel --parallel $(JOBS)
	cp $(BUILD_DIR)/korvel $(EXE)

clean:
	rm -rf $(BUILD_DIR)
	rm -f $(EXE)
