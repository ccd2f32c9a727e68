# Builds Firebird 3's client library for Windows (fbclient.dll) with MinGW-w64 from a prepared
# Firebird source tree: only the client's sources, as listed by Firebird's own Visual Studio
# projects builds/win32/msvc12/{yvalve,remote,common}.vcxproj. Called by
# scripts/build-fbclient-windows.sh, which prepares the tree (configure for the cross host,
# parse.h, gen/yvalve/{array,blob}.cpp from gpre, IdlFbInterfaces.h, the patches) and the
# cross-built libtommath.
#
#   make -f fbclient.mk FB=TREE OUT=DIR ARCH=i686|x86_64 TOMMATH=DIR HOSTINC=DIR WRAP=DIR
#
#   FB       the prepared Firebird source tree (configured for this architecture)
#   OUT      the folder for objects, archives and OUT/fbclient.dll
#   TOMMATH  libtommath's folder, holding tommath.h and a cross-built libtommath.a
#   HOSTINC  a folder holding only unicode/ (the build machine's ICU headers; ICU itself is
#            loaded at run time, by the server side only)
#   WRAP     wrapper headers for Windows header names that Firebird spells in another case

$(foreach v,FB OUT TOMMATH HOSTINC WRAP,$(if $($(v)),,$(error $(v) is not set)))

ARCH ?= x86_64
ifeq ($(ARCH),x86_64)
TRIPLE := x86_64-w64-mingw32
ARCH_FLAGS := -DAMD64
else ifeq ($(ARCH),i686)
TRIPLE := i686-w64-mingw32
ARCH_FLAGS :=
else
$(error ARCH must be i686 or x86_64, not $(ARCH))
endif

CXX := $(TRIPLE)-g++-posix
AR := $(TRIPLE)-ar
STRIP := $(TRIPLE)-strip

# prefix.mingw's production flags less -Dlint (with it MinGW's pshpack*.h skip #pragma pack) and
# less its warning list (the log keeps the compiler's default warnings); the C++ dialect
# Firebird 3 is written for; no RTTI, as Firebird's own builds.
CXXFLAGS := -std=gnu++03 -O2 -DMINGW -DWIN32_LEAN_AND_MEAN -mthreads -fno-rtti $(ARCH_FLAGS)
CPPFLAGS := -I$(FB)/src/include -I$(FB)/src/include/gen -I$(TOMMATH) -I$(HOSTINC) \
	-idirafter $(WRAP)

# -static: the compiler's runtime (libgcc, libstdc++, winpthread) linked in, so that the DLL
# imports only Windows' own DLLs (the Windows libraries are import archives either way).
LIBS := -static -static-libgcc -static-libstdc++ \
	-lws2_32 -lmpr -ladvapi32 -luser32 -lshell32 -lole32

# The ClCompile items of a Visual Studio project, as paths relative to the source tree.
project_sources = $(shell sed -n \
	's/.*<ClCompile Include="\.\.\\\.\.\\\.\.\\\([^"]*\.cpp\)".*/\1/p' \
	$(FB)/builds/win32/msvc12/$(1).vcxproj | tr '\\' /)

YVALVE_SRC := $(call project_sources,yvalve)
REMOTE_SRC := $(call project_sources,remote)
COMMON_SRC := $(call project_sources,common)
ifeq ($(words $(YVALVE_SRC)) $(words $(REMOTE_SRC)) $(words $(COMMON_SRC)),0 0 0)
$(error no sources found in $(FB)/builds/win32/msvc12)
endif

obj = $(patsubst %.cpp,$(OUT)/obj/%.o,$(1))

DLL := $(OUT)/fbclient.dll

.PHONY: all
all: $(DLL)

$(OUT)/obj/%.o: $(FB)/%.cpp
	@mkdir -p $(@D)
	@echo "CXX $*.cpp"
	@$(CXX) $(CPPFLAGS) $(CXXFLAGS) $(EXTRA_$(notdir $*)) -c $< -o $@

# CRC32C.cpp holds the SSE 4.2 variant of the checksum (chosen at run time by CPUID).
EXTRA_CRC32C := -msse4.2

$(OUT)/libremote.a: $(call obj,$(REMOTE_SRC))
$(OUT)/libcommon.a: $(call obj,$(COMMON_SRC))
$(OUT)/libremote.a $(OUT)/libcommon.a:
	@echo "AR $(@F)"
	@rm -f $@
	@$(AR) rcs $@ $^

# remote and common as archives: the linker takes only what the client reaches.
$(DLL): $(call obj,$(YVALVE_SRC)) $(OUT)/libremote.a $(OUT)/libcommon.a
	@echo "LINK $(@F)"
	@$(CXX) -shared -o $@.tmp $(FB)/builds/win32/defs/firebird.def $(call obj,$(YVALVE_SRC)) \
		-Wl,--start-group $(OUT)/libremote.a $(OUT)/libcommon.a -Wl,--end-group \
		$(TOMMATH)/libtommath.a $(LIBS) -Wl,--enable-stdcall-fixup
	@$(STRIP) --strip-unneeded $@.tmp
	@mv $@.tmp $@
